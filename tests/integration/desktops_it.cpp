// Real desktops: two monitors in several layouts, a monitor switched off while the
// launcher runs, and a tiling window manager.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "Pictures.h"
#include "harness.h"
#include "res.h"

using namespace it;
using namespace std::chrono_literals;

namespace {

// Clicks install, then exit, at the launcher's place: both must answer there.
void InstallThenExit(XServer& x, Medium& m, Launcher& l, const Geometry& g) {
  const std::size_t before = m.InstallerLog().size();
  ClickAt(x, g.x + kInstallX, g.y + kInstallY);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == before + 1; }))
      << "install did not answer at " << ToString(g);
  ClickAt(x, g.x + kExitX, g.y + kExitY);
  EXPECT_EQ(l.process().Wait(3000ms), 0);
}

struct Layout {
  const char* name;
  int root_width, root_height;
  std::vector<std::string> monitors;  // xrandr --setmonitor arguments; '*' marks the primary
  Geometry first_map;                 // the tiny first frame: the virtual screen's centre
  Geometry final;                     // centred on the primary
};

const Layout kLayouts[] = {
    {"PrimaryLeft",
     2944,
     1080,
     {"'*A' 1024/270x768/203+0+0 screen", "B 1920/508x1080/286+1024+0 none"},
     {1453, 530, 38, 19},
     {279, 237, 466, 293}},
    {"PrimaryRight",
     2944,
     1080,
     {"A 1920/508x1080/286+0+0 screen", "'*B' 1024/270x768/203+1920+0 none"},
     {1453, 530, 38, 19},
     {2199, 237, 466, 293}},
    {"PrimaryBelowAndOffset",
     1920,
     1848,
     {"A 1920/508x1080/286+0+0 screen", "'*B' 1024/270x768/203+400+1080 none"},
     {941, 914, 38, 19},
     {679, 1317, 466, 293}},
};

class TwoMonitorsIT : public ::testing::TestWithParam<Layout> {};

}  // namespace

TEST_P(TwoMonitorsIT, FirstMappedOnTheVirtualScreenThenCentredOnThePrimaryWhereItsHotSpotsWork) {
  const Layout& lay = GetParam();
  XServer x(lay.root_width, lay.root_height, "-noreset");
  for (const std::string& mon : lay.monitors) Sh(x, "xrandr --setmonitor " + mon);
  Display* d = x.dpy();
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  Medium m;
  Launcher l(x, m);

  // The first map, as a client listening on the root sees it: the launcher's is the first
  // window made.
  Window launcher = 0;
  const std::vector<Seen> seen = WatchFromRoot(
      d, [](const XCreateWindowEvent&) { return true; },
      [](const std::vector<Seen>& s) { return FirstMap(s).has_value(); }, 5s, &launcher);
  const auto first = FirstMap(seen);
  const std::optional<Geometry> mapped =
      first ? std::optional(seen[*first].at) : std::optional<Geometry>();
  ASSERT_TRUE(mapped);
  EXPECT_EQ(*mapped, lay.first_map);
  EXPECT_GE(mapped->x, 0);
  EXPECT_GE(mapped->y, 0);
  EXPECT_LE(mapped->x + mapped->width, lay.root_width);
  EXPECT_LE(mapped->y + mapped->height, lay.root_height);

  const Window w = l.AwaitFullSize();
  ASSERT_EQ(w, launcher);
  const Geometry g = l.Where(w);
  EXPECT_EQ(g, lay.final);
  InstallThenExit(x, m, l, g);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TwoMonitorsIT, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MonitorOffIT, ALauncherLeftOnNoMonitorReturnsToThePrimaryAndOnePartlyOnOneStays) {
  XServer x{XServer::DummyOutputs{}};
  Sh(x, "xrandr --addmode DUMMY1 1024x768");
  Sh(x, "xrandr --output DUMMY1 --mode 1024x768 --pos 1024x0");
  Medium m;
  Launcher l(x, m);
  const Window w = l.AwaitFullSize();
  ASSERT_EQ(l.Where(w), (Geometry{279, 237, 466, 293}));

  // Dragged by its band across the edge between the two: partly on each.
  Drag(x, 1, 279 + 300, 237 + 20, 279 + 300 + 520, 237 + 20);
  ASSERT_TRUE(WaitFor([&] { return l.Where(w).x == 799; }, 2000ms)) << ToString(l.Where(w));
  Sh(x, "xrandr --output DUMMY1 --off");
  // Events reach the launcher in order: once a later click acts, the screen change
  // before it has been handled.
  ClickAt(x, 799 + kInstallX, 237 + kInstallY);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
  EXPECT_EQ(l.Where(w), (Geometry{799, 237, 466, 293})) << "still partly on the primary: stays";

  // Switched on again, dragged wholly onto it, switched off: back to the primary's centre.
  Sh(x, "xrandr --output DUMMY1 --mode 1024x768 --pos 1024x0");
  Drag(x, 1, 799 + 100, 237 + 20, 799 + 100 + 600, 237 + 20);
  ASSERT_TRUE(WaitFor([&] { return l.Where(w).x == 1399; }, 2000ms)) << ToString(l.Where(w));
  Sh(x, "xrandr --output DUMMY1 --off");
  EXPECT_TRUE(WaitFor(
      [&] {
        return l.Where(w) == Geometry{279, 237, 466, 293};
      },
      3000ms))
      << ToString(l.Where(w));
  InstallThenExit(x, m, l, l.Where(w));
}

