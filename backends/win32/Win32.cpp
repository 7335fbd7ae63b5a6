// The window system of 32-bit Windows: layered popup windows with a colour key, the
// system's own hit test and move loop, and GDI painting from the framework's frame.
//
// Colours: the framework's TColor is 0x00RRGGBB. In memory, on a little-endian machine,
// that is the byte order blue, green, red, unused: exactly a 32-bit DIB's pixel, so
// frames are copied as they are. A COLORREF (the colour key) is 0x00BBGGRR and is
// converted here, at the seam, by Pixel.

// The seam first: <windows.h> then defines macros over some of its names (CreateWindow,
// the hit-test codes), which are taken back or agree in value.
#include "Seam.h"

#include <windows.h>

#include "Win32Accessible.h"
#include "Win32Process.h"
#include "Win32Shell.h"
#undef CreateWindow

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "Graphics.h"

namespace win32 {
namespace {

using seam::TMouseButton;
using seam::TPoint;

// --- helpers -------------------------------------------------------------------------

COLORREF Pixel(seam::TColor c) {
  return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// Positions arrive as two signed 16-bit values in one parameter.
TPoint PointOf(LPARAM lp) {
  return {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
}

TMouseButton ButtonOf(UINT msg) {
  switch (msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return TMouseButton::mbRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return TMouseButton::mbMiddle;
    default:
      return TMouseButton::mbLeft;
  }
}

// Whether the button of a press being handled is still held now. A window manager
// that is behind (Wine hands the move to the X window manager) would start a move asked
// for after the release and wait for a release that never comes, the window stuck to
// the pointer; the system's own loop would end at once anyway. The physical button,
// as the user has the buttons swapped or not.
bool ButtonStillDown(int logical) {
  int physical = logical;
  if (GetSystemMetrics(SM_SWAPBUTTON) && logical != VK_MBUTTON)
    physical = logical == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
  return (GetAsyncKeyState(physical) & 0x8000) != 0;
}

// Wine runs the system's move through the X window manager, which takes the pointer
// and waits for the button to come up. A click that is over before the manager has
// taken the pointer (its release already on its way, as on a busy machine) leaves that
// move running with no button held, the window stuck to the pointer until the next
// click. So under Wine the window follows the pointer itself, holding the capture: a
// release then always reaches it, however late. Windows' own move loop is kept there.
bool UnderWine() {
  static const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version");
  return wine;
}

// The button release that ends a move begun with another button than the left; the hook
// also takes its non-client form.
UINT move_release = 0;

LRESULT CALLBACK EndMoveOnRelease(int code, WPARAM wp, LPARAM lp) {
  auto* msg = reinterpret_cast<MSG*>(lp);
  constexpr int kMoveSizeLoop = 4;  // MSGF_SIZE: the system's move and size loop
  if (code == kMoveSizeLoop && msg &&
      (msg->message == move_release ||
       msg->message == move_release - WM_RBUTTONUP + WM_NCRBUTTONUP))
    msg->message = WM_LBUTTONUP;
  return CallNextHookEx(nullptr, code, wp, lp);
}

class Win32Platform;

class Win32Window : public seam::Window {
 public:
  Win32Window(HWND hwnd, const seam::WindowParams& p, seam::WindowEvents& events);
  ~Win32Window() override;
  void SetLeft(int v) override {
    bounds_.Left = v;
    Place();
  }
  void SetTop(int v) override {
    bounds_.Top = v;
    Place();
  }
  void SetWidth(int v) override {
    bounds_.Width = v;
    Resize();
  }
  void SetHeight(int v) override {
    bounds_.Height = v;
    Resize();
  }
  // Windows applies each change before the call returns, with no manager between.
  void EndRound() override {}
  void Show() override;
  void Hide() override;
  void Present(const seam::TBitmap& frame) override;
  void SetColorKey(seam::TColor key,
                   const std::optional<std::vector<seam::TRect>>& opaque) override;
  void SetCursor(seam::TCursor cursor) override;
  void SetIcon(const std::vector<seam::TIconImage>& images) override;
  void StartSystemMove() override;
  void ReleaseCapture() override;
  std::uintptr_t Handle() const override { return reinterpret_cast<std::uintptr_t>(hwnd_); }

  LRESULT Dispatch(UINT msg, WPARAM wp, LPARAM lp);

 private:
  void Place();
  void Resize();
  void ApplyBounds();
  TPoint ToScreen(TPoint client) const;
  HCURSOR NativeCursor() const;
  void Paint();
  // Paints what the window shows beyond the frame, should something have made it larger:
  // the window's own colour, never the frame repeated.
  void CoverBackground(HDC dc, int width, int height);
  void Mouse(UINT msg, WPARAM wp, LPARAM lp);
  // Follows the pointer from where the press being handled was made until `button`
  // (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON) comes up, another button is pressed, or the
  // capture is lost.
  void FollowPointer(int button);

  HWND hwnd_;
  seam::WindowEvents& events_;
  seam::TRect bounds_;
  seam::TColor color_;
  HDC frame_dc_ = nullptr;
  HBITMAP frame_ = nullptr;
  int frame_width_ = 0, frame_height_ = 0;
  seam::TCursor cursor_ = seam::TCursor::crDefault;
  HICON icons_[2] = {nullptr, nullptr};
  Accessibility accessibility_;
};

class Win32Platform : public seam::Platform {
 public:
  Win32Platform();
  std::unique_ptr<seam::Window> CreateWindow(const seam::WindowParams& p,
                                             seam::WindowEvents& events) override;
  seam::ScreenMetrics Screen() override;
  // A program without a console: the message goes to standard error for whoever
  // captures it, and to a message box for the user.
  void ReportError(const std::string& program, const std::string& message) override;
  void ApplyStartupShowState(seam::Window& main) override;
  bool WaitAndDispatch() override;
  // Not PostQuitMessage: a WM_QUIT left in the queue would close an error box shown
  // after the loop before anyone read it.
  void Quit() override { quitting_ = true; }
  seam::Shell& GetShell() override { return shell_; }

 private:
  const wchar_t* ClassFor(const std::string& name);

  std::map<std::string, std::wstring> classes_;
  int pixels_per_inch_ = 96;
  // The screen as read at the first ask, kept until the message loop runs: the grow-in
  // asks at every step, and under Wine each read of the virtual screen costs a trip to
  // the display driver. Nothing the grow-in does can change it.
  std::optional<seam::ScreenMetrics> metrics_;
  bool looping_ = false;
  bool quitting_ = false;
  Win32Shell shell_;
};

// --- platform ------------------------------------------------------------------------

// The system's pixels per inch, read once at start-up, are the density a window is
// first laid out at; a device context per read would cost the grow-in, which asks at
// every step. A window that comes to stand on a monitor of another density is told so
// by WM_DPICHANGED.
Win32Platform::Win32Platform() {
  HDC screen = GetDC(nullptr);
  pixels_per_inch_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* w = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // No exception may cross the system's frames back to the message loop: the message
  // that raised one is left to the system's default handling.
  try {
    return w ? w->Dispatch(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
  } catch (...) {
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

const wchar_t* Win32Platform::ClassFor(const std::string& name) {
  auto it = classes_.find(name);
  if (it != classes_.end()) return it->second.c_str();
  HINSTANCE self = GetModuleHandleA(nullptr);
  const std::wstring wide = Wide(name);
  WNDCLASSEXW c{};
  c.cbSize = sizeof(c);
  c.lpfnWndProc = WindowProc;
  c.hInstance = self;
  c.hIcon = LoadIconW(self, L"MAINICON");
  c.hCursor = nullptr;  // set on WM_SETCURSOR, from the control under the mouse
  c.lpszClassName = wide.c_str();
  RegisterClassExW(&c);
  return classes_.emplace(name, wide).first->second.c_str();
}

std::unique_ptr<seam::Window> Win32Platform::CreateWindow(const seam::WindowParams& p,
                                                          seam::WindowEvents& events) {
  // A frameless popup with a task-bar button; layered, so the colour key can apply. No
  // system menu and no caption buttons: the window is all artwork. The window system's
  // close request (Alt+F4, the task bar's Close) still comes as WM_CLOSE.
  // Unicode windows throughout, so a title in any script reaches the task bar whole.
  HWND hwnd =
      CreateWindowExW(WS_EX_LAYERED | WS_EX_APPWINDOW, ClassFor(p.class_name),
                      Wide(p.title).c_str(), WS_POPUP, p.bounds.Left, p.bounds.Top, p.bounds.Width,
                      p.bounds.Height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!hwnd) throw std::runtime_error("cannot create a window");
  return std::make_unique<Win32Window>(hwnd, p, events);
}

seam::ScreenMetrics Win32Platform::Screen() {
  if (metrics_) return *metrics_;
  seam::ScreenMetrics m;
  m.width = GetSystemMetrics(SM_CXSCREEN);
  m.height = GetSystemMetrics(SM_CYSCREEN);
  m.virtual_screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  m.pixels_per_inch = pixels_per_inch_;
  if (!looping_) metrics_ = m;
  return m;
}

void Win32Platform::ReportError(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  std::fflush(stderr);
  MessageBoxW(nullptr, Wide(message).c_str(), Wide(program).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// How the process was started: maximised, the main window is maximised; minimised
// without activation, the application is; any other way changes nothing.
void Win32Platform::ApplyStartupShowState(seam::Window& main) {
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  GetStartupInfoA(&si);
  if (!(si.dwFlags & STARTF_USESHOWWINDOW)) return;
  if (si.wShowWindow != SW_SHOWMAXIMIZED && si.wShowWindow != SW_SHOWMINNOACTIVE) return;
  // What the grow-in left queued is handled first, as the message loop would: the
  // window system's own notes of those changes must not arrive after the new state
  // and undo it.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  HWND hwnd = reinterpret_cast<HWND>(main.Handle());
  if (si.wShowWindow == SW_SHOWMAXIMIZED)
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  else if (si.wShowWindow == SW_SHOWMINNOACTIVE)
    ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
}

bool Win32Platform::WaitAndDispatch() {
  if (quitting_) return false;
  looping_ = true;  // from here on the screen is read as it is at each ask
  metrics_.reset();
  MSG msg;
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got == 0 || got == -1) return false;  // WM_QUIT, or no message queue at all
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

// --- window --------------------------------------------------------------------------

Win32Window::Win32Window(HWND hwnd, const seam::WindowParams& p, seam::WindowEvents& events)
    : hwnd_(hwnd),
      events_(events),
      bounds_(p.bounds),
      color_(p.color),
      accessibility_(hwnd, events) {
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The key applies from the start: a layered window is not drawn at all until its
  // attributes are set.
  SetLayeredWindowAttributes(hwnd_, Pixel(p.color_key.value_or(p.color)), 255,
                             p.color_key ? LWA_COLORKEY : LWA_ALPHA);
}

Win32Window::~Win32Window() {
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
  if (frame_dc_) DeleteDC(frame_dc_);
  if (frame_) DeleteObject(frame_);
  for (HICON icon : icons_)
    if (icon) DestroyIcon(icon);
}

// Each change of place or size is applied and painted before the next: the grow-in
// runs before the message loop, where nothing else would paint it. Both go as the whole
// of the bounds, as the window system keeps them in one call.
void Win32Window::Place() {
  ApplyBounds();
}

void Win32Window::Resize() {
  ApplyBounds();
}

void Win32Window::ApplyBounds() {
  SetWindowPos(hwnd_, nullptr, bounds_.Left, bounds_.Top, bounds_.Width, bounds_.Height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateWindow(hwnd_);
}

void Win32Window::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

void Win32Window::Hide() {
  ShowWindow(hwnd_, SW_HIDE);
}

void Win32Window::Present(const seam::TBitmap& frame) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = frame.Width;
  info.bmiHeader.biHeight = -frame.Height;  // top row first, as the frame is
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return;
  std::memcpy(bits, frame.Pixels.data(), frame.Pixels.size() * sizeof(seam::TColor));
  if (!frame_dc_) frame_dc_ = CreateCompatibleDC(nullptr);
  SelectObject(frame_dc_, bitmap);
  if (frame_) DeleteObject(frame_);
  frame_ = bitmap;
  frame_width_ = frame.Width;
  frame_height_ = frame.Height;
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateWindow(hwnd_);
}

void Win32Window::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  const RECT& r = ps.rcPaint;  // only what needs painting
  if (frame_dc_ && r.left < frame_width_ && r.top < frame_height_)
    BitBlt(dc, r.left, r.top, std::min<LONG>(r.right, frame_width_) - r.left,
           std::min<LONG>(r.bottom, frame_height_) - r.top, frame_dc_, r.left, r.top, SRCCOPY);
  RECT client;
  GetClientRect(hwnd_, &client);
  CoverBackground(dc, client.right, client.bottom);
  EndPaint(hwnd_, &ps);
}

void Win32Window::CoverBackground(HDC dc, int width, int height) {
  const std::vector<seam::TRect> beyond =
      vcl::AreaBeyond(frame_width_, frame_height_, width, height);
  if (beyond.empty()) return;
  // Where the window's colour is the key, the system keeps these pixels see-through.
  HBRUSH brush = CreateSolidBrush(Pixel(color_));
  for (const seam::TRect& b : beyond) {
    const RECT rect{b.Left, b.Top, b.Left + b.Width, b.Top + b.Height};
    FillRect(dc, &rect, brush);
  }
  DeleteObject(brush);
}

void Win32Window::SetColorKey(seam::TColor key, const std::optional<std::vector<seam::TRect>>&) {
  // The system keys every pixel itself: drawn or not, hit or not.
  SetLayeredWindowAttributes(hwnd_, Pixel(key), 255, LWA_COLORKEY);
}

void Win32Window::SetCursor(seam::TCursor cursor) {
  cursor_ = cursor;
  POINT at;
  if (GetCursorPos(&at) && WindowFromPoint(at) == hwnd_) ::SetCursor(NativeCursor());
}

HCURSOR Win32Window::NativeCursor() const {
  return LoadCursor(nullptr, cursor_ == seam::TCursor::crHandPoint ? IDC_HAND : IDC_ARROW);
}

void Win32Window::SetIcon(const std::vector<seam::TIconImage>&) {
  // The same six images are the executable's icon group MAINICON: the system picks the
  // sizes it shows from there.
  HINSTANCE self = GetModuleHandleA(nullptr);
  const int sizes[2][2] = {{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)},
                           {GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)}};
  for (int i = 0; i < 2; ++i) {
    icons_[i] = static_cast<HICON>(
        LoadImageA(self, "MAINICON", IMAGE_ICON, sizes[i][0], sizes[i][1], LR_DEFAULTCOLOR));
    if (icons_[i])
      SendMessageA(hwnd_, WM_SETICON, i == 0 ? ICON_BIG : ICON_SMALL,
                   reinterpret_cast<LPARAM>(icons_[i]));
  }
}

void Win32Window::StartSystemMove() {
  // The system's move loop ends when the left button goes up. Started by another button
  // it would go on after that button is released, the window stuck to the pointer until
  // some later left click: the loop is shown that button's release as a left one, so
  // the move ends where the user lets go.
  UINT release = 0;
  int button = VK_LBUTTON;
  if (GetKeyState(VK_LBUTTON) >= 0) {
    if (GetKeyState(VK_RBUTTON) < 0)
      release = WM_RBUTTONUP, button = VK_RBUTTON;
    else if (GetKeyState(VK_MBUTTON) < 0)
      release = WM_MBUTTONUP, button = VK_MBUTTON;
  }
  // A click that is already over moves nothing (see ButtonStillDown).
  if (!ButtonStillDown(button)) return;
  if (UnderWine()) {
    FollowPointer(button);
    return;
  }
  HHOOK hook = nullptr;
  if (release) {
    move_release = release;
    hook = SetWindowsHookExA(WH_MSGFILTER, EndMoveOnRelease, nullptr, GetCurrentThreadId());
  }
  ::ReleaseCapture();
  SendMessageA(hwnd_, WM_SYSCOMMAND, 0xF012, 0);
  if (hook) UnhookWindowsHookEx(hook);
}

void Win32Window::FollowPointer(int button) {
  const DWORD pressed_at = GetMessagePos();
  const POINT press{static_cast<short>(LOWORD(pressed_at)), static_cast<short>(HIWORD(pressed_at))};
  const seam::TRect from = bounds_;
  const UINT up = button == VK_RBUTTON   ? WM_RBUTTONUP
                  : button == VK_MBUTTON ? WM_MBUTTONUP
                                         : WM_LBUTTONUP;
  const WPARAM held = button == VK_RBUTTON   ? MK_RBUTTON
                      : button == VK_MBUTTON ? MK_MBUTTON
                                             : MK_LBUTTON;
  SetCapture(hwnd_);
  MSG msg;
  while (GetCapture() == hwnd_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(int(msg.wParam));  // for the application's loop
      break;
    }
    if (msg.message == up || msg.message == up - WM_LBUTTONUP + WM_NCLBUTTONUP) break;
    const bool press_of_another =
        msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
        msg.message == WM_MBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN ||
        msg.message == WM_NCRBUTTONDOWN || msg.message == WM_NCMBUTTONDOWN;
    if (press_of_another) break;
    if (msg.message == WM_MOUSEMOVE && msg.hwnd == hwnd_) {
      if (!(msg.wParam & held)) break;  // the button came up where nothing saw it
      const DWORD at = GetMessagePos();
      bounds_.Left = from.Left + static_cast<short>(LOWORD(at)) - press.x;
      bounds_.Top = from.Top + static_cast<short>(HIWORD(at)) - press.y;
      ApplyBounds();
      events_.Moved({bounds_.Left, bounds_.Top});
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (GetCapture() == hwnd_) ::ReleaseCapture();
}

void Win32Window::ReleaseCapture() {
  if (GetCapture() == hwnd_) ::ReleaseCapture();
}

TPoint Win32Window::ToScreen(TPoint client) const {
  POINT p{client.X, client.Y};
  ClientToScreen(hwnd_, &p);
  return {p.x, p.y};
}

void Win32Window::Mouse(UINT msg, WPARAM wp, LPARAM lp) {
  const TPoint client = PointOf(lp);
  const TPoint screen = ToScreen(client);
  switch (msg) {
    case WM_MOUSEMOVE:
      events_.MouseMove(screen, client);
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      SetCapture(hwnd_);  // the release comes here even off the window
      events_.MouseDown(ButtonOf(msg), screen, client);
      return;
    default:
      if ((wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && GetCapture() == hwnd_)
        ::ReleaseCapture();
      events_.MouseUp(ButtonOf(msg), screen, client);
  }
}

LRESULT Win32Window::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCLBUTTONDOWN:
      // A press on the caption band: the system's move, unless the click is over.
      if (wp == HTCAPTION && !ButtonStillDown(VK_LBUTTON)) return 0;
      if (wp == HTCAPTION && UnderWine()) {
        FollowPointer(VK_LBUTTON);
        return 0;
      }
      break;
    case WM_NCHITTEST: {
      // The system's own answer first (inside a frameless window: the client area),
      // then the form's rule; a caption answer makes the system run the move itself.
      const LRESULT result = DefWindowProcW(hwnd_, msg, wp, lp);
      return result == HTCLIENT ? events_.HitTest(PointOf(lp)) : result;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      Mouse(msg, wp, lp);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT) {
        ::SetCursor(NativeCursor());
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // painting covers every pixel
    case WM_PAINT:
      Paint();
      return 0;
    case WM_MOVE: {
      // The client area's top left, which for a frameless window is the window's.
      const TPoint at = PointOf(lp);
      if (at.X != bounds_.Left || at.Y != bounds_.Top) {
        bounds_.Left = at.X;
        bounds_.Top = at.Y;
        events_.Moved(at);
      }
      return 0;
    }
    case WM_CLOSE:
      events_.CloseRequest();  // the form decides; the window goes when the form does
      return 0;
    case WM_GETOBJECT:
      // A screen reader asks for the client area's accessible object.
      if (static_cast<LONG>(lp) == OBJID_CLIENT) {
        if (const LRESULT answer = accessibility_.Answer(wp)) return answer;
      }
      break;
    case kInvokeMessage:
      accessibility_.Invoke(wp);
      return 0;
    case WM_DPICHANGED: {
      // Dragged to a monitor of another density (the program is aware of each
      // monitor's): laid out again at it, where the system suggests. A message without
      // the suggested rectangle keeps the window's top left.
      std::optional<seam::TRect> suggested;
      if (const RECT* r = reinterpret_cast<const RECT*>(lp))
        suggested = seam::TRect{r->left, r->top, r->right - r->left, r->bottom - r->top};
      events_.PixelsPerInchChanged(HIWORD(wp), suggested);
      return 0;
    }
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace
}  // namespace win32

namespace seam {

std::unique_ptr<Platform> OpenDefault(const std::string&, std::string&) {
  return std::make_unique<win32::Win32Platform>();
}

}  // namespace seam
