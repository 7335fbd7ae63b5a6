// Dragging the launcher, on a bare server and under a real window manager.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <signal.h>

#include <optional>
#include <thread>

#include "harness.h"

using namespace it;
using namespace std::chrono_literals;

namespace {

// The window manager by name, or none ("").
class DragIT : public ::testing::TestWithParam<const char*> {
 protected:
  DragIT() {
    if (*GetParam()) x.StartWindowManager(GetParam());
  }
  XServer x{1024, 768, "+extension GLX"};  // the compositing managers need GLX
  Medium m;
};

std::string Desktop(const ::testing::TestParamInfo<const char*>& info) {
  return *info.param ? std::string("With_") + info.param : "OnABareServer";
}

}  // namespace

TEST_P(DragIT, APressHeldThroughTheGrowInMovesTheWindowFromWhereItEnds) {
  XSelectInput(x.dpy(), DefaultRootWindow(x.dpy()), SubstructureNotifyMask);
  XSync(x.dpy(), False);
  Launcher l(x, m);
  const Window first = HaltAtFirstMap(x, l);
  ASSERT_NE(first, 0u) << "no window was mapped";
  const Geometry small = l.Where(first);
  ASSERT_LT(small.height, 293) << "the grow-in had already ended";
  // The press lands on the small window of the first map and is held.
  Xdo(x, "mousemove --sync " + std::to_string(small.x + small.width / 2) + " " +
             std::to_string(small.y + small.height - 2) + " mousedown 1");
  kill(l.process().pid(), SIGCONT);
  const Window w = l.AwaitFullSize();
  ASSERT_EQ(l.Where(w), (Geometry{279, 237, 466, 293}));
  for (int i = 0; i < 10; ++i) {
    Xdo(x, "mousemove_relative --sync 3 2");
    std::this_thread::sleep_for(20ms);
  }
  Xdo(x, "mouseup 1");
  EXPECT_TRUE(WaitFor(
      [&] {
        return l.Where(w) == Geometry{309, 257, 466, 293};
      },
      3000ms))
      << ToString(l.Where(w));
  // The launcher still answers where its buttons are painted.
  ClickAt(x, 309 + kExitX, 257 + kExitY);
  EXPECT_EQ(l.process().Wait(), 0);
}

TEST_P(DragIT, BandAndBackgroundMoveTheWindowByThePointersTravelAndHotSpotsDoNot) {
  Launcher l(x, m);
  const Window w = l.AwaitFullSize();
  Geometry g = l.Where(w);
  ASSERT_EQ(g, (Geometry{279, 237, 466, 293}));

  // The top band, left button.
  Drag(x, 1, g.x + 300, g.y + 20, g.x + 300 + 60, g.y + 20 + 35);
  ASSERT_TRUE(WaitFor([&] { return l.Where(w).x == 339; }, 2000ms)) << ToString(l.Where(w));
  EXPECT_EQ(l.Where(w), (Geometry{339, 272, 466, 293}));

  // The background, right button.
  g = l.Where(w);
  Drag(x, 3, g.x + 60, g.y + 200, g.x + 60 - 90, g.y + 200 - 50);
  ASSERT_TRUE(WaitFor([&] { return l.Where(w).x == 249; }, 2000ms)) << ToString(l.Where(w));
  EXPECT_EQ(l.Where(w), (Geometry{249, 222, 466, 293}));

  // A press and drag on the install hot spot moves nothing: it is a click there, and
  // the installer's start is the sign the launcher has handled the whole drag.
  g = l.Where(w);
  Drag(x, 1, g.x + 200, g.y + 160, g.x + 240, g.y + 175);
  ASSERT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; })) << "the drag was no click";
  EXPECT_EQ(l.Where(w), g);
  EXPECT_TRUE(PointerFree(x.dpy()));

  // After the moves every click still lands where it is painted.
  ClickAt(x, g.x + 233, g.y + 165);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 2; }));
  ClickAt(x, g.x + 233, g.y + 219);
  EXPECT_EQ(l.process().Wait(), 0);
}

