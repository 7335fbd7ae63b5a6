// The launcher on a bare X server, as a user sees and drives it.
// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its templates.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "Pictures.h"
#include "harness.h"
#include "res.h"

using namespace it;
using namespace std::chrono_literals;

namespace {

// Each test of the fixture gets its own 1024 x 768 server, made before the test body runs and
// stopped after it, so no window or root property carries over from one test to the next.
class LauncherIT : public ::testing::Test {
 protected:
  XServer x;
};

// Reads a window property as a list of numbers: one entry per 32-bit item, or one per byte for
// 8-bit text such as a title. It returns an empty list when the property is absent or of another
// type.
std::vector<unsigned long> Property(Display* d, Window w, const char* name, Atom type) {
  Atom actual;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  // Asks for up to 1 << 20 items from offset 0 and leaves the property in place; `after` is not
  // checked, since no property read here comes near that length.
  XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 20, False, type, &actual, &format,
                     &n, &after, &data);
  std::vector<unsigned long> out;
  for (unsigned long i = 0; data && i < n; ++i)
    out.push_back(format == 32 ? reinterpret_cast<unsigned long*>(data)[i] : data[i]);
  if (data) XFree(data);
  return out;
}

}  // namespace

TEST_F(LauncherIT, StandsCentredAtFullSizeShowingTheArtworkWithItsTitleAndIcon) {
  Medium m;
  Launcher l(x, m);
  const Window w = l.AwaitFullSize();
  // Centred on the 1024 x 768 screen: (1024 - 466) / 2 = 279 and (768 - 293) / 2 = 237, rounded
  // down.
  EXPECT_EQ(l.Where(w), (Geometry{279, 237, 466, 293}));

  // Gives the server time to finish drawing after the map before the screen is read.
  std::this_thread::sleep_for(100ms);
  const auto shot = Grab(x.dpy(), 279, 237, 466, 293);
  vcl::TJPEGImage art(res::background_jpg);
  const vcl::TBitmap& b = art.Bitmap();
  int differing = 0;
  for (int y = 0; y < 293; ++y)
    for (int xx = 0; xx < 466; ++xx) differing += shot[std::size_t(y) * 466 + xx] != b.At(xx, y);
  EXPECT_EQ(differing, 0) << "pixels on screen that are not the artwork's";

  const auto title = Property(x.dpy(), w, "_NET_WM_NAME", AnyPropertyType);
  EXPECT_EQ(std::string(title.begin(), title.end()), "Setup");
  const auto icon = Property(x.dpy(), w, "_NET_WM_ICON", XA_CARDINAL);
  ASSERT_GE(icon.size(), 2u);
  // Six icon sizes, each a width and a height followed by width x height pixels, all in one
  // _NET_WM_ICON list.
  EXPECT_EQ(icon.size(),
            std::size_t(6 * 2 + 72 * 72 + 64 * 64 + 48 * 48 + 32 * 32 + 24 * 24 + 16 * 16));
  // The list starts with the largest icon's width.
  EXPECT_EQ(icon[0], 72u);
  const auto type = Property(x.dpy(), w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
  ASSERT_EQ(type.size(), 1u);
  EXPECT_EQ(type[0], XInternAtom(x.dpy(), "_NET_WM_WINDOW_TYPE_NORMAL", False));
  const auto motif = Property(x.dpy(), w, "_MOTIF_WM_HINTS", AnyPropertyType);
  // Motif hints of flags 2 (the decorations field counts) and decorations 0: the window manager is
  // asked for no title bar or border.
  EXPECT_EQ(motif, (std::vector<unsigned long>{2, 0, 0, 0, 0}));
  const Window notice = l.Find("frm_msg");
  ASSERT_NE(notice, 0u) << "the notice window is built at start-up";
  EXPECT_FALSE(l.Mapped(notice)) << "and stays hidden";
}

// The title follows the executable's name in any script: _NET_WM_NAME in UTF-8, and
// WM_NAME as text a desktop without EWMH reads back right in a UTF-8 locale.
TEST_F(LauncherIT, ItsTitleReadsRightInAnyScriptAndInvalidBytesAreReplaced) {
  struct Case {
    const char* file;
    const char* title;
    const char* legacy_type;
  };
  const Case cases[] = {
      {"\u0423\u0421\u0422\u0410\u041d\u041e\u0412\u041a\u0410.x86_64",
       "\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430", "COMPOUND_TEXT"},
      {"INSTALL\u00c9.x86_64", "Install\u00e9", "STRING"},
      {"\xC9"
       "CRAN.bin",
       "\uFFFDcran", "COMPOUND_TEXT"},
  };
  // Xutf8TextPropertyToTextList converts through the client's locale, so a UTF-8 one is set for
  // the reads below.
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
  Medium m;
  for (const Case& c : cases) {
    const fs::path exe = m.dir() / c.file;
    // Each case copies the binary into the same medium under a new name; the launcher takes its
    // title from the name it was started by.
    fs::copy_file(SETUP_BINARY, exe);
    Launcher l(x, m, exe.string());
    const Window w = l.AwaitFullSize();
    const auto net =
        Property(x.dpy(), w, "_NET_WM_NAME", XInternAtom(x.dpy(), "UTF8_STRING", False));
    EXPECT_EQ(std::string(net.begin(), net.end()), c.title) << c.file;
    XTextProperty prop{};
    ASSERT_TRUE(XGetWMName(x.dpy(), w, &prop)) << c.file;
    char* type = XGetAtomName(x.dpy(), prop.encoding);
    EXPECT_STREQ(type, c.legacy_type) << c.file;
    XFree(type);
    char** list = nullptr;
    int n = 0;
    ASSERT_EQ(Xutf8TextPropertyToTextList(x.dpy(), &prop, &list, &n), Success) << c.file;
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(list[0], c.title) << c.file;
    XFreeStringList(list);
    XFree(prop.value);
    // Exit is clicked so that each launcher is gone before the next case starts on the same
    // server.
    ClickAt(x, 279 + kExitX, 237 + kExitY);
    EXPECT_EQ(l.process().Wait(3000ms), 0);
  }
  // Puts the process's locale back to "C" for the tests that follow.
  std::setlocale(LC_CTYPE, "C");
}

TEST_F(LauncherIT, InstallStartsTheInstallerOncePerClickFromTheMediumWithNoArguments) {
  Medium m;
  Launcher l(x, m);
  const Geometry g = l.Where(l.AwaitFullSize());
  ClickAt(x, g.x + kInstallX, g.y + kInstallY);
  // The second click lands at another point of the same hot spot, so the whole spot is shown to
  // act and not just one pixel of it.
  ClickAt(x, g.x + kInstallX + 20, g.y + kInstallY + 5);
  ASSERT_TRUE(WaitFor([&] { return m.InstallerLog().size() >= 2; }));
  // Waits past the second start so that a third start, if one came, would be counted below.
  std::this_thread::sleep_for(200ms);
  const auto log = m.InstallerLog();
  ASSERT_EQ(log.size(), 2u);
  for (const std::string& line : log)
    EXPECT_EQ(line.substr(0, line.find(" pid=")), "dir=" + m.dir().string() + " argc=0");
  EXPECT_TRUE(m.OpenerLog().empty());
  EXPECT_TRUE(l.process().Running());
}

TEST_F(LauncherIT, WithoutASetupFolderInstallChangesNothingAndTheLauncherStaysUsable) {
  Medium m(false);
  Launcher l(x, m);
  const Window w = l.AwaitFullSize();
  const Geometry g = l.Where(w);
  ClickAt(x, g.x + kInstallX, g.y + kInstallY);
  ClickAt(x, g.x + kInstallX, g.y + kInstallY);
  // A later click that acts shows both were handled.
  ClickAt(x, g.x + kLinkX, g.y + kLinkY);
  EXPECT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }));
  EXPECT_TRUE(l.process().Running());
  EXPECT_EQ(l.Where(w), g);
  EXPECT_TRUE(l.Mapped(w));
  EXPECT_EQ(m.OpenerLog(), std::vector<std::string>{"http://www.example.com/"})
      << "the missing installer is not handed to the opener either";
  ClickAt(x, g.x + kExitX, g.y + kExitY);
  EXPECT_EQ(l.process().Wait(), 0);
}

