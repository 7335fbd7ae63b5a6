// The X11 window system: Xlib with the Shape and RandR extensions, no toolkit.
// Screen coordinates above the seam have their origin at the primary monitor's top
// left; here they become root-window coordinates.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "Graphics.h"
#include "Monitors.h"
#include "PosixShell.h"
#include "Seam.h"
#include "Text.h"

namespace x11 {
namespace {

using seam::TMouseButton;
using seam::TPoint;

enum AtomId {
  WM_PROTOCOLS,
  WM_DELETE_WINDOW,
  NET_WM_PING,
  NET_WM_NAME,
  UTF8_STRING,
  NET_WM_ICON,
  NET_WM_PID,
  NET_WM_WINDOW_TYPE,
  NET_WM_WINDOW_TYPE_NORMAL,
  MOTIF_WM_HINTS,
  NET_SUPPORTED,
  NET_SUPPORTING_WM_CHECK,
  NET_WM_MOVERESIZE,
  COMPOUND_TEXT,
  kAtomCount
};

const char* kAtomNames[kAtomCount] = {
    "WM_PROTOCOLS",       "WM_DELETE_WINDOW",    "_NET_WM_PING",
    "_NET_WM_NAME",       "UTF8_STRING",         "_NET_WM_ICON",
    "_NET_WM_PID",        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
    "_MOTIF_WM_HINTS",    "_NET_SUPPORTED",      "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_MOVERESIZE", "COMPOUND_TEXT"};

constexpr long kNetWmMoveResizeMove = 8;
constexpr long kNetWmMoveResizeCancel = 11;
constexpr long kInputMask =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask;
constexpr long kEventMask = kInputMask | StructureNotifyMask;
constexpr long kSourceApplication = 1;

// --- helpers -------------------------------------------------------------------------

bool quiet_errors = false;
bool error_seen = false;
std::string display_name;
std::string program = "error";

int OnIoError(Display*) {
  // Xlib ends the process if this returns; say why first, so a lost server is a clear
  // message and an exit code, never a hang. _exit, not exit: Xlib holds the display
  // locked here, and exit would run destructors that call into it again.
  std::fprintf(stderr, "%s: lost the connection to the X server '%s'\n", program.c_str(),
               display_name.c_str());
  std::fflush(stderr);
  _exit(1);
}

int OnError(Display* dpy, XErrorEvent* e) {
  error_seen = true;
  if (quiet_errors) return 0;
  char text[256];
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X request %d failed: %s\n", program.c_str(), e->request_code, text);
  return 0;
}

// Connecting: the line said when the server does not answer in time, made beforehand
// so that the alarm's handler only writes it, to standard error as it was.
constexpr unsigned kConnectSeconds = 5;
char no_answer_line[512];
std::size_t no_answer_length = 0;
int no_answer_fd = STDERR_FILENO;

void OnConnectTimeout(int) {
  ssize_t ignored = write(no_answer_fd, no_answer_line, no_answer_length);
  (void)ignored;
  _exit(1);
}

// Opens the display. A server that accepts the connection and never answers (a dead
// remote host behind a live port) would block Xlib for ever: after kConnectSeconds
// the launcher says so and ends. The connection library writes a refusing server's
// reason straight to standard error, unprefixed; it is caught here and said in the
// launcher's own line instead.
Display* Connect(const std::string& program, const char* name, std::string& error) {
  const std::string prefix = "cannot open the display '" + std::string(name) + "'";
  const std::string line = program + ": " + prefix + ": the X server did not answer within " +
                           std::to_string(kConnectSeconds) + " seconds\n";
  no_answer_length = std::min(line.size(), sizeof no_answer_line);
  std::memcpy(no_answer_line, line.data(), no_answer_length);

  int caught[2] = {-1, -1};
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved >= 0 && pipe2(caught, O_CLOEXEC | O_NONBLOCK) == 0) {
    no_answer_fd = saved;
    dup2(caught[1], STDERR_FILENO);
  }
  struct sigaction timeout {
  }, old{};
  timeout.sa_handler = OnConnectTimeout;
  sigaction(SIGALRM, &timeout, &old);
  alarm(kConnectSeconds);
  Display* dpy = XOpenDisplay(name);
  alarm(0);
  sigaction(SIGALRM, &old, nullptr);
  std::string said;
  if (caught[0] >= 0) {
    dup2(saved, STDERR_FILENO);
    close(caught[1]);
    char buffer[512];
    ssize_t n;
    while ((n = read(caught[0], buffer, sizeof buffer)) > 0) said.append(buffer, std::size_t(n));
    close(caught[0]);
  }
  if (saved >= 0) close(saved);
  no_answer_fd = STDERR_FILENO;
  // One line: the reason's own line breaks and trailing blanks go.
  for (char& c : said)
    if (c == '\n' || c == '\r') c = ' ';
  while (!said.empty() && (said.back() == ' ' || said.back() == '\0')) said.pop_back();
  if (dpy) {
    if (!said.empty()) std::fprintf(stderr, "%s: %s\n", program.c_str(), said.c_str());
    return dpy;
  }
  error = prefix;
  if (!said.empty()) error += ": the X server refused the connection (" + said + ")";
  return nullptr;
}

// Runs `requests` and waits for the server's answer; true when none of them failed.
// Their errors are expected and not reported.
template <class F>
bool WithoutErrors(Display* dpy, F requests) {
  quiet_errors = true;
  error_seen = false;
  requests();
  XSync(dpy, False);
  quiet_errors = false;
  return !error_seen;
}

// Waits until the server has sent something, `give_up` has come or a signal came, and
// says true; false only when `give_up` had passed already (or the wait itself failed).
// So a caller looks again after every return, and stops at the false that follows its
// deadline. The bounded waits of the start-up read with it.
bool AwaitInput(Display* dpy, std::chrono::steady_clock::time_point give_up) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      give_up - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
  return poll(&fd, 1, int(left.count()) + 1) >= 0 || errno == EINTR;
}

// The framework's button for an X button; wheel steps (4 and up) are none.
std::optional<TMouseButton> ButtonOf(unsigned x_button) {
  switch (x_button) {
    case Button1:
      return TMouseButton::mbLeft;
    case Button2:
      return TMouseButton::mbMiddle;
    case Button3:
      return TMouseButton::mbRight;
    default:
      return std::nullopt;
  }
}

