// The framework's own rules, on the fake window system.
#include <gtest/gtest.h>

#include "BusAddress.h"
#include "Graphics.h"
#include "Monitors.h"
#include "SETUP.h"
#include "fixture.h"
#include "res.h"

using namespace vcl;

TEST(Title, IsTheExecutableNameUpToItsFirstDotWithTheRestInLowerCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"/media/disc/SETUP", "Setup"},
      {"C:\\disc\\LAUNCH.EXE", "Launch"},
      {"setup.tar.gz", "setup"},
      {"./MyApp.Bin", "Myapp"},
      {"/a.b/NODOT", "Nodot"},
      {"x", "x"},
      // Lowered by Unicode's rules, in every script that has cases.
      {"/m/\u0423\u0421\u0422\u0410\u041d\u041e\u0412\u041a\u0410.x86_64",
       "\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430"},
      {"INSTALL\u00c9.x86_64", "Install\u00e9"},
      {"\u00c5\u039b\u0130\u0100\u0178\u1E9E\uFF21\U00010400",
       "\u00c5\u03bb\u0069\u0101\u00ff\u00df\uFF41\U00010428"},
      // Bytes that are not UTF-8 become U+FFFD, one each.
      {"\xC9"
       "CRAN.bin",
       "\uFFFDcran"},
      {"A\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80Z\xE2\x82",
       "A\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz\uFFFD\uFFFD"},
      // Overlong forms of '/' (three and four bytes) are not UTF-8 either.
      {"B\xE0\x80\xAF\xF0\x80\x80\xAF"
       "C",
       "B\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDc"},
      // Letters already in lower case stay as they are where cases alternate letter by
      // letter (Latin Extended-A).
      {"P\u0101rl\u016Bks", "P\u0101rl\u016Bks"},
      // A name that starts with its dot is kept whole.
      {"/m/.HIDDEN", ".hidden"},
      {"/m/.Setup.x86_64", ".setup.x86_64"},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(TitleFromExecutable(path), title) << path;
}

TEST(MulDiv, RoundsHalfAwayFromZero) {
  EXPECT_EQ(MulDiv(466, 16, 13), 574);
  EXPECT_EQ(MulDiv(13, 120, 96), 16);
  EXPECT_EQ(MulDiv(-11, 120, 96), -14);
  EXPECT_EQ(MulDiv(1, 1, 2), 1);
  EXPECT_EQ(MulDiv(-1, 1, 2), -1);
  EXPECT_EQ(Div(-5, 2), -2);
}

TEST(OpaqueRegion, ListsExactlyThePixelsThatAreNotTheKeyColour) {
  // A 6 x 4 picture: a key-coloured hole in the middle of two rows.
  TBitmap b(6, 4, clWhite);
  b.Pixels[1 * 6 + 2] = b.Pixels[1 * 6 + 3] = clFuchsia;
  b.Pixels[2 * 6 + 2] = b.Pixels[2 * 6 + 3] = clFuchsia;
  const auto region = OpaqueRegion(b, clFuchsia);
  ASSERT_TRUE(region.has_value());
  const std::vector<TRect> want = {{0, 0, 6, 1}, {0, 1, 2, 2}, {4, 1, 2, 2}, {0, 3, 6, 1}};
  EXPECT_EQ(*region, want);

  EXPECT_FALSE(OpaqueRegion(TBitmap(3, 3, clWhite), clFuchsia).has_value()) << "no key pixel";
  const auto all_key = OpaqueRegion(TBitmap(3, 3, clFuchsia), clFuchsia);
  ASSERT_TRUE(all_key.has_value());
  EXPECT_TRUE(all_key->empty()) << "every pixel keyed: nothing drawn, nothing hit";
}

TEST(AreaBeyond, IsWhatAWindowLargerThanItsFrameShowsBesideAndBelowIt) {
  struct Case {
    int width, height;
    std::vector<TRect> want;
  } cases[] = {
      {466, 293, {}},                                     // the frame's own size
      {400, 200, {}},                                     // smaller: all frame
      {500, 293, {{466, 0, 34, 293}}},                    // wider only
      {466, 300, {{0, 293, 466, 7}}},                     // taller only
      {500, 300, {{466, 0, 34, 300}, {0, 293, 500, 7}}},  // both, the corner in each
      {300, 400, {{0, 293, 300, 107}}},                   // narrower and taller
  };
  for (const Case& c : cases)
    EXPECT_EQ(AreaBeyond(466, 293, c.width, c.height), c.want) << c.width << "x" << c.height;
}