TEST_F(LauncherIT, TheLinkHandsTheWebAddressToTheOpener) {
  Medium m;
  Launcher l(x, m);
  const Geometry g = l.Where(l.AwaitFullSize());
  ClickAt(x, g.x + kLinkX, g.y + kLinkY);
  ASSERT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }));
  EXPECT_EQ(m.OpenerLog(), std::vector<std::string>{"http://www.example.com/"});
  EXPECT_TRUE(m.InstallerLog().empty());
}

TEST_F(LauncherIT, ExitEndsWithZeroWhileTheInstallerItStartedKeepsRunning) {
  Medium m;
  Launcher l(x, m);
  const Geometry g = l.Where(l.AwaitFullSize());
  ClickAt(x, g.x + kInstallX, g.y + kInstallY);
  ASSERT_TRUE(WaitFor([&] { return !m.InstallerLog().empty(); }));
  const std::string line = m.InstallerLog()[0];
  // The installer's pid is read from the number after "pid=" in its log line.
  const pid_t installer = std::stoi(line.substr(line.find("pid=") + 4));
  ClickAt(x, g.x + kExitX, g.y + kExitY);
  EXPECT_EQ(l.process().Wait(), 0);
  std::this_thread::sleep_for(200ms);
  // Signal 0 checks only that the process still exists; nothing is sent to it.
  EXPECT_EQ(kill(installer, 0), 0) << "the installer outlives the launcher";
}