// A configure or reparent notice of `window`: what the wait for a window manager reads.
Bool IsStructureOf(Display*, XEvent* e, XPointer window) {
  const ::Window w = *reinterpret_cast<::Window*>(window);
  return (e->type == ConfigureNotify && e->xconfigure.window == w) ||
         (e->type == ReparentNotify && e->xreparent.window == w);
}

struct Press {
  unsigned x_button = Button1;
  int root_x = 0, root_y = 0;
};

class X11Platform;

class X11Window : public seam::Window {
 public:
  X11Window(X11Platform& platform, const seam::WindowParams& p, seam::WindowEvents& events);
  ~X11Window() override;
  void SetLeft(int v) override {
    BeginChange(kLeft);
    bounds_.Left = v;
    Place();
  }
  void SetTop(int v) override {
    BeginChange(kTop);
    bounds_.Top = v;
    Place();
  }
  void SetWidth(int v) override {
    BeginChange(kWidth);
    bounds_.Width = v;
    Resize();
  }
  void SetHeight(int v) override {
    BeginChange(kHeight);
    bounds_.Height = v;
    Resize();
  }
  void Show() override;
  void Hide() override;
  void Present(const seam::TBitmap& frame) override;
  void SetColorKey(seam::TColor key,
                   const std::optional<std::vector<seam::TRect>>& opaque) override;
  void SetCursor(seam::TCursor cursor) override;
  void SetIcon(const std::vector<seam::TIconImage>& images) override;
  void StartSystemMove() override;
  void ReleaseCapture() override;
  std::uintptr_t Handle() const override { return window_; }

  void Dispatch(XEvent& e);
  void MoveTo(int left, int top);
  void Listen();
  // The window's place on the root, which a change of monitors leaves as it is.
  seam::TRect RootBounds() const;
  // After the monitors changed: the same root place in the new screen coordinates, and
  // back to the primary monitor when the window overlaps no monitor any more.
  void Rehome(seam::TRect root);

 private:
  // The four values a change of bounds sets, as bits of the ones changed since the
  // window system last caught up.
  enum Change : unsigned { kLeft = 1, kTop = 2, kWidth = 4, kHeight = 8 };
  void BeginChange(Change c);
  void Place();
  void Resize();
  void SetNormalHints();
  // Waits until the window system has applied every change made so far.
  void Settle();
  // With a window manager: until it has answered the last change with the window at
  // the bounds asked for. False when it did not within the time it is given.
  bool AwaitManager();
  // With a window manager: until it has mapped the window and its frame. False when it
  // did not within the time it is given.
  bool AwaitMapped();
  ::Window TopLevel() const;
  TPoint ToScreen(int root_x, int root_y) const;
  // The window system put the window's top left at this root point.
  void NoteRootPosition(int root_x, int root_y);
  // The client point of a pointer event at root point (root_x, root_y) whose own client
  // point is (x, y).
  TPoint ClientPoint(int root_x, int root_y, int x, int y) const;
  // Makes the background cover a window the window manager made larger than the frame:
  // the frame at the top left, the window's own colour around it, never repeated.
  void CoverBackground(int width, int height);

  X11Platform& p_;
  Display* dpy_;
  seam::WindowEvents& events_;
  ::Window window_ = 0;
  seam::TRect bounds_;
  bool parent_is_root_ = true;
  bool mapped_ = false;
  seam::TColor color_;
  std::optional<seam::TColor> key_;  // the colour key, once the shape follows it
  Pixmap background_ = 0;
  int background_width_ = 0, background_height_ = 0;
  bool arrow_defined_ = false;
  bool cursor_defined_ = false;
  bool wait_for_manager_ = true;
  bool hints_pending_ = false;
  unsigned unsettled_ = 0;  // Change bits
};

class X11Platform : public seam::Platform {
 public:
  explicit X11Platform(Display* dpy);
  ~X11Platform() override { XCloseDisplay(dpy_); }
  std::unique_ptr<seam::Window> CreateWindow(const seam::WindowParams& p,
                                             seam::WindowEvents& events) override {
    return std::make_unique<X11Window>(*this, p, events);
  }
  seam::ScreenMetrics Screen() override;
  void ReportError(const std::string& program, const std::string& message) override {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  }
  // X starts programs with no show state of their own: nothing to apply.
  void ApplyStartupShowState(seam::Window&) override {}
  bool WaitAndDispatch() override;
  seam::Shell& GetShell() override { return shell_; }

  Display* dpy() const { return dpy_; }
  ::Window root() const { return root_; }
  Atom atom(AtomId id) const { return atoms_[id]; }
  bool has_shape() const { return has_shape_; }
  TPoint origin() const { return {primary_.Left, primary_.Top}; }
  const std::vector<seam::Monitor>& monitors() const { return monitors_; }
  seam::TRect primary() const { return primary_; }
  seam::TRect root_bounds() const { return root_bounds_; }
  unsigned long Pixel(seam::TColor c) const;
  Cursor CursorFor(seam::TCursor c);
  void Register(::Window w, X11Window* owner) { windows_[w] = owner; }
  void Unregister(::Window w) { windows_.erase(w); }
  bool listening() const { return listening_; }
  void NotePress(const Press& p) {
    last_press_ = p;
    move_pending_ = 0;
  }
  // A button came up on `w`: a move asked of the window manager for that press is
  // cancelled, since the window manager can no longer see the release.
  void NoteRelease(::Window w, unsigned x_button);
  XImage* MakeImage(const seam::TBitmap& frame, std::vector<std::uint32_t>& scratch);
  // The window manager's move where it offers one, else our own interactive move.
  void Move(X11Window& w, ::Window xw, seam::TRect bounds);

 private:
  void ReadMonitors();
  void ScreenChanged(XEvent& e);
  void MakePalette();
  void SendMoveResize(::Window w, long action, const Press& press);
  int ReadPixelsPerInch() const;
  bool WmSupportsMoveResize();
  // Whether the release of `x_button` on `w` arrives within a moment; it stays queued.
  bool ReleaseArrives(::Window w, unsigned x_button);
  // Whether the server is Xwayland, asked once.
  bool IsXwayland();