TEST_P(DragIT, ASecondButtonDuringAMoveEndsItAndLeavesNoGrab) {
  Launcher l(x, m);
  const Window w = l.AwaitFullSize();
  const Geometry g = l.Where(w);
  Xdo(x, "mousemove " + std::to_string(g.x + 100) + " " + std::to_string(g.y + 100) +
             " sleep 0.05 mousedown 1 sleep 0.05 mousemove " + std::to_string(g.x + 130) + " " +
             std::to_string(g.y + 120) + " sleep 0.1 mousedown 3 sleep 0.05 mouseup 3" +
             " sleep 0.05 mousemove " + std::to_string(g.x + 200) + " " +
             std::to_string(g.y + 200) + " sleep 0.05 mouseup 1");
  EXPECT_TRUE(WaitFor([&] { return PointerFree(x.dpy()); })) << "a grab was left behind";
  // The window stopped following: moving the pointer again moves nothing. A click on
  // the install button where the window stood shows the launcher has handled every
  // motion before it; only then is its place compared.
  const Geometry after = l.Where(w);
  Xdo(x, "mousemove 10 10 sleep 0.1 mousemove 20 700");
  ClickAt(x, after.x + kInstallX, after.y + kInstallY);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
  EXPECT_EQ(l.Where(w), after);
  ClickAt(x, after.x + kExitX, after.y + kExitY);
  EXPECT_EQ(l.process().Wait(), 0);
}

TEST_P(DragIT, AQuickClickOnTheBandOrBackgroundLeavesNoMoveRunning) {
  // A press and release sent back to back, as a touchpad tap gives them: the window
  // must not follow the pointer afterwards, with no button held.
  Launcher l(x, m);
  const Window w = l.AwaitFullSize();
  const Geometry g = l.Where(w);
  const struct {
    const char* where;
    int x, y;
  } points[] = {{"band", 300, 20}, {"background", 80, 180}};
  std::size_t clicks = 0;
  for (int round = 0; round < 5; ++round) {
    for (const auto& p : points) {
      SCOPED_TRACE(std::string(p.where) + ", round " + std::to_string(round));
      Xdo(x, "mousemove " + std::to_string(g.x + p.x) + " " + std::to_string(g.y + p.y) +
                 " click 1 sleep 0.2 mousemove " + std::to_string(g.x + p.x + 120) + " " +
                 std::to_string(g.y + p.y + 80) + " sleep 0.2");
      // A click on the install button where the window stood: once the installer has
      // started, the launcher has handled everything before it.
      ClickAt(x, g.x + kInstallX, g.y + kInstallY);
      ASSERT_TRUE(WaitFor([&] { return m.InstallerLog().size() == clicks + 1; }))
          << "the install click was lost: " << ToString(l.Where(w));
      ++clicks;
      EXPECT_EQ(l.Where(w), g) << "the window followed the pointer";
      EXPECT_TRUE(PointerFree(x.dpy())) << "a move is still running";
    }
  }
  // A real drag still moves it by the pointer's travel.
  Drag(x, 1, g.x + 300, g.y + 20, g.x + 300 + 60, g.y + 20 + 35);
  EXPECT_TRUE(WaitFor([&] { return l.Where(w).x == g.x + 60; }, 2000ms)) << ToString(l.Where(w));
  EXPECT_EQ(l.Where(w).y, g.y + 35);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DragIT, ::testing::Values("", "openbox", "mutter", "kwin_x11"),
                         Desktop);