TEST_F(LauncherIT, TheHandCursorShowsOverTheHotSpotsAndLinkAndNotOverTheBackground) {
  Display* d = x.dpy();
  // Reference cursors, read off windows of the test's own.
  const auto cursor_of = [&](unsigned shape, int at_x) {
    XSetWindowAttributes a{};
    a.cursor = XCreateFontCursor(d, shape);
    const Window w = XCreateWindow(d, DefaultRootWindow(d), at_x, 0, 40, 40, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWCursor, &a);
    XMapRaised(d, w);
    XSync(d, False);
    return w;
  };
  const auto image = [&] {
    XFixesCursorImage* c = XFixesGetCursorImage(d);
    // The cursor's pixels with its hot spot appended, so two shapes that differ only in their hot
    // spot still compare unequal.
    std::vector<unsigned long> px(c->pixels, c->pixels + std::size_t(c->width) * c->height);
    px.push_back(c->xhot);
    px.push_back(c->yhot);
    XFree(c);
    return px;
  };
  const auto image_at = [&](int px, int py) {
    Xdo(x, "mousemove " + std::to_string(px) + " " + std::to_string(py));
    // Gives the server time to switch the cursor after the pointer moves.
    std::this_thread::sleep_for(150ms);
    return image();
  };
  cursor_of(XC_hand2, 0);
  cursor_of(XC_left_ptr, 60);
  // (20, 20) and (80, 20) are the centres of the windows at x = 0 and x = 60.
  const auto hand = image_at(20, 20);
  const auto arrow = image_at(80, 20);
  // If both reference windows showed the same cursor, the checks below could not tell a hand from
  // an arrow.
  ASSERT_NE(hand, arrow);

  Medium m;
  Launcher l(x, m);
  const Geometry g = l.Where(l.AwaitFullSize());
  const struct {
    int x, y;
    bool hand;
  } points[] = {{kInstallX, kInstallY, true}, {kBackgroundX, kBackgroundY, false},
                {kExitX, kExitY, true},       {200, 190, false},
                {kLinkX, kLinkY, true},       {300, 20, false}};
  for (const auto& p : points)
    EXPECT_EQ(image_at(g.x + p.x, g.y + p.y), p.hand ? hand : arrow) << p.x << "," << p.y;
}

