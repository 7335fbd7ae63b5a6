#include "harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace it {

namespace {

// The tests watch other clients' windows (a manager's frames, short-lived windows it
// makes and destroys at once): a request about one that has gone by the time it arrives
// fails with BadWindow, which says only that. Every other error is fatal, as by default.
XErrorHandler default_error_handler = nullptr;
int WatchErrors(Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
  return default_error_handler ? default_error_handler(d, e) : 0;
}

// A server that has just said its display number may not take a connection yet on a
// loaded machine: it is tried again for a few seconds.
Display* OpenDisplay(const std::string& name) {
  static const bool installed = [] {
    default_error_handler = XSetErrorHandler(WatchErrors);
    return true;
  }();
  (void)installed;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    if (Display* d = XOpenDisplay(name.c_str())) return d;
    if (std::chrono::steady_clock::now() >= give_up) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

using namespace std::chrono_literals;

std::string ToString(const Geometry& g) {
  return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
         "+" + std::to_string(g.y);
}

std::string LineWithin(FILE* f, std::chrono::milliseconds timeout) {
  const int fd = fileno(f);
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  std::string line;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return line;
    char c = 0;
    if (read(fd, &c, 1) != 1) return line;
    line += c;
    if (c == '\n') return line;
  }
}

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

namespace {

// The descriptor a started X server writes its display number to (-displayfd).
constexpr int kDisplayFd = 3;

pid_t SpawnQuiet(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const char* err_file = "/dev/null", const char* cwd = nullptr,
                 StdErr err = StdErr::kKept, int display_pipe = -1) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    bool replaced = false;
    for (const auto& o : env)
      replaced |= kv.substr(0, kv.find('=') + 1) == o.substr(0, o.find('=') + 1);
    if (!replaced) envp.push_back(*e);
  }
  for (const auto& o : env)
    if (o.back() != '=') envp.push_back(const_cast<char*>(o.c_str()));  // "NAME=" unsets
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  int pipe_ends[2] = {-1, -1};
  switch (err) {
    case StdErr::kKept:
      posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&fa, 2, err_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case StdErr::kClosed:
      for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addclose(&fa, fd);
      break;
    case StdErr::kBrokenPipe:
      if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
      posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_adddup2(&fa, pipe_ends[1], 2);
      break;
  }
  if (display_pipe >= 0) posix_spawn_file_actions_adddup2(&fa, display_pipe, kDisplayFd);
  if (cwd) posix_spawn_file_actions_addchdir_np(&fa, cwd);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  for (int end : pipe_ends)
    if (end >= 0) close(end);  // nobody reads what the program writes
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

// Starts an X server that picks a free display number itself and writes it to
// kDisplayFd (-displayfd): no number is guessed, so two test runs on one machine can
// never take each other's server. Returns ":N" once the server accepts connections.
std::string StartServer(std::vector<std::string> argv, pid_t* pid,
                        std::chrono::milliseconds timeout) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(kDisplayFd)});
  *pid = SpawnQuiet(argv, {}, "/dev/null", nullptr, StdErr::kKept, ends[1]);
  close(ends[1]);
  std::string number;
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{ends[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
    char c;
    if (read(ends[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ends[0]);
  if (number.empty()) throw std::runtime_error(argv[0] + " did not report a display number");
  return ":" + number;
}

}  // namespace

XServer::XServer(int width, int height, const std::string& extra, int depth) {
  std::vector<std::string> argv = {
      "Xvfb",
      "-screen",
      "0",
      std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth),
      "-nolisten",
      "tcp"};
  std::istringstream words(extra);  // further options, separated by blanks
  for (std::string word; words >> word;) argv.push_back(word);
  name_ = StartServer(argv, &pid_, 15s);
  dpy_ = OpenDisplay(name_);
  if (!dpy_) throw std::runtime_error("Xvfb did not start on " + name_);
}

XServer::XServer(DummyOutputs) {
  char tmpl[] = "/tmp/xorg-XXXXXX";
  scratch_ = mkdtemp(tmpl);
  fs::create_directories(scratch_ / "conf.d");
  std::ofstream(scratch_ / "xorg.conf") << R"(Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
)";
  name_ = StartServer({"Xorg", "-config", (scratch_ / "xorg.conf").string(), "-configdir",
                       (scratch_ / "conf.d").string(), "-logfile", (scratch_ / "Xorg.log").string(),
                       "-noreset", "-nolisten", "tcp"},
                      &pid_, 30s);
  dpy_ = OpenDisplay(name_);
  if (!dpy_) throw std::runtime_error("Xorg did not start on " + name_);
  Sh(*this, "xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 --primary --fb 1024x768");
}