  Display* dpy_;
  int screen_;
  ::Window root_;
  Atom atoms_[kAtomCount];
  bool has_shape_ = false;
  bool has_randr_ = false;
  std::optional<bool> xwayland_;  // the server is Xwayland: the pointer is a compositor's
  int randr_event_base_ = 0;
  std::vector<seam::Monitor> monitors_;
  seam::TRect primary_;
  seam::TRect root_bounds_;
  int pixels_per_inch_ = 96;
  Font cursor_font_ = 0;
  bool cursor_font_missing_ = false;
  Cursor hand_ = 0, arrow_ = 0;
  std::vector<unsigned long> palette_;  // cube entry -> pixel, on displays with a palette
  int cube_levels_ = 0;
  ::Window move_pending_ = 0;
  std::map<::Window, X11Window*> windows_;
  Press last_press_;
  bool listening_ = false;
  posix::PosixShell shell_;
};

// --- platform ------------------------------------------------------------------------

X11Platform::X11Platform(Display* dpy)
    : dpy_(dpy), screen_(DefaultScreen(dpy)), root_(RootWindow(dpy, screen_)) {
  XInternAtoms(dpy_, const_cast<char**>(kAtomNames), kAtomCount, False, atoms_);
  int ev, err;
  has_shape_ = XShapeQueryExtension(dpy_, &ev, &err);
  int major = 0, minor = 0;
  has_randr_ = XRRQueryExtension(dpy_, &randr_event_base_, &err) &&
               XRRQueryVersion(dpy_, &major, &minor) && (major > 1 || minor >= 5);
  if (has_randr_) XRRSelectInput(dpy_, root_, RRScreenChangeNotifyMask);
  ReadMonitors();
  pixels_per_inch_ = ReadPixelsPerInch();
  const int cls = DefaultVisual(dpy_, screen_)->c_class;
  if (cls != TrueColor && cls != DirectColor) MakePalette();
}

// A display with a palette (8 bits, say) shows a colour cube: each entry the server's
// own colour where it can allocate one, else the nearest colour already in its map.
void X11Platform::MakePalette() {
  const Colormap map = DefaultColormap(dpy_, screen_);
  const int entries = std::max(2, DefaultVisual(dpy_, screen_)->map_entries);
  cube_levels_ = entries >= 216   ? 6
                 : entries >= 125 ? 5
                 : entries >= 64  ? 4
                 : entries >= 27  ? 3
                                  : 2;
  std::vector<XColor> existing;
  for (seam::TColor c : vcl::ColourCube(cube_levels_)) {
    XColor want{};
    want.red = static_cast<unsigned short>(((c >> 16) & 0xFF) * 257);
    want.green = static_cast<unsigned short>(((c >> 8) & 0xFF) * 257);
    want.blue = static_cast<unsigned short>((c & 0xFF) * 257);
    want.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(dpy_, map, &want)) {
      palette_.push_back(want.pixel);
      continue;
    }
    if (existing.empty()) {
      existing.resize(std::size_t(entries));
      for (int i = 0; i < entries; ++i)
        existing[std::size_t(i)].pixel = static_cast<unsigned long>(i);
      XQueryColors(dpy_, map, existing.data(), entries);
    }
    const auto distance = [&](const XColor& x) {
      const auto d = [](int a, int b) { return double(a - b) * double(a - b); };
      return d(x.red, want.red) + d(x.green, want.green) + d(x.blue, want.blue);
    };
    palette_.push_back(
        std::min_element(existing.begin(), existing.end(), [&](const XColor& a, const XColor& b) {
          return distance(a) < distance(b);
        })->pixel);
  }
}

void X11Platform::ReadMonitors() {
  root_bounds_ = {0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
  monitors_.clear();
  int n = 0;
  XRRMonitorInfo* m = has_randr_ ? XRRGetMonitors(dpy_, root_, True, &n) : nullptr;
  for (int i = 0; m && i < n; ++i)
    monitors_.push_back({{m[i].x, m[i].y, m[i].width, m[i].height}, m[i].primary != 0});
  if (m) XRRFreeMonitors(m);
  primary_ = seam::PrimaryMonitor(monitors_, root_bounds_);
}

void X11Platform::ScreenChanged(XEvent& e) {
  XRRUpdateConfiguration(&e);
  std::vector<std::pair<X11Window*, seam::TRect>> before;
  for (auto& [w, window] : windows_) before.emplace_back(window, window->RootBounds());
  ReadMonitors();
  for (auto& [window, root] : before) window->Rehome(root);
}

int X11Platform::ReadPixelsPerInch() const {
  // Xft.dpi in the resource database, as desktops set it.
  return seam::PixelsPerInchFromResources(XResourceManagerString(dpy_));
}

seam::ScreenMetrics X11Platform::Screen() {
  // A monitor change since the last read is picked out of the queue without handling
  // anything else, so reading the screen stays cheap and dispatches nothing.
  XEvent e;
  if (has_randr_ && XCheckTypedEvent(dpy_, randr_event_base_ + RRScreenChangeNotify, &e))
    ScreenChanged(e);
  return seam::MetricsFor(primary_, root_bounds_, pixels_per_inch_);
}

unsigned long X11Platform::Pixel(seam::TColor c) const {
  if (!palette_.empty()) return palette_[std::size_t(vcl::CubeIndex(c, cube_levels_, 0, 0))];
  const Visual* v = DefaultVisual(dpy_, screen_);
  const auto channel = [](unsigned value, unsigned long mask) {
    if (!mask) return 0UL;
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + bits)) & 1) ++bits;
    const unsigned long scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
    return (scaled << shift) & mask;
  };
  return channel((c >> 16) & 0xFF, v->red_mask) | channel((c >> 8) & 0xFF, v->green_mask) |
         channel(c & 0xFF, v->blue_mask);
}

