// SETUP.EXE, the launcher built for 32-bit Windows, run under Wine on a private Xvfb:
// what a user sees and what it starts, as on Linux. The program and the stand-in
// installer come from the Windows build folder (WINDOWS_BUILD), the Wine prefix from
// WINEPREFIX; without them these tests are skipped.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "Pictures.h"
#include "PosixShell.h"
#include "harness.h"
#include "res.h"

using namespace it;
using namespace std::chrono_literals;

namespace {

class WineIT : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("WINDOWS_BUILD");
    const char* shared_prefix = std::getenv("WINEPREFIX");
    if (!build || !shared_prefix)
      GTEST_SKIP() << "WINDOWS_BUILD and WINEPREFIX name no Windows build";
    prefix = shared_prefix;
    const fs::path b = build;
    fs::copy_file(b / "SETUP.EXE", m.dir() / "SETUP.EXE");
    fs::create_directories(m.dir() / "Setup");
    fs::copy_file(b / "stand_in_installer.exe", m.dir() / "Setup" / "setup qrb.exe");
    fs::copy_file(b / "window_probe.exe", m.dir() / "window_probe.exe");
    fs::copy_file(b / "notice_demo.exe", m.dir() / "notice_demo.exe");
    // The screen reader's client runs from a folder of its own, so DLLs planted beside
    // the launcher are not beside it.
    fs::create_directories(m.dir() / "reader");
    fs::copy_file(b / "msaa_client.exe", m.dir() / "reader" / "msaa_client.exe");
    UsePrefix(prefix);
  }
  void TearDown() override { EndWine(); }
  void UsePrefix(const fs::path& p) {
    prefix = p;
    env = {"DISPLAY=" + x.name(), "WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all",
           "WINEDLLOVERRIDES=mscoree,mshtml=", m.path_env()};
  }
  // Ends the stand-in installers and everything else of the Wine session.
  void EndWine() {
    if (!env.empty())
      std::system(("WINEPREFIX='" + prefix.string() + "' wineserver -k >/dev/null 2>&1").c_str());
  }
  // Runs a command of the Wine session in the medium folder; its standard output.
  std::string Output(const std::string& command) {
    std::string cmd = "cd '" + m.dir().string() + "' && env";
    for (const std::string& e : env) cmd += " '" + e + "'";
    cmd += " " + command + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out;
  }
  // The screen reader's client, run from its own folder: what it printed, then its
  // exit code on a line of its own.
  std::string Reader(const std::string& args) {
    std::string out = Output("sh -c 'cd reader && wine msaa_client.exe " + args + "; echo $?'");
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());  // written in text mode
    return out;
  }
  // The launcher's window as Windows sees it: "zoomed=Z iconic=I visible=V x y w h".
  std::string WindowsState() {
    std::string out = Output("wine window_probe.exe state");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  // The mapped top-level window titled `title` (UTF-8, as _NET_WM_NAME holds it) at the
  // given size (under a window manager, inside the frame it was reparented into).
  Window FindTitled(const std::string& title, int width, int height) {
    Display* d = x.dpy();
    std::function<Window(Window, int)> search = [&](Window parent_window, int depth) -> Window {
      Window root, parent, *kids = nullptr;
      unsigned n = 0;
      Window found = 0;
      if (!XQueryTree(d, parent_window, &root, &parent, &kids, &n)) return 0;
      for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* name = nullptr;
        XGetWindowProperty(d, kids[i], XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after,
                           &name);
        if (name) {
          if (std::string(reinterpret_cast<char*>(name), count) == title && a.width == width &&
              a.height == height)
            found = kids[i];
          XFree(name);
        }
        if (!found && depth < 1) found = search(kids[i], depth + 1);
      }
      if (kids) XFree(kids);
      return found;
    };
    return search(DefaultRootWindow(d), 0);
  }
  Window FindShown(int width, int height) { return FindTitled("Setup", width, height); }
  // How many top-level windows are viewable.
  unsigned ShownWindows() {
    Window root, parent, *kids = nullptr;
    unsigned n = 0, count = 0;
    XQueryTree(x.dpy(), DefaultRootWindow(x.dpy()), &root, &parent, &kids, &n);
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      count += XGetWindowAttributes(x.dpy(), kids[i], &a) && a.map_state == IsViewable;
    }
    if (kids) XFree(kids);
    return count;
  }
  Geometry Where(Window w) {
    XWindowAttributes a;
    XGetWindowAttributes(x.dpy(), w, &a);
    return {a.x, a.y, a.width, a.height};
  }

  // The pointer's picture where the pointer now is, with its hot spot.
  std::vector<unsigned long> CursorAt(int px, int py) {
    Xdo(x, "mousemove " + std::to_string(px) + " " + std::to_string(py));
    std::this_thread::sleep_for(300ms);
    XFixesCursorImage* c = XFixesGetCursorImage(x.dpy());
    std::vector<unsigned long> out(c->pixels, c->pixels + std::size_t(c->width) * c->height);
    out.push_back(c->xhot);
    out.push_back(c->yhot);
    XFree(c);
    return out;
  }

  XServer x;
  Medium m{false};
  fs::path prefix;
  std::vector<std::string> env;
};

}  // namespace

