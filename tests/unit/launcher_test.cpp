#include <gtest/gtest.h>

#include <stdexcept>

#include "SETUP.h"
#include "WinApi.h"
#include "demo_payload.h"
#include "fixture.h"

using vcl::TPoint;

namespace {

// Every test's launcher is the demo, as the build's own launcher carries it.
class DemoCarried : public ::testing::Environment {
  void SetUp() override {
    std::string problem;
    ASSERT_TRUE(SETUP::Take(res::demo_carried.Data, res::demo_carried.Size, problem)) << problem;
  }
};
const auto* const demo_carried = ::testing::AddGlobalTestEnvironment(new DemoCarried);

struct Route {
  TPoint client;
  const char* expect;  // "install", "exit", "link", "drag" (background) or "caption"
};

class LauncherTest : public OnFake {};

}  // namespace

namespace {

// An application of its own on a fake screen, standing in for the global one while it
// lives, so a table of screens can each start the program afresh.
class LocalApplication {
 public:
  explicit LocalApplication(const seam::ScreenMetrics& metrics) {
    auto platform = std::make_unique<fake::Platform>();
    platform->metrics = metrics;
    fake_ = platform.get();
    vcl::Application = &app_;
    app_.UsePlatform(std::move(platform));
  }
  ~LocalApplication() { vcl::Application = saved_; }
  vcl::TApplication& app() { return app_; }
  fake::Platform& fake() { return *fake_; }

 private:
  vcl::TApplication* saved_ = vcl::Application;
  vcl::TApplication app_;
  fake::Platform* fake_ = nullptr;
};

}  // namespace

TEST_F(LauncherTest, PressesGoToTheTopmostControlUnderThePointer) {
  const Route routes[] = {
      {{200, 150}, "install"}, {{170, 146}, "install"}, {{296, 183}, "install"},
      {{297, 183}, "drag"},    {{100, 150}, "drag"},    {{200, 190}, "drag"},
      {{200, 184}, "drag"},    {{200, 199}, "drag"},    {{200, 200}, "exit"},
      {{140, 270}, "link"},    {{333, 287}, "link"},    {{140, 290}, "drag"},
      {{134, 263}, "link"},    {{10, 0}, "caption"},    {{465, 39}, "caption"},
      {{200, 40}, "drag"},
  };
  fake::Window& w = Launcher();
  fake->shell().result = 42;
  for (const Route& r : routes) {
    SCOPED_TRACE(std::to_string(r.client.X) + "," + std::to_string(r.client.Y));
    const std::size_t mark = fake->log.calls.size();
    w.Click(r.client);
    const auto calls = fake->log.Since(mark);
    const std::string what = r.expect;
    std::vector<std::string> want;
    if (what == "install")
      want = {"Shell.Open owner=" + std::to_string(w.Handle()) +
              " verb=\"open\" file=\"Setup\\setup qrb.exe\" parameters=\"\" directory=\"\" show=1"};
    else if (what == "link")
      want = {
          "Shell.Open owner=0 verb=\"open\" file=\"http://www.example.com/\" "
          "parameters=absent directory=absent show=5"};
    else if (what == "drag")
      want = {"frm_utama.ReleaseCapture", "frm_utama.StartSystemMove"};
    else if (what == "caption")
      want = {"frm_utama.StartSystemMove"};
    else if (what == "exit")
      want = {"Platform.Quit"};
    EXPECT_EQ(calls, want);
    if (what == "exit") {
      EXPECT_TRUE(app->Terminated);
    }
    app->Terminated = false;
  }
}