// Under sway the launcher runs through Xwayland, and sway starts a move it is asked for
// without looking at the buttons; a release it handled before the request is never
// seen by that move. Quick clicks, press and release back to back from sway's own
// pointer, must leave no move running; a real drag still moves the window.
TEST(SwayIT, AQuickClickOnTheBandOrBackgroundStartsNoMoveAndADragStillMoves) {
  XServer x{XServer::Sway{}};
  Medium m;
  Launcher l(x, m);
  // sway answers the grow-in's changes late or not at all; the launcher stops waiting
  // for it after a second, so full size may take two.
  const Window w = l.AwaitFullSize(20s);
  const Geometry g = l.Where(w);
  ASSERT_EQ(g, (Geometry{279, 237, 466, 293}));
  const auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
  for (int round = 0; round < 20; ++round)
    for (const auto& [px, py] : {std::pair{300, 20}, std::pair{80, 180}})
      x.Pointer("move " + at(g.x + px, g.y + py) + " sleep 30 press 1 sleep 0 release 1 sleep 30" +
                " move " + at(g.x + px + 100, g.y + py + 60) + " sleep 50");
  // A click on install that acts shows every click before it was handled where it was
  // aimed; a window that had followed the pointer would stand elsewhere.
  x.Pointer("move " + at(g.x + kInstallX, g.y + kInstallY) +
            " sleep 30 press 1 sleep 50 release 1");
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }, 5s));
  EXPECT_EQ(l.Where(w), g) << "a quick click left a move running";
  x.Pointer("move " + at(g.x + 300, g.y + 20) + " sleep 30 press 1 sleep 200 move " +
            at(g.x + 330, g.y + 40) + " sleep 50 move " + at(g.x + 360, g.y + 60) +
            " sleep 100 release 1 sleep 50");
  EXPECT_TRUE(WaitFor(
      [&] {
        return l.Where(w) == Geometry{339, 277, 466, 293};
      },
      2s))
      << ToString(l.Where(w));
  x.Pointer("move " + at(339 + kExitX, 277 + kExitY) + " sleep 30 press 1 sleep 50 release 1");
  EXPECT_EQ(l.process().Wait(), 0);
}

TEST(OwnMoveIT, AMoveThatLosesItsGrabEndsAndAWheelStepDoesNotEndIt) {
  // On a bare server the launcher moves the window itself, holding the pointer.
  XServer x;
  Medium m;
  Launcher l(x, m);
  const Window w = l.AwaitFullSize();
  const Geometry g = l.Where(w);
  const auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
  // A wheel step in the middle of a move is no button: the move goes on to the release.
  Xdo(x, "mousemove " + at(g.x + 300, g.y + 20) + " sleep 0.05 mousedown 1 sleep 0.05" +
             " mousemove " + at(g.x + 320, g.y + 40) + " sleep 0.05 mousemove " +
             at(g.x + 340, g.y + 60) + " sleep 0.1 click 4 sleep 0.1 mousemove " +
             at(g.x + 360, g.y + 80) + " sleep 0.05 mousemove " + at(g.x + 380, g.y + 100) +
             " sleep 0.1 mouseup 1");
  EXPECT_TRUE(WaitFor([&] {
    return l.Where(w) == Geometry{g.x + 80, g.y + 80, 466, 293};
  })) << ToString(l.Where(w));
  // Another client takes the window away while the button is held: the grab goes with
  // the unmap, and the release comes while it is away, so it never reaches the launcher.
  // Only the unmap tells the launcher its move has ended; the window then comes back.
  const Geometry h = l.Where(w);
  Xdo(x, "mousemove " + at(h.x + 300, h.y + 20) + " sleep 0.05 mousedown 1 sleep 0.05" +
             " mousemove " + at(h.x + 320, h.y + 30) + " sleep 0.1");
  ASSERT_TRUE(WaitFor([&] { return l.Where(w).x == h.x + 20; })) << ToString(l.Where(w));
  XUnmapWindow(x.dpy(), w);
  XSync(x.dpy(), False);
  ASSERT_TRUE(PointerFree(x.dpy())) << "the grab outlived the unmap";
  Xdo(x, "mouseup 1 sleep 0.1");
  XMapWindow(x.dpy(), w);
  XSync(x.dpy(), False);
  Xdo(x, "sleep 0.05 mousemove " + at(h.x + 400, h.y + 200) + " sleep 0.05 mousemove " +
             at(h.x + 420, h.y + 220));
  // The next click acts where it lands, and by then every motion before it was handled.
  const Geometry now = l.Where(w);
  EXPECT_EQ(now, (Geometry{h.x + 20, h.y + 10, 466, 293}));
  ClickAt(x, now.x + kInstallX, now.y + kInstallY);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; })) << "the click was swallowed";
  EXPECT_EQ(l.Where(w), now) << "the window followed the pointer with no button held";
  EXPECT_TRUE(PointerFree(x.dpy()));
  ClickAt(x, now.x + kExitX, now.y + kExitY);
  EXPECT_EQ(l.process().Wait(), 0);
}