namespace {

// A compositor's private runtime folder, `run` in `scratch`, readable by its owner only.
void MakeRuntimeDir(const fs::path& scratch) {
  fs::create_directories(scratch / "run");
  fs::permissions(scratch / "run", fs::perms::owner_all);
}

// An Xwayland lets in only its compositor's user (or the holders of its cookie): `as`
// (a command prefix, or environment settings) makes xhost one of them, and it lets in
// this user's local clients. Xwayland may start only with this first client, so it is
// asked until it answers.
void LetThisUserIn(const std::string& display, const std::string& as) {
  const std::string grant = (as.empty() ? "" : as + " ") + "DISPLAY=" + display +
                            " xhost +si:localuser:$(id -un) >/dev/null 2>&1";
  if (!WaitFor([&] { return std::system(grant.c_str()) == 0; }, 15s))
    throw std::runtime_error("Xwayland on " + display + " did not let this user in");
}

}  // namespace

XServer::XServer(MutterWayland) {
  char tmpl[] = "/tmp/wayland-XXXXXX";
  scratch_ = mkdtemp(tmpl);
  fs::create_directories(scratch_ / "home");
  MakeRuntimeDir(scratch_);
  const fs::path log = scratch_ / "mutter.log";
  // In a session of its own, so that the compositor, its Xwayland and its session bus
  // all go when the server does.
  pid_ = SpawnQuiet(
      {"setsid", "dbus-run-session", "--", "mutter", "--wayland", "--headless", "--virtual-monitor",
       "1024x768", "--wayland-display", "wayland-test", "--sm-disable"},
      {"HOME=" + (scratch_ / "home").string(), "XDG_RUNTIME_DIR=" + (scratch_ / "run").string(),
       "XDG_CONFIG_HOME=" + (scratch_ / "home/.config").string(), "GSETTINGS_BACKEND=memory",
       "DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY="},
      log.c_str());
  own_group_ = true;
  wm_ = pid_;
  // mutter picks the X display's number itself and says which; Xwayland lets in the
  // holders of the cookie mutter wrote, and through it this user's local clients.
  const auto said = [&] {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string mark = "Using public X11 display ";
    const std::size_t at = text.find(mark);
    if (at == std::string::npos) return std::string();
    const std::size_t end = text.find_first_of(", \n", at + mark.size());
    return text.substr(at + mark.size(), end - at - mark.size());
  };
  if (!WaitFor([&] { return !said().empty(); }, 30s))
    throw std::runtime_error("mutter did not start Xwayland");
  name_ = said();
  fs::path cookie;
  WaitFor([&] {
    for (const auto& e : fs::directory_iterator(scratch_ / "run"))
      if (e.path().filename().string().rfind(".mutter-Xwaylandauth", 0) == 0) cookie = e.path();
    return !cookie.empty();
  });
  LetThisUserIn(name_, "XAUTHORITY=" + cookie.string());
  dpy_ = OpenDisplay(name_);
  if (!dpy_) throw std::runtime_error("Xwayland did not start on " + name_);
  AwaitWindowManager("mutter (Wayland)");
}

