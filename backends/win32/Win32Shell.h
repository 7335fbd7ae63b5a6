// The shell's "open" on Windows: ShellExecuteW, given the request's values as they are,
// each as Unicode.
#pragma once

// The seam first, as in the window system's file: <windows.h> defines macros over
// some of its names.
#include "Seam.h"

#include <windows.h>
#undef CreateWindow

#include <optional>
#include <string>

namespace win32 {

class Win32Shell : public seam::Shell {
 public:
  int Open(const seam::ShellRequest& request) override;

 private:
  using ShellExecuteWFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  static std::optional<std::wstring> Wide(const std::optional<std::string>& utf8);
  ShellExecuteWFn shell_execute_ = nullptr;
};

}  // namespace win32
