// What a screen reader finds of the launcher through AT-SPI2: a private session bus
// starts the desktop's accessibility bus and registry on demand, as a desktop does, and
// a client of our own (pyatspi, as Orca reads) looks at the launcher from outside.
#include <X11/Xatom.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "harness.h"

using namespace it;
using namespace std::chrono_literals;

namespace {

// The demo's parts, at their places in a launcher standing at `g`.
std::vector<Part> DemoParts(const Geometry& g) {
  const auto at = [&](int x, int y, int w, int h) { return Geometry{g.x + x, g.y + y, w, h}; };
  return {{"frame", "Setup", "", g, "-"},
          {"push button", "Instal QRB", "", at(170, 146, 127, 38), "click"},
          {"push button", "Keluar", "", at(170, 200, 127, 38), "click"},
          {"link", "http://www.example.com/", "http://www.example.com/", at(134, 263, 200, 25),
           "click"}};
}

bool Maps(pid_t pid, const std::string& library) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream s;
  s << maps.rdbuf();
  return s.str().find(library) != std::string::npos;
}

// The word as the shell reads it back unchanged.
std::string Quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The command that runs the raw bus peer (bus_peer.py) with `args` and the
// environment entries `env`.
std::string BusPeerCommand(const std::vector<std::string>& env,
                           const std::vector<std::string>& args) {
  std::string cmd = "env ";
  for (const std::string& e : env) {
    cmd += Quoted(e);
    cmd += ' ';
  }
  cmd += SOURCE_DIR;
  cmd += "/tests/integration/bus_peer.py";
  for (const std::string& a : args) {
    cmd += ' ';
    cmd += Quoted(a);
  }
  cmd += " 2>/dev/null";
  return cmd;
}

// Runs the peer to its end; its output, one line an entry.
std::vector<std::string> BusPeer(const std::vector<std::string>& env,
                                 const std::vector<std::string>& args) {
  std::vector<std::string> lines;
  FILE* p = popen(BusPeerCommand(env, args).c_str(), "r");
  if (!p) throw std::runtime_error("cannot run the bus peer");
  char buffer[2048];
  while (std::fgets(buffer, sizeof buffer, p)) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  pclose(p);
  return lines;
}

// The CPU time a process has used, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// A Unix socket that listens at a scratch path and never accepts; `fill`: its listen
// queue is then full, so a blocking connect waits there for as long as it stands.
class DeadSocket {
 public:
  explicit DeadSocket(bool fill) {
    addr_.sun_family = AF_UNIX;
    std::snprintf(addr_.sun_path, sizeof addr_.sun_path, "/tmp/launcher-dead-bus-%d-%d",
                  int(getpid()), fill ? 1 : 0);
    unlink(addr_.sun_path);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr_), sizeof addr_) != 0 ||
        listen(fd_, fill ? 0 : 8) != 0)
      throw std::runtime_error("cannot listen at " + std::string(addr_.sun_path));
    while (fill) {
      const int c = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      clients_.push_back(c);
      if (connect(c, reinterpret_cast<sockaddr*>(&addr_), sizeof addr_) != 0) break;
    }
  }
  ~DeadSocket() {
    for (int c : clients_) close(c);
    close(fd_);
    unlink(addr_.sun_path);
  }
  std::string address() const { return std::string("unix:path=") + addr_.sun_path; }

 private:
  sockaddr_un addr_{};
  int fd_ = -1;
  std::vector<int> clients_;
};

// The launcher started with a session bus, standing at full size, and the screen
// reader's view of it.
class ScreenReaderIT : public ::testing::Test {
 protected:
  std::string Read(const std::string& args, int* code = nullptr) {
    return ScreenReader(x, bus.env(), args, code);
  }
  // Sends `calls` to the launcher at once, through the raw peer; one answer a call.
  std::vector<std::string> Calls(const std::vector<std::string>& calls,
                                 const std::string& how = "calls") {
    std::vector<std::string> args{how, pid};
    args.insert(args.end(), calls.begin(), calls.end());
    return BusPeer({bus.env()}, args);
  }
  XServer x;
  SessionBus bus;
  Medium m;
  Launcher l{x, m, std::vector<std::string>{SETUP_BINARY}, m.dir(),
             std::vector<std::string>{bus.env()}};
  const Window w = l.AwaitFullSize();
  Geometry g = l.Where(w);
  const std::string pid = std::to_string(l.process().pid());
};

}  // namespace