TEST_F(LauncherTest, ASentMessageOtherThanTheMoveIsRefusedAloud) {
  fake::Window& w = Launcher();
  const std::size_t mark = fake->log.calls.size();
  EXPECT_EQ(winapi::SendMessageA(w.Handle(), winapi::WM_SYSCOMMAND, 0xF012, 0), 0);
  EXPECT_EQ(fake->log.Since(mark, "frm_utama."),
            std::vector<std::string>{"frm_utama.StartSystemMove"});
  EXPECT_THROW(winapi::SendMessageA(w.Handle(), winapi::WM_SYSCOMMAND, 0xF060, 0),
               std::invalid_argument);  // SC_CLOSE
  EXPECT_THROW(winapi::SendMessageA(w.Handle(), 0x0010, 0, 0), std::invalid_argument);
  const std::size_t before = fake->log.calls.size();
  EXPECT_EQ(winapi::SendMessageA(0xDEAD, winapi::WM_SYSCOMMAND, 0xF012, 0), 0) << "no such window";
  EXPECT_EQ(fake->log.Since(before, "frm_utama."), std::vector<std::string>{})
      << "a move for no window moved the launcher";
}

TEST_F(LauncherTest, AnyButtonOnTheBackgroundMovesItTheBandOnlyTheLeft) {
  fake::Window& w = Launcher();
  const vcl::TMouseButton buttons[] = {vcl::mbLeft, vcl::mbMiddle, vcl::mbRight};
  enum Answer { kNothing, kMove, kCaptionMove };
  const struct {
    TPoint at;
    Answer answer;
  } places[] = {{{100, 150}, kMove},
                {{400, 280}, kMove},
                {{200, 150}, kNothing},
                {{200, 210}, kNothing},
                {{200, 270}, kNothing},
                // The band answers as a caption, which moves with the left button only.
                {{300, 20}, kCaptionMove}};
  for (vcl::TMouseButton b : buttons)
    for (const auto& p : places) {
      SCOPED_TRACE(std::to_string(int(b)) + " at " + std::to_string(p.at.X) + "," +
                   std::to_string(p.at.Y));
      const std::size_t mark = fake->log.calls.size();
      w.Press(b, p.at);
      const auto calls = fake->log.Since(mark, "frm_utama.");
      if (p.answer == kMove)
        EXPECT_EQ(calls, (std::vector<std::string>{"frm_utama.ReleaseCapture",
                                                   "frm_utama.StartSystemMove"}));
      else if (p.answer == kCaptionMove && b == vcl::mbLeft)
        EXPECT_EQ(calls, std::vector<std::string>{"frm_utama.StartSystemMove"});
      else
        EXPECT_EQ(calls, std::vector<std::string>{});
      w.Release(b, p.at);
    }
}

TEST_F(LauncherTest, TheTopFortyRowsAnswerAsCaptionWhateverTheColumn) {
  fake::Window& w = Launcher();
  ASSERT_EQ(int(frm_utama->Top), 237);
  const struct {
    int top, x, y, want;
  } cases[] = {
      {237, 300, 276, vcl::HTCAPTION},   {237, 300, 277, vcl::HTCLIENT},
      {237, -5000, 237, vcl::HTCAPTION}, {237, 30000, 250, vcl::HTCAPTION},
      {237, 279, 529, vcl::HTCLIENT},    {-20, 300, 0, vcl::HTCAPTION},
      {-20, 300, 19, vcl::HTCAPTION},    {-20, 300, 20, vcl::HTCLIENT},
      {-20, 300, -20, vcl::HTCAPTION},
  };
  for (const auto& c : cases) {
    frm_utama->Top = c.top;
    EXPECT_EQ(w.HitTest({c.x, c.y}), c.want) << "Top " << c.top << ", " << c.x << "," << c.y;
  }
}

TEST_F(LauncherTest, AfterTheWindowSystemMovesItTheBandFollows) {
  fake::Window& w = Launcher();
  w.MovedBySystem({100, 50});
  EXPECT_EQ(int(frm_utama->Left), 100);
  EXPECT_EQ(w.HitTest({0, 89}), vcl::HTCAPTION);
  EXPECT_EQ(w.HitTest({0, 90}), vcl::HTCLIENT);
  const std::size_t mark = fake->log.calls.size();
  w.Click({233, 165});
  EXPECT_EQ(fake->log.Since(mark, "Shell.Open").size(), 1u) << "clicks still land after a move";
}

