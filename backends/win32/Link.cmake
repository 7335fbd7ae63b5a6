# How the program links on 32-bit Windows, read before any target is made: everything
# static (the picture libraries, the C++ and C runtimes, winpthread), so SETUP.EXE
# needs no DLL beyond those Windows ships. No link time in the PE header: the same
# sources and inputs give the same bytes.
set(PICTURE_LIBS JPEG::JPEG GIF::GIF)
set(RUNTIME_LINK_OPTIONS -static -static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp)