XServer::XServer(Sway) {
  char tmpl[] = "/tmp/sway-XXXXXX";
  scratch_ = mkdtemp(tmpl);
  MakeRuntimeDir(scratch_);
  // Xwayland starts when the first X client comes; sway says its display to the
  // programs it starts, so one of them writes it down.
  std::ofstream(scratch_ / "config")
      << "xwayland enable\n"
      << "output HEADLESS-1 resolution 1024x768 position 0 0\n"
      << "exec sh -c 'echo \"$DISPLAY\" > " + (scratch_ / "display").string() + "'\n";
  std::vector<std::string> as_user;  // sway refuses to run as root
  if (getuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) throw std::runtime_error("no user 'nobody' to run sway as");
    for (const auto& e : fs::recursive_directory_iterator(scratch_))
      lchown(e.path().c_str(), nobody->pw_uid, nobody->pw_gid);
    lchown(scratch_.c_str(), nobody->pw_uid, nobody->pw_gid);
    as_user = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
               "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
  }
  std::vector<std::string> argv = {"setsid"};
  argv.insert(argv.end(), as_user.begin(), as_user.end());
  argv.insert(argv.end(), {"sway", "-c", (scratch_ / "config").string()});
  pid_ = SpawnQuiet(argv,
                    {"HOME=" + scratch_.string(), "XDG_RUNTIME_DIR=" + (scratch_ / "run").string(),
                     "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                     "DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY="},
                    (scratch_ / "sway.log").c_str());
  own_group_ = true;
  const auto said = [&] {
    std::string line;
    std::getline(std::ifstream(scratch_ / "display"), line);
    return line;
  };
  if (!WaitFor([&] { return !said().empty(); }, 30s))
    throw std::runtime_error("sway did not start");
  name_ = said();
  for (const auto& e : fs::directory_iterator(scratch_ / "run")) {
    const std::string file = e.path().filename().string();
    if (file.rfind("wayland-", 0) == 0 && file.find('.') == std::string::npos) wayland_ = file;
  }
  // Its Xwayland lets in the user sway runs as, who lets in the tests' user.
  std::string as;
  for (const auto& a : as_user) as += a + " ";
  LetThisUserIn(name_, as.empty() ? "" : as + "env");
  dpy_ = OpenDisplay(name_);
  if (!dpy_) throw std::runtime_error("cannot open sway's Xwayland on " + name_);
}

void XServer::Pointer(const std::string& commands) const {
  const std::string cmd = "XDG_RUNTIME_DIR=" + (scratch_ / "run").string() +
                          " WAYLAND_DISPLAY=" + wayland_ + " " + POINTER_DO_BINARY + " 1024 768 " +
                          commands;
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
}

namespace {

// A process as /proc lists it: its id, its parent's and its command's name.
struct ProcessEntry {
  pid_t pid = 0, parent = 0;
  std::string comm;
};

std::vector<ProcessEntry> Processes() {
  std::vector<ProcessEntry> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;  // self, sys, ...
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces and parentheses.
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    ProcessEntry e{std::stoi(name), 0, line.substr(open + 1, close - open - 1)};
    if (rest >> state >> e.parent) out.push_back(e);
  }
  return out;
}

// Every process descended from `pid`, read from /proc while the tree stands.
std::vector<pid_t> Descendants(pid_t pid) {
  std::map<pid_t, std::vector<pid_t>> children;
  for (const ProcessEntry& e : Processes()) children[e.parent].push_back(e.pid);
  std::vector<pid_t> out;
  std::vector<pid_t> todo{pid};
  while (!todo.empty()) {
    const pid_t p = todo.back();
    todo.pop_back();
    for (pid_t c : children[p]) {
      out.push_back(c);
      todo.push_back(c);
    }
  }
  return out;
}