TEST_F(WineIT, GrowsInCentredShowsTheArtworkStartsTheInstallerOpensTheSiteDragsAndExits) {
  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  Window w = 0;
  ASSERT_TRUE(WaitFor([&] { return (w = FindShown(466, 293)) != 0; }, 60s))
      << "no launcher at full size: " << p.Stderr();
  // Full size comes one step before the last move: centred a moment later.
  EXPECT_TRUE(WaitFor(
      [&] {
        return Where(w) == Geometry{279, 237, 466, 293};
      },
      3s))
      << ToString(Where(w));

  std::this_thread::sleep_for(300ms);
  const auto shot = Grab(x.dpy(), 279, 237, 466, 293);
  vcl::TJPEGImage art(res::background_jpg);
  int differing = 0;
  for (int y = 0; y < 293; ++y)
    for (int xx = 0; xx < 466; ++xx)
      differing += shot[std::size_t(y) * 466 + std::size_t(xx)] != art.Bitmap().At(xx, y);
  EXPECT_EQ(differing, 0) << "pixels on screen that are not the artwork's";

  // Install, twice: each click starts the installer from the medium's root.
  ClickAt(x, 279 + kInstallX, 237 + kInstallY);
  ASSERT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }, 20s));
  ClickAt(x, 279 + kInstallX, 237 + kInstallY);
  ASSERT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 2; }, 20s));
  const std::string line = m.InstallerLog()[0];
  EXPECT_NE(line.find(m.dir().filename().string() + " cmd="), std::string::npos) << line;

  // The web address goes to the desktop's opener, through Wine's browser bridge.
  ClickAt(x, 279 + kLinkX, 237 + kLinkY);
  EXPECT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }, 20s));
  if (!m.OpenerLog().empty()) {
    EXPECT_EQ(m.OpenerLog()[0], "http://www.example.com/");
  }

  // The band moves the window by the pointer's travel: the system's own move.
  Drag(x, 1, 279 + 300, 237 + 20, 279 + 300 + 60, 237 + 20 + 35);
  EXPECT_TRUE(WaitFor([&] { return Where(w).x == 339; }, 3000ms)) << ToString(Where(w));
  EXPECT_EQ(Where(w), (Geometry{339, 272, 466, 293}));

  ClickAt(x, 339 + kExitX, 272 + kExitY);
  EXPECT_EQ(p.Wait(20s), 0);
  // The installers it started run on without it.
  EXPECT_EQ(std::system("pgrep -f 'setup qrb.exe' >/dev/null"), 0) << "the installers ended too";
}

// DLLs named like system ones beside SETUP.EXE (a Downloads folder, a tampered medium),
// with Wine told to prefer such copies as Windows does for names that are not known
// DLLs: the launcher's process loads none of them, through start, install, web and exit.
// version.dll is not planted: Wine's own user32 imports it and calls into it before any
// code of the program runs (Windows takes it from the system folder), so a marker in its
// place ends Wine itself.
TEST_F(WineIT, DllsPlantedBesideItAreNeverLoadedIntoIt) {
  // Not ole32: Wine's own input-method code loads it by its bare name at the first
  // window message, and takes a planted copy when told to prefer one (Windows applies the
  // default DLL directories the launcher sets there too).
  const std::vector<std::string> dlls = {"uxtheme", "shell32", "shlwapi", "shcore",
                                         "dwmapi",  "oleacc",  "oleaut32"};
  std::string overrides = "WINEDLLOVERRIDES=mscoree,mshtml=;";
  for (const std::string& dll : dlls) {
    fs::copy_file(fs::path(std::getenv("WINDOWS_BUILD")) / "markers" / (dll + ".dll"),
                  m.dir() / (dll + ".dll"));
    overrides += dll + (dll == dlls.back() ? "=n,b" : ",");
  }
  std::string log_path = "Z:" + (m.dir() / "markers.log").string();
  std::replace(log_path.begin(), log_path.end(), '/', '\\');
  for (std::string& e : env)
    if (e.rfind("WINEDLLOVERRIDES=", 0) == 0) e = overrides;
  env.push_back("MARKER_LOG=" + log_path);
  const auto loaded_into = [&](const std::string& program) {
    std::ifstream log(m.dir() / "markers.log");
    std::vector<std::string> loaded;
    for (std::string line; std::getline(log, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // written in text mode
      if (line.size() > program.size() && line.substr(line.size() - program.size()) == program)
        loaded.push_back(line.substr(0, line.size() - program.size() - 1));
    }
    return loaded;
  };
  // The markers do load into a program beside them that does not restrict the search.
  Output("wine window_probe.exe load shell32.dll");
  ASSERT_EQ(loaded_into("window_probe.exe"), std::vector<std::string>{"shell32.dll"});

  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  Window w = 0;
  ASSERT_TRUE(WaitFor([&] { return (w = FindShown(466, 293)) != 0; }, 60s)) << p.Stderr();
  ASSERT_TRUE(WaitFor([&] { return Where(w) == Geometry{279, 237, 466, 293}; }, 3s));
  ClickAt(x, 279 + kInstallX, 237 + kInstallY);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }, 20s));
  ClickAt(x, 279 + kLinkX, 237 + kLinkY);
  EXPECT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }, 20s));
  // A screen reader asks for the accessible object: the accessibility libraries load
  // now, and from the system folder.
  EXPECT_NE(Reader("list").find("part 1 name=Instal QRB"), std::string::npos);
  ClickAt(x, 279 + kExitX, 237 + kExitY);
  EXPECT_EQ(p.Wait(20s), 0);
  EXPECT_EQ(loaded_into("SETUP.EXE"), std::vector<std::string>{});
}

