// The start-up's waits: the grow-in's changes go out a round at a time, and under a
// window manager each round and the first map wait for the manager's answer.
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

// A configure or reparent notice of `window`: what the wait for a window manager reads.
Bool IsStructureOf(Display*, XEvent* e, XPointer window) {
  const ::Window w = *reinterpret_cast<::Window*>(window);
  return (e->type == ConfigureNotify && e->xconfigure.window == w) ||
         (e->type == ReparentNotify && e->xreparent.window == w);
}

// A round of the grow-in (height, width, left and top, each when it changes) goes out
// as one configure request, size and place together: a window manager that applied a
// size and a place as two changes could show the step's size at the place of the step
// before. The window system is then waited for once per round, so through a slow
// connection a round costs one round trip.
void X11Window::EndRound() {
  if (!pending_) return;
  XWindowChanges c{};
  unsigned mask = 0;
  if (pending_ & (kLeft | kTop)) {
    c.x = bounds_.Left + p_.origin().X;
    c.y = bounds_.Top + p_.origin().Y;
    mask |= CWX | CWY;
  }
  if (pending_ & (kWidth | kHeight)) {
    // Only a window manager reads the hints: with none, the grow-in's hundreds of
    // resizes leave them to be set once, when the message loop starts.
    if (wait_for_manager_ || p_.listening())
      SetNormalHints();
    else
      hints_pending_ = true;
    c.width = std::max(1, bounds_.Width);
    c.height = std::max(1, bounds_.Height);
    mask |= CWWidth | CWHeight;
  }
  pending_ = 0;
  XConfigureWindow(dpy_, window_, mask, &c);
  Settle();
}

// A move of the window system's own (a drag, a return to the primary monitor): the
// place alone, applied at once.
void X11Window::Place() {
  XMoveWindow(dpy_, window_, bounds_.Left + p_.origin().X, bounds_.Top + p_.origin().Y);
  if (p_.listening()) Settle();
}

void X11Window::Settle() {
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

}  // namespace x11