TEST(Resample, KeepsFlatAreasExactAndScalesBothWays) {
  TBitmap b(10, 10, 0x2E9A3E);
  for (int y = 0; y < 10; ++y) b.Pixels[y * 10 + 9] = clWhite;
  for (auto [w, h] : {std::pair{13, 12}, {5, 5}, {20, 7}}) {
    const TBitmap r = Resample(b, w, h);
    ASSERT_EQ(r.Width, w);
    ASSERT_EQ(r.Height, h);
    EXPECT_EQ(r.At(0, 0), 0x2E9A3Eu) << w << "x" << h;
    EXPECT_EQ(r.At(0, h - 1), 0x2E9A3Eu);
    EXPECT_GT(r.At(w - 1, h / 2) & 0xFF, 0x80u) << "the white edge column stays at the edge";
  }
}

// A picture's holes are carried through a reduction: a pixel is a hole where holes make
// up half or more of what it is made from (a 2x picture drawn at 150 %, say).
TEST(Resample, CarriesHolesWhereTheyMakeUpHalfOrMore) {
  TBitmap b(8, 8, clBlack);
  b.Transparent.assign(64, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) b.Transparent[std::size_t(y * 8 + x)] = true;
  const TBitmap r = Resample(b, 6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(r.IsTransparent(x, y), x < 3) << x << "," << y;
}

namespace {

class FrameworkTest : public OnFake {};

// An application of its own on a fake screen of `ppi` pixels per inch, the current one
// while it lasts.
struct AtDensity {
  explicit AtDensity(int ppi) {
    auto platform = std::make_unique<fake::Platform>();
    platform->metrics.pixels_per_inch = ppi;
    fake = platform.get();
    Application = &app;
    app.UsePlatform(std::move(platform));
  }
  ~AtDensity() { Application = saved; }
  TApplication* saved = Application;
  TApplication app;
  fake::Platform* fake = nullptr;
};

bool IsButtonGreen(TColor c) {
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return g > r + 40 && g > b + 40;
}

}  // namespace

TEST_F(FrameworkTest, BoundsReachTheWindowAtOnceAndOnlyWhenTheyChange) {
  Launcher();
  const std::size_t mark = fake->log.calls.size();
  frm_utama->Width = 466;  // unchanged: nothing
  frm_utama->Left = frm_utama->Left;
  frm_utama->Top = 10;
  frm_utama->Top = 10;
  frm_utama->Height = 300;
  EXPECT_EQ(fake->log.Since(mark, "frm_utama.Set"),
            (std::vector<std::string>{"frm_utama.SetTop 10", "frm_utama.SetHeight 300"}));
  EXPECT_EQ(int(frm_utama->Top), 10);
}

TEST_F(FrameworkTest, LayoutAndArtworkScaleTogetherWithPixelsPerInch) {
  struct Case {
    int ppi;
    TRect window, install, exit, link;
  };
  const Case cases[] = {
      {96, {279, 237, 466, 293}, {170, 146, 127, 38}, {170, 200, 127, 38}, {134, 263, 200, 25}},
      {120, {225, 203, 574, 361}, {209, 180, 157, 46}, {209, 246, 157, 47}, {165, 324, 246, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppi);
    auto platform = std::make_unique<fake::Platform>();
    platform->metrics.pixels_per_inch = c.ppi;
    fake::Platform* f = platform.get();
    TApplication app;
    TApplication* saved = Application;
    Application = &app;
    app.UsePlatform(std::move(platform));
    app.CreateForm<Tfrm_utama>(frm_utama);
    fake::Window& w = *f->Find("frm_utama");
    EXPECT_EQ(w.Bounds(), c.window);
    EXPECT_EQ(OnFake::Control<vcl::TImage>("Image_qrb")->BoundsRect(), c.install);
    EXPECT_EQ(OnFake::Control<vcl::TImage>("Image_close")->BoundsRect(), c.exit);
    EXPECT_EQ(OnFake::Control<vcl::TsuiURLLabel>("suiURLLabel_site")->BoundsRect(), c.link);
    // The painted buttons stay under their hot spots: along the middle row of each hot
    // spot the green button runs from its left edge to its right edge, within 3 pixels
    // (scanned outward from 10 pixels inside each edge, clear of the white lettering).
    for (const TRect& spot : {c.install, c.exit}) {
      const TBitmap& frame = w.Frame();
      const int y = spot.Top + spot.Height / 2;
      int left = spot.Left + 10, right = spot.Left + spot.Width - 11;
      ASSERT_TRUE(IsButtonGreen(frame.At(left, y)) && IsButtonGreen(frame.At(right, y)));
      while (left > 0 && IsButtonGreen(frame.At(left - 1, y))) --left;
      while (right < frame.Width - 1 && IsButtonGreen(frame.At(right + 1, y))) ++right;
      EXPECT_NEAR(left, spot.Left, 3);
      EXPECT_NEAR(right, spot.Left + spot.Width - 1, 3);
    }
    Application = saved;
  }
}

TEST_F(FrameworkTest, TheArtworkHasNoKeyColourSoTheLauncherNeedsNoShape) {
  fake::Window& w = Launcher();
  EXPECT_TRUE(w.ShapeSet());
  EXPECT_FALSE(w.Shape().has_value()) << "a shape would make parts of the launcher see-through";
  EXPECT_EQ(w.Frame().Width, 466);
  EXPECT_EQ(w.Frame().Height, 293);
}

TEST_F(FrameworkTest, TheLauncherCarriesTheSixImageIcon) {
  fake::Window& w = Launcher();
  ASSERT_EQ(w.Icon().size(), 6u);
  const int sizes[] = {72, 64, 48, 32, 24, 16};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(w.Icon()[i].Size, sizes[i]);
    EXPECT_EQ(w.Icon()[i].BitsPerPixel, 32);
  }
}

TEST_F(FrameworkTest, ExitEndsRunAndTheProgramReturnsZero) {
  bool checked = false;
  fake->Queue([&] {
    // Right after start-up: both windows exist, only the launcher shows, it is main.
    ASSERT_NE(frm_utama, nullptr);
    ASSERT_NE(frm_msg, nullptr);
    EXPECT_EQ(app->MainForm, frm_utama);
    EXPECT_TRUE(fake->Find("frm_utama")->Visible());
    EXPECT_FALSE(fake->Find("frm_msg")->Visible());
    checked = true;
  });
  fake->Queue([&] { fake->Find("frm_utama")->Click({233, 219}); });
  fake->Queue([&] { ADD_FAILURE() << "Run went on after the launcher closed"; });
  EXPECT_EQ(SETUP::Main(DemoParts()), 0);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(app->Terminated);
  // The window system was told, once: a host that drives the loop itself stops.
  EXPECT_EQ(fake->log.Since(0, "Platform.Quit").size(), 1u);
}

TEST_F(FrameworkTest, TheWindowManagersCloseRequestEndsRunToo) {
  fake->Queue([&] { fake->Find("frm_utama")->RequestClose(); });
  fake->Queue([&] { ADD_FAILURE() << "Run went on after the close request"; });
  EXPECT_EQ(SETUP::Main(DemoParts()), 0);
}

namespace {

// A form whose picture is damaged, to see how the framework reports it.
class TDamaged : public TForm {
 public:
  using TForm::TForm;
  static TFormDescription<TDamaged> Description;
  TImage* Image1 = nullptr;
};
TFormDescription<TDamaged> TDamaged::Description;
std::vector<unsigned char> damaged_bytes;
TEmbedded damaged_picture{"damaged.jpg", nullptr, 0};

void Describe(std::vector<unsigned char> bytes) {
  damaged_bytes = std::move(bytes);
  damaged_picture = {"damaged.jpg", damaged_bytes.data(), damaged_bytes.size()};
  TDamaged::Description = {
      .Form = {.Name = "damaged", .ClientWidth = 100, .ClientHeight = 100, .Color = clFuchsia},
      .Controls = {TImageDescription<TDamaged>{.Field = &TDamaged::Image1,
                                               .Name = "Image1",
                                               .Bounds = {0, 0, 100, 100},
                                               .Picture = &damaged_picture}}};
}

std::vector<unsigned char> Artwork() {
  return {res::background_jpg.Data, res::background_jpg.Data + res::background_jpg.Size};
}

}  // namespace

TEST_F(FrameworkTest, APictureWhoseHeaderCannotBeReadStopsCreationWithItsName) {
  std::vector<unsigned char> bytes = Artwork();
  ASSERT_GT(bytes.size(), 200u);
  std::fill(bytes.begin() + 2, bytes.begin() + 200, 0x55);  // the header is gone, SOI stays
  Describe(bytes);
  TDamaged* form = nullptr;
  try {
    app->CreateForm<TDamaged>(form);
    FAIL() << "creation went on";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("cannot decode picture 'damaged.jpg'"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(app->MainForm, nullptr);
}

TEST_F(FrameworkTest, APictureDamagedBeyondItsHeaderIsReportedAtFirstPaintAndTheFormGoesOn) {
  std::vector<unsigned char> bytes = Artwork();
  bytes.resize(bytes.size() / 2);
  Describe(bytes);
  TDamaged* form = nullptr;
  app->CreateForm<TDamaged>(form);
  ::testing::internal::CaptureStderr();
  form->Show();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Setup: cannot decode picture 'damaged.jpg'"), std::string::npos) << err;
  // Through the window system, which also shows it where there is no console.
  ASSERT_EQ(fake->log.Since(0, "ReportError").size(), 1u);
  EXPECT_NE(fake->log.Since(0, "ReportError")[0].find("Setup: cannot decode picture"),
            std::string::npos);
  EXPECT_TRUE(form->Visible());
  form->Hide();
  ::testing::internal::CaptureStderr();
  form->Show();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "reported once, not at every paint";
}

// At twice the density the twice-sized picture is drawn, and the one for 96 pixels per
// inch is never decoded: damaged beyond its header, it is never reported.
TEST(Pictures, WhereTheTwiceSizedPictureIsDrawnTheOtherIsNeverDecoded) {
  std::vector<unsigned char> bytes = Artwork();
  bytes.resize(bytes.size() / 2);
  Describe(bytes);
  std::get<TImageDescription<TDamaged>>(TDamaged::Description.Controls[0]).Picture2x =
      &res::background2x_jpg;
  AtDensity at(192);
  fake::Platform* f = at.fake;
  TDamaged* form = nullptr;
  at.app.CreateForm<TDamaged>(form);
  ::testing::internal::CaptureStderr();
  form->Show();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(f->log.Since(0, "ReportError").empty());
  TJPEGImage art2x(res::background2x_jpg);
  EXPECT_EQ(f->Find("damaged")->Frame().At(150, 150), art2x.Bitmap().At(150, 150));
}

// The bottom picture is the frame, put in place by rows, where it covers the frame
// from its top left; where it does not, the form's colour shows beside it.
TEST_F(FrameworkTest, ThePictureIsTheFrameWhereItCoversItAndTheFormsColourElsewhere) {
  const std::vector<unsigned char> bytes = Artwork();
  TJPEGImage art({"art.jpg", bytes.data(), bytes.size()});
  const TBitmap& picture = art.Bitmap();
  const struct {
    const char* name;
    int width, height;
    TRect bounds;
  } cases[] = {
      {"covered", 100, 100, {0, 0, 100, 100}},
      {"wider", 500, 100, {0, 0, 500, 100}},   // the picture is 467 wide
      {"taller", 100, 400, {0, 0, 100, 400}},  // and 295 high
      {"inset", 100, 100, {10, 10, 90, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Describe(bytes);
    TDamaged::Description.Form.Name = c.name;
    TDamaged::Description.Form.ClientWidth = c.width;
    TDamaged::Description.Form.ClientHeight = c.height;
    std::get<TImageDescription<TDamaged>>(TDamaged::Description.Controls[0]).Bounds = c.bounds;
    TDamaged* form = nullptr;
    app->CreateForm<TDamaged>(form);
    form->Show();
    const TBitmap& f = fake->Find(c.name)->Frame();
    ASSERT_EQ(f.Width, c.width);
    ASSERT_EQ(f.Height, c.height);
    long wrong = 0;
    for (int y = 0; y < f.Height; ++y)
      for (int x = 0; x < f.Width; ++x) {
        const int px = x - c.bounds.Left, py = y - c.bounds.Top;
        const bool shown = px >= 0 && py >= 0 && px < std::min(c.bounds.Width, picture.Width) &&
                           py < std::min(c.bounds.Height, picture.Height);
        wrong += f.At(x, y) != (shown ? picture.At(px, py) : clFuchsia);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// An accessibility bus address is taken only where it names a local socket: every other
// transport libdbus knows would start a program, or send a file's bytes, or reach the
// network.
TEST(BusAddress, OnlyLocalSocketsAreConnectedTo) {
  using x11::dbus::LocalSocketAddresses;
  const struct {
    const char* address;
    const char* kept;
  } cases[] = {
      {"unix:path=/run/user/1000/at-spi/bus", "unix:path=/run/user/1000/at-spi/bus"},
      {"unix:abstract=/tmp/dbus-x,guid=0123abcd", "unix:abstract=/tmp/dbus-x,guid=0123abcd"},
      {"unix:path=/tmp/a%20b", "unix:path=/tmp/a%20b"},
      {"unixexec:path=/usr/bin/touch,argv1=/tmp/x", ""},
      {"autolaunch:", ""},
      {"nonce-tcp:host=127.0.0.1,port=4000,noncefile=/etc/shadow", ""},
      {"tcp:host=127.0.0.1,port=4000", ""},
      {"launchd:env=X", ""},
      {"systemd:", ""},
      {"unix:tmpdir=/tmp", ""},          // a server's, not a client's
      {"unix:path=/a,abstract=/b", ""},  // two sockets in one entry
      {"unix:path=/a,guid=1,guid=2", ""},
      {"unix:path=", ""},
      {"unix:path=/a,argv1=x", ""},
      {"unix:path=/a b", ""},  // not escaped
      {"unix:path=/a%2", ""},  // a cut escape
      {"UNIX:path=/a", ""},
      {"unixexec:path=/usr/bin/touch;unix:path=/a;tcp:host=h,port=1;unix:abstract=/b",
       "unix:path=/a;unix:abstract=/b"},
      {";;", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalSocketAddresses(c.address), c.kept) << c.address;
}

TEST(Monitors, ThePrimaryMonitorIsTheScreenAndItsTopLeftTheOrigin) {
  using seam::Monitor;
  const TRect root{0, 0, 2304, 1024};
  const struct {
    const char* what;
    std::vector<Monitor> monitors;
    TRect primary;
    TRect virtual_screen;
  } cases[] = {
      {"primary on the right",
       {{{0, 0, 1280, 1024}, false}, {{1280, 0, 1024, 768}, true}},
       {1280, 0, 1024, 768},
       {-1280, 0, 2304, 1024}},
      {"primary below",
       {{{0, 0, 1280, 256}, false}, {{100, 256, 1024, 768}, true}},
       {100, 256, 1024, 768},
       {-100, -256, 2304, 1024}},
      {"no primary flag: the first",
       {{{0, 0, 1280, 1024}, false}, {{1280, 0, 1024, 768}, false}},
       {0, 0, 1280, 1024},
       {0, 0, 2304, 1024}},
      {"no monitors: the root", {}, root, root},
      {"empty monitors are skipped",
       {{{0, 0, 0, 0}, true}, {{1280, 0, 1024, 768}, false}},
       {1280, 0, 1024, 768},
       {-1280, 0, 2304, 1024}},
  };
  for (const auto& c : cases) {
    const TRect primary = seam::PrimaryMonitor(c.monitors, root);
    EXPECT_EQ(primary, c.primary) << c.what;
    const seam::ScreenMetrics m = seam::MetricsFor(primary, root, 96);
    EXPECT_EQ(m.width, c.primary.Width) << c.what;
    EXPECT_EQ(m.height, c.primary.Height) << c.what;
    EXPECT_EQ(m.virtual_screen, c.virtual_screen) << c.what;
  }
}

TEST(Monitors, PixelsPerInchComeFromXftDpi) {
  const std::pair<const char*, int> cases[] = {
      {nullptr, 96},
      {"", 96},
      {"Xft.antialias:\t1\nXft.dpi:\t120\n", 120},
      {"Xft.dpi: 144.0", 144},
      {"Xft.dpi:\t95.6\n", 96},
      {"Xft.dpix:\t200\n", 96},
      {"Xft.dpi:\tnonsense\n", 96},
      {"*.dpi: 200\n", 96},
  };
  for (const auto& [db, ppi] : cases)
    EXPECT_EQ(seam::PixelsPerInchFromResources(db), ppi) << (db ? db : "(none)");
}

TEST(ColourCube, ColoursOnTheCubeMapExactlyAndOthersDitherToTheirAverage) {
  const std::vector<vcl::TColor> cube = vcl::ColourCube(6);
  ASSERT_EQ(cube.size(), 216u);
  EXPECT_EQ(cube.front(), vcl::clBlack);
  EXPECT_EQ(cube.back(), vcl::clWhite);
  for (vcl::TColor c : {vcl::clBlack, vcl::clWhite, vcl::clFuchsia, vcl::TColor(0x336699)})
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(cube[std::size_t(vcl::CubeIndex(c, 6, x, y))], c);
  // Between two levels, a 4 x 4 block mixes both in proportion.
  for (int value : {20, 128, 200, 254}) {
    double sum = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        sum += cube[std::size_t(vcl::CubeIndex(vcl::TColor(value) << 8, 6, x, y))] >> 8 & 0xFF;
    EXPECT_NEAR(sum / 16, value, 51.0 / 16) << value;
  }
}

TEST(Monitors, AWindowThatOverlapsNoMonitorAnyMoreReturnsToThePrimary) {
  // Root coordinates: the primary 1024 x 768 at the origin; a second monitor, right of
  // it, was switched off, so only the primary is left.
  const std::vector<seam::Monitor> left_only = {{{0, 0, 1024, 768}, true}};
  const vcl::TRect primary{0, 0, 1024, 768}, root{0, 0, 2048, 768};
  const struct {
    const char* where;
    vcl::TRect window;
    std::optional<vcl::TPoint> to;
  } cases[] = {
      {"on the primary", {279, 237, 466, 293}, std::nullopt},
      {"dragged partly off it", {900, 600, 466, 293}, std::nullopt},
      {"one pixel still on it", {1023, 767, 466, 293}, std::nullopt},
      {"wholly on the monitor that went", {1303, 237, 466, 293}, vcl::TPoint{279, 237}},
      {"just beyond the primary's edge", {1024, 0, 466, 293}, vcl::TPoint{279, 237}},
      {"above every monitor", {100, -300, 466, 293}, vcl::TPoint{279, 237}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(seam::RescuePosition(c.window, left_only, primary, root), c.to) << c.where;
  // Without monitors the root area is the one monitor.
  EXPECT_EQ(seam::RescuePosition({2100, 0, 466, 293}, {}, root, root), (vcl::TPoint{791, 237}));
  EXPECT_EQ(seam::RescuePosition({2000, 0, 466, 293}, {}, root, root), std::nullopt);
}

namespace {

// A 2 x 2 picture whose holes come from a mask: a GIF with no transparent entry whose
// pixels are black, exactly the key colour, green and white, and a mask that makes the
// last pixel alone a hole.
class TMasked : public TForm {
 public:
  using TForm::TForm;
  static TFormDescription<TMasked> Description;
  TImage* Image1 = nullptr;
};
TFormDescription<TMasked> TMasked::Description;
std::vector<unsigned char> masked_picture_bytes, mask_bytes;
TEmbedded masked_picture{"colours.gif", nullptr, 0}, picture_mask{"mask.gif", nullptr, 0};

void DescribeMasked(const TEmbedded& mask) {
  // GIF89a, 2 x 2, a 4-colour palette, one image whose pixels are entries 0 1 2 3.
  mask_bytes = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0x81, 0x00, 0x00,
                0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0xff, 0xff, 0x21,
                0xf9, 0x04, 0x01, 0x00, 0x00, 0x03, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02,
                0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x44, 0x34, 0x05, 0x00, 0x3b};
  masked_picture_bytes = mask_bytes;
  masked_picture_bytes[18] = 0xff;  // entry 1 becomes 255, 0, 255
  masked_picture_bytes[28] = 0x00;  // and no entry is transparent
  masked_picture = {"colours.gif", masked_picture_bytes.data(), masked_picture_bytes.size()};
  picture_mask = mask.Size ? mask : TEmbedded{"mask.gif", mask_bytes.data(), mask_bytes.size()};
  TMasked::Description = {.Form = {.Name = "masked",
                                   .ClientWidth = 2,
                                   .ClientHeight = 2,
                                   .Color = clFuchsia,
                                   .TransparentColor = true,
                                   .TransparentColorValue = clFuchsia},
                          .Controls = {TImageDescription<TMasked>{.Field = &TMasked::Image1,
                                                                  .Name = "Image1",
                                                                  .Bounds = {0, 0, 2, 2},
                                                                  .Align = alClient,
                                                                  .Transparent = true,
                                                                  .Picture = &masked_picture,
                                                                  .Mask = &picture_mask}}};
}

// A 1 x 1 window whose picture, one black pixel, has the masked picture above as its
// picture at twice the size.
const unsigned char one_black_pixel[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01,
                                         0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff,
                                         0xff, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                         0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
const TEmbedded black_picture{"black.gif", one_black_pixel, sizeof one_black_pixel};

void DescribeMaskedAtTwice() {
  DescribeMasked({});
  TMasked::Description.Form.ClientWidth = TMasked::Description.Form.ClientHeight = 1;
  auto& image = std::get<TImageDescription<TMasked>>(TMasked::Description.Controls[0]);
  image.Bounds = {0, 0, 1, 1};
  image.Picture = &black_picture;
  image.Mask = nullptr;
  image.Picture2x = &masked_picture;
  image.Mask2x = &picture_mask;
}

}  // namespace

TEST_F(FrameworkTest, AMaskedPicturesHolesAreTheMasksAloneAndAKeyColouredPixelStaysShown) {
  DescribeMasked({});
  TMasked* form = nullptr;
  app->CreateForm<TMasked>(form);
  form->Show();
  const fake::Window& w = *fake->Find("masked");
  const seam::TBitmap& f = w.Frame();
  ASSERT_EQ(f.Width, 2);
  EXPECT_EQ(f.At(0, 0), clBlack);
  EXPECT_EQ(f.At(1, 0), 0xFF00FEu) << "a shown pixel of the key colour is drawn a shade off it";
  EXPECT_EQ(f.At(0, 1), 0x00FF00u);
  EXPECT_EQ(f.At(1, 1), clFuchsia) << "the hole shows the form's key colour";
  ASSERT_TRUE(w.Shape().has_value());
  EXPECT_EQ(*w.Shape(), (std::vector<seam::TRect>{{0, 0, 2, 1}, {0, 1, 1, 1}}));
}

// At twice the pixels per inch the picture at twice the size is drawn, its holes from its
// own mask: the same pixels and shape as the masked picture at 1x.
TEST(Masks, AtTwiceTheDensityTheHolesComeFromTheTwiceSizedPicturesMask) {
  DescribeMaskedAtTwice();
  // At 144 (a scale of 20/13) the window is 2 x 2 as at 192: the 2x picture is drawn
  // there too, with its holes, and not the 1x picture enlarged.
  for (int ppi : {96, 144, 192}) {
    SCOPED_TRACE(ppi);
    AtDensity at(ppi);
    fake::Platform* f = at.fake;
    TMasked* form = nullptr;
    at.app.CreateForm<TMasked>(form);
    form->Show();
    const fake::Window& w = *f->Find("masked");
    const seam::TBitmap& frame = w.Frame();
    if (ppi == 96) {
      ASSERT_EQ(frame.Width, 1);
      EXPECT_EQ(frame.At(0, 0), clBlack);
      EXPECT_FALSE(w.Shape().has_value()) << "no holes at 1x";
    } else {
      ASSERT_EQ(frame.Width, 2);
      EXPECT_EQ(frame.At(0, 0), clBlack);
      EXPECT_EQ(frame.At(1, 0), 0xFF00FEu) << "a shown pixel of the key colour stays shown";
      EXPECT_EQ(frame.At(0, 1), 0x00FF00u);
      ASSERT_TRUE(w.Shape().has_value());
      EXPECT_EQ(*w.Shape(), (std::vector<seam::TRect>{{0, 0, 2, 1}, {0, 1, 1, 1}}));
    }
  }
}

TEST_F(FrameworkTest, AMaskOfAnotherSizeIsReportedAtFirstPaintWithBothNames) {
  DescribeMasked(res::notice_gif);
  TMasked* form = nullptr;
  app->CreateForm<TMasked>(form);
  ::testing::internal::CaptureStderr();
  form->Show();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("'colours.gif'"), std::string::npos) << err;
  EXPECT_NE(err.find("its mask 'notice.gif' is 500 x 300, not the picture's size"),
            std::string::npos)
      << err;
}
