// The seam between the framework and a window system. The framework talks to the
// window system only through these interfaces; each backend implements them in its
// own folder, and nothing above this seam includes a native header.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Types.h"

namespace seam {

using vcl::TBitmap;
using vcl::TColor;
using vcl::TCursor;
using vcl::TIconImage;
using vcl::TMouseButton;
using vcl::TPoint;
using vcl::TRect;

// What a screen reader is told of one part of a window: a button or a link, its name,
// a link's address, and its place in client coordinates.
struct AccessibleItem {
  enum class Role { kButton, kLink };
  std::string name;
  Role role = Role::kButton;
  std::string value;
  TRect bounds;
  bool operator==(const AccessibleItem&) const = default;
};

// What a backend tells a window's owner. Positions: screen coordinates (origin at the
// primary monitor's top left) and client coordinates (origin at the window's top left).
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The hit-test answer for a screen point inside the window (HTCLIENT, HTCAPTION, ...).
  virtual int HitTest(TPoint screen) = 0;
  virtual void MouseDown(TMouseButton button, TPoint screen, TPoint client) = 0;
  virtual void MouseUp(TMouseButton button, TPoint screen, TPoint client) = 0;
  virtual void MouseMove(TPoint screen, TPoint client) = 0;
  // The window system placed the window elsewhere (a move by the user).
  virtual void Moved(TPoint screen) = 0;
  // The window system asks the window to close (the window manager's close button).
  virtual void CloseRequest() = 0;
  // The parts a screen reader finds, in their order, as they stand now.
  virtual std::vector<AccessibleItem> AccessibleItems() = 0;
  // Does what a click on part `index` does. Backends call it from their own event
  // loop, never from inside a call of the accessibility interface.
  virtual void Invoke(std::size_t index) = 0;
  // The window now stands on a monitor of another density: the window lays itself out
  // again at it, in the place the system suggests (screen coordinates) where it does.
  // A density no monitor has (outside kMonitorPixelsPerInch) is ignored.
  virtual void PixelsPerInchChanged(int pixels_per_inch, std::optional<TRect> suggested) = 0;
};

// The densities a monitor is reported at: Windows scales a monitor from 100 % to 500 %.
struct PixelsPerInchRange {
  int least, most;
};
inline constexpr PixelsPerInchRange kMonitorPixelsPerInch{96, 480};

struct WindowParams {
  TRect bounds;                     // screen coordinates, outer size
  TColor color;                     // shown where nothing has been presented yet
  std::optional<TColor> color_key;  // the form's key colour, applied from the start
  std::string title;
  std::string class_name;
};

// One native top-level window, frameless, created hidden. The bounds are set a value at a
// time, in rounds: the values set since the last EndRound stand applied and painted, as
// one change, when EndRound returns. The grow-in makes all its changes before the
// message loop runs, where nothing else would paint them, and a window system that
// takes a round's size and place as one change never shows a step's size at the place
// of the step before.
class Window {
 public:
  virtual ~Window() = default;
  virtual void SetLeft(int left) = 0;
  virtual void SetTop(int top) = 0;
  virtual void SetWidth(int width) = 0;
  virtual void SetHeight(int height) = 0;
  // Ends a round of changes of the bounds: those set since the last end are applied
  // together. A backend that applies each setter at once does nothing more here.
  virtual void EndRound() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // The client area's content, at least as large as the window; the window shows its
  // top-left part and keeps showing it as it grows or shrinks.
  virtual void Present(const TBitmap& frame) = 0;
  // The colour key: only the pixels listed in `opaque` (client rectangles) are drawn
  // and take the mouse; std::nullopt means the whole window.
  virtual void SetColorKey(TColor key, const std::optional<std::vector<TRect>>& opaque) = 0;
  virtual void SetCursor(TCursor cursor) = 0;
  virtual void SetIcon(const std::vector<TIconImage>& images) = 0;
  // The window system's interactive move, returning when the user lets go or at once
  // when the window system runs the move on its own.
  virtual void StartSystemMove() = 0;
  virtual void ReleaseCapture() = 0;
  virtual std::uintptr_t Handle() const = 0;
};

struct ScreenMetrics {
  int width = 0;  // the primary monitor
  int height = 0;
  TRect virtual_screen;  // the bounding box of every monitor, screen coordinates
  int pixels_per_inch = 96;
};

// A shell request, with each value as a shell call carries it: absent or a text.
struct ShellRequest {
  std::uintptr_t owner = 0;
  std::optional<std::string> verb;
  std::optional<std::string> file;
  std::optional<std::string> parameters;
  std::optional<std::string> directory;
  int show_command = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Returns a value greater than 32 on success, else the kind of failure.
  virtual int Open(const ShellRequest& request) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual std::unique_ptr<Window> CreateWindow(const WindowParams& params,
                                               WindowEvents& events) = 0;
  virtual ScreenMetrics Screen() = 0;
  // Applies the show state the process was started with to the main window, where the
  // window system starts programs with one (maximised, minimised without activation).
  virtual void ApplyStartupShowState(Window& main) = 0;
  // Blocks until the window system has something to say and delivers it; returns false
  // when there is nothing more to wait for (on a real display this never happens: a lost
  // connection ends the process with a message).
  virtual bool WaitAndDispatch() = 0;
  // The program is done: WaitAndDispatch answers false from now on, without waiting.
  // (A host that calls into the program rather than being waited on, a page, stops
  // calling.)
  virtual void Quit() = 0;
  virtual Shell& GetShell() = 0;
  // Tells the user of an error, each message starting with `program`: on standard error,
  // and where programs have no console (Windows), in a message box as well.
  virtual void ReportError(const std::string& program, const std::string& message) = 0;
};

// Opens the window system the program was built for; on failure returns nullptr and
// says why in `error`. Whatever the backend has to say later (a lost connection) it
// says prefixed with `program`, the name every message of the program starts with.
// Each backend defines it.
std::unique_ptr<Platform> OpenDefault(const std::string& program, std::string& error);

}  // namespace seam