// What a screen reader finds through MSAA, from another process: the window by its
// title, its three parts by name, role, place on the screen (also after a drag) and
// default action, each found again by a hit test at its centre; invoking them does what
// the mouse does.
TEST_F(WineIT, AScreenReaderFindsEachPartByNameRoleAndPlaceAndInvokesIt) {
  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  Window w = 0;
  ASSERT_TRUE(WaitFor([&] { return (w = FindShown(466, 293)) != 0; }, 60s)) << p.Stderr();
  ASSERT_TRUE(WaitFor([&] { return Where(w) == Geometry{279, 237, 466, 293}; }, 3s));
  const auto parts = [&](int left, int top) {
    const auto at = [&](int x0, int y0, int cx, int cy) {
      return std::to_string(left + x0) + "," + std::to_string(top + y0) + "," + std::to_string(cx) +
             "," + std::to_string(cy);
    };
    return "window name=Setup children=3 first=1 last=3\n"
           "part 1 name=Instal QRB role=43 state=0x100000 at=" +
           at(170, 146, 127, 38) +
           " action=Press value= hit=1 next=2\n"
           "part 2 name=Keluar role=43 state=0x100000 at=" +
           at(170, 200, 127, 38) +
           " action=Press value= hit=2 next=3\n"
           "part 3 name=http://www.example.com/ role=30 state=0x500000 at=" +
           at(134, 263, 200, 25) + " action=Jump value=http://www.example.com/ hit=3 next=-1\n";
  };
  EXPECT_EQ(Reader("list"), parts(279, 237) + "0\n");
  Drag(x, 1, 279 + 300, 237 + 20, 279 + 300 - 60, 237 + 20 + 40);
  ASSERT_TRUE(WaitFor([&] { return Where(w).x == 219; }, 5s)) << ToString(Where(w));
  EXPECT_EQ(Reader("list"), parts(219, 277) + "0\n");
  // Child ids run from 1 to the number of parts; one past them is refused.
  EXPECT_EQ(Reader("invoke 4"), "5\n");
  EXPECT_EQ(Reader("invoke -1"), "5\n");
  EXPECT_EQ(Reader("invoke 1"), "0\n");
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }, 20s));
  EXPECT_EQ(Reader("invoke 3"), "0\n");
  EXPECT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }, 20s));
  EXPECT_EQ(Reader("invoke 2"), "0\n");
  EXPECT_EQ(p.Wait(20s), 0);
}

// No system menu: Alt+Space opens nothing (no menu, no icon painted on the artwork),
// and the window system's own close request, Alt+F4, still ends it with exit code 0.
TEST_F(WineIT, HasNoSystemMenuAndAltF4StillClosesIt) {
  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  Window w = 0;
  ASSERT_TRUE(WaitFor([&] { return (w = FindShown(466, 293)) != 0; }, 60s)) << p.Stderr();
  ASSERT_TRUE(WaitFor([&] { return Where(w) == Geometry{279, 237, 466, 293}; }, 3s));
  const unsigned before = ShownWindows();
  Xdo(x, "mousemove 479 300 click 1 sleep 0.3 key alt+space");
  // A later click that acts shows the keys were handled before it.
  ClickAt(x, 279 + kLinkX, 237 + kLinkY);
  ASSERT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }, 20s));
  EXPECT_EQ(ShownWindows(), before) << "a menu opened";
  Xdo(x, "key Escape");
  std::this_thread::sleep_for(300ms);
  const auto shot = Grab(x.dpy(), 279, 237, 24, 24);
  vcl::TJPEGImage art(res::background_jpg);
  int differing = 0;
  for (int y = 0; y < 24; ++y)
    for (int xx = 0; xx < 24; ++xx)
      differing += shot[std::size_t(y) * 24 + std::size_t(xx)] != art.Bitmap().At(xx, y);
  EXPECT_EQ(differing, 0) << "something painted over the artwork's top left corner";
  Xdo(x, "mousemove 479 300 click 1 sleep 0.3 key alt+F4");
  EXPECT_EQ(p.Wait(20s), 0);
}

