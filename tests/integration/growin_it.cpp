// The grow-in, watched on the X server from outside: every configure of the launcher's
// window as the server reports it to a client listening on the root window.
#include <gtest/gtest.h>

#include <thread>

#include "harness.h"

using namespace it;
using namespace std::chrono_literals;

// Each step reaches the server as one configure, its size and place together, so no
// window manager can show a step's size at the place of the step before.
TEST(GrowInIT, TheServerSeesOneConfigurePerStepFromTheTinyFirstMapToFullSize) {
  XServer x;
  Display* d = x.dpy();
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  Medium m;
  Launcher l(x, m);

  Window launcher = 0;
  // The launcher's is the first window made.
  const std::vector<Seen> seen = WatchFromRoot(
      d, [](const XCreateWindowEvent&) { return true; },
      [](const std::vector<Seen>& s) {
        return !s.empty() && s.back().at == Geometry{279, 237, 466, 293};
      },
      5s, &launcher);
  ASSERT_EQ(l.Find("frm_utama"), launcher);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0].at, (Geometry{402, 256, 466, 293})) << "made at its designed place";
  EXPECT_EQ(seen[1].at, (Geometry{493, 374, 38, 19})) << "its first size and place as one";
  ASSERT_TRUE(seen[2].mapped) << "first mapped at 38 x 19, centred";
  EXPECT_EQ(seen[2].at, (Geometry{493, 374, 38, 19}));

  const std::vector<Geometry> want = GrowInRounds(1024, 768);
  ASSERT_EQ(want.size(), 137u);
  std::vector<Geometry> got;
  for (std::size_t i = 3; i < seen.size(); ++i) got.push_back(seen[i].at);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(got[i], want[i]) << "configure " << i << ": " << ToString(got[i]) << " instead of "
                               << ToString(want[i]);
  EXPECT_EQ(got.back(), (Geometry{279, 237, 466, 293}));
}
