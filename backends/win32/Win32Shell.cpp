#include "Win32Shell.h"

#include "Win32Process.h"

namespace win32 {

// The request's texts are UTF-8 and reach the shell as UTF-16 through ShellExecuteW:
// the ANSI call would read them in the system's code page, garbling every letter
// outside it and, in the code pages of two-byte scripts, even moving a word's end.
// shell32 (and all it brings) is loaded at the first request, not at start-up, which it
// would slow down; from the system folder, whatever lies beside the program.
int Win32Shell::Open(const seam::ShellRequest& r) {
  if (!shell_execute_) {
    if (HMODULE shell32 = LoadSystemLibrary("shell32.dll"))
      shell_execute_ = reinterpret_cast<ShellExecuteWFn>(
          reinterpret_cast<void*>(GetProcAddress(shell32, "ShellExecuteW")));
    if (!shell_execute_) return 0;  // out of resources, as the shell says it
  }
  const std::optional<std::wstring> verb = Wide(r.verb), file = Wide(r.file),
                                    parameters = Wide(r.parameters), directory = Wide(r.directory);
  const auto text = [](const std::optional<std::wstring>& s) {
    return s ? s->c_str() : static_cast<const wchar_t*>(nullptr);
  };
  HINSTANCE result = shell_execute_(reinterpret_cast<HWND>(r.owner), text(verb), text(file),
                                    text(parameters), text(directory), r.show_command);
  return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

std::optional<std::wstring> Win32Shell::Wide(const std::optional<std::string>& utf8) {
  if (!utf8) return std::nullopt;
  return win32::Wide(*utf8);
}

}  // namespace win32