// Removes a test's folder from a destructor, which must not throw: a process of the
// desktop killed a moment ago (a settings daemon the manager started) may still be
// writing its last file into it, so the removal is tried again for a while.
void RemoveTree(const fs::path& dir) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::error_code e;
    fs::remove_all(dir, e);
    if (!e) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::fprintf(stderr, "harness: could not remove %s\n", dir.c_str());
}

}  // namespace

XServer::~XServer() {
  if (wm_ > 0 && wm_ != pid_) {
    // A session bus, and what it started (the accessibility bus and its registry), go
    // with the manager: read before it ends, as they would be left behind otherwise.
    const std::vector<pid_t> started = Descendants(wm_);
    kill(wm_, SIGTERM);
    waitpid(wm_, nullptr, 0);
    for (pid_t p : started) kill(p, SIGKILL);
  }
  Kill();
  if (!scratch_.empty()) RemoveTree(scratch_);
}

void XServer::Kill() {
  if (dpy_) XCloseDisplay(dpy_);  // the test's own connection must not see the server die
  dpy_ = nullptr;
  if (pid_ <= 0) return;
  kill(own_group_ ? -pid_ : pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void XServer::StartWindowManager(const std::string& which) {
  if (which == "i3") {
    // i3's default configuration, found where a user's would be, so that it does not
    // start its first-run wizard.
    if (scratch_.empty()) {
      char tmpl[] = "/tmp/wm-XXXXXX";
      scratch_ = mkdtemp(tmpl);
    }
    fs::create_directories(scratch_ / "home/.config/i3");
    fs::copy_file("/etc/i3/config", scratch_ / "home/.config/i3/config",
                  fs::copy_options::overwrite_existing);
    wm_ = SpawnQuiet({"i3"}, {"DISPLAY=" + name_, "HOME=" + (scratch_ / "home").string()});
  } else if (which == "openbox+picom") {
    // A compositor beside a plain window manager, as many lighter desktops run one.
    wm_ = SpawnQuiet({"sh", "-c", "picom --backend xrender & exec openbox --sm-disable"},
                     {"DISPLAY=" + name_});
  } else if (which == "mutter" || which == "kwin_x11" || which == "xfwm4" || which == "marco" ||
             which == "muffin") {
    // The desktops of GNOME, KDE, Xfce, MATE and Cinnamon, each with a session bus of
    // its own and a home where it may write its settings; the server needs GLX for
    // their compositors.
    if (scratch_.empty()) {
      char tmpl[] = "/tmp/wm-XXXXXX";
      scratch_ = mkdtemp(tmpl);
    }
    fs::create_directories(scratch_ / "home");
    MakeRuntimeDir(scratch_);
    std::vector<std::string> argv = {"dbus-run-session", "--", which, "--replace"};
    if (which == "mutter") argv.insert(argv.end(), {"--x11", "--sm-disable"});
    if (which == "muffin") argv.insert(argv.end(), {"--x11", "--sm-disable"});
    if (which == "xfwm4") argv.push_back("--compositor=on");
    if (which == "marco") argv.push_back("--composite");
    wm_ = SpawnQuiet(
        argv, {"DISPLAY=" + name_, "HOME=" + (scratch_ / "home").string(),
               "XDG_RUNTIME_DIR=" + (scratch_ / "run").string(),
               "XDG_CONFIG_HOME=" + (scratch_ / "home/.config").string(), "QT_QPA_PLATFORM=xcb",
               "WAYLAND_DISPLAY=", "XDG_SESSION_TYPE=x11", "GSETTINGS_BACKEND=memory"});
  } else {
    wm_ = SpawnQuiet({"openbox", "--sm-disable"}, {"DISPLAY=" + name_});
  }
  AwaitWindowManager(which);
}

void XServer::AwaitWindowManager(const std::string& which) {
  const Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
  const bool up = WaitFor([&] {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), check, 0, 1, False, XA_WINDOW, &type, &format,
                       &n, &after, &data);
    if (data) XFree(data);
    return n == 1;
  });
  if (!up) throw std::runtime_error(which + " did not start");
  std::this_thread::sleep_for(200ms);
}