TEST(TilingIT, UnderI3TheLauncherFloatsAtItsOwnSizeCentredShowingTheArtworkOnce) {
  XServer x;
  x.StartWindowManager("i3");
  Medium m;
  Launcher l(x, m);
  const Window w = l.AwaitFullSize();
  // i3 answers a request of its own only after what it had to do before: by then it
  // has placed the window it was asked to map.
  Sh(x, "i3-msg -t get_tree >/dev/null");
  const Geometry g = l.Where(w);
  ASSERT_EQ(g, (Geometry{279, 237, 466, 293}));

  const auto shot = Grab(x.dpy(), g.x, g.y, g.width, g.height);
  vcl::TJPEGImage art(res::background_jpg);
  const vcl::TBitmap& b = art.Bitmap();
  int differing = 0;
  for (int y = 0; y < g.height; ++y)
    for (int xx = 0; xx < g.width; ++xx)
      differing += shot[std::size_t(y) * std::size_t(g.width) + std::size_t(xx)] != b.At(xx, y);
  EXPECT_EQ(differing, 0) << "pixels on screen that are not the artwork's";
  InstallThenExit(x, m, l, g);
}

TEST(TilingIT, AWindowMadeLargerShowsTheArtworkOnceAndSeeThroughKeyColourBeyondIt) {
  XServer x;
  const auto desktop = Grab(x.dpy(), 279, 237, 700, 450);
  Medium m;
  Launcher l(x, m);
  const Window w = l.AwaitFullSize();
  // What a tiling window manager that ignores the fixed size does.
  XResizeWindow(x.dpy(), w, 700, 450);
  XSync(x.dpy(), False);
  ASSERT_TRUE(WaitFor([&] { return l.Where(w).width == 700; }));
  std::this_thread::sleep_for(200ms);
  const auto shot = Grab(x.dpy(), 279, 237, 700, 450);
  vcl::TJPEGImage art(res::background_jpg);
  int artwork = 0, beyond = 0;
  for (int y = 0; y < 450; ++y)
    for (int xx = 0; xx < 700; ++xx) {
      const std::size_t i = std::size_t(y) * 700 + std::size_t(xx);
      if (xx < 466 && y < 293)
        artwork += shot[i] != art.Bitmap().At(xx, y);
      else
        beyond += shot[i] != desktop[i];
    }
  EXPECT_EQ(artwork, 0) << "pixels of the artwork's place that are not the artwork's";
  EXPECT_EQ(beyond, 0) << "pixels beyond the artwork that hide the desktop";
  ClickAt(x, 279 + 600, 237 + 380);  // on the desktop, through the window: nothing happens
  EXPECT_TRUE(l.process().Running());
  InstallThenExit(x, m, l, l.Where(w));
}

// Under stacking and compositing managers alike, and with the manager stalled for a
// while on the way, the grow-in passes through every height it asks for, and the full
// size shows only where it is centred.
class StackingIT : public ::testing::TestWithParam<const char*> {};