TEST_F(LauncherTest, TheCursorIsTheHandOverHotSpotsAndLinkOnly) {
  fake::Window& w = Launcher();
  const struct {
    TPoint at;
    vcl::TCursor want;
  } cases[] = {{{233, 165}, vcl::crHandPoint}, {{100, 150}, vcl::crDefault},
               {{233, 219}, vcl::crHandPoint}, {{200, 190}, vcl::crDefault},
               {{200, 275}, vcl::crHandPoint}, {{200, 20}, vcl::crDefault}};
  for (const auto& c : cases) {
    w.Move(c.at);
    EXPECT_EQ(w.Cursor(), c.want) << c.at.X << "," << c.at.Y;
  }
}

TEST_F(LauncherTest, EachInstallClickIsItsOwnShellRequestAndTheLauncherStaysPut) {
  fake::Window& w = Launcher();
  fake->shell().result = 2;  // the installer is missing
  const vcl::TRect before = w.Bounds();
  w.Click({200, 150});
  w.Click({200, 150});
  EXPECT_EQ(fake->shell().requests.size(), 2u);
  EXPECT_EQ(w.Bounds(), before);
  EXPECT_TRUE(w.Visible());
  EXPECT_FALSE(app->Terminated);
}

TEST_F(LauncherTest, ALinkOfOnlyBlanksOpensNothingButStillRaisesTheClick) {
  Launcher();
  int clicks = 0;
  OnFake::Control<vcl::TsuiURLLabel>("suiURLLabel_site")->OnClick = [&](vcl::TObject*) {
    ++clicks;
  };
  for (const char* url : {"   ", "", " \t\r\n "}) {
    OnFake::Control<vcl::TsuiURLLabel>("suiURLLabel_site")->URL = url;
    fake->Find("frm_utama")->Click({200, 270});
  }
  EXPECT_TRUE(fake->shell().requests.empty());
  EXPECT_EQ(clicks, 3);
  OnFake::Control<vcl::TsuiURLLabel>("suiURLLabel_site")->URL = "  http://www.example.com/ ";
  fake->Find("frm_utama")->Click({200, 270});
  ASSERT_EQ(fake->shell().requests.size(), 1u);
  EXPECT_EQ(fake->shell().requests[0].file, "  http://www.example.com/ ") << "passed untrimmed";
}

