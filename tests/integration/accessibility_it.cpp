// What a screen reader finds of the launcher through AT-SPI2: a private session bus
// starts the desktop's accessibility bus and registry on demand, as a desktop does, and
// a client of our own (pyatspi, as Orca reads) looks at the launcher from outside.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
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

// The launcher started with a session bus, standing at full size, and the screen
// reader's view of it.
class ScreenReaderIT : public ::testing::Test {
 protected:
  std::string Read(const std::string& args, int* code = nullptr) {
    return ScreenReader(x, bus.env(), args, code);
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
  EXPECT_EQ(m.InstallerLog().size(), 1u);
}

// Screen readers that take their commands from the keyboard (Orca up to 43) hear the
// keys only where the window passes them on; the launcher acts on none of them.
TEST_F(ScreenReaderIT, KeysReachOneThatListensAndTheLauncherActsOnNone) {
  ASSERT_EQ(Parts(Read("list " + pid)).size(), 4u);  // registered

  const std::string cmd = ScreenReaderCommand(x, bus.env(), "keys " + pid);
  FILE* listener = popen(cmd.c_str(), "r");
  ASSERT_NE(listener, nullptr);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, listener), nullptr);
  ASSERT_STREQ(line, "ready\n");
  // With no window manager the keys go where the pointer is: over the install button,
  // whose click a key must not make.
  Xdo(x, "mousemove " + std::to_string(g.x + kInstallX) + " " + std::to_string(g.y + kInstallY) +
             " key KP_Divide key Return key space");
  ASSERT_NE(std::fgets(line, sizeof line, listener), nullptr);
  EXPECT_STREQ(line, "/\n");
  pclose(listener);
  EXPECT_TRUE(l.process().Running());
  EXPECT_TRUE(m.InstallerLog().empty());
}

// Without a session bus D-Bus is never loaded; a session bus that takes the connection
// and never answers holds neither the grow-in nor a click.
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
  // A socket that listens and never accepts: the connection is made, nothing answers.
  const std::string path = "/tmp/launcher-dead-bus-" + std::to_string(getpid());
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  unlink(path.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(s, 8), 0);
  {
    Medium m;
    Launcher l(x, m, {SETUP_BINARY}, m.dir(), {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + path});
    const Window w = l.AwaitFullSize();
    const Geometry g = l.Where(w);
    EXPECT_EQ(g, (Geometry{279, 237, 466, 293}));
    ClickAt(x, g.x + kInstallX, g.y + kInstallY);
    EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
    ClickAt(x, g.x + kExitX, g.y + kExitY);
    EXPECT_EQ(l.process().Wait(3000ms), 0);
  }
  close(s);
  unlink(path.c_str());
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