TEST_P(StackingIT, TheGrowInShowsEveryHeightAndTheFullSizeOnlyCentred) {
  const std::string manager = GetParam();
  std::unique_ptr<XServer> server;
  if (manager == "mutter_wayland") {
    server = std::make_unique<XServer>(XServer::MutterWayland{});
  } else {
    server = std::make_unique<XServer>(1024, 768, "+extension GLX");
    server->StartWindowManager(manager);
  }
  XServer& x = *server;
  Display* d = x.dpy();
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  Medium m;
  Launcher l(x, m);
  // Every window made from now on is watched from its creation: the launcher's own
  // configures, and those of a frame a manager puts around it.
  std::vector<XConfigureEvent> configures;
  // Each top-level window's height as the root's watch tells it (in place before the
  // launcher started, so it misses nothing), and each window mapped: its height then and
  // the number of configures seen before.
  std::map<Window, int> top_height;
  struct Mapped {
    Window window;
    int height;
    std::size_t after;
  };
  std::vector<Mapped> maps;
  Window w = 0;
  bool stalled = false;
  bool arrived = false;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    // Once it stood at full size, the events before that answer are read, then no more.
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == CreateNotify) {
        XSelectInput(d, e.xcreatewindow.window, StructureNotifyMask);
        XFlush(d);
        top_height[e.xcreatewindow.window] = e.xcreatewindow.height;
      } else if (e.type == MapNotify) {
        const auto h = top_height.find(e.xmap.window);
        maps.push_back({e.xmap.window, h == top_height.end() ? -1 : h->second, configures.size()});
      } else if (e.type == ConfigureNotify) {
        configures.push_back(e.xconfigure);
        if (e.xconfigure.event == root) top_height[e.xconfigure.window] = e.xconfigure.height;
        // A quarter of the way in, the manager stalls, as a busy machine makes it.
        const XConfigureEvent& c = e.xconfigure;
        if (!stalled && c.window == c.event && c.width == 122 && c.height == 61) {
          x.StallWindowManager(300ms);
          stalled = true;
        }
      }
    }
    if (arrived) break;
    if (!w) w = l.Find("frm_utama");
    arrived = w && l.Where(w) == Geometry{279, 237, 466, 293};
    if (!arrived) std::this_thread::sleep_for(1ms);
  }
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(stalled);
  ASSERT_EQ(l.Where(w), (Geometry{279, 237, 466, 293}));
  // The top-level window that holds it: its frame, or itself.
  Window top = w;
  for (;;) {
    Window r, parent, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d, top, &r, &parent, &kids, &n);
    if (kids) XFree(kids);
    if (parent == root) break;
    top = parent;
  }
  // It is first shown small: its top-level window (its frame, or itself) is mapped in the
  // grow-in's first rounds. A reparenting manager maps the frame last.
  const auto shown =
      std::find_if(maps.begin(), maps.end(), [&](const Mapped& m) { return m.window == top; });
  ASSERT_NE(shown, maps.end()) << "never mapped";
  EXPECT_LT(shown->height, 60) << "first shown at " << shown->height << " rows";
  // The heights set from then on. On a loaded machine this client's watch of the new
  // window may take hold a few rounds late: heights are counted from where it did.
  std::size_t watched_from = 0;
  while (watched_from < configures.size() &&
         !(configures[watched_from].window == w && configures[watched_from].event == w))
    ++watched_from;
  const std::size_t shown_from = std::max(shown->after, watched_from);
  std::set<int> heights;
  std::vector<Geometry> full;  // in root coordinates, wherever it stood at full size
  for (std::size_t i = 0; i < configures.size(); ++i) {
    const XConfigureEvent& c = configures[i];
    if (i >= shown_from && c.window == w && c.event == w && c.height > 19) heights.insert(c.height);
    const bool on_root = (c.window == top && c.event == root) || (c.window == w && c.send_event);
    if (on_root && c.width == 466 && c.height == 293) full.push_back({c.x, c.y, c.width, c.height});
  }
  // Every height from the fifth round (or from where the watch took hold) on, and no
  // height that was not asked for.
  std::string missing;
  const int counted_from = heights.empty() ? 29 : std::max(29, *heights.begin());
  for (int h = counted_from; h <= 293; h += 2)
    if (!heights.count(h)) missing.append(" ").append(std::to_string(h));
  EXPECT_EQ(missing, "") << "heights not shown after the first map";
  EXPECT_LE(heights.size(), 137u);
  EXPECT_FALSE(full.empty()) << "never seen at full size";
  for (const Geometry& g : full)
    EXPECT_TRUE(std::abs(g.x - 279) <= 2 && std::abs(g.y - 237) <= 1)
        << "full size shown at " << ToString(g);
  InstallThenExit(x, m, l, l.Where(w));
}

INSTANTIATE_TEST_SUITE_P(Managers, StackingIT,
                         ::testing::Values("openbox", "mutter", "kwin_x11", "xfwm4", "marco",
                                           "muffin", "openbox+picom", "mutter_wayland"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '+', '_');
                           return name;
                         });

// A manager that takes the root's requests and never acts on them (hung, or refusing
// every change): the launcher gives it a second, then grows in at the server's pace
// and reaches its message loop.
TEST(StackingIT, AManagerThatNeverAnswersDoesNotHoldTheStartUp) {
  XServer x;
  Display* d = x.dpy();
  XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
  XSync(d, False);
  Medium m;
  Launcher l(x, m);
  Window w = 0;
  int requests = 0;
  bool last = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        while (XPending(d)) {
          XEvent e;
          XNextEvent(d, &e);
          if (e.type == MapRequest) w = e.xmaprequest.window;
          if (e.type != ConfigureRequest || e.xconfigurerequest.window != w) continue;
          ++requests;
          const XConfigureRequestEvent& c = e.xconfigurerequest;
          last = c.width == 466 && c.height == 293 && c.x == 279 && c.y == 237;
        }
        return last;
      },
      10s))
      << requests << " requests after the map";
  // Its message loop runs: it answers the manager's close request.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = w;
  close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, w, False, NoEventMask, &close);
  XSync(d, False);
  EXPECT_EQ(l.process().Wait(3000ms), 0);
}