Cursor X11Platform::CursorFor(seam::TCursor c) {
  // Glyphs of the core cursor font, made directly: XCreateFontCursor would first load
  // the cursor-theme library, which costs more at start-up than the rest of the window.
  Cursor& cursor = c == seam::TCursor::crHandPoint ? hand_ : arrow_;
  if (cursor || cursor_font_missing_) return cursor;
  // A server may lack the cursor font (its font path set elsewhere); the window then
  // keeps the cursor of the window beneath it.
  if (!cursor_font_ && !WithoutErrors(dpy_, [&] { cursor_font_ = XLoadFont(dpy_, "cursor"); })) {
    cursor_font_missing_ = true;
    cursor_font_ = 0;
    return None;
  }
  const unsigned glyph = c == seam::TCursor::crHandPoint ? XC_hand2 : XC_left_ptr;
  XColor black{}, white{};
  white.red = white.green = white.blue = 0xFFFF;
  cursor = XCreateGlyphCursor(dpy_, cursor_font_, cursor_font_, glyph, glyph + 1, &black, &white);
  return cursor;
}

XImage* X11Platform::MakeImage(const seam::TBitmap& frame, std::vector<std::uint32_t>& scratch) {
  Visual* v = DefaultVisual(dpy_, screen_);
  const int depth = DefaultDepth(dpy_, screen_);
  XImage* img = XCreateImage(dpy_, v, depth, ZPixmap, 0, nullptr, frame.Width, frame.Height, 32, 0);
  if (!img) return nullptr;
  const bool direct = img->bits_per_pixel == 32 && v->red_mask == 0xFF0000 &&
                      v->green_mask == 0xFF00 && v->blue_mask == 0xFF &&
                      img->byte_order == (ImageByteOrder(dpy_)) &&
                      img->bytes_per_line == frame.Width * 4;
  if (direct && ImageByteOrder(dpy_) == LSBFirst) {
    img->data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(frame.Pixels.data()));
    return img;
  }
  scratch.assign(std::size_t(img->bytes_per_line) * frame.Height / 4 + 1, 0);
  img->data = reinterpret_cast<char*>(scratch.data());
  for (int y = 0; y < frame.Height; ++y)
    for (int x = 0; x < frame.Width; ++x) {
      const seam::TColor c = frame.At(x, y);
      XPutPixel(img, x, y,
                palette_.empty() ? Pixel(c)
                                 : palette_[std::size_t(vcl::CubeIndex(c, cube_levels_, x, y))]);
    }
  return img;
}

bool X11Platform::WmSupportsMoveResize() {
  // A window manager that has gone away can leave _NET_SUPPORTED behind; it counts
  // only while its check window still names itself.
  const auto read_window = [&](::Window w, ::Window* out) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    int rc = BadImplementation;
    const bool clean = WithoutErrors(dpy_, [&] {
      rc = XGetWindowProperty(dpy_, w, atom(NET_SUPPORTING_WM_CHECK), 0, 1, False, XA_WINDOW, &type,
                              &format, &n, &after, &data);
    });
    const bool ok = clean && rc == Success && data && n == 1 && format == 32;
    if (ok) *out = *reinterpret_cast<::Window*>(data);
    if (data) XFree(data);
    return ok;
  };
  ::Window check = 0, self = 0;
  if (!read_window(root_, &check) || !read_window(check, &self) || self != check) return false;

  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(dpy_, root_, atom(NET_SUPPORTED), 0, 4096, False, XA_ATOM, &type, &format,
                         &n, &after, &data) == Success &&
      data && format == 32) {
    const Atom* list = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < n && !found; ++i) found = list[i] == atom(NET_WM_MOVERESIZE);
  }
  if (data) XFree(data);
  return found;
}

void X11Platform::SendMoveResize(::Window w, long action, const Press& press) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = atom(NET_WM_MOVERESIZE);
  e.xclient.format = 32;
  e.xclient.data.l[0] = press.root_x;
  e.xclient.data.l[1] = press.root_y;
  e.xclient.data.l[2] = action;
  e.xclient.data.l[3] = long(press.x_button);
  e.xclient.data.l[4] = kSourceApplication;
  XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(dpy_);
}

// Xwayland has an extension of its own from version 23.1 on; before that, its outputs
// tell it by their names (XWAYLAND0, ...).
bool X11Platform::IsXwayland() {
  if (xwayland_) return *xwayland_;
  int opcode, event, error;
  xwayland_ = XQueryExtension(dpy_, "XWAYLAND", &opcode, &event, &error);
  int n = 0;
  XRRMonitorInfo* m = !*xwayland_ && has_randr_ ? XRRGetMonitors(dpy_, root_, True, &n) : nullptr;
  for (int i = 0; m && i < n && !*xwayland_; ++i) {
    if (m[i].name == None) continue;
    char* name = XGetAtomName(dpy_, m[i].name);
    xwayland_ = name && std::strncmp(name, "XWAYLAND", 8) == 0;
    if (name) XFree(name);
  }
  if (m) XRRFreeMonitors(m);
  return *xwayland_;
}

