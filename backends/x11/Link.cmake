# How the program links on Linux/X11, read before any target is made.
#
# The launcher links the picture libraries and the C++ runtime statically: they may be
# missing or of another version where the launcher runs, and it starts faster with less
# to load. The X libraries stay shared, as every desktop has them: libX11 loads the
# cursor library at run time, which brings the shared libX11 with it, and two copies
# of Xlib in one process share a display but not its lock or error handlers. Sanitizer
# builds link everything dynamically, as the sanitizers' runtimes expect.
option(SETUP_STATIC "Link the picture libraries and the C++ runtime statically" ON)
if(SETUP_SANITIZE OR SETUP_FUZZ)
  set(SETUP_STATIC OFF)
endif()
if(SETUP_STATIC)
  set(PICTURE_LIBS)
  foreach(lib jpeg gif)
    find_library(${lib}_STATIC NAMES lib${lib}.a REQUIRED)
    list(APPEND PICTURE_LIBS ${${lib}_STATIC})
  endforeach()
  set(RUNTIME_LINK_OPTIONS -Wl,--as-needed -static-libstdc++ -static-libgcc)
else()
  set(PICTURE_LIBS JPEG::JPEG GIF::GIF)
  set(RUNTIME_LINK_OPTIONS -Wl,--as-needed)
endif()
