#include "Win32Shell.h"

#include "Win32Process.h"

namespace win32 {

// shell32 (and all it brings) is loaded at the first request, not at start-up, which it
// would slow down; from the system folder, whatever lies beside the program.
int Win32Shell::Open(const seam::ShellRequest& r) {
  using ShellExecuteAFn = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
  if (!shell_execute_) {
    if (HMODULE shell32 = LoadSystemLibrary("shell32.dll"))
      shell_execute_ = reinterpret_cast<ShellExecuteAFn>(
          reinterpret_cast<void*>(GetProcAddress(shell32, "ShellExecuteA")));
    if (!shell_execute_) return 0;  // out of resources, as the shell says it
  }
  const auto text = [](const std::optional<std::string>& s) {
    return s ? s->c_str() : static_cast<const char*>(nullptr);
  };
  HINSTANCE result = shell_execute_(reinterpret_cast<HWND>(r.owner), text(r.verb), text(r.file),
                                    text(r.parameters), text(r.directory), r.show_command);
  return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

}  // namespace win32
