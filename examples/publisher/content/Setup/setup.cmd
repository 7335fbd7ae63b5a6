@echo off
rem Stands in for your Windows installer: replace it, and the layout's "run" line.
echo Example Product would be installed now, with: %*
pause
