// The shell's "open" on Windows: ShellExecuteA, given the request's values as they are.
#pragma once

// The seam first, as in the window system's file: <windows.h> defines macros over
// some of its names.
#include "Seam.h"

#include <windows.h>
#undef CreateWindow

namespace win32 {

class Win32Shell : public seam::Shell {
 public:
  int Open(const seam::ShellRequest& request) override;

 private:
  HINSTANCE(WINAPI* shell_execute_)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT) = nullptr;
};

}  // namespace win32
