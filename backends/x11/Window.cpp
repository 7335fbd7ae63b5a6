// The window: its properties, its place, what it shows, its shape, and the events
// it is sent.
#include <X11/extensions/shape.h>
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
#include "Text.h"
#include "X11Internal.h"

namespace x11 {
namespace {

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

}  // namespace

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
  title_ = utf8;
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
  EndRound();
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

std::optional<AccessibleFrame> X11Window::Accessible() {
  if (!mapped_) return std::nullopt;
  return AccessibleFrame{std::uint32_t(window_), title_, RootBounds(), events_.AccessibleItems()};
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
    case KeyPress:
    case KeyRelease:
      p_.PassKey(e.xkey);
      return;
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

}  // namespace x11