// Under Xwayland the buttons come from a Wayland compositor that has handled them first:
// a release it has already passed on may still be on its way to us, and a compositor
// asked to move after that release (sway does it without looking at the buttons) starts
// a move that only the next click ends. A move is asked for only once such a release
// has had time to arrive; a real drag holds the button far longer.
bool X11Platform::ReleaseArrives(::Window w, unsigned x_button) {
  struct Wanted {
    ::Window window;
    unsigned button;
    bool seen;
  } wanted{w, x_button, false};
  // Looks through the queue and takes nothing out: the release is dispatched as usual.
  const auto note = [](Display*, XEvent* e, XPointer arg) -> Bool {
    auto* want = reinterpret_cast<Wanted*>(arg);
    want->seen |= e->type == ButtonRelease && e->xbutton.window == want->window &&
                  e->xbutton.button == want->button;
    return False;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  XFlush(dpy_);
  for (;;) {
    XEvent unused;
    XEventsQueued(dpy_, QueuedAfterReading);
    XCheckIfEvent(dpy_, &unused, note, reinterpret_cast<XPointer>(&wanted));
    if (wanted.seen) return true;
    if (!AwaitInput(dpy_, give_up)) return false;
  }
}

void X11Platform::NoteRelease(::Window w, unsigned x_button) {
  if (!move_pending_ || move_pending_ != w || x_button != last_press_.x_button) return;
  move_pending_ = 0;
  SendMoveResize(w, kNetWmMoveResizeCancel, last_press_);
}

void X11Platform::Move(X11Window& w, ::Window xw, seam::TRect bounds) {
  const Press press = last_press_;
  const unsigned held = Button1Mask << (press.x_button - Button1);
  const auto button_held = [&] {
    ::Window r, c;
    int rx, ry, wx, wy;
    unsigned state = 0;
    XQueryPointer(dpy_, xw, &r, &c, &rx, &ry, &wx, &wy, &state);
    return (state & held) != 0;
  };
  // The window manager's move is made for the left button: GNOME's ends only when the
  // left (or its resize) button comes up, so a move with the right button would go on
  // following the pointer after the release. Other buttons move the window ourselves.
  if (press.x_button == Button1 && WmSupportsMoveResize()) {
    // A click that is already over moves nothing: a window manager asked to move after
    // the release would wait for a release that never comes, the window stuck to the
    // pointer. The release may still come between this look and the window manager's
    // grab; then it reaches us, and NoteRelease cancels the request.
    if (IsXwayland() && ReleaseArrives(xw, press.x_button)) return;
    if (!button_held()) return;
    // The window manager takes the pointer itself; we must hold no grab, and we keep
    // none afterwards whatever the window manager does with the request.
    XUngrabPointer(dpy_, CurrentTime);
    SendMoveResize(xw, kNetWmMoveResizeMove, press);
    move_pending_ = xw;
    return;
  }
  // Our own move: follow the pointer while the button that started it is held. It ends
  // when that button comes up, when another button (not a wheel step) is pressed, when
  // a motion shows the button no longer held, or when the window is unmapped (another
  // client or a window manager arriving takes it away, and the grab with it). The grab
  // is always given back.
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  if (XGrabPointer(dpy_, xw, False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) !=
      GrabSuccess)
    return;
  const auto pointer_or_unmap = [](Display*, XEvent* e, XPointer moved) -> Bool {
    return e->type == ButtonPress || e->type == ButtonRelease || e->type == MotionNotify ||
           (e->type == UnmapNotify && e->xunmap.window == *reinterpret_cast<::Window*>(moved));
  };
  bool moving = button_held();
  while (moving) {
    XEvent e;
    XIfEvent(dpy_, &e, pointer_or_unmap, reinterpret_cast<XPointer>(&xw));
    switch (e.type) {
      case MotionNotify:
        while (XCheckMaskEvent(dpy_, PointerMotionMask, &e)) {
        }
        if (!(e.xmotion.state & held)) {
          moving = false;
          break;
        }
        w.MoveTo(bounds.Left + e.xmotion.x_root - press.root_x,
                 bounds.Top + e.xmotion.y_root - press.root_y);
        break;
      case ButtonPress:
        moving = e.xbutton.button >= Button4;  // a wheel step
        break;
      case ButtonRelease:
        moving = e.xbutton.button != press.x_button;
        break;
      default:  // unmapped
        moving = false;
        break;
    }
  }
  XUngrabPointer(dpy_, CurrentTime);
  XFlush(dpy_);
}

bool X11Platform::WaitAndDispatch() {
  if (!listening_) {
    for (auto& [w, window] : windows_) window->Listen();  // the grow-in's end is settled
    listening_ = true;
  }
  XEvent e;
  XNextEvent(dpy_, &e);  // idle is blocking here: no timers, no polling
  if (has_randr_ && e.type == randr_event_base_ + RRScreenChangeNotify) {
    ScreenChanged(e);
    return true;
  }
  auto it = windows_.find(e.xany.window);
  if (it != windows_.end()) it->second->Dispatch(e);
  return true;
}

// --- window --------------------------------------------------------------------------

X11Window::X11Window(X11Platform& platform, const seam::WindowParams& p, seam::WindowEvents& events)
    : p_(platform), dpy_(platform.dpy()), events_(events), bounds_(p.bounds), color_(p.color) {
  XSetWindowAttributes a{};
  a.background_pixel = p_.Pixel(p.color);
  a.border_pixel = 0;
  a.bit_gravity = NorthWestGravity;
  a.event_mask = p_.listening() ? kEventMask : kInputMask;
  const TPoint o = p_.origin();
  window_ = XCreateWindow(
      dpy_, p_.root(), bounds_.Left + o.X, bounds_.Top + o.Y, unsigned(std::max(1, bounds_.Width)),
      unsigned(std::max(1, bounds_.Height)), 0, CopyFromParent, InputOutput, CopyFromParent,
      CWBackPixel | CWBorderPixel | CWBitGravity | CWEventMask, &a);
  p_.Register(window_, this);

  // WM_NAME is typed text: ISO Latin-1 as STRING where the title fits in it, else
  // COMPOUND_TEXT holding the UTF-8 in an extended segment (ESC % G ... ESC % @).
  // Written here rather than through Xlib's conversion, which would load locale files
  // for a name that is one short word.
  std::string legacy;
  Atom legacy_type = XA_STRING;
  const std::u32string chars = vcl::DecodeUtf8(p.title);
  const std::string utf8 = vcl::EncodeUtf8(chars);  // well formed, whatever came in
  if (std::all_of(chars.begin(), chars.end(), [](char32_t c) { return c <= 0xFF; })) {
    for (const char32_t c : chars) legacy += char(c);
  } else {
    legacy = "\x1b%G" + utf8 + "\x1b%@";
    legacy_type = p_.atom(COMPOUND_TEXT);
  }
  char* title = const_cast<char*>(utf8.c_str());
  XTextProperty name{reinterpret_cast<unsigned char*>(legacy.data()), legacy_type, 8,
                     legacy.size()};
  XClassHint class_hint{const_cast<char*>(p.class_name.c_str()), title};
  XWMHints wm_hints{};
  wm_hints.flags = InputHint | StateHint;
  wm_hints.input = True;
  wm_hints.initial_state = NormalState;
  XSetWMProperties(dpy_, window_, &name, &name, nullptr, 0, nullptr, &wm_hints, &class_hint);
  XChangeProperty(dpy_, window_, p_.atom(NET_WM_NAME), p_.atom(UTF8_STRING), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
  Atom protocols[] = {p_.atom(WM_DELETE_WINDOW), p_.atom(NET_WM_PING)};
  XSetWMProtocols(dpy_, window_, protocols, 2);
  const long pid = getpid();
  XChangeProperty(dpy_, window_, p_.atom(NET_WM_PID), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  const Atom normal = p_.atom(NET_WM_WINDOW_TYPE_NORMAL);
  XChangeProperty(dpy_, window_, p_.atom(NET_WM_WINDOW_TYPE), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&normal), 1);
  // Frameless through the Motif hints: flags, functions, decorations, input mode,
  // status, five longs, with only the decorations flag set and no decorations.
  const long motif[5] = {2, 0, 0, 0, 0};
  XChangeProperty(dpy_, window_, p_.atom(MOTIF_WM_HINTS), p_.atom(MOTIF_WM_HINTS), 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
  SetNormalHints();
}

X11Window::~X11Window() {
  p_.Unregister(window_);
  if (background_) XFreePixmap(dpy_, background_);
  XDestroyWindow(dpy_, window_);
  XFlush(dpy_);
}

// Structure events are selected for good once the message loop runs. Before that only
// the grow-in's waits under a window manager read them (selected at the first show for
// that); with no manager nothing would, and the grow-in would only queue hundreds of
// notices of its own resizes.
void X11Window::Listen() {
  if (unsettled_) Settle();
  XSelectInput(dpy_, window_, kEventMask);
  if (hints_pending_) SetNormalHints();
  hints_pending_ = false;
  ::Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(dpy_, window_, &root, &parent, &children, &n)) parent_is_root_ = parent == root;
  if (children) XFree(children);
}

// The size is fixed at whatever it is, the same as least and most: tiling window
// managers then float the window instead of stretching it to a tile.
void X11Window::SetNormalHints() {
  XSizeHints h{};
  h.flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize | PWinGravity;
  h.x = bounds_.Left + p_.origin().X;
  h.y = bounds_.Top + p_.origin().Y;
  h.width = h.min_width = h.max_width = std::max(1, bounds_.Width);
  h.height = h.min_height = h.max_height = std::max(1, bounds_.Height);
  h.win_gravity = NorthWestGravity;
  XSetWMNormalHints(dpy_, window_, &h);
}

// The grow-in sets height, width, left and top in turn, each its own request, and the
// server applies a client's requests in the order they come. So the requests of one
// round go out together, and the window system is waited for once per round: when a
// value is set again that is still in flight. Through a slow connection a round then
// costs one round trip, not four; once the message loop runs, every change is applied
// before the call returns.
void X11Window::BeginChange(Change c) {
  if (unsettled_ & c) Settle();
  unsettled_ |= c;
}

void X11Window::Place() {
  XMoveWindow(dpy_, window_, bounds_.Left + p_.origin().X, bounds_.Top + p_.origin().Y);
  if (p_.listening()) Settle();
}

void X11Window::Resize() {
  // Only a window manager reads the hints: with none, the grow-in's hundreds of
  // resizes leave them to be set once, when the message loop starts.
  if (wait_for_manager_ || p_.listening())
    SetNormalHints();
  else
    hints_pending_ = true;
  XResizeWindow(dpy_, window_, unsigned(std::max(1, bounds_.Width)),
                unsigned(std::max(1, bounds_.Height)));
  if (p_.listening()) Settle();
}

void X11Window::Settle() {
  unsettled_ = 0;
  if (mapped_ && wait_for_manager_ && !p_.listening()) {
    // A manager that does not answer in time, or puts the window elsewhere, is not
    // waited for again: the grow-in goes on at the server's pace.
    if (!AwaitManager()) wait_for_manager_ = false;
    return;
  }
  XSync(dpy_, False);
}

// A window manager applies a change when it gets to it, and one that finds several
// queued may apply only the last, checked against size hints it has not read yet: the
// grow-in would then stall and jump. So each round waits for the manager's word that
// the window stands where it was asked to: a configure notice with the size asked for,
// at the place asked for where the notice tells the place on the root (a synthetic one
// from a manager that has reparented the window, or a real one from one that has not).
// A manager that keeps the window clear of a panel's strut puts it elsewhere: two
// notices in a row with the size asked for at the same other place are its answer to
// the round's moves (mutter and kwin beside a dock answered every round so, and each
// start-up waited out the second below before). A busy manager may take a while; one
// that does not answer within a second is taken to refuse. The notices are read here,
// not dispatched: they tell of rounds already gone.
bool X11Window::AwaitManager() {
  const int width = std::max(1, bounds_.Width), height = std::max(1, bounds_.Height);
  const seam::TRect at = RootBounds();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::optional<TPoint> elsewhere;
  XFlush(dpy_);
  for (;;) {
    XEvent e;
    while (XCheckIfEvent(dpy_, &e, IsStructureOf, reinterpret_cast<XPointer>(&window_))) {
      if (e.type == ReparentNotify) {
        parent_is_root_ = e.xreparent.parent == p_.root();
        continue;
      }
      const XConfigureEvent& c = e.xconfigure;
      if (c.width != width || c.height != height || !(c.send_event || parent_is_root_)) continue;
      if (c.x == at.Left && c.y == at.Top) return true;
      if (elsewhere == TPoint{c.x, c.y}) return true;
      elsewhere = TPoint{c.x, c.y};
    }
    if (!AwaitInput(dpy_, give_up)) return false;
  }
}

void X11Window::MoveTo(int left, int top) {
  bounds_.Left = left;
  bounds_.Top = top;
  Place();
  events_.Moved({left, top});
}

seam::TRect X11Window::RootBounds() const {
  return {bounds_.Left + p_.origin().X, bounds_.Top + p_.origin().Y, bounds_.Width, bounds_.Height};
}

void X11Window::Rehome(seam::TRect root) {
  NoteRootPosition(root.Left, root.Top);
  if (!mapped_) return;
  if (const auto at = seam::RescuePosition(root, p_.monitors(), p_.primary(), p_.root_bounds())) {
    const TPoint screen = ToScreen(at->X, at->Y);
    MoveTo(screen.X, screen.Y);
  }
}

void X11Window::Show() {
  // With no window manager (nobody redirects the root's children) the server applies
  // each change itself, at once: nothing to wait for.
  XWindowAttributes root{};
  XGetWindowAttributes(dpy_, p_.root(), &root);
  wait_for_manager_ = (root.all_event_masks & SubstructureRedirectMask) != 0;
  // The manager's answers to the grow-in's changes are read as they come.
  if (wait_for_manager_ && !p_.listening())
    XSelectInput(dpy_, window_, kInputMask | StructureNotifyMask);
  SetNormalHints();  // window managers place a new window where its hints say
  XMapRaised(dpy_, window_);
  if (wait_for_manager_ && !p_.listening()) {
    // A manager that does not map the window in time is not waited for again.
    if (!AwaitMapped()) wait_for_manager_ = false;
  } else {
    XSync(dpy_, False);
  }
  unsettled_ = 0;
  mapped_ = true;
}

// A window manager maps a new window when it gets to it, and one kept busy answering
// the grow-in's changes may get to it only late (mutter mapped it at 67 to 235 of its
// 293 rows): the grow-in would run on unseen. So the first map waits until the window
// is viewable, ours and the frame a manager put around it both mapped, for up to a
// second, as each change waits for the manager's answer. The frame is watched while
// this lasts, so that its map wakes the wait; each wake-up looks again.
bool X11Window::AwaitMapped() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  ::Window watched = 0;
  bool viewable = false;
  for (;;) {
    // What came in while this looked (the round trips below read it into Xlib's queue,
    // where waiting on the connection would not see it) makes it look again at once.
    const int queued = XEventsQueued(dpy_, QueuedAlready);
    XWindowAttributes a{};
    viewable = XGetWindowAttributes(dpy_, window_, &a) && a.map_state == IsViewable;
    if (viewable) break;
    const ::Window top = TopLevel();
    if (top != window_ && top != watched) {
      if (watched) XSelectInput(dpy_, watched, NoEventMask);
      XSelectInput(dpy_, top, StructureNotifyMask);
      watched = top;
      continue;  // it may have been mapped before the watch began
    }
    if (XEventsQueued(dpy_, QueuedAlready) > queued) {
      if (std::chrono::steady_clock::now() >= give_up) break;
      continue;
    }
    if (!AwaitInput(dpy_, give_up)) break;
  }
  if (watched) XSelectInput(dpy_, watched, NoEventMask);
  return viewable;
}

// The window among the root's children that holds ours: a manager's frame, or ours.
::Window X11Window::TopLevel() const {
  ::Window w = window_;
  for (;;) {
    ::Window root, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, w, &root, &parent, &children, &n)) return w;
    if (children) XFree(children);
    if (!parent || parent == root) return w;
    w = parent;
  }
}

