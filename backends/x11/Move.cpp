// Moving the window by its band or background: the window manager's move where it
// offers one, else a move of our own that follows the pointer.
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "X11Internal.h"

namespace x11 {
namespace {

constexpr long kNetWmMoveResizeMove = 8;
constexpr long kNetWmMoveResizeCancel = 11;
constexpr long kSourceApplication = 1;
// How often the button of a pending window manager's move is looked at.
constexpr std::chrono::milliseconds kMoveLook{40};

}  // namespace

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

// A release that reaches the window manager's grab instead of us is not always seen by
// its move: kwin on a busy machine has kept moving the window after the release of a
// quick click, following the pointer with no button held. So while the move is pending
// the button is looked at every kMoveLook; once it is up, the move is cancelled. The
// cancel reaches the window manager after the release (the server sends both in the
// order they happened), so a move the release ended stays where it was dropped, and a
// move left running ends where it started.
void X11Platform::LookAtMoveButton() {
  move_look_at_ = std::chrono::steady_clock::now() + kMoveLook;
  ::Window r, c;
  int rx, ry, wx, wy;
  unsigned state = 0;
  XQueryPointer(dpy_, root_, &r, &c, &rx, &ry, &wx, &wy, &state);
  if (state & (Button1Mask << (last_press_.x_button - Button1))) return;
  const ::Window w = move_pending_;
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
    move_look_at_ = std::chrono::steady_clock::now() + kMoveLook;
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

}  // namespace x11
