// The platform: the screen, its monitors and pixels per inch, colours and cursors,
// pictures for the server, and the message loop.
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include <X11/Xutil.h>
#include <poll.h>

#include "Graphics.h"
#include "X11Internal.h"

namespace x11 {
namespace {

const char* kAtomNames[kAtomCount] = {
    "WM_PROTOCOLS",       "WM_DELETE_WINDOW",    "_NET_WM_PING",
    "_NET_WM_NAME",       "UTF8_STRING",         "_NET_WM_ICON",
    "_NET_WM_PID",        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
    "_MOTIF_WM_HINTS",    "_NET_SUPPORTED",      "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_MOVERESIZE", "COMPOUND_TEXT",       "AT_SPI_BUS"};

}  // namespace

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

bool X11Platform::WaitAndDispatch() {
  if (quitting_) return false;
  if (!listening_) {
    for (auto& [w, window] : windows_) window->Listen();  // the grow-in's end is settled
    listening_ = true;
    StartAccessibility();
  }
  if (AwaitEvent()) return true;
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

// --- accessibility -------------------------------------------------------------------

// The accessibility bus is where the environment says, else where the root window's
// property says (the bus launcher of the desktop session sets it), else the session
// bus is asked. With none of them, D-Bus is never loaded. Any X client may set the
// property, so what it names is taken only where it is a local socket (AtSpi::Start).
void X11Platform::StartAccessibility() {
  const char* env = std::getenv("AT_SPI_BUS_ADDRESS");
  std::string address = env ? env : "";
  if (address.empty()) {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, root_, atom(AT_SPI_BUS), 0, 1024, False, XA_STRING, &type, &format,
                           &n, &after, &data) == Success &&
        data && format == 8)
      address.assign(reinterpret_cast<const char*>(data), n);
    if (data) XFree(data);
  }
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  atspi_ = AtSpi::Start(*this, address, session ? session : "");
}

std::vector<AccessibleFrame> X11Platform::Shown() {
  std::vector<AccessibleFrame> shown;
  for (auto& [w, window] : windows_)
    if (auto frame = window->Accessible()) shown.push_back(std::move(*frame));
  return shown;
}

void X11Platform::Invoke(std::uint32_t id, std::size_t index) {
  const auto it = windows_.find(::Window(id));
  if (it != windows_.end()) it->second->Invoke(index);
}

void X11Platform::PassKey(XKeyEvent& e) {
  if (!atspi_) return;
  KeySym keysym = NoSymbol;
  char text[32] = {};
  const int length = XLookupString(&e, text, sizeof text - 1, &keysym, nullptr);
  KeyEvent key;
  key.press = e.type == KeyPress;
  key.keysym = std::uint32_t(keysym);
  key.keycode = std::uint16_t(e.keycode);
  key.modifiers = std::uint16_t(e.state);
  key.time = std::uint32_t(e.time);
  // A key that types a character is told by it; any other by its name (KP_Divide).
  key.is_text = length == 1 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f;
  if (key.is_text) {
    key.text.assign(text, std::size_t(length));
  } else if (const char* name = XKeysymToString(keysym)) {
    key.text = name;
  }
  atspi_->Key(key);
}

bool X11Platform::AwaitEvent() {
  for (;;) {
    if (move_pending_ && std::chrono::steady_clock::now() >= move_look_at_) LookAtMoveButton();
    if (XPending(dpy_) != 0 || (!atspi_ && !move_pending_)) return false;
    std::vector<pollfd> fds{{ConnectionNumber(dpy_), POLLIN, 0}};
    if (atspi_) {
      atspi_->Descriptors(fds);
      if (fds.size() == 1) atspi_.reset();  // the bus has gone: the server alone is waited for
    }
    if (!atspi_ && !move_pending_) return false;  // the caller's XNextEvent waits
    int timeout = -1;
    if (atspi_ && atspi_->Pending()) {
      timeout = 0;
    } else if (move_pending_) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          move_look_at_ - std::chrono::steady_clock::now());
      timeout = int(std::max<std::int64_t>(0, left.count()));
    }
    if (poll(fds.data(), nfds_t(fds.size()), timeout) < 0 && errno != EINTR) return false;
    if (!atspi_) continue;
    atspi_->Handle();
    if (atspi_->RunAction()) {
      XFlush(dpy_);
      return true;
    }
  }
}

}  // namespace x11
