// Drives the real launcher on a real X server: a private Xvfb per test, a scratch
// medium folder with stand-ins for the installer and the desktop's opener, xdotool for
// the user's hands, and a client connection of the test's own to look from outside.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Types.h"

namespace it {

namespace fs = std::filesystem;

// Points on the launcher, in its client coordinates: the hot spots, the link, and the
// background.
inline constexpr int kInstallX = 233, kInstallY = 165;
inline constexpr int kExitX = 233, kExitY = 219;
inline constexpr int kLinkX = 234, kLinkY = 275;
inline constexpr int kBackgroundX = 80, kBackgroundY = 180;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};
std::string ToString(const Geometry& g);
inline void PrintTo(const Geometry& g, std::ostream* os) {
  *os << ToString(g);
}

// The next line a helper writes to the pipe `f`, with its '\n'; what came of it when the
// pipe ended or `timeout` passed first (so a stalled helper fails a test, never hangs
// it). Reads the pipe byte by byte: use it for every read of `f`.
std::string LineWithin(FILE* f, std::chrono::milliseconds timeout);

// Polls `ready` every 10 ms until it holds or `timeout` passes.
bool WaitFor(const std::function<bool()>& ready,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// A private X server, started for one test and stopped after it.
class XServer {
 public:
  // `extra`: further options for Xvfb, separated by blanks.
  explicit XServer(int width = 1024, int height = 768, const std::string& extra = "",
                   int depth = 24);
  // Xorg with the dummy video driver instead of Xvfb: its outputs DUMMY0, DUMMY1, ...
  // can be switched on and off with xrandr, and each switch is a real RandR screen
  // change. Only DUMMY0 is on at first, 1024 x 768.
  struct DummyOutputs {};
  explicit XServer(DummyOutputs);
  // GNOME's mutter as a Wayland compositor with no screen of its own (one virtual
  // monitor, 1024 x 768) and the X server it starts for X clients, Xwayland, which it
  // manages as their window manager: the way most GNOME users run the launcher today.
  struct MutterWayland {};
  explicit XServer(MutterWayland);
  // sway, headless with one 1024 x 768 output, and its Xwayland; run as the user
  // "nobody" when the tests run as root, which sway refuses to run as. Its pointer is
  // driven with Pointer().
  struct Sway {};
  explicit XServer(Sway);
  // Moves and presses sway's pointer as a device would: pointer_do's commands ("move X
  // Y", "press B", "release B", "sleep MS"; "sleep 0" lets sway handle what came
  // before).
  void Pointer(const std::string& commands) const;
  ~XServer();
  XServer(const XServer&) = delete;
  const std::string& name() const { return name_; }
  Display* dpy() const { return dpy_; }
  void Kill();  // the server goes away at once, as on a crash
  // Starts a window manager (openbox or i3, with its default configuration) on this
  // server and waits until it manages windows.
  void StartWindowManager(const std::string& which = "openbox");
  // Stops the window manager for a while, as a busy machine does.
  void StallWindowManager(std::chrono::milliseconds how_long);

 private:
  void AwaitWindowManager(const std::string& which);
  std::string name_;
  pid_t pid_ = -1;
  bool own_group_ = false;  // pid_ leads a process group that goes with it
  pid_t wm_ = -1;
  Display* dpy_ = nullptr;
  std::filesystem::path scratch_;  // config and home folders of Xorg and the window manager
  std::string wayland_;            // the compositor's socket, when there is one
};

// A medium folder: Setup/setup qrb.exe records each start (folder, argument count, pid)
// in installer.log and then stays running a while; bin/xdg-open records what it was
// given in opener.log.
class Medium {
 public:
  explicit Medium(bool with_setup = true);
  ~Medium();
  const fs::path& dir() const { return dir_; }
  std::vector<std::string> InstallerLog() const { return Lines(dir_ / "installer.log"); }
  std::vector<std::string> OpenerLog() const { return Lines(dir_ / "opener.log"); }
  std::string path_env() const;

 private:
  static std::vector<std::string> Lines(const fs::path& p);
  fs::path dir_;
};

// Where a started program's standard error goes: a file the test reads, nowhere at
// all (0, 1 and 2 closed, as some file managers start programs), or a pipe whose
// reader has gone.
enum class StdErr { kKept, kClosed, kBrokenPipe };

// A program started with the display and PATH of the test; its output is kept.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const fs::path& cwd,
          const std::vector<std::string>& env, StdErr err = StdErr::kKept);
  ~Process();
  pid_t pid() const { return pid_; }
  // Waits for the exit; the exit code, or std::nullopt on timeout or a signal.
  std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  bool Running();
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  fs::path err_;
};