TEST_F(WineIT, WithNoSetupFolderAClickOnInstallChangesNothing) {
  fs::remove_all(m.dir() / "Setup");
  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  Window w = 0;
  ASSERT_TRUE(WaitFor([&] { return (w = FindShown(466, 293)) != 0; }, 60s));
  const unsigned before = ShownWindows();
  ClickAt(x, 279 + kInstallX, 237 + kInstallY);
  // The link acting afterwards shows the install click was handled and nothing modal
  // stands in the way.
  ClickAt(x, 279 + kLinkX, 237 + kLinkY);
  EXPECT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }, 20s));
  EXPECT_EQ(ShownWindows(), before) << "a window (an error box?) appeared";
  EXPECT_EQ(Where(w), (Geometry{279, 237, 466, 293}));
  ClickAt(x, 279 + kExitX, 237 + kExitY);
  EXPECT_EQ(p.Wait(20s), 0);
}

TEST_F(WineIT, TheHandIsShownOverTheHotSpotsAndTheLinkOnly) {
  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  ASSERT_TRUE(WaitFor([&] { return FindShown(466, 293) != 0; }, 60s));
  const auto background = CursorAt(279 + 80, 237 + 180);
  const auto install = CursorAt(279 + kInstallX, 237 + kInstallY);
  EXPECT_NE(install, background);
  EXPECT_EQ(CursorAt(279 + kExitX, 237 + kExitY), install);
  EXPECT_EQ(CursorAt(279 + kLinkX, 237 + kLinkY), install);
  EXPECT_EQ(CursorAt(279 + 80, 237 + 180), background) << "the hand stayed";
}

// The top band (left button) and the background (right button) hand the window to the
// system's move, bare and under a window manager.
class WineDragIT : public WineIT, public ::testing::WithParamInterface<bool> {};

TEST_P(WineDragIT, BandAndBackgroundMoveTheWindowByThePointersTravel) {
  if (GetParam()) x.StartWindowManager();
  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  Window w = 0;
  ASSERT_TRUE(WaitFor([&] { return (w = FindShown(466, 293)) != 0; }, 60s))
      << Output("xwininfo -root -tree") << p.Stderr();
  // Under a window manager the X window is reparented: read its place on the root.
  const auto at = [&] {
    Window child;
    int rx = 0, ry = 0;
    XTranslateCoordinates(x.dpy(), w, DefaultRootWindow(x.dpy()), 0, 0, &rx, &ry, &child);
    return std::pair{rx, ry};
  };
  ASSERT_TRUE(WaitFor([&] { return at() == std::pair{279, 237}; }, 5s));
  // Held a moment before moving: Wine hands a caption press to the window manager's
  // move only after a round trip of its own, and a quicker drag is lost there.
  const auto drag = [&](int button, int x0, int y0, int x1, int y1) {
    const std::string b = std::to_string(button);
    Xdo(x, "mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " sleep 0.2 mousedown " +
               b + " sleep 0.4 mousemove " + std::to_string((x0 + x1) / 2) + " " +
               std::to_string((y0 + y1) / 2) + " sleep 0.2 mousemove " + std::to_string(x1) + " " +
               std::to_string(y1) + " sleep 0.3 mouseup " + b);
    std::this_thread::sleep_for(300ms);
  };
  drag(1, 279 + 300, 237 + 20, 279 + 300 + 60, 237 + 20 + 35);
  EXPECT_TRUE(WaitFor(
      [&] {
        return at() == std::pair{339, 272};
      },
      3s))
      << at().first << "," << at().second;
  drag(3, 339 + 60, 272 + 200, 339 + 60 - 90, 272 + 200 - 50);
  EXPECT_TRUE(WaitFor(
      [&] {
        return at() == std::pair{249, 222};
      },
      3s))
      << at().first << "," << at().second;
  // Quick clicks, press and release back to back as a touchpad tap gives them, on the
  // band and the background: no move may go on after them. A click on install that
  // acts shows each was handled, and a window that followed the pointer would have
  // moved.
  for (int round = 0; round < 4; ++round)
    for (const auto& [px, py] : {std::pair{300, 20}, std::pair{80, 180}}) {
      Xdo(x, "mousemove " + std::to_string(249 + px) + " " + std::to_string(222 + py) +
                 " click 1 sleep 0.1 mousemove " + std::to_string(249 + px + 100) + " " +
                 std::to_string(222 + py + 60));
    }
  ClickAt(x, 249 + kInstallX, 222 + kInstallY);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }, 20s));
  EXPECT_EQ(at(), (std::pair{249, 222})) << "a quick click left a move running";
  ClickAt(x, 249 + kExitX, 222 + kExitY);
  EXPECT_EQ(p.Wait(20s), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WineDragIT, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "WithOpenbox" : "OnABareServer");
                         });