void XServer::StallWindowManager(std::chrono::milliseconds how_long) {
  // The manager itself: the process started, or its child when a session bus runs it.
  pid_t manager = wm_;
  std::string started;
  std::getline(std::ifstream("/proc/" + std::to_string(wm_) + "/comm"), started);
  if (started.rfind("dbus-run", 0) == 0)
    for (const ProcessEntry& e : Processes())
      if (e.parent == wm_ && e.comm.rfind("dbus", 0) != 0) manager = e.pid;
  kill(manager, SIGSTOP);
  std::this_thread::sleep_for(how_long);
  kill(manager, SIGCONT);
}

Medium::Medium(bool with_setup) {
  char tmpl[] = "/tmp/medium-XXXXXX";
  dir_ = mkdtemp(tmpl);
  fs::create_directories(dir_ / "bin");
  const auto script = [](const fs::path& p, const std::string& body) {
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
  };
  if (with_setup) {
    fs::create_directories(dir_ / "Setup");
    script(dir_ / "Setup" / "setup qrb.exe", "echo \"dir=$(pwd) argc=$# pid=$$\" >> '" +
                                                 (dir_ / "installer.log").string() +
                                                 "'\nexec sleep 20\n");
  }
  script(dir_ / "bin" / "xdg-open",
         "for a in \"$@\"; do echo \"$a\"; done >> '" + (dir_ / "opener.log").string() + "'\n");
}

Medium::~Medium() {
  // Stand-in installers still sleeping are ended with the medium.
  for (const std::string& line : InstallerLog()) {
    const auto at = line.find("pid=");
    if (at != std::string::npos) kill(std::stoi(line.substr(at + 4)), SIGKILL);
  }
  RemoveTree(dir_);
}