namespace {

// A TCP port 6000 + N of the loopback, held by the test for display 127.0.0.1:N: only
// bound (nobody answers there: the connection is refused at once), or listening (the
// kernel accepts the connection, and nothing ever answers on it).
class DisplayPort {
 public:
  explicit DisplayPort(bool listening) {
    // The search starts at 100 + pid % 500 and moves up to display 999, so tests running side by
    // side tend to try different ports; a port already in use fails bind and the next one is
    // tried.
    for (int n = 100 + getpid() % 500; n < 1000 && fd_ < 0; ++n) {
      // SOCK_CLOEXEC keeps the socket out of the launcher the test starts, so only the test holds
      // the port.
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(std::uint16_t(6000 + n));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
          (!listening || listen(fd, 4) == 0)) {
        fd_ = fd;
        name_ = "127.0.0.1:" + std::to_string(n);
      } else {
        close(fd);
      }
    }
    // Throwing keeps a test from running against a display it could not set up.
    if (fd_ < 0) throw std::runtime_error("no free port for a display");
  }
  ~DisplayPort() { close(fd_); }
  const std::string& name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace

TEST(LauncherStartIT, WithoutADisplayItSaysSoInOneLineAndExitsWithOneAtOnce) {
  Medium m;
  DisplayPort nobody(false);
  // An empty DISPLAY and a port where no one listens both have to fail at once with the same
  // one-line message.
  for (const std::string& display : {std::string("DISPLAY="), "DISPLAY=" + nobody.name()}) {
    Process p({SETUP_BINARY}, m.dir(), {display});
    // At once: well before the time a silent server is given.
    EXPECT_EQ(p.Wait(3000ms), 1) << display;
    const std::string err = p.Stderr();
    EXPECT_NE(err.find("Setup: cannot open the display"), std::string::npos) << err;
    // Exactly one newline: a single line and nothing else on standard error.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // A name with nothing before its first dot still starts the line with a name.
  const fs::path hidden = m.dir() / ".HIDDEN";
  fs::copy_file(SETUP_BINARY, hidden);
  Process p({hidden.string()}, m.dir(), {"DISPLAY="});
  EXPECT_EQ(p.Wait(3000ms), 1);
  // The name before the first dot is empty here, so the file name is lowered and used whole. rfind
  // at 0 checks that the error starts with the text.
  EXPECT_EQ(p.Stderr().rfind(".hidden: cannot open the display", 0), 0u) << p.Stderr();
}

TEST(LauncherStartIT, AServerThatNeverAnswersEndsItWithOneLineNamingTheDisplay) {
  Medium m;
  DisplayPort silent(true);
  Process p({SETUP_BINARY}, m.dir(), {"DISPLAY=" + silent.name()});
  // The 20 s wait leaves room past the launcher's own 5-second limit, so a hang shows up as a
  // timeout and not as a slow pass.
  ASSERT_EQ(p.Wait(20s), 1) << "still waiting for a server that never answers";
  const std::string err = p.Stderr();
  EXPECT_EQ(err, "Setup: cannot open the display '" + silent.name() +
                     "': the X server did not answer within 5 seconds\n");
}

TEST(LauncherStartIT, AServerThatRefusesForWantOfAuthorizationIsSaidInTheLaunchersOneLine) {
  // A server that admits only holders of a cookie; the test holds it, the launcher not.
  char tmpl[] = "/tmp/cookie-XXXXXX";
  const int fd = mkstemp(tmpl);
  std::string entry;
  const auto field = [&](const std::string& bytes) {
    entry += char(bytes.size() >> 8);
    entry += char(bytes.size() & 0xff);
    entry += bytes;
  };
  // An Xauthority entry of family 0xffff (any address). Each field after it is a big-endian 2-byte
  // length followed by its bytes: address, display number, authorization name, cookie.
  entry = "\xff\xff";  // any address and display number
  field("");
  field("");
  field("MIT-MAGIC-COOKIE-1");
  field("0123456789abcdef");
  ASSERT_EQ(write(fd, entry.data(), entry.size()), ssize_t(entry.size()));
  close(fd);
  const char* old = std::getenv("XAUTHORITY");
  const std::string kept = old ? old : "";
  // The test's own process gets the cookie file, so the harness's connection to the new server is
  // let in.
  setenv("XAUTHORITY", tmpl, 1);
  {
    // Scoped so the server stops before XAUTHORITY is put back and the cookie file removed.
    XServer x(1024, 768, std::string("-auth ") + tmpl);
    Medium m;
    Process p({SETUP_BINARY}, m.dir(),
              {"DISPLAY=" + x.name(), "XAUTHORITY=" + std::string(tmpl) + ".none"});
    EXPECT_EQ(p.Wait(3000ms), 1);
    const std::string err = p.Stderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("Setup: cannot open the display '" + x.name() +
                            "': the X server refused the connection (",
                        0),
              0u)
        << err;
    // "uthoriz" matches the reason however the server words it: "Authorization", "authorized",
    // with either case for the first letter.
    EXPECT_NE(err.find("uthoriz"), std::string::npos) << err;
  }
  if (old)
    setenv("XAUTHORITY", kept.c_str(), 1);
  else
    unsetenv("XAUTHORITY");
  unlink(tmpl);
}

TEST(LauncherStartIT, LosingTheServerEndsItWithAMessageNotAHang) {
  XServer x;
  Medium m;
  Launcher l(x, m);
  l.AwaitFullSize();
  x.Kill();
  const auto code = l.process().Wait(3000ms);
  ASSERT_TRUE(code.has_value()) << "still running after its server went away";
  // Any non-zero code will do: the test only needs the launcher to end, not hang, once the server
  // is gone.
  EXPECT_NE(*code, 0);
  EXPECT_NE(l.process().Stderr().find("lost the connection to the X server"), std::string::npos)
      << l.process().Stderr();
}

TEST_F(LauncherIT, At120PixelsPerInchLayoutAndArtworkScaleTogether) {
  // Desktops announce their pixels per inch as Xft.dpi in the resource database.
  const char db[] = "Xft.dpi:\t120\n";
  // The property is set before the launcher starts, so the launcher can read it at start-up.
  XChangeProperty(x.dpy(), DefaultRootWindow(x.dpy()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(db), sizeof db - 1);
  XSync(x.dpy(), False);
  Medium m;
  Launcher l(x, m);
  // Scaled and centred: full size comes a step before the last move, so the place is
  // waited for with the size.
  Window w = 0;
  // Centred: (1024 - 574) / 2 = 225 and (768 - 361) / 2 = 203, rounded down.
  const Geometry g{225, 203, 574, 361};
  ASSERT_TRUE(WaitFor([&] {
    if (!w) w = l.Find("frm_utama");
    return w && l.Mapped(w) && l.Where(w) == g;
  })) << (w ? ToString(l.Where(w)) : "no window");
  // Near the right end of the painted, scaled install button: still the hot spot.
  std::this_thread::sleep_for(100ms);
  const auto px = Grab(x.dpy(), g.x + 209 + 150, g.y + 180 + 23, 1, 1);
  const int r = (px[0] >> 16) & 0xFF, gr = (px[0] >> 8) & 0xFF, b = px[0] & 0xFF;
  // Green is taken as a green channel more than 40 above both red and blue.
  EXPECT_TRUE(gr > r + 40 && gr > b + 40) << std::hex << px[0] << ": not the green button";
  ClickAt(x, g.x + 209 + 150, g.y + 180 + 23);
  // Exactly one entry: the scaled hot spot started the installer once.
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
}

namespace {

// The peak signal-to-noise ratio of two pictures of 0x00RRGGBB pixels, in decibels.
double Psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int shift : {0, 8, 16}) {
      const double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
      sum += d * d;
    }
  const double mse = sum / double(a.size() * 3);
  // The mean is over all three channels of every pixel. Equal pictures give an MSE of 0, which
  // would make the log infinite, so 99 dB is returned for them instead.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A picture file as ImageMagick resizes it to width x height with its Lanczos filter.
std::vector<std::uint32_t> Lanczos(const std::string& file, int width, int height) {
  // The "!" makes convert produce exactly width x height and ignore the aspect ratio; "rgb:-"
  // writes raw 8-bit RGB to standard output with no header.
  const std::string cmd = "convert '" + file + "' -filter Lanczos -resize " +
                          std::to_string(width) + "x" + std::to_string(height) + "! -depth 8 rgb:-";
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<std::uint32_t> out;
  unsigned char px[3];
  while (p && std::fread(px, 1, 3, p) == 3)
    out.push_back(std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2]);
  if (p) pclose(p);
  // If convert fails, the result is short or empty, and the callers' size checks catch that.
  return out;
}

}  // namespace