// Started as a shortcut set to "maximised" starts it, the launcher is maximised; started
// minimised without activation, it is minimised; any other show state changes nothing.
TEST_F(WineIT, TheShowStateItWasStartedWithIsAppliedOnceItStands) {
  const struct {
    int show;
    const char* want;
  } cases[] = {
      {3, "zoomed=1 iconic=0 visible=1 0 0 1024 768"},          // SW_SHOWMAXIMIZED
      {7, "zoomed=0 iconic=1 visible=1 -32000 -32000 160 24"},  // SW_SHOWMINNOACTIVE
      {2, "zoomed=0 iconic=0 visible=1 279 237 466 293"},       // SW_SHOWMINIMIZED
      {1, "zoomed=0 iconic=0 visible=1 279 237 466 293"},       // SW_SHOWNORMAL
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("show state " + std::to_string(c.show));
    Process p({"wine", "window_probe.exe", "run", std::to_string(c.show), "SETUP.EXE"}, m.dir(),
              env);
    std::string state;
    EXPECT_TRUE(WaitFor([&] { return (state = WindowsState()) == c.want; }, 30s)) << state;
    std::system(
        ("WINEPREFIX=" + std::string(std::getenv("WINEPREFIX")) + " wineserver -k >/dev/null 2>&1")
            .c_str());
    p.Wait(10s);
  }
}

// Windows set to 120 pixels per inch: the program declares itself DPI-aware, so Windows
// does not stretch its bitmap; the framework scales layout and artwork itself.
TEST_F(WineIT, At120PixelsPerInchLayoutAndArtworkScaleTogether) {
  const fs::path own = m.dir() / "prefix";  // the setting must not reach other tests
  fs::copy(prefix, own, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  UsePrefix(own);
  Output("wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d 120 /f");
  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  std::string state;
  EXPECT_TRUE(WaitFor(
      [&] { return (state = WindowsState()) == "zoomed=0 iconic=0 visible=1 225 203 574 361"; },
      60s))
      << state;
  ASSERT_NE(FindShown(574, 361), 0u);
  // Near the right end of the painted, scaled install button: still the hot spot.
  std::this_thread::sleep_for(300ms);
  const auto px = Grab(x.dpy(), 225 + 209 + 150, 203 + 180 + 23, 1, 1);
  const int r = (px[0] >> 16) & 0xFF, gr = (px[0] >> 8) & 0xFF, b = px[0] & 0xFF;
  EXPECT_TRUE(gr > r + 40 && gr > b + 40) << std::hex << px[0] << ": not the green button";
  ClickAt(x, 225 + 209 + 150, 203 + 180 + 23);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }, 20s));
}

// At twice the density the window shows the artwork drawn at twice the size, pixel for
// pixel, and the install hot spot lies on its painted button.
TEST_F(WineIT, At192PixelsPerInchTheWindowShowsTheTwiceSizedArtwork) {
  const fs::path own = m.dir() / "prefix";  // the setting must not reach other tests
  fs::copy(prefix, own, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  UsePrefix(own);
  Output("wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d 192 /f");
  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  std::string state;
  EXPECT_TRUE(WaitFor(
      [&] { return (state = WindowsState()) == "zoomed=0 iconic=0 visible=1 46 91 932 586"; }, 60s))
      << state;
  ASSERT_NE(FindShown(932, 586), 0u);
  vcl::TJPEGImage dense(res::background2x_jpg);
  const vcl::TBitmap& b = dense.Bitmap();
  // Wine paints after it maps: compared once the window shows the artwork.
  int differing = -1;
  WaitFor(
      [&] {
        const auto shot = Grab(x.dpy(), 46, 91, 932, 586);
        differing = 0;
        for (int y = 0; y < 586; ++y)
          for (int xx = 0; xx < 932; ++xx)
            differing += shot[std::size_t(y) * 932 + std::size_t(xx)] != b.At(xx, y);
        return differing == 0;
      },
      10s);
  EXPECT_EQ(differing, 0) << "pixels on screen that are not the 2x artwork's";
  ClickAt(x, 46 + 233 * 2, 91 + 165 * 2);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }, 20s));
}

