#include "WinApi.h"

#include <cstdio>
#include <stdexcept>

#include "Forms.h"

namespace winapi {

bool ReleaseCapture() {
  vcl::Application->ReleaseCapture();
  return true;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM) {
  // Only the one message the program sends is understood; any other is a programming
  // error, said at once rather than dropped in silence.
  if (msg != WM_SYSCOMMAND || (wparam & 0xFFF0) != SC_MOVE) {
    char what[80];
    std::snprintf(what, sizeof what, "SendMessageA: message 0x%04X (0x%04lX) is not understood",
                  msg, static_cast<unsigned long>(wparam));
    throw std::invalid_argument(what);
  }
  vcl::TForm* form = vcl::Application->FindForm(hwnd);
  if (!form || !form->NativeWindow()) return 0;  // no such window, as Windows answers
  form->NativeWindow()->StartSystemMove();
  return 0;
}

HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int show_command) {
  const auto text = [](const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; };
  seam::ShellRequest request{owner,           text(verb),  text(file), text(parameters),
                             text(directory), show_command};
  return vcl::Application->Platform().GetShell().Open(request);
}

}  // namespace winapi