// A private D-Bus session bus (dbus-daemon), where the desktop's accessibility bus is
// started on demand as on a desktop; with everything it started, it ends with this.
class SessionBus {
 public:
  SessionBus();
  ~SessionBus();
  const std::string& address() const { return address_; }
  // The environment entry that points a program at it.
  std::string env() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// The shell command that runs the screen reader's view (atspi_client.py) with ARGS and
// the bus in `env`, for a client the test reads while it runs.
std::string ScreenReaderCommand(const XServer& x, const std::string& env, const std::string& args);
// Runs it to its end; its output. The exit code is stored in `code` when given.
std::string ScreenReader(const XServer& x, const std::string& env, const std::string& args,
                         int* code = nullptr);

// One object as the screen reader's client lists it: role, name, description (a
// link's address), place on the screen, and its actions ("-" for none).
struct Part {
  std::string role, name, description;
  Geometry at;
  std::string actions;
  bool operator==(const Part&) const = default;
};
void PrintTo(const Part& p, std::ostream* os);
// The client's listing below the application: each frame, then its parts.
std::vector<Part> Parts(const std::string& listing);

// The launcher under test, started from a medium on a server. It is started with no
// session or accessibility bus, as on a machine with no desktop session, unless
// `env` names one.
class Launcher {
 public:
  Launcher(XServer& x, Medium& m, const std::string& binary = SETUP_BINARY,
           StdErr err = StdErr::kKept);
  Launcher(XServer& x, Medium& m, const std::vector<std::string>& argv, const fs::path& cwd,
           const std::vector<std::string>& env);
  // Started by another program that runs it in the same process (valgrind), or from
  // another folder than the medium's (a built medium's root).
  Launcher(XServer& x, Medium& m, const std::vector<std::string>& argv);
  Launcher(XServer& x, Medium& m, const std::vector<std::string>& argv, const fs::path& cwd);
  Process& process() { return process_; }
  // The top-level window of the given class (frm_utama, frm_msg) of this process.
  Window Find(const std::string& res_name);
  // Waits until the launcher stands mapped at its full size (the demo's, or a layout's).
  Window AwaitFullSize(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000),
                       int width = 466, int height = 293);
  Geometry Where(Window w);
  bool Mapped(Window w);

 private:
  XServer& x_;
  Process process_;
};

// Holds the launcher still at its first map: the test takes the server for itself the
// moment it sees the map (the launcher then halts at its next request), stops the
// process there, and gives the server back. The caller must have selected
// SubstructureNotifyMask on the root of its own connection before the launcher started.
// Returns the window mapped, the launcher's main window or the frame around it, once it
// stands at the launcher's first place and size (0 if none was mapped within 5 s);
// SIGCONT lets the launcher go on.
Window HaltAtFirstMap(XServer& x, Launcher& l);

// The user's hands: runs `xdotool ARGS` on the server, waiting for it to finish.
void Xdo(const XServer& x, const std::string& args);
// Runs a shell command (xrandr, xrdb) with the server as its display; throws on failure.
void Sh(const XServer& x, const std::string& command);
// Clicks the left button at root point (x, y).
void ClickAt(const XServer& x, int px, int py);
// Presses `button` at (x0, y0), moves in small steps to (x1, y1), releases.
void Drag(const XServer& x, int button, int x0, int y0, int x1, int y1);

// What a client listening on the root (SubstructureNotifyMask, selected before the
// program starts) sees of one window: its place when made, at each configure, and
// when mapped (at the place then in force).
struct Seen {
  Geometry at;
  bool mapped = false;
};
// Reads the root's events until `done` holds with nothing more queued, or `timeout`
// passes. The window watched is the first made that `is_it` accepts; it is stored in
// `which` when given.
std::vector<Seen> WatchFromRoot(Display* d,
                                const std::function<bool(const XCreateWindowEvent&)>& is_it,
                                const std::function<bool(const std::vector<Seen>&)>& done,
                                std::chrono::milliseconds timeout, Window* which = nullptr);
// The first map in what WatchFromRoot saw, and its index; std::nullopt when none.
std::optional<std::size_t> FirstMap(const std::vector<Seen>& seen);

// A window filling the screen beneath everything, in `color`, that notes button presses.
Window Backdrop(Display* d, int width, int height, unsigned long color);
// Clicks at root point (x, y) and says whether the press reached `w`.
bool ClickReaches(const XServer& x, Window w, int px, int py,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// The sizes and positions the grow-in passes through on a screen of the given size,
// one entry per changed value, in the order height, width, left, top, from the first
// map at 38 x 19 to full size.
std::vector<Geometry> GrowInSteps(int screen_width, int screen_height);
// The launcher's geometry after each whole step of its grow-in: what a window system
// that takes a step's size and place as one change is asked for.
std::vector<Geometry> GrowInRounds(int screen_width, int screen_height);

// A point of the completion notice's picture, inside its letters' rows, whose 7 x 7
// neighbourhood is all letter (or all white); {-1, -1} when there is none.
vcl::TPoint NoticePoint(const vcl::TBitmap& notice, bool letter);
// The pixels of a width x height shot of the notice that show neither its letters nor,
// where the picture is white, the colour `beneath`.
int NoticeMismatches(const std::vector<std::uint32_t>& shot, int width, int height,
                     const vcl::TBitmap& notice, std::uint32_t beneath);

// The pixels of a root area as 0x00RRGGBB.
std::vector<std::uint32_t> Grab(Display* dpy, int x, int y, int w, int h);

// True when the test client can take the pointer: nobody else holds a grab.
bool PointerFree(Display* dpy);

// The lines of a program's standard error that do not start with the launcher's own
// name, as every message of it must.
std::vector<std::string> ForeignLines(const std::string& err);

}  // namespace it