// Dragged to a monitor of another density, the window lays itself out again at it:
// twice the size from the 2x artwork, hot spots with it, and back. Wine cannot give one
// monitor a density of its own, so the test sends the message Windows sends then.
TEST_F(WineIT, TheDensityChangeMessageLaysTheWindowOutAgainAtTheNewScale) {
  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  std::string state;
  ASSERT_TRUE(WaitFor(
      [&] { return (state = WindowsState()) == "zoomed=0 iconic=0 visible=1 279 237 466 293"; },
      60s))
      << state;
  // The pixels of the window's part on the 1024 x 768 screen that are not `picture`'s.
  const auto shows = [&](const vcl::TEmbedded& picture, int width, int height) {
    width = std::min(width, 1024 - 279);
    height = std::min(height, 768 - 237);
    vcl::TJPEGImage art(picture);
    int differing = -1;
    WaitFor(
        [&] {
          const auto shot = Grab(x.dpy(), 279, 237, width, height);
          differing = 0;
          for (int y = 0; y < height; ++y)
            for (int xx = 0; xx < width; ++xx)
              differing += shot[std::size_t(y) * std::size_t(width) + std::size_t(xx)] !=
                           art.Bitmap().At(xx, y);
          return differing == 0;
        },
        10s);
    return differing;
  };
  EXPECT_EQ(Reader("dpi 192"), "0\n");
  EXPECT_TRUE(WaitFor(
      [&] { return (state = WindowsState()) == "zoomed=0 iconic=0 visible=1 279 237 932 586"; },
      20s))
      << state;
  EXPECT_EQ(shows(res::background2x_jpg, 932, 586), 0) << "pixels that are not the 2x artwork's";
  ClickAt(x, 279 + 233 * 2, 237 + 165 * 2);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }, 20s));
  EXPECT_EQ(Reader("dpi 96"), "0\n");
  EXPECT_TRUE(WaitFor(
      [&] { return (state = WindowsState()) == "zoomed=0 iconic=0 visible=1 279 237 466 293"; },
      20s))
      << state;
  EXPECT_EQ(shows(res::background_jpg, 466, 293), 0) << "pixels that are not the artwork's";
  // Densities no monitor has, as any program may post them, change nothing: the window
  // goes on to take the one posted after them.
  EXPECT_EQ(Reader("dpi 65535"), "0\n");
  EXPECT_EQ(Reader("dpi 1"), "0\n");
  EXPECT_EQ(Reader("dpi 120"), "0\n");
  EXPECT_TRUE(WaitFor(
      [&] { return (state = WindowsState()) == "zoomed=0 iconic=0 visible=1 279 237 574 361"; },
      20s))
      << state;
  ClickAt(x, 279 + kExitX * 16 / 13, 237 + kExitY * 16 / 13);
  EXPECT_EQ(p.Wait(20s), 0);
}