TEST(TrimURL, DropsBlanksAndControlCharactersAtBothEnds) {
  const std::pair<const char*, const char*> cases[] = {{"http://a/", "http://a/"},
                                                       {"  http://a/ ", "http://a/"},
                                                       {"\t\nx\r", "x"},
                                                       {"   ", ""},
                                                       {"a b", "a b"},
                                                       {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(vcl::TrimURL(in), out) << '"' << in << '"';
}

// --- the grow-in ---------------------------------------------------------------------

namespace {

struct Step {
  std::vector<std::string> calls;
  int width = 0, height = 0;
};

// The native calls of the launcher's grow-in, cut into steps (each starts with its
// height), with the size the window has after each.
std::vector<Step> GrowInSteps(const fake::Platform& f, std::vector<std::string>* before) {
  std::vector<Step> steps;
  bool shown = false;
  int width = 0, height = 0;
  for (const std::string& call : f.log.Since(0, "frm_utama.")) {
    const auto value = [&] { return std::stoi(call.substr(call.find(' ') + 1)); };
    if (call.rfind("frm_utama.SetWidth", 0) == 0) width = value();
    if (call.rfind("frm_utama.SetHeight", 0) == 0) height = value();
    if (!shown) {
      if (before) before->push_back(call);
      shown = call == "frm_utama.Show";
      continue;
    }
    if (call.rfind("frm_utama.SetHeight", 0) == 0) steps.emplace_back();
    if (steps.empty()) continue;
    steps.back().calls.push_back(call.substr(10, call.find(' ') - 10));
    steps.back().width = width;
    steps.back().height = height;
  }
  return steps;
}

}  // namespace

TEST_F(LauncherTest, GrowsFromThirtyEightByNineteenInOneHundredThirtySevenSteps) {
  fake::Window& w = Launcher();
  std::vector<std::string> before;
  const std::vector<Step> steps = GrowInSteps(*fake, &before);
  EXPECT_EQ(before, (std::vector<std::string>{"frm_utama.SetIcon 6", "frm_utama.SetWidth 38",
                                              "frm_utama.SetHeight 19", "frm_utama.SetLeft 493",
                                              "frm_utama.SetTop 374", "frm_utama.Present 466x293",
                                              "frm_utama.SetColorKey none", "frm_utama.Show"}));
  ASSERT_EQ(steps.size(), 137u);
  const struct {
    int step, width, height;
  } rows[] = {{1, 42, 21},     {2, 46, 23},     {106, 462, 231}, {107, 466, 233},
              {108, 466, 235}, {136, 466, 291}, {137, 466, 293}};
  for (const auto& r : rows) {
    EXPECT_EQ(steps[r.step - 1].width, r.width) << "step " << r.step;
    EXPECT_EQ(steps[r.step - 1].height, r.height) << "step " << r.step;
  }
  const std::vector<std::string> four = {"SetHeight", "SetWidth", "SetLeft", "SetTop"};
  const std::vector<std::string> two = {"SetHeight", "SetTop"};
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(steps[i].calls, i < 107 ? four : two) << "step " << i + 1;
  EXPECT_EQ(w.Bounds(), (vcl::TRect{279, 237, 466, 293}));
  // Each step reaches the window system as one round, its size and place together, and
  // the first size and place before the show as one more.
  std::vector<std::size_t> ends;
  for (const auto& [name, at] : fake->log.round_ends)
    if (name == "frm_utama") ends.push_back(at);
  ASSERT_GE(ends.size(), 138u);
  for (std::size_t i = 1; i < 138; ++i) {
    std::vector<std::string> bounds;
    for (std::size_t c = ends[i - 1]; c < ends[i]; ++c) {
      const std::string& call = fake->log.calls[c];
      for (const char* set : {"SetHeight", "SetWidth", "SetLeft", "SetTop"})
        if (call.rfind(std::string("frm_utama.") + set + " ", 0) == 0) bounds.push_back(set);
    }
    EXPECT_EQ(bounds, steps[i - 1].calls) << "round " << i;
  }
  // The screen is read afresh at every centring: twice a step, twice before the show,
  // once for its placement and once for the pixels per inch.
  EXPECT_EQ(fake->screen_reads, 2 * 137 + 2 + 1 + 1);
}

TEST_F(LauncherTest, EndsCentredOnThePrimaryScreenWithoutClamping) {
  const struct {
    int screen_w, screen_h;
    vcl::TRect start, end;
  } cases[] = {
      {1024, 768, {493, 374, 38, 19}, {279, 237, 466, 293}},
      {800, 600, {381, 290, 38, 19}, {167, 153, 466, 293}},
      {400, 300, {181, 140, 38, 19}, {-33, 3, 466, 293}},
      {401, 200, {181, 90, 38, 19}, {-32, -46, 466, 293}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h));
    LocalApplication local({c.screen_w, c.screen_h, {0, 0, c.screen_w, c.screen_h}, 96});
    fake::Platform* f = &local.fake();
    local.app().CreateForm<Tfrm_utama>(frm_utama);
    const auto calls = f->log.Since(0, "frm_utama.Set");
    EXPECT_EQ(calls[3], "frm_utama.SetLeft " + std::to_string(c.start.Left));
    EXPECT_EQ(calls[4], "frm_utama.SetTop " + std::to_string(c.start.Top));
    EXPECT_EQ(f->Find("frm_utama")->Bounds(), c.end);
  }
}

TEST_F(LauncherTest, TheStepRunsOnceEvenWhenTheWindowAlreadyHasItsTargetSize) {
  vcl::TFormDescription<Tfrm_utama> small = Tfrm_utama::Description;
  small.Form.ClientWidth = 38;
  small.Form.ClientHeight = 19;
  Tfrm_utama form(app.get());
  frm_utama = &form;
  LoadDescription(form, small);
  // No size changes, but the step's centring read the screen: pixels per inch, the
  // first centring, the show's placement, and one step's centring.
  EXPECT_EQ(fake->screen_reads, 1 + 2 + 1 + 2);
  EXPECT_EQ(fake->Find("frm_utama")->Bounds(), (vcl::TRect{493, 374, 38, 19}));
}

TEST(FirstShow, PlacesBothWindowsAtTheCentreOfTheVirtualScreenWhereverItStands) {
  // Screen coordinates have the primary's top left as origin; the virtual screen is the
  // bounding box of every monitor. The first show centres the window in that box, in
  // the box's own place, clamped to it; the grow-in then recentres on the primary.
  const struct {
    const char* layout;
    vcl::TRect virtual_screen;
    vcl::TPoint launcher, notice;
  } cases[] = {
      {"one monitor", {0, 0, 1024, 768}, {493, 374}, {265, 248}},
      {"a 1280 x 1024 left of the primary", {-1280, 0, 2304, 1024}, {-147, 502}, {-375, 376}},
      {"the primary right of a 1920 x 1080", {-1920, 0, 2944, 1080}, {-467, 530}, {-695, 404}},
      {"the primary below a 1920 x 1080, offset",
       {-400, -1080, 1920, 1848},
       {541, -166},
       {313, -292}},
      {"a virtual screen smaller than the window", {-10, -5, 30, 10}, {-10, -5}, {-10, -5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    LocalApplication local({1024, 768, c.virtual_screen, 96});
    fake::Platform* f = &local.fake();
    local.app().CreateForm<Tfrm_utama>(frm_utama);
    local.app().CreateForm<Tfrm_msg>(frm_msg);
    // Where the launcher stood when it was first shown: its moves replayed up to the show.
    vcl::TPoint shown{402, 256};
    for (const std::string& call : f->log.Since(0, "frm_utama.")) {
      if (call == "frm_utama.Show") break;
      if (call.rfind("frm_utama.SetLeft ", 0) == 0) shown.X = std::stoi(call.substr(18));
      if (call.rfind("frm_utama.SetTop ", 0) == 0) shown.Y = std::stoi(call.substr(17));
    }
    EXPECT_EQ(shown, c.launcher);
    EXPECT_EQ(f->Find("frm_utama")->Bounds(), (vcl::TRect{279, 237, 466, 293}));
    frm_msg->Show();
    const vcl::TRect notice = f->Find("frm_msg")->Bounds();
    EXPECT_EQ((vcl::TPoint{notice.Left, notice.Top}), c.notice);
    frm_utama = nullptr;
    frm_msg = nullptr;
  }
}

TEST_F(LauncherTest, AtAnyPixelsPerInchTheGrowInArrivesEvenBelowOneHundredPixels) {
  // Below 100 pixels a hundredth of the size is 0; the step is still one pixel, so the
  // grow-in arrives. At the largest setting the layout is ten times the design.
  const struct {
    int ppi;
    vcl::TRect end;
  } cases[] = {
      {24, {458, 350, 108, 68}},
      {33, {440, 339, 143, 90}},
      {960, {-1818, -1081, 4660, 2930}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ppi);
    LocalApplication local({1024, 768, {0, 0, 1024, 768}, c.ppi});
    fake::Platform* f = &local.fake();
    local.app().CreateForm<Tfrm_utama>(frm_utama);
    EXPECT_EQ(f->Find("frm_utama")->Bounds(), c.end);
  }
}

// A screen reader finds the three hot spots by the names their artwork shows, a link's
// address as its value, and invokes each with the mouse's outcome.
TEST_F(LauncherTest, AScreenReaderFindsTheHotSpotsByNameAndRoleAndInvokesThemAsTheMouse) {
  fake::Window& w = Launcher();
  using Role = seam::AccessibleItem::Role;
  EXPECT_EQ(w.AccessibleItems(), (std::vector<seam::AccessibleItem>{
                                     {"Instal QRB", Role::kButton, "", {170, 146, 127, 38}},
                                     {"Keluar", Role::kButton, "", {170, 200, 127, 38}},
                                     {"http://www.example.com/",
                                      Role::kLink,
                                      "http://www.example.com/",
                                      {134, 263, 200, 25}}}));
  w.Invoke(0);
  w.Invoke(2);
  w.Invoke(7);  // no such part: nothing
  ASSERT_EQ(fake->shell().requests.size(), 2u);
  EXPECT_EQ(fake->shell().requests[0].file, "Setup\\setup qrb.exe");
  EXPECT_EQ(fake->shell().requests[1].file, "http://www.example.com/");
  EXPECT_FALSE(app->Terminated);
  w.Invoke(1);
  EXPECT_TRUE(app->Terminated);
}

// Moved to a monitor of twice the density and back, the window and its hot spots are
// laid out again from the description each time: no rounding builds up, and the place
// the system suggests is taken.
TEST_F(LauncherTest, ADensityChangeLaysTheWindowAndItsHotSpotsOutAgainAndBack) {
  fake::Window& w = Launcher();
  const auto before = w.AccessibleItems();
  std::vector<std::string> told;  // the form's event after each change: old and new
  frm_utama->OnAfterMonitorDpiChanged = [&](vcl::TObject*, int from, int to) {
    told.push_back(std::to_string(from) + ">" + std::to_string(to) + " " +
                   std::to_string(frm_utama->Height));
  };
  w.PixelsPerInchChanged(192, seam::TRect{100, 50, 932, 586});
  EXPECT_EQ(w.Bounds(), (seam::TRect{100, 50, 932, 586}));
  const auto at2x = w.AccessibleItems();
  ASSERT_EQ(at2x.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    const seam::TRect& b = before[i].bounds;
    EXPECT_EQ(at2x[i].bounds, (seam::TRect{2 * b.Left, 2 * b.Top, 2 * b.Width, 2 * b.Height}));
  }
  EXPECT_EQ(w.Frame().Width, 932);
  for (int ppi : {120, 144, 96}) w.PixelsPerInchChanged(ppi, std::nullopt);
  EXPECT_EQ(w.Bounds(), (seam::TRect{100, 50, 466, 293}));
  EXPECT_EQ(w.AccessibleItems(), before);
  EXPECT_EQ(told,
            (std::vector<std::string>{"96>192 586", "192>120 361", "120>144 451", "144>96 293"}));

  // Densities no monitor has, as any program may send them, change nothing.
  for (int ppi : {-1, 0, 1, 95, 481, 65535}) {
    SCOPED_TRACE(ppi);
    EXPECT_NO_THROW(w.PixelsPerInchChanged(ppi, seam::TRect{0, 0, 1, 1}));
    EXPECT_EQ(w.Bounds(), (seam::TRect{100, 50, 466, 293}));
    EXPECT_EQ(w.AccessibleItems(), before);
  }
  EXPECT_EQ(told.size(), 4u);
  w.PixelsPerInchChanged(480, std::nullopt);  // 500 %, the most there is
  EXPECT_EQ(w.Bounds(), (seam::TRect{100, 50, 2330, 1465}));
}
