// The X11 backend's own declarations, shared by its files: the connection and its
// error handling, the platform (screen, monitors, pixels, the event loop), the window,
// the waits of the start-up, and the move.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AtSpi.h"
#include "Monitors.h"
#include "PosixShell.h"
#include "Seam.h"

namespace x11 {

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
  AT_SPI_BUS,
  kAtomCount
};

constexpr long kInputMask =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask;
// Keys are read once the loop runs only to pass them on to screen readers.
constexpr long kEventMask = kInputMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask;

// --- the connection (Connection.cpp) -------------------------------------------------

// Set while requests whose errors are expected run; the error handler then only notes
// that one came.
extern bool quiet_errors;
extern bool error_seen;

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
bool AwaitInput(Display* dpy, std::chrono::steady_clock::time_point give_up);

// A configure or reparent notice of `window`: what the wait for a window manager reads.
Bool IsStructureOf(Display*, XEvent* e, XPointer window);

struct Press {
  unsigned x_button = Button1;
  int root_x = 0, root_y = 0;
};

class X11Platform;

class X11Window : public seam::Window {
 public:
  X11Window(X11Platform& platform, const seam::WindowParams& p, seam::WindowEvents& events);
  ~X11Window() override;
  // The bounds are held until the round ends, then sent as one request.
  void SetLeft(int v) override {
    bounds_.Left = v;
    pending_ |= kLeft;
  }
  void SetTop(int v) override {
    bounds_.Top = v;
    pending_ |= kTop;
  }
  void SetWidth(int v) override {
    bounds_.Width = v;
    pending_ |= kWidth;
  }
  void SetHeight(int v) override {
    bounds_.Height = v;
    pending_ |= kHeight;
  }
  void EndRound() override;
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
  // What a screen reader is told of the window while it is shown.
  std::optional<AccessibleFrame> Accessible();
  void Invoke(std::size_t index) { events_.Invoke(index); }

 private:
  // The four values a change of bounds sets, as bits of the ones set in the open round.
  enum Change : unsigned { kLeft = 1, kTop = 2, kWidth = 4, kHeight = 8 };
  void Place();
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
  std::string title_;
  std::optional<seam::TColor> key_;  // the colour key, once the shape follows it
  Pixmap background_ = 0;
  int background_width_ = 0, background_height_ = 0;
  bool arrow_defined_ = false;
  bool cursor_defined_ = false;
  bool wait_for_manager_ = true;
  bool hints_pending_ = false;
  unsigned pending_ = 0;  // Change bits
};

class X11Platform : public seam::Platform, private AccessibleFrames {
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
  void Quit() override { quitting_ = true; }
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
  // A key on one of our windows, passed on to screen readers that listen to keys.
  void PassKey(XKeyEvent& e);

 private:
  // Once the grow-in is over: looks for a screen reader's bus, without waiting for it.
  void StartAccessibility();
  std::vector<AccessibleFrame> Shown() override;
  void Invoke(std::uint32_t id, std::size_t index) override;
  // Waits until the server or the accessibility bus has something to say, doing what
  // the bus asks; true when it ran an action, which may have changed everything. While
  // a move asked of the window manager is pending it also looks at the button.
  bool AwaitEvent();
  // The button of a move asked of the window manager, looked at: once it is up, the
  // move is cancelled (see Move.cpp).
  void LookAtMoveButton();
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
  std::chrono::steady_clock::time_point move_look_at_;  // when to look at its button next
  std::map<::Window, X11Window*> windows_;
  Press last_press_;
  bool listening_ = false;
  bool quitting_ = false;
  posix::PosixShell shell_;
  std::unique_ptr<AtSpi> atspi_;  // while a screen reader's bus is there
};

}  // namespace x11