TEST_F(ScreenReaderIT, FindsEachPartByNameRoleAndPlaceAndInvokesItAsAClickDoes) {
  EXPECT_EQ(Parts(Read("list " + pid)), DemoParts(g));
  // The part a screen reader finds under the pointer: each part at its centre, none
  // on the background.
  for (const Part& p : DemoParts(g)) {
    if (p.role == "frame") continue;
    const std::string point =
        std::to_string(p.at.x + p.at.width / 2) + " " + std::to_string(p.at.y + p.at.height / 2);
    EXPECT_EQ(Read("point " + pid + " " + point), p.name + "\n");
  }
  EXPECT_EQ(Read("point " + pid + " " + std::to_string(g.x + kBackgroundX) + " " +
                 std::to_string(g.y + kBackgroundY)),
            "-\n");

  // Dragged elsewhere, the places follow.
  Drag(x, 1, g.x + 300, g.y + 20, g.x + 300 + 60, g.y + 20 + 35);
  ASSERT_TRUE(WaitFor([&] { return l.Where(w).x == g.x + 60; }));
  g = l.Where(w);
  EXPECT_EQ(Parts(Read("list " + pid)), DemoParts(g));

  // Invoked, each part does what its click does.
  int code = -1;
  Read("invoke " + pid + " 'Instal QRB'", &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
  Read("invoke " + pid + " http://www.example.com/", &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(WaitFor(
      [&] { return m.OpenerLog() == std::vector<std::string>{"http://www.example.com/"}; }));
  Read("invoke " + pid + " Keluar", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(l.process().Wait(5000ms), 0);
  // The installer, started detached, writes its line when it gets to it, which on a busy
  // machine may be after the launcher has ended.
  EXPECT_TRUE(WaitFor([&] { return !m.InstallerLog().empty(); }, 10s));
  EXPECT_EQ(m.InstallerLog().size(), 1u);
}

// What a client asks wrongly is refused with the D-Bus error that says why, before
// anything is done; what it asks rightly is answered with values of the types the
// interfaces define. A point is read in the coordinates of the object's own extents:
// a frame's parent coordinates are the screen's, a part's are its frame's.
TEST_F(ScreenReaderIT, AnswersEachCallWithTheRightErrorOrTypes) {
  ASSERT_EQ(g, (Geometry{279, 237, 466, 293}));
  const std::string kInvalidArgs = "error org.freedesktop.DBus.Error.InvalidArgs";
  const std::string kUnknownObject = "error org.freedesktop.DBus.Error.UnknownObject";
  const std::string kUnknownInterface = "error org.freedesktop.DBus.Error.UnknownInterface";
  const std::string kAccessible = " org.a11y.atspi.Accessible ";
  const std::string kComponent = " org.a11y.atspi.Component ";
  const std::string kAction = " org.a11y.atspi.Action ";
  const std::string kProperties = " org.freedesktop.DBus.Properties ";
  const std::string kInstallPath = "(('{bus}', objectpath '{frame}_0'),)";
  const std::string kNothing = "(('{bus}', objectpath '/org/a11y/atspi/null'),)";
  struct Case {
    std::string call, answer;
  };
  const Case cases[] = {
      // Arguments of another type, or missing.
      {"{frame}" + kAccessible + "GetChildAtIndex ('0',)", kInvalidArgs},
      {"{frame}" + kAccessible + "GetChildAtIndex ()", kInvalidArgs},
      {"{frame}_0" + kAction + "DoAction (uint32 0,)", kInvalidArgs},
      {"{frame}" + kComponent + "GetExtents ()", kInvalidArgs},
      {"{frame}" + kProperties + "Get ('org.a11y.atspi.Accessible',)", kInvalidArgs},
      // Coordinate types: screen 0, window 1, parent 2; no other.
      {"{frame}" + kComponent + "GetExtents (uint32 3,)", kInvalidArgs},
      {"{frame}" + kComponent + "Contains (300, 300, uint32 3)", kInvalidArgs},
      {"{frame}" + kComponent + "GetAccessibleAtPoint (300, 300, uint32 4294967295)", kInvalidArgs},
      {"{frame}" + kComponent + "GetExtents (uint32 2,)", "((279, 237, 466, 293),)"},
      {"{frame}" + kComponent + "GetExtents (uint32 1,)", "((0, 0, 466, 293),)"},
      {"{frame}_0" + kComponent + "GetExtents (uint32 0,)", "((449, 383, 127, 38),)"},
      {"{frame}_0" + kComponent + "GetExtents (uint32 1,)", "((170, 146, 127, 38),)"},
      {"{frame}_0" + kComponent + "GetExtents (uint32 2,)", "((170, 146, 127, 38),)"},
      {"{frame}_0" + kComponent + "GetPosition (uint32 2,)", "(170, 146)"},
      // The install button's centre: 512, 402 on the screen, 233, 165 in the window.
      {"{frame}" + kComponent + "Contains (512, 402, uint32 0)", "(true,)"},
      {"{frame}" + kComponent + "Contains (512, 402, uint32 2)", "(true,)"},
      {"{frame}" + kComponent + "Contains (233, 165, uint32 2)", "(false,)"},
      {"{frame}" + kComponent + "Contains (233, 165, uint32 1)", "(true,)"},
      {"{frame}" + kComponent + "GetAccessibleAtPoint (512, 402, uint32 0)", kInstallPath},
      {"{frame}" + kComponent + "GetAccessibleAtPoint (512, 402, uint32 2)", kInstallPath},
      {"{frame}" + kComponent + "GetAccessibleAtPoint (233, 165, uint32 2)", kNothing},
      {"{frame}" + kComponent + "GetAccessibleAtPoint (233, 165, uint32 1)", kInstallPath},
      {"{frame}_0" + kComponent + "Contains (233, 165, uint32 2)", "(true,)"},
      {"{frame}_0" + kComponent + "Contains (233, 165, uint32 0)", "(false,)"},
      // Object paths: each object by exactly one; no other spelling of its numbers.
      {"{frame}_01" + kAction + "DoAction (0,)", kUnknownObject},
      {"{frame}_0x" + kAccessible + "GetRole ()", kUnknownObject},
      {"{frame}_abc" + kAccessible + "GetRole ()", kUnknownObject},
      {"{frame}_" + kAccessible + "GetRole ()", kUnknownObject},
      {"{frame}_3" + kAccessible + "GetRole ()", kUnknownObject},
      {"{frame}_4294967296" + kAccessible + "GetRole ()", kUnknownObject},
      {"/org/a11y/atspi/accessible/f0{id}" + kAccessible + "GetRole ()", kUnknownObject},
      {"/org/a11y/atspi/accessible/f{id}0" + kAccessible + "GetRole ()", kUnknownObject},
      {"{frame}_2" + kAccessible + "GetRole ()", "(uint32 88,)"},
      // Interfaces and properties: only an object's own, each of its own type.
      {"{frame}" + kAction + "DoAction (0,)", kUnknownInterface},
      {"{frame}" + kAccessible + "Frobnicate ()", "error org.freedesktop.DBus.Error.UnknownMethod"},
      {"{frame}" + kProperties + "GetAll ('org.a11y.atspi.Application',)", kUnknownInterface},
      {"{frame}" + kProperties + "GetAll ('org.a11y.atspi.Action',)", kUnknownInterface},
      {"{frame}" + kProperties + "Get ('org.a11y.atspi.Accessible', 'Colour')",
       "error org.freedesktop.DBus.Error.UnknownProperty"},
      {"{frame}" + kProperties + "Set ('org.a11y.atspi.Accessible', 'Name', <'x'>)",
       "error org.freedesktop.DBus.Error.PropertyReadOnly"},
      {"{frame}_0" + kProperties + "GetAll ('org.a11y.atspi.Action',)", "({'NActions': <1>},)"},
      {"{frame}_0" + kProperties + "GetAll ('org.a11y.atspi.Component',)", "(@a{sv} {},)"},
      {"{frame}_2" + kProperties + "GetAll ('org.a11y.atspi.Accessible',)",
       "({'Name': <'http://www.example.com/'>, 'Description': <'http://www.example.com/'>, "
       "'Parent': <('{bus}', objectpath '{frame}')>, 'ChildCount': <0>, 'Locale': <'C'>, "
       "'AccessibleId': <''>, 'HelpText': <''>},)"},
  };
  std::vector<std::string> calls;
  for (const Case& c : cases) calls.push_back(c.call);
  const std::vector<std::string> answers = Calls(calls);
  ASSERT_EQ(answers.size(), std::size(cases));
  for (std::size_t i = 0; i < answers.size(); ++i)
    EXPECT_EQ(answers[i], cases[i].answer) << cases[i].call;
  // The refused action did nothing; the launcher is as it was.
  EXPECT_TRUE(m.InstallerLog().empty());
  EXPECT_EQ(Parts(Read("list " + pid)), DemoParts(g));
}

// Actions asked for together all run, each before the loop waits again: the exit asked
// for after the install ends the launcher with nothing else happening.
TEST_F(ScreenReaderIT, ActionsAskedTogetherAllRun) {
  const std::vector<std::string> answers = Calls({"{frame}_0 org.a11y.atspi.Action DoAction (0,)",
                                                  "{frame}_1 org.a11y.atspi.Action DoAction (0,)"},
                                                 "calls-stopped");
  EXPECT_EQ(answers, (std::vector<std::string>{"(true,)", "(true,)"}));
  EXPECT_EQ(l.process().Wait(5000ms), 0);
  // The installer, started detached, writes its line when it gets to it, which on a busy
  // machine may be after the launcher has ended.
  EXPECT_TRUE(WaitFor([&] { return !m.InstallerLog().empty(); }, 10s));
  EXPECT_EQ(m.InstallerLog().size(), 1u);
}

// Screen readers that take their commands from the keyboard (Orca up to 43) hear the
// keys only where the window passes them on; the launcher acts on none of them.
TEST_F(ScreenReaderIT, KeysReachOneThatListensAndTheLauncherActsOnNone) {
  ASSERT_EQ(Parts(Read("list " + pid)).size(), 4u);  // registered

  const std::string cmd = ScreenReaderCommand(x, bus.env(), "keys " + pid);
  FILE* listener = popen(cmd.c_str(), "r");
  ASSERT_NE(listener, nullptr);
  ASSERT_EQ(LineWithin(listener, 20s), "ready\n");
  // With no window manager the keys go where the pointer is: over the install button,
  // whose click a key must not make.
  Xdo(x, "mousemove " + std::to_string(g.x + kInstallX) + " " + std::to_string(g.y + kInstallY) +
             " key KP_Divide key Return key space");
  EXPECT_EQ(LineWithin(listener, 20s), "/\n");
  pclose(listener);
  EXPECT_TRUE(l.process().Running());
  EXPECT_TRUE(m.InstallerLog().empty());
}

// Without a session bus D-Bus is never loaded. A bus that takes the connection and
// never answers holds neither the grow-in nor a click, and costs no CPU while the
// launcher waits: its handshake is never finished, and nothing is written meanwhile.
// A bus whose listen queue is full cannot be connected to, and holds nothing either.
TEST(AccessibilityIT, WithoutABusNothingOfItIsLoadedAndABusThatNeverAnswersHoldsNothing) {
  XServer x;
  {
    Medium m;
    Launcher l(x, m);
    const Window w = l.AwaitFullSize();
    const Geometry g = l.Where(w);
    ClickAt(x, g.x + kInstallX, g.y + kInstallY);
    ASSERT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
    EXPECT_FALSE(Maps(l.process().pid(), "libdbus"));
    ClickAt(x, g.x + kExitX, g.y + kExitY);
    EXPECT_EQ(l.process().Wait(3000ms), 0);
  }
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "a full listen queue" : "a bus that never answers");
    const DeadSocket dead(full);
    Medium m;
    const std::string env = full ? "AT_SPI_BUS_ADDRESS=" : "DBUS_SESSION_BUS_ADDRESS=";
    Launcher l(x, m, {SETUP_BINARY}, m.dir(), {env + dead.address()});
    const Window w = l.AwaitFullSize();
    const Geometry g = l.Where(w);
    EXPECT_EQ(g, (Geometry{279, 237, 466, 293}));
    ClickAt(x, g.x + kInstallX, g.y + kInstallY);
    EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
    EXPECT_TRUE(Maps(l.process().pid(), "libdbus"));  // the bus was looked for
    // Idle: a second of waiting costs (next to) nothing; a loop that spins takes all.
    const long before = CpuTicks(l.process().pid());
    std::this_thread::sleep_for(1000ms);
    EXPECT_LE(CpuTicks(l.process().pid()) - before, 3);
    ClickAt(x, g.x + kExitX, g.y + kExitY);
    EXPECT_EQ(l.process().Wait(3000ms), 0);
  }
}

// The accessibility bus's address comes from places any program may write: the
// environment, the root window's property (any X client may set it), the session bus's
// answer. An address that would start a program (unixexec), or send a file's bytes to
// whoever listens (nonce-tcp), is never acted on, alone or in a list.
TEST(AccessibilityIT, AnAddressThatIsNotALocalSocketIsNeverActedOn) {
  XServer x(1024, 768, "-noreset");
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof in;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&in), &length), 0);
  const std::string port = std::to_string(ntohs(in.sin_port));

  enum Source { kEnvironment, kRootProperty, kSessionBus };
  struct Case {
    Source source;
    std::string address;  // MARK: a file that a program started would make
  };
  const Case cases[] = {
      {kEnvironment, "unixexec:path=/usr/bin/touch,argv1=MARK"},
      {kRootProperty, "unixexec:path=/usr/bin/touch,argv1=MARK"},
      {kSessionBus, "unixexec:path=/usr/bin/touch,argv1=MARK"},
      {kEnvironment, "unix:path=/nonexistent/bus;unixexec:path=/usr/bin/touch,argv0=x,argv1=MARK"},
      {kRootProperty, "nonce-tcp:host=127.0.0.1,port=" + port + ",noncefile=/etc/hostname"},
      {kSessionBus, "tcp:host=127.0.0.1,port=" + port},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Medium m;
    const fs::path mark = m.dir() / "started-by-the-bus-address";
    std::string address = c.address;
    if (const auto at = address.find("MARK"); at != std::string::npos)
      address.replace(at, 4, mark.string());
    std::vector<std::string> env;
    std::optional<SessionBus> session;
    FILE* peer = nullptr;
    const Atom property = XInternAtom(x.dpy(), "AT_SPI_BUS", False);
    if (c.source == kEnvironment) env.push_back("AT_SPI_BUS_ADDRESS=" + address);
    if (c.source == kRootProperty) {
      XChangeProperty(x.dpy(), DefaultRootWindow(x.dpy()), property, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(address.data()), int(address.size()));
      XSync(x.dpy(), False);
    }
    if (c.source == kSessionBus) {
      session.emplace();
      env.push_back(session->env());
      peer = popen(BusPeerCommand({session->env()}, {"a11y-bus", address}).c_str(), "r");
      ASSERT_NE(peer, nullptr);
      ASSERT_EQ(LineWithin(peer, 20s), "ready\n");
    }
    {
      Launcher l(x, m, {SETUP_BINARY}, m.dir(), env);
      const Window w = l.AwaitFullSize();
      const Geometry g = l.Where(w);
      if (peer) {  // the launcher asked, and was answered
        EXPECT_EQ(LineWithin(peer, 20s), "asked\n");
      }
      // The loop has gone past whatever the address made it do.
      ClickAt(x, g.x + kInstallX, g.y + kInstallY);
      EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
      ClickAt(x, g.x + kExitX, g.y + kExitY);
      EXPECT_EQ(l.process().Wait(3000ms), 0);
    }
    EXPECT_FALSE(fs::exists(mark));
    EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "the launcher connected to " << port;
    XDeleteProperty(x.dpy(), DefaultRootWindow(x.dpy()), property);
    XSync(x.dpy(), False);
    if (peer) {
      session.reset();  // the peer's bus goes: it ends
      pclose(peer);
    }
  }
  close(listener);
}