void X11Window::Hide() {
  mapped_ = false;
  XWithdrawWindow(dpy_, window_, DefaultScreen(dpy_));
  XSync(dpy_, False);
}

void X11Window::Present(const seam::TBitmap& frame) {
  // The frame becomes the window's background: the server itself then paints every
  // part a resize or an overlapping window uncovers, with no round trip to us.
  const int depth = DefaultDepth(dpy_, DefaultScreen(dpy_));
  Pixmap pixmap =
      XCreatePixmap(dpy_, window_, unsigned(frame.Width), unsigned(frame.Height), unsigned(depth));
  std::vector<std::uint32_t> scratch;
  XImage* img = p_.MakeImage(frame, scratch);
  if (img) {
    GC gc = XCreateGC(dpy_, pixmap, 0, nullptr);
    XPutImage(dpy_, pixmap, gc, img, 0, 0, 0, 0, unsigned(frame.Width), unsigned(frame.Height));
    XFreeGC(dpy_, gc);
    img->data = nullptr;  // the pixels belong to the frame or to scratch
    XDestroyImage(img);
  }
  XSetWindowBackgroundPixmap(dpy_, window_, pixmap);
  if (background_) XFreePixmap(dpy_, background_);
  background_ = pixmap;  // kept to copy from should the window be made larger
  background_width_ = frame.Width;
  background_height_ = frame.Height;
  XClearWindow(dpy_, window_);
  XSync(dpy_, False);
}

