#!/bin/sh
# Stands in for your Linux installer: replace it, and the layout's "linux" line.
echo "Example Product would be installed now, with: $*"