// A registry that answers the launcher's registration with a text where an object path
// belongs: the answer is not taken, and the application's parent is read as before.
TEST(AccessibilityIT, AMalformedRegistryAnswerIsNotTaken) {
  XServer x;
  SessionBus bus;  // a plain bus, here the accessibility bus itself
  FILE* registry = popen(BusPeerCommand({}, {"registry", bus.address()}).c_str(), "r");
  ASSERT_NE(registry, nullptr);
  ASSERT_EQ(LineWithin(registry, 20s), "ready\n");
  Medium m;
  Launcher l(x, m, {SETUP_BINARY}, m.dir(), {"AT_SPI_BUS_ADDRESS=" + bus.address()});
  l.AwaitFullSize();
  ASSERT_EQ(LineWithin(registry, 20s), "embedded\n");
  EXPECT_EQ(LineWithin(registry, 20s), "(<('{bus}', objectpath '/org/a11y/atspi/null')>,)\n");
  pclose(registry);
  EXPECT_TRUE(l.process().Running()) << l.process().Stderr();
}

// Orca itself, without speech: its debug log holds each text it would speak. Once it
// takes the launcher's frame for the active window, its flat review reads the install
// button by name, and its left-click key presses the part under review.
TEST_F(ScreenReaderIT, OrcaReadsTheInstallButtonInFlatReviewAndClicksIt) {
  const fs::path home = m.dir() / "orca-home";
  fs::create_directories(home);
  const fs::path log = home / "orca-debug.txt";
  Process orca({"orca", "--replace", "--debug-file=" + log.string()}, home,
               {"DISPLAY=" + x.name(), bus.env(), "HOME=" + home.string(),
                "XDG_CONFIG_HOME=" + (home / "config").string(),
                "XDG_DATA_HOME=" + (home / "data").string()});
  const auto logged = [&](const std::string& text) {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str().find(text) != std::string::npos;
  };
  const auto said = [&](const std::string& text) {
    return logged("SPEECH OUTPUT: '" + text + "'");
  };
  ASSERT_TRUE(WaitFor([&] { return logged("Active window is [frame | Setup]"); }, 30s))
      << "Orca never found the launcher's frame: " << orca.Stderr();
  // The keys go where the pointer is: over the launcher's background. Orca listens to
  // keys a moment after it has taken the window, so the review of the current line is
  // asked again (it changes nothing) until Orca speaks it.
  Xdo(x,
      "mousemove " + std::to_string(g.x + kBackgroundX) + " " + std::to_string(g.y + kBackgroundY));
  EXPECT_TRUE(WaitFor(
      [&] {
        Xdo(x, "key KP_Up");
        return WaitFor([&] { return said("Instal QRB"); }, 1s);
      },
      15s));
  Xdo(x, "key KP_Divide");  // a left click on what is under review
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }, 10s));
  EXPECT_TRUE(l.process().Running());
}