void X11Window::CoverBackground(int width, int height) {
  if (!background_) return;
  // The background only ever grows: a window made narrower but taller keeps its width.
  const int w = std::max(width, background_width_), h = std::max(height, background_height_);
  const std::vector<seam::TRect> beyond =
      vcl::AreaBeyond(background_width_, background_height_, w, h);
  if (beyond.empty()) return;
  const Pixmap larger = XCreatePixmap(dpy_, window_, unsigned(w), unsigned(h),
                                      unsigned(DefaultDepth(dpy_, DefaultScreen(dpy_))));
  GC gc = XCreateGC(dpy_, larger, 0, nullptr);
  XCopyArea(dpy_, background_, larger, gc, 0, 0, unsigned(background_width_),
            unsigned(background_height_), 0, 0);
  XSetForeground(dpy_, gc, p_.Pixel(color_));
  std::vector<XRectangle> strips;
  for (const seam::TRect& b : beyond)
    strips.push_back(
        {short(b.Left), short(b.Top), (unsigned short)(b.Width), (unsigned short)(b.Height)});
  XFillRectangles(dpy_, larger, gc, strips.data(), int(strips.size()));
  XFreeGC(dpy_, gc);
  XFreePixmap(dpy_, background_);
  background_ = larger;
  background_width_ = w;
  background_height_ = h;
  XSetWindowBackgroundPixmap(dpy_, window_, background_);
  XClearWindow(dpy_, window_);
  if (key_ && *key_ == color_) {
    // Beyond the frame lies the form's colour, and that is the key: see-through, as
    // every other pixel of that colour. The shape, once set, stays in place when the
    // window grows further, so the strips are cut away once.
    for (int kind : {ShapeBounding, ShapeInput})
      XShapeCombineRectangles(dpy_, window_, kind, 0, 0, strips.data(), int(strips.size()),
                              ShapeSubtract, Unsorted);
  }
  XFlush(dpy_);
}