namespace {

// Makes the test's own connection a "window manager" that announces the move request
// (_NET_WM_MOVERESIZE) and acts on nothing; the requests reach it at the root.
Display* AnnounceTheMoveRequest(Display* d) {
  const Window root = DefaultRootWindow(d);
  const Window check = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom check_atom = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  XChangeProperty(d, root, check_atom, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&check), 1);
  XChangeProperty(d, check, check_atom, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&check), 1);
  const Atom supported = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&supported), 1);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  return d;
}

// The action of the next move request at the root (8 move, 11 cancel), if one comes.
std::optional<long> NextMoveRequest(Display* d, std::chrono::milliseconds within) {
  const Atom move_resize = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  std::optional<long> action;
  WaitFor(
      [&] {
        XEvent e;
        while (!action && XCheckTypedEvent(d, ClientMessage, &e))
          if (e.xclient.message_type == move_resize) action = e.xclient.data.l[2];
        return action.has_value();
      },
      within);
  return action;
}

// The launcher at full size on a bare server whose "window manager" is the test.
class DragIgnoredIT : public ::testing::Test {
 protected:
  XServer x;
  Display* d = AnnounceTheMoveRequest(x.dpy());  // before the launcher starts
  Medium m;
  Launcher l{x, m};
  const Window w = l.AwaitFullSize();
  const Geometry g = l.Where(w);
};

}  // namespace

TEST_F(DragIgnoredIT, AWindowManagerThatIgnoresTheMoveLeavesNoGrab) {
  Xdo(x, "mousemove " + std::to_string(g.x + 80) + " " + std::to_string(g.y + 180) +
             " sleep 0.05 mousedown 1 sleep 0.1 mousemove " + std::to_string(g.x + 120) + " " +
             std::to_string(g.y + 200) + " sleep 0.1");
  // The move request is the sign that the launcher has handled the press.
  EXPECT_EQ(NextMoveRequest(d, 5s), 8) << "no move was asked for";
  EXPECT_TRUE(PointerFree(d)) << "the launcher holds the pointer while nobody moves it";
  Xdo(x, "mouseup 1");
  // Nothing moves it after the release either; the install click is the sign.
  ClickAt(x, g.x + kInstallX, g.y + kInstallY);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
  EXPECT_EQ(l.Where(w), g);
  ClickAt(x, g.x + 233, g.y + 219);
  EXPECT_EQ(l.process().Wait(), 0);
}

// A window manager whose move takes the pointer and then misses the release, as kwin's
// has on a busy machine: the launcher sees the button come up all the same and cancels
// the move; while the button is held it lets the move run.
TEST_F(DragIgnoredIT, AMoveThatMissesTheReleaseIsCancelledOnceTheButtonIsUp) {
  for (const auto& [px, py] : {std::pair{300, 20}, std::pair{80, 180}}) {
    SCOPED_TRACE(py < 40 ? "band" : "background");
    Xdo(x, "mousemove " + std::to_string(g.x + px) + " " + std::to_string(g.y + py) +
               " sleep 0.05 mousedown 1");
    ASSERT_EQ(NextMoveRequest(d, 5s), 8) << "no move was asked for";
    // The "move" takes the pointer: the release will reach it, not the launcher.
    ASSERT_EQ(XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask | ButtonReleaseMask,
                           GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XSync(d, False);
    EXPECT_EQ(NextMoveRequest(d, 300ms), std::nullopt) << "cancelled with the button held";
    Xdo(x, "mouseup 1");
    EXPECT_EQ(NextMoveRequest(d, 5s), 11) << "the move was not cancelled after the release";
    XUngrabPointer(d, CurrentTime);
    XSync(d, False);
  }
  ClickAt(x, g.x + kExitX, g.y + kExitY);
  EXPECT_EQ(l.process().Wait(), 0);
}
