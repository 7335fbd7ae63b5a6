// The Windows reference for the grow-in: the least a Win32 program does for the same
// 137 steps. One colour-keyed layered popup at the launcher's designed size, shrunk to
// 38 x 19, centred, shown, then grown by 4 x 2 pixels a step with each changed value
// applied and painted on its own, as the launcher does; then a plain message loop.
#include <windows.h>

namespace {

LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    HBRUSH b = CreateSolidBrush(RGB(0x20, 0x3c, 0x66));
    FillRect(dc, &ps.rcPaint, b);
    DeleteObject(b);
    EndPaint(w, &ps);
    return 0;
  }
  if (msg == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int main() {
  WNDCLASSA c{};
  c.lpfnWndProc = Proc;
  c.hInstance = GetModuleHandleA(nullptr);
  c.lpszClassName = "grow_ref";
  RegisterClassA(&c);
  HWND w = CreateWindowExA(WS_EX_LAYERED | WS_EX_APPWINDOW, "grow_ref", "grow_ref",
                           WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 402, 256, 466, 293, nullptr,
                           nullptr, c.hInstance, nullptr);
  SetLayeredWindowAttributes(w, RGB(255, 0, 255), 255, LWA_COLORKEY);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int width = 38, height = 19, left = (sw - width) / 2, top = (sh - height) / 2;
  const auto apply = [&] {
    SetWindowPos(w, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWindow(w);
  };
  apply();
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  do {
    const int h = height + 2 < 293 ? height + 2 : 293, wd = width + 4 < 466 ? width + 4 : 466;
    if (h != height) height = h, apply();
    if (wd != width) width = wd, apply();
    if ((sw - width) / 2 != left) left = (sw - width) / 2, apply();
    if ((sh - height) / 2 != top) top = (sh - height) / 2, apply();
  } while (!(width == 466 && height == 293));
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  return 0;
}