void X11Window::SetColorKey(seam::TColor key,
                            const std::optional<std::vector<seam::TRect>>& opaque) {
  if (!p_.has_shape()) return;  // without Shape the window stays opaque, all of it live
  key_ = key;
  if (!opaque) {
    XShapeCombineMask(dpy_, window_, ShapeBounding, 0, 0, None, ShapeSet);
    XShapeCombineMask(dpy_, window_, ShapeInput, 0, 0, None, ShapeSet);
    return;
  }
  std::vector<XRectangle> rects;
  rects.reserve(opaque->size());
  for (const seam::TRect& r : *opaque)
    rects.push_back(
        {short(r.Left), short(r.Top), (unsigned short)(r.Width), (unsigned short)(r.Height)});
  for (int kind : {ShapeBounding, ShapeInput})
    XShapeCombineRectangles(dpy_, window_, kind, 0, 0, rects.data(), int(rects.size()), ShapeSet,
                            Unsorted);
  XFlush(dpy_);
}

void X11Window::SetCursor(seam::TCursor cursor) {
  cursor_defined_ = true;
  XDefineCursor(dpy_, window_, p_.CursorFor(cursor));
  XFlush(dpy_);
}

void X11Window::SetIcon(const std::vector<seam::TIconImage>& images) {
  if (images.empty()) return;  // nothing to show: the desktop's default stays
  // _NET_WM_ICON is a list of width, height and ARGB pixels, each as a C long.
  std::vector<long> data;
  for (const seam::TIconImage& i : images) {
    data.push_back(i.Size);
    data.push_back(i.Size);
    data.insert(data.end(), i.Argb.begin(), i.Argb.end());
  }
  XChangeProperty(dpy_, window_, p_.atom(NET_WM_ICON), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
}

void X11Window::StartSystemMove() {
  p_.Move(*this, window_, bounds_);
}

void X11Window::ReleaseCapture() {
  XUngrabPointer(dpy_, CurrentTime);
  XFlush(dpy_);
}

TPoint X11Window::ToScreen(int root_x, int root_y) const {
  return {root_x - p_.origin().X, root_y - p_.origin().Y};
}

void X11Window::NoteRootPosition(int root_x, int root_y) {
  const TPoint at = ToScreen(root_x, root_y);
  if (at.X == bounds_.Left && at.Y == bounds_.Top) return;
  bounds_.Left = at.X;
  bounds_.Top = at.Y;
  events_.Moved(at);
}

// Pointer events are read only after the grow-in, so one queued during it carries the
// window's place and size of that moment. With the root as parent (no reparenting
// window manager) the window stands where our own requests and the configure events
// read so far put it, and the pointer's client point is taken from that, so the cursor
// follows what is under the pointer now. Under a reparenting window manager the
// event's own point is the best word on where the manager put the window.
TPoint X11Window::ClientPoint(int root_x, int root_y, int x, int y) const {
  if (!parent_is_root_) return {x, y};
  const seam::TRect r = RootBounds();
  return {root_x - r.Left, root_y - r.Top};
}

void X11Window::Dispatch(XEvent& e) {
  switch (e.type) {
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& b = e.xbutton;
      const std::optional<TMouseButton> button = ButtonOf(b.button);
      if (!button) return;  // wheels are not buttons here
      // A press acts where the user saw it land: its own client point. Its offset tells
      // where a reparenting window manager put the window; with none, the offset may be
      // that of the grow-in's moment, and our own record of the place stands, so that a
      // move starts from where the window is.
      const TPoint client{b.x, b.y};
      if (!parent_is_root_) NoteRootPosition(b.x_root - b.x, b.y_root - b.y);
      const TPoint screen = ToScreen(b.x_root, b.y_root);
      if (e.type == ButtonPress) {
        p_.NotePress({b.button, b.x_root, b.y_root});
        events_.MouseDown(*button, screen, client);
      } else {
        p_.NoteRelease(window_, b.button);
        events_.MouseUp(*button, screen, client);
      }
      return;
    }
    case MotionNotify: {
      while (XCheckTypedWindowEvent(dpy_, window_, MotionNotify, &e)) {
      }
      const XMotionEvent& m = e.xmotion;
      events_.MouseMove(ToScreen(m.x_root, m.y_root), ClientPoint(m.x_root, m.y_root, m.x, m.y));
      return;
    }
    case EnterNotify: {
      // The arrow is made when the pointer first comes in, not while the window starts.
      if (!arrow_defined_) {
        arrow_defined_ = true;
        if (!cursor_defined_) XDefineCursor(dpy_, window_, p_.CursorFor(seam::TCursor::crDefault));
      }
      const XCrossingEvent& c = e.xcrossing;
      events_.MouseMove(ToScreen(c.x_root, c.y_root), ClientPoint(c.x_root, c.y_root, c.x, c.y));
      return;
    }
    case ReparentNotify:
      parent_is_root_ = e.xreparent.parent == p_.root();
      return;
    case ConfigureNotify:
      // Real events carry coordinates in the parent; only an unparented window's or a
      // window manager's synthetic ones are root coordinates.
      if (e.xconfigure.send_event || parent_is_root_)
        NoteRootPosition(e.xconfigure.x, e.xconfigure.y);
      CoverBackground(e.xconfigure.width, e.xconfigure.height);
      return;
    case ClientMessage:
      if (e.xclient.message_type != p_.atom(WM_PROTOCOLS)) return;
      if (Atom(e.xclient.data.l[0]) == p_.atom(WM_DELETE_WINDOW)) {
        events_.CloseRequest();
      } else if (Atom(e.xclient.data.l[0]) == p_.atom(NET_WM_PING)) {
        e.xclient.window = p_.root();
        XSendEvent(dpy_, p_.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(dpy_);
      }
      return;
    default:
      return;
  }
}

}  // namespace
}  // namespace x11

namespace seam {

std::unique_ptr<Platform> OpenDefault(const std::string& program, std::string& error) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    error = "cannot open the display: DISPLAY is not set";
    return nullptr;
  }
  Display* dpy = x11::Connect(program, name, error);
  if (!dpy) return nullptr;
  x11::display_name = name;
  x11::program = program;
  XSetIOErrorHandler(x11::OnIoError);
  XSetErrorHandler(x11::OnError);
  return std::make_unique<x11::X11Platform>(dpy);
}

}  // namespace seam