std::string Medium::path_env() const {
  return "PATH=" + (dir_ / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
}

std::vector<std::string> Medium::Lines(const fs::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

Process::Process(const std::vector<std::string>& argv, const fs::path& cwd,
                 const std::vector<std::string>& env, StdErr err) {
  char tmpl[] = "/tmp/launcher-err-XXXXXX";
  close(mkstemp(tmpl));
  err_ = tmpl;
  pid_ = SpawnQuiet(argv, env, err_.c_str(), cwd.c_str(), err);
}

Process::~Process() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  fs::remove(err_);
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  WaitFor([&] { return !Running(); }, timeout);
  if (!reaped_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

bool Process::Running() {
  if (reaped_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

std::string Process::Stderr() const {
  std::ifstream in(err_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

// The launcher's environment: the server, the medium's PATH, and no bus unless asked.
std::vector<std::string> LauncherEnv(const XServer& x, const Medium& m,
                                     const std::vector<std::string>& more = {}) {
  std::vector<std::string> env{"DISPLAY=" + x.name(), m.path_env(),
                               "DBUS_SESSION_BUS_ADDRESS=", "AT_SPI_BUS_ADDRESS="};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

}  // namespace

Launcher::Launcher(XServer& x, Medium& m, const std::string& binary, StdErr err)
    : x_(x), process_({binary}, m.dir(), LauncherEnv(x, m), err) {}

Launcher::Launcher(XServer& x, Medium& m, const std::vector<std::string>& argv)
    : x_(x), process_(argv, m.dir(), LauncherEnv(x, m)) {}

Launcher::Launcher(XServer& x, Medium& m, const std::vector<std::string>& argv, const fs::path& cwd)
    : x_(x), process_(argv, cwd, LauncherEnv(x, m)) {}

Launcher::Launcher(XServer& x, Medium& m, const std::vector<std::string>& argv, const fs::path& cwd,
                   const std::vector<std::string>& env)
    : x_(x), process_(argv, cwd, LauncherEnv(x, m, env)) {}

void PrintTo(const Part& p, std::ostream* os) {
  *os << p.role << " '" << p.name << "' '" << p.description << "' " << ToString(p.at) << " "
      << p.actions;
}

// The client's listing, below the application: the frame first, then its parts.
std::vector<Part> Parts(const std::string& listing) {
  std::vector<Part> parts;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string v; std::getline(fields, v, '|');) f.push_back(v);
    if (f.size() != 6 || f[0] == "0") continue;
    Part p{f[1], f[2], f[3], {}, f[5]};
    std::istringstream(f[4]) >> p.at.x >> p.at.y >> p.at.width >> p.at.height;
    parts.push_back(p);
  }
  return parts;
}

SessionBus::SessionBus() {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group: what it starts (the accessibility bus and its registry)
  // goes with it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
  const int rc = posix_spawnp(&pid_, "dbus-daemon", &fa, &attr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start dbus-daemon");
  }
  // The address is its first line, written once the bus listens.
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
  close(out[0]);
  if (address_.empty()) throw std::runtime_error("dbus-daemon said no address");
}

SessionBus::~SessionBus() {
  kill(-pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  kill(-pid_, SIGKILL);  // anything of the group still there
}

std::string ScreenReaderCommand(const XServer& x, const std::string& env, const std::string& args) {
  return "DISPLAY=" + x.name() + " " + env + " " + SOURCE_DIR +
         "/tests/integration/atspi_client.py " + args + " 2>/dev/null";
}

std::string ScreenReader(const XServer& x, const std::string& env, const std::string& args,
                         int* code) {
  const std::string cmd = ScreenReaderCommand(x, env, args);
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run the screen reader's client");
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  const int status = pclose(p);
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

Window Launcher::Find(const std::string& res_name) {
  Display* d = x_.dpy();
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  std::function<Window(Window, int)> search = [&](Window w, int depth) -> Window {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      Atom type;
      int format;
      unsigned long count = 0, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(d, kids[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data);
      const bool ours = data && count == 1 && *reinterpret_cast<long*>(data) == process_.pid();
      if (data) XFree(data);
      XClassHint hint{};
      if (ours && XGetClassHint(d, kids[i], &hint)) {
        if (res_name == hint.res_name) found = kids[i];
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
      if (!found && depth < 2) found = search(kids[i], depth + 1);
    }
    if (kids) XFree(kids);
    return found;
  };
  return search(DefaultRootWindow(d), 0);
}

Geometry Launcher::Where(Window w) {
  Window root, child;
  int x, y, rx, ry;
  unsigned width, height, border, depth;
  XGetGeometry(x_.dpy(), w, &root, &x, &y, &width, &height, &border, &depth);
  XTranslateCoordinates(x_.dpy(), w, root, 0, 0, &rx, &ry, &child);
  return {rx, ry, int(width), int(height)};
}

bool Launcher::Mapped(Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(x_.dpy(), w, &a) && a.map_state == IsViewable;
}

namespace {

// Whether the process waits, blocked, for its X connection with no time limit: the
// message loop's idle wait (poll with no timeout, or ppoll with none). The startup's
// bounded waits, and a process that runs, are not.
bool WaitsIdle(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  unsigned long args[3] = {};
  if (!(in >> number >> std::hex >> args[0] >> args[1] >> args[2])) return false;
  if (number == SYS_poll) return (args[2] & 0xffffffffUL) == 0xffffffffUL;
  if (number == SYS_ppoll) return args[2] == 0;
  return false;
}

}  // namespace

Window Launcher::AwaitFullSize(std::chrono::milliseconds timeout, int width, int height) {
  Window w = 0;
  WaitFor(
      [&] {
        if (!w) w = Find("frm_utama");
        if (!w) return false;
        const Geometry g = Where(w);
        return Mapped(w) && g.width == width && g.height == height;
      },
      timeout);
  if (!w) throw std::runtime_error("the launcher's window did not appear: " + process_.Stderr());
  // Full size comes a step before the last move. The grow-in has ended once the
  // launcher waits in its message loop with nothing to do; a place that holds still
  // for a moment is the sign where that cannot be read (another program runs it).
  const bool idle_seen = WaitFor([&] { return WaitsIdle(process_.pid()); }, 2000ms);
  Geometry before = Where(w);
  WaitFor(
      [&] {
        std::this_thread::sleep_for(30ms);
        const Geometry now = Where(w);
        const bool still = now == before && (!idle_seen || WaitsIdle(process_.pid()));
        before = now;
        return still;
      },
      1000ms);
  return w;
}

namespace {

// Whether `top` is `w` or one of its ancestors.
bool Holds(Display* d, Window top, Window w) {
  while (w) {
    if (w == top) return true;
    Window root, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return false;
    if (kids) XFree(kids);
    if (parent == root) return false;
    w = parent;
  }
  return false;
}

}  // namespace

Window HaltAtFirstMap(XServer& x, Launcher& l) {
  Display* d = x.dpy();
  Window w = 0;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!w && std::chrono::steady_clock::now() < deadline) {
    if (!XPending(d)) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != MapNotify) continue;
    // The server is taken at once, so the launcher goes no further while the window is
    // looked at: the launcher's main window, or the frame a window manager put it in;
    // a manager maps windows of its own too (kwin does, at any time).
    XGrabServer(d);
    XSync(d, False);
    if (Holds(d, e.xmap.window, l.Find("frm_utama"))) {
      w = e.xmap.window;
      kill(l.process().pid(), SIGSTOP);
    }
    XUngrabServer(d);
    XSync(d, False);
  }
  if (!w) return 0;
  // A manager may map its frame before it gives it the window's place and size (kwin
  // does, at 1 x 1 in the corner): the map is the launcher's once the frame has them.
  WaitFor([&] { return l.Where(w).width > 1; }, 2s);
  return w;
}

void Xdo(const XServer& x, const std::string& args) {
  const std::string cmd = "DISPLAY=" + x.name() + " xdotool " + args;
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
}

void Sh(const XServer& x, const std::string& command) {
  const std::string cmd = "DISPLAY=" + x.name() + " " + command + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void ClickAt(const XServer& x, int px, int py) {
  Xdo(x, "mousemove " + std::to_string(px) + " " + std::to_string(py) + " sleep 0.05 click 1");
  std::this_thread::sleep_for(100ms);
}

void Drag(const XServer& x, int button, int x0, int y0, int x1, int y1) {
  std::string args = "mousemove " + std::to_string(x0) + " " + std::to_string(y0) +
                     " sleep 0.05 mousedown " + std::to_string(button);
  for (int i = 1; i <= 5; ++i)
    args += " sleep 0.05 mousemove " + std::to_string(x0 + (x1 - x0) * i / 5) + " " +
            std::to_string(y0 + (y1 - y0) * i / 5);
  args += " sleep 0.1 mouseup " + std::to_string(button);
  Xdo(x, args);
  std::this_thread::sleep_for(200ms);
}

std::vector<Seen> WatchFromRoot(Display* d,
                                const std::function<bool(const XCreateWindowEvent&)>& is_it,
                                const std::function<bool(const std::vector<Seen>&)>& done,
                                std::chrono::milliseconds timeout, Window* which) {
  Window watched = 0;
  std::vector<Seen> seen;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!XPending(d)) {
      if (done(seen)) break;
      std::this_thread::sleep_for(5ms);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == CreateNotify && !watched && is_it(e.xcreatewindow)) {
      watched = e.xcreatewindow.window;
      seen.push_back(
          {{e.xcreatewindow.x, e.xcreatewindow.y, e.xcreatewindow.width, e.xcreatewindow.height}});
    } else if (e.type == ConfigureNotify && watched && e.xconfigure.window == watched) {
      seen.push_back({{e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height}});
    } else if (e.type == MapNotify && watched && e.xmap.window == watched) {
      seen.push_back({seen.back().at, true});
    }
  }
  if (which) *which = watched;
  return seen;
}

std::optional<std::size_t> FirstMap(const std::vector<Seen>& seen) {
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (seen[i].mapped) return i;
  return std::nullopt;
}

Window Backdrop(Display* d, int width, int height, unsigned long color) {
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, unsigned(width),
                                       unsigned(height), 0, 0, color);
  XSelectInput(d, w, ButtonPressMask);
  XMapWindow(d, w);
  XSync(d, False);
  return w;
}

bool ClickReaches(const XServer& x, Window w, int px, int py, std::chrono::milliseconds timeout) {
  ClickAt(x, px, py);
  bool reached = false;
  WaitFor(
      [&] {
        XEvent e;
        while (XCheckWindowEvent(x.dpy(), w, ButtonPressMask, &e)) reached = true;
        return reached;
      },
      timeout);
  return reached;
}

std::vector<Geometry> GrowInSteps(int screen_width, int screen_height) {
  std::vector<Geometry> out;
  Geometry g{(screen_width - 38) / 2, (screen_height - 19) / 2, 38, 19};
  while (!(g.width == 466 && g.height == 293)) {
    const auto change = [&](int& field, int value) {
      if (field == value) return;
      field = value;
      out.push_back(g);
    };
    change(g.height, std::min(g.height + 2, 293));
    change(g.width, std::min(g.width + 4, 466));
    change(g.x, (screen_width - g.width) / 2);
    change(g.y, (screen_height - g.height) / 2);
  }
  return out;
}

std::vector<Geometry> GrowInRounds(int screen_width, int screen_height) {
  std::vector<Geometry> out;
  Geometry g{(screen_width - 38) / 2, (screen_height - 19) / 2, 38, 19};
  while (!(g.width == 466 && g.height == 293)) {
    g.height = std::min(g.height + 2, 293);
    g.width = std::min(g.width + 4, 466);
    g.x = (screen_width - g.width) / 2;
    g.y = (screen_height - g.height) / 2;
    out.push_back(g);
  }
  return out;
}

vcl::TPoint NoticePoint(const vcl::TBitmap& b, bool letter) {
  for (int y = 120; y < 185; ++y)
    for (int x = 60; x < 440; ++x) {
      bool all = true;
      for (int dy = -3; dy <= 3 && all; ++dy)
        for (int dx = -3; dx <= 3 && all; ++dx)
          all = (b.At(x + dx, y + dy) != vcl::clWhite) == letter;
      if (all) return {x, y};
    }
  return {-1, -1};
}

int NoticeMismatches(const std::vector<std::uint32_t>& shot, int width, int height,
                     const vcl::TBitmap& b, std::uint32_t beneath) {
  if (shot.size() != std::size_t(width) * std::size_t(height)) return width * height;
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      wrong += shot[std::size_t(y) * std::size_t(width) + std::size_t(x)] !=
               (b.At(x, y) == vcl::clWhite ? beneath : b.At(x, y));
  return wrong;
}

std::vector<std::uint32_t> Grab(Display* dpy, int x, int y, int w, int h) {
  XImage* img =
      XGetImage(dpy, DefaultRootWindow(dpy), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  std::vector<std::uint32_t> out;
  if (!img) return out;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.push_back(std::uint32_t(XGetPixel(img, i, j)) & 0xFFFFFF);
  XDestroyImage(img);
  return out;
}

bool PointerFree(Display* dpy) {
  const int rc = XGrabPointer(dpy, DefaultRootWindow(dpy), False, ButtonPressMask, GrabModeAsync,
                              GrabModeAsync, None, None, CurrentTime);
  XUngrabPointer(dpy, CurrentTime);
  XSync(dpy, False);
  return rc == GrabSuccess;
}

std::vector<std::string> ForeignLines(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Setup: ", 0) != 0) out.push_back(line);
  return out;
}

}  // namespace it
