// The completion notice on a real server: only its letters show and take the mouse.
#include <gtest/gtest.h>

#include <thread>

#include "Pictures.h"
#include "harness.h"
#include "res.h"

using namespace it;
using namespace std::chrono_literals;

TEST(NoticeIT, OnlyTheLettersShowAndTakeClicksAndAClickOnOneHidesIt) {
  XServer x;
  Display* d = x.dpy();
  // A red window filling the screen, beneath everything, that reports its clicks.
  const Window red = Backdrop(d, 1024, 768, 0xFF0000);

  Medium m;
  Launcher l(x, m, NOTICE_DEMO_BINARY);
  Window notice = 0;
  ASSERT_TRUE(WaitFor([&] { return (notice = l.Find("frm_msg")) && l.Mapped(notice); }))
      << l.process().Stderr();
  const Geometry g = l.Where(notice);
  EXPECT_EQ(g, (Geometry{265, 248, 494, 272}));
  std::this_thread::sleep_for(200ms);

  vcl::TGIFImage gif(res::notice_gif);
  const vcl::TBitmap& b = gif.Bitmap();
  EXPECT_EQ(NoticeMismatches(Grab(d, g.x, g.y, 494, 272), 494, 272, b, 0xFF0000), 0)
      << "pixels that are neither a letter nor the window beneath";

  // Between the letters a click reaches the red window.
  const vcl::TPoint gap = NoticePoint(b, false), letter = NoticePoint(b, true);
  ASSERT_GE(gap.X, 0);
  ASSERT_GE(letter.X, 0);
  EXPECT_TRUE(ClickReaches(x, red, g.x + gap.X, g.y + gap.Y, 5s))
      << "the click between letters did not fall through";
  EXPECT_TRUE(l.Mapped(notice));

  // On a letter, the click hides the notice; the program goes on.
  ClickAt(x, g.x + letter.X, g.y + letter.Y);
  EXPECT_TRUE(WaitFor([&] { return !l.Mapped(notice); })) << "still shown";
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(l.process().Running());
  XEvent e;
  EXPECT_FALSE(XCheckWindowEvent(d, red, ButtonPressMask, &e)) << "the letter's click fell through";
}