// Above 1x the artwork is drawn from its picture at twice the size: at 2x pixel for pixel,
// between reduced from it (closer to the 2x drawing reduced by a good filter than the 1x
// picture enlarged is), and the hot spots stay on their painted buttons.
TEST_F(LauncherIT, OnDenseScreensTheArtworkComesFromItsTwiceSizedPicture) {
  const struct {
    int dpi, width, height;
  } cases[] = {{120, 574, 361}, {144, 717, 451}, {192, 932, 586}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " pixels per inch");
    const std::string db = "Xft.dpi:\t" + std::to_string(c.dpi) + "\n";
    // PropModeReplace makes each case's Xft.dpi replace the one before, and each launcher reads
    // only its own case's value.
    XChangeProperty(x.dpy(), DefaultRootWindow(x.dpy()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(db.data()),
                    int(db.size()));
    XSync(x.dpy(), False);
    Medium m;
    Launcher l(x, m);
    const Window w = l.AwaitFullSize(5000ms, c.width, c.height);
    const Geometry g = l.Where(w);
    // The window is centred on the 1024 x 768 screen at each density, with coordinates rounded
    // down.
    ASSERT_EQ(g, (Geometry{(1024 - c.width) / 2, (768 - c.height) / 2, c.width, c.height}));
    const auto shot = Grab(x.dpy(), g.x, g.y, g.width, g.height);
    // At 192 pixels per inch the window is exactly the 2x picture's size, so each pixel has to
    // match it.
    if (c.dpi == 192) {
      vcl::TJPEGImage dense(res::background2x_jpg);
      const vcl::TBitmap& b = dense.Bitmap();
      int differing = 0;
      for (int y = 0; y < g.height; ++y)
        for (int xx = 0; xx < g.width; ++xx)
          differing += shot[std::size_t(y) * std::size_t(g.width) + std::size_t(xx)] != b.At(xx, y);
      EXPECT_EQ(differing, 0) << "pixels on screen that are not the 2x artwork's";
    }
    if (c.dpi == 144) {
      const std::string res_dir = std::string(SOURCE_DIR) + "/res/";
      const auto reduced = Lanczos(res_dir + "background2x.jpg", g.width, g.height);
      // The 1x artwork is one pixel larger than the window each way: its window part.
      const auto enlarged = Lanczos(res_dir + "background.jpg[466x293+0+0]", g.width, g.height);
      ASSERT_EQ(reduced.size(), shot.size());
      ASSERT_EQ(enlarged.size(), shot.size());
      // Each picture is scored against the 2x artwork reduced by Lanczos: the window should beat
      // the 1x artwork enlarged by the same filter, and pass 35 dB as well.
      const double ours = Psnr(shot, reduced), one_x = Psnr(enlarged, reduced);
      std::cout << "at 144 pixels per inch, PSNR against the 2x artwork reduced (Lanczos): "
                << "the window " << ours << " dB, the 1x artwork enlarged " << one_x << " dB\n";
      EXPECT_GT(ours, one_x);
      EXPECT_GT(ours, 35.0);
    }
    // The install hot spot's centre, scaled: on the painted green button, and it starts
    // the installer.
    const int ix = g.x + (170 + 63) * g.width / 466, iy = g.y + (146 + 19) * g.height / 293;
    const std::uint32_t px =
        shot[std::size_t(iy - g.y) * std::size_t(g.width) + std::size_t(ix - g.x)];
    const int r = (px >> 16) & 0xFF, gr = (px >> 8) & 0xFF, b = px & 0xFF;
    EXPECT_TRUE(gr > r + 40 && gr > b + 40) << std::hex << px << ": not the green button";
    ClickAt(x, ix, iy);
    EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
    // The Exit hot spot (kExitY = 200 + 19) scaled the same way. A code of 0 shows this launcher
    // has ended before the next case changes the density.
    ClickAt(x, g.x + (170 + 63) * g.width / 466, g.y + (200 + 19) * g.height / 293);
    EXPECT_EQ(l.process().Wait(3000ms), 0);
  }
}