// The title is the executable's own name up to its first dot; the window carries the
// icon, and the file its version resource.
TEST_F(WineIT, NamedAfterItsFileWithItsIconAndVersion) {
  fs::rename(m.dir() / "SETUP.EXE", m.dir() / "LAUNCH.EXE");
  Process p({"wine", "LAUNCH.EXE"}, m.dir(), env);
  Window w = 0;
  ASSERT_TRUE(WaitFor([&] { return (w = FindTitled("Launch", 466, 293)) != 0; }, 60s));
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(x.dpy(), w, XInternAtom(x.dpy(), "_NET_WM_ICON", False), 0, 1 << 20, False,
                     XA_CARDINAL, &type, &format, &n, &after, &data);
  EXPECT_GT(n, 2u + 16 * 16) << "no icon on the window";
  if (data) XFree(data);
  EXPECT_EQ(Output("wine window_probe.exe version LAUNCH.EXE"),
            "ProductName=QRB - Quick Report Builder\r\nFileDescription=QRB - Quick Report Builder "
            "Setup\r\n");
  // The icon's pictures are in the program once, as its resource.
  const auto bytes = [](const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string exe = bytes(m.dir() / "LAUNCH.EXE");
  const std::string ico = bytes(fs::path(SOURCE_DIR) / "res" / "MAINICON.ico");
  ASSERT_GT(ico.size(), 4096u);
  const std::string slice = ico.substr(ico.size() / 2, 256);
  int copies = 0;
  for (std::size_t at = exe.find(slice); at != std::string::npos; at = exe.find(slice, at + 1))
    ++copies;
  EXPECT_EQ(copies, 1);
}

// The title rule in any script: the name is read in UTF-16 and shown through the wide
// window calls, lowered by Unicode's rules, whatever the system's code page.
TEST_F(WineIT, ItsTitleInAnyScriptIsItsFileNameLoweredWhole) {
  const std::pair<const char*, const char*> cases[] = {
      {"\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430.exe",
       "\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430"},
      {"\u00c9T\u00c9 SETUP.EXE", "\u00c9t\u00e9 setup"},
      {"\u30a2\u30d7\u30ea.exe", "\u30a2\u30d7\u30ea"},
      {"\u8868\u793a.exe", "\u8868\u793a"},
  };
  env.push_back("LC_ALL=C.UTF-8");  // the file names reach Wine as UTF-8
  for (const auto& [file, title] : cases) {
    fs::copy_file(m.dir() / "SETUP.EXE", m.dir() / file);
    Process p({"wine", file}, m.dir(), env);
    Window w = 0;
    EXPECT_TRUE(WaitFor([&] { return (w = FindTitled(title, 466, 293)) != 0; }, 60s)) << file;
    EXPECT_TRUE(WaitFor([&] { return Where(w) == Geometry{279, 237, 466, 293}; }, 3s)) << file;
    ClickAt(x, 279 + kExitX, 237 + kExitY);
    EXPECT_EQ(p.Wait(20s), 0) << file;
  }
}

// The picture readers' size guards hold in the 32-bit program too, where sizes that
// pass on 64 bits could wrap.
TEST_F(WineIT, InThirtyTwoBitsThePictureReadersRefuseSizesPastTheirGuards) {
  const auto windows_path = [](const fs::path& p) {
    std::string s = "Z:" + p.string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return "'" + s + "'";
  };
  EXPECT_EQ(
      Output("wine " + windows_path(fs::path(std::getenv("WINDOWS_BUILD")) / "size_guards.exe") +
             " " + windows_path(fs::path(SOURCE_DIR) / "res" / "MAINICON.ico")),
      "gif of 65535 x 65535: refused\r\nicon header of 4 GB: refused\r\n");
}

// The grow-in runs before the message loop: every change of bounds is applied before the
// next, from a tiny first map at the screen's centre to full size, as on X11.
TEST_F(WineIT, TheGrowInPassesThroughEveryStepFromATinyFirstMap) {
  Display* d = x.dpy();
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  // The launcher's X window is the one made at the launcher's designed size.
  const std::vector<Seen> seen = WatchFromRoot(
      d, [](const XCreateWindowEvent& c) { return c.width == 466 && c.height == 293; },
      [](const std::vector<Seen>& s) {
        return FirstMap(s) && s.back().at == Geometry{279, 237, 466, 293};
      },
      60s);
  const auto first = FirstMap(seen);
  ASSERT_TRUE(first) << "the launcher's window was not mapped";
  EXPECT_EQ(seen[*first].at, (Geometry{493, 374, 38, 19}));
  std::vector<Geometry> after_map;
  for (std::size_t i = *first + 1; i < seen.size(); ++i) after_map.push_back(seen[i].at);
  const std::vector<Geometry> want = GrowInSteps(1024, 768);
  ASSERT_EQ(after_map.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(after_map[i], want[i]) << "configure " << i;
}

// The completion notice keyed by the system (LWA_COLORKEY): only its letters show and take
// clicks; between them a click reaches the window beneath; on a letter it hides.
TEST_F(WineIT, TheNoticeShowsOnlyItsLettersAndClicksBetweenThemFallThrough) {
  Display* d = x.dpy();
  const Window red = Backdrop(d, 1024, 768, 0xFF0000);
  Process p({"wine", "notice_demo.exe"}, m.dir(), env);
  Window notice = 0;
  ASSERT_TRUE(WaitFor([&] { return (notice = FindTitled("Setup", 494, 272)) != 0; }, 60s));
  const Geometry g = Where(notice);
  EXPECT_EQ(g, (Geometry{265, 248, 494, 272}));
  std::this_thread::sleep_for(500ms);
  vcl::TGIFImage gif(res::notice_gif);
  const vcl::TBitmap& b = gif.Bitmap();
  EXPECT_EQ(NoticeMismatches(Grab(d, g.x, g.y, 494, 272), 494, 272, b, 0xFF0000), 0)
      << "pixels that are neither a letter nor the window beneath";
  const vcl::TPoint gap = NoticePoint(b, false), letter = NoticePoint(b, true);
  ASSERT_GE(gap.X, 0);
  ASSERT_GE(letter.X, 0);
  EXPECT_TRUE(ClickReaches(x, red, g.x + gap.X, g.y + gap.Y))
      << "the click between letters did not fall through";
  ClickAt(x, g.x + letter.X, g.y + letter.Y);
  EXPECT_TRUE(WaitFor([&] { return FindTitled("Setup", 494, 272) == 0; }, 5s)) << "still shown";
}

// A run button's arguments reach a Windows program as the words the Linux launcher
// passes, in every script, whatever the system's code page: a program that reads its
// command line as Unicode gets them exactly, one of the code page what the code page
// holds (with Wine's best fit: é becomes e in code page 932). A batch file gets them
// through cmd.exe as the same words, as far as the layout rules let them through.
TEST_F(WineIT, RunArgumentsReachTheProgramAsOnLinuxInCodePages1252And932) {
  const fs::path b = std::getenv("WINDOWS_BUILD");
  // The program by a name in Japanese, which an ANSI call could not even name in code
  // page 1252.
  const std::string program = "Setup\\\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb.exe";
  fs::copy_file(b / "args_probe.exe",
                m.dir() / "Setup" / "\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb.exe");
  fs::copy_file(b / "shell_probe.exe", m.dir() / "shell_probe.exe");
  // The batch file writes its first four words as %~1 to %~4 read them.
  std::ofstream(m.dir() / "Setup" / "my probe.cmd")
      << "@echo off\r\necho [%~1] [%~2] [%~3] [%~4]>> \"%~dp0batch.log\"\r\n";
  const std::string long_word(32400, 'a');
  const struct {
    std::string parameters, in1252, in932;
  } rows[] = {
      {"/lang=de \"/dir=C:\\Program Files\\X\" /q", "", ""},
      {"\"/dir=C:\\Programme\\Caf\u00e9\" /x", "", "[/dir=C:\\Programme\\Cafe] [/x]"},
      {"/name=\u0416\u0451\u043b\u0442\u044b\u0439 \"\u041f\u0430\u043f\u043a\u0430 1\"",
       "[/name=??????] [????? 1]", ""},
      {"\"/dir=C:\\\u65e5\u672c\u8a9e\" /x", "[/dir=C:\\???] [/x]", ""},
      {"--help-url=https://example.org/help?a=1&b=2", "", ""},
      {long_word + " end", "", ""},
  };
  const auto bracketed = [](const std::vector<std::string>& words, std::size_t at_least) {
    std::string out;
    for (std::size_t i = 0; i < std::max(words.size(), at_least); ++i)
      out += (i ? " [" : "[") + (i < words.size() ? words[i] : "") + "]";
    return out;
  };
  const auto line_after = [](const std::string& text, const std::string& head) {
    const std::size_t at = text.find(head);
    if (at == std::string::npos) return std::string("(none)");
    const std::size_t from = at + head.size(), end = text.find('\n', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
  };
  // The shell asked to run `program` with `parameters`; what it wrote to `log` in Setup,
  // once that holds `lines` whole lines.
  const auto Run = [&](const std::string& program, const std::string& parameters,
                       const std::string& log, std::size_t lines) {
    fs::remove(m.dir() / "Setup" / log);
    std::ofstream(m.dir() / "p.txt", std::ios::binary) << parameters;
    std::ofstream(m.dir() / "f.txt", std::ios::binary) << program;
    EXPECT_EQ(Output("wine shell_probe.exe @f.txt p.txt"), "33\r\n");
    std::string said;
    EXPECT_TRUE(WaitFor(
        [&] {
          std::ifstream in(m.dir() / "Setup" / log, std::ios::binary);
          said.assign(std::istreambuf_iterator<char>(in), {});
          return std::size_t(std::count(said.begin(), said.end(), '\n')) >= lines;
        },
        20s));
    return said;
  };
  const auto base_env = env;
  for (const char* locale : {"de_DE.UTF-8", "ja_JP.UTF-8"}) {
    SCOPED_TRACE(locale);
    env = base_env;
    env.push_back(std::string("LANG=") + locale);
    env.push_back(std::string("LC_ALL=") + locale);
    for (const auto& row : rows) {
      SCOPED_TRACE(row.parameters.substr(0, 80));
      const std::string said = Run(program, row.parameters, "args.log", 2);
      const std::string linux_words = bracketed(posix::SplitParameters(row.parameters), 0);
      EXPECT_EQ(line_after(said, "wide: "), linux_words);
      const std::string& ansi = std::string(locale).rfind("de", 0) == 0 ? row.in1252 : row.in932;
      EXPECT_EQ(line_after(said, "ansi: "), ansi.empty() ? linux_words : ansi);
    }
    // A program by a name with a space is that program, never a shorter one beside it.
    if (std::string(locale).rfind("de", 0) == 0) {
      fs::copy_file(b / "args_probe.exe", m.dir() / "Setup" / "my setup.exe");
      fs::copy_file(b / "stand_in_installer.exe", m.dir() / "Setup" / "my.exe");
      fs::remove(m.dir() / "Setup" / "args.log");
      std::ofstream(m.dir() / "p.txt", std::ios::binary) << "";
      EXPECT_EQ(Output("wine shell_probe.exe 'Setup\\my setup.exe' p.txt"), "33\r\n");
      EXPECT_TRUE(WaitFor([&] { return fs::exists(m.dir() / "Setup" / "args.log"); }, 20s));
      EXPECT_FALSE(fs::exists(m.dir() / "installer.log")) << "Setup\\my.exe ran";
    }
    // A batch file by a name with a space, its words quoted where cmd.exe would split.
    for (const std::string parameters : {"\"/dir=C:\\Program Files (x86)\\X\" /q", "a \"b c\" d"}) {
      SCOPED_TRACE(parameters);
      const std::string said = Run("Setup\\my probe.cmd", parameters, "batch.log", 1);
      EXPECT_EQ(said, bracketed(posix::SplitParameters(parameters), 4) + "\r\n");
    }
  }
}

// A copy of SETUP.EXE whose carried form has lost a byte's worth of its meaning says
// so in an error box, shows no launcher, and once the box is answered exits with 1.
TEST_F(WineIT, ADamagedCopySaysSoInAnErrorBoxAndShowsNoLauncher) {
  std::string exe;
  {
    std::ifstream in(m.dir() / "SETUP.EXE", std::ios::binary);
    exe.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t form = exe.find("SETUP FORM 1\n");
  ASSERT_NE(form, std::string::npos);
  exe[form + 40] = char(exe[form + 40] ^ 0x10);
  std::ofstream(m.dir() / "SETUP.EXE", std::ios::binary | std::ios::trunc) << exe;
  const unsigned before = ShownWindows();
  Process p({"wine", "SETUP.EXE"}, m.dir(), env);
  ASSERT_TRUE(WaitFor(
      [&] {
        return p.Stderr().find(
                   "This launcher cannot show its window: its window's form is "
                   "damaged (its checksum does not match)") != std::string::npos;
      },
      60s))
      << p.Stderr();
  ASSERT_TRUE(WaitFor([&] { return ShownWindows() > before; }, 20s)) << "no error box";
  EXPECT_EQ(FindShown(466, 293), 0u);
  // The box's one button takes Return.
  Xdo(x, "key Return");
  EXPECT_EQ(p.Wait(20s), 1) << p.Stderr();
  EXPECT_TRUE(m.InstallerLog().empty());
}
