// Real desktops: two monitors in several layouts, a monitor switched off while the
// launcher runs, and a tiling window manager.
#include <gtest/gtest.h>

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

TEST(StackingIT, UnderOpenboxTheGrowInPassesThroughEverySizeItAsksFor) {
  // A manager that queues the resizes and applies only the last of them, checked
  // against fixed-size hints it has not read yet, makes the grow-in stall and jump.
  XServer x;
  x.StartWindowManager();
  Display* d = x.dpy();
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  Medium m;
  Launcher l(x, m);
  const Window w = l.AwaitFullSize();
  std::this_thread::sleep_for(300ms);
  std::set<std::pair<int, int>> sizes;  // of the frame the manager puts around it
  while (XPending(d)) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ConfigureNotify && e.xconfigure.width >= 38 && e.xconfigure.width <= 466 &&
        e.xconfigure.height >= 19 && e.xconfigure.height <= 293)
      sizes.insert({e.xconfigure.width, e.xconfigure.height});
  }
  // 107 steps that widen and heighten (two sizes each), 30 more that only heighten.
  EXPECT_GE(sizes.size(), 107u * 2 + 30);
  EXPECT_EQ(l.Where(w), (Geometry{279, 237, 466, 293}));
  InstallThenExit(x, m, l, l.Where(w));
}
