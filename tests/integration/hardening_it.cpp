// The launcher started and driven the way hostile users and odd desktops do it: odd
// pixels per inch, a server without the cursor font, closed standard descriptors, a
// palette display, a dying server, and a flood of clicks.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Carried.h"
#include "Pictures.h"
#include "harness.h"
#include "res.h"

using namespace it;
using namespace std::chrono_literals;

namespace {

// Replaces the root window's whole RESOURCE_MANAGER property with a one-line resource database, so
// any resources it held before are gone. XSync puts the property on the server before the caller
// starts the launcher, which must come after this call to read it.
void SetPixelsPerInch(XServer& x, int ppi) {
  const std::string db = "Xft.dpi:\t" + std::to_string(ppi) + "\n";
  XChangeProperty(x.dpy(), DefaultRootWindow(x.dpy()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(db.data()),
                  int(db.size()));
  XSync(x.dpy(), False);
}

// A field of /proc/PID/status in kB (VmRSS, VmHWM).
long StatusKb(pid_t pid, const std::string& field) {
  // Finds the first line that starts with "FIELD:" (rfind at 0 is a starts-with test). stol skips
  // the blanks after the colon and stops at the unit: "VmRSS:\t  5120 kB" gives 5120. Returns -1
  // if the file cannot be read or the field is not there.
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Counts the entries of /proc/PID/fd; directory_iterator throws if the process has already gone.
std::size_t OpenDescriptors(pid_t pid) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    ++n;
  return n;
}

// Children of `pid` that have ended but were not reaped.
int Zombies(pid_t pid) {
  // Walks every /proc entry and reads its stat line. Entries that are not processes, or that
  // vanished, have no readable stat and are skipped. The command name in parentheses may itself
  // hold spaces or ')', so the last ')' is searched; two characters past it come the state and the
  // parent pid: "77 (sleep) Z 40 ..." counts for pid 40.
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(e.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    n += ppid == pid && state == 'Z';
  }
  return n;
}

// Reads the number after the first "pid=" in an installer log line; stoi stops at the first
// character that is not a digit.
pid_t InstallerPid(const std::string& log_line) {
  return std::stoi(log_line.substr(log_line.find("pid=") + 4));
}

}  // namespace

// Each case pairs a pixels-per-inch setting with the text height and frame size it should give.
// Each case needs its own server, because the setting must be on the root before the launcher
// starts.
TEST(PixelsPerInchIT, BelowOneHundredPixelsTheGrowInArrivesAndTheLauncherAnswers) {
  // Xft.dpi 24 to 33 scales the launcher under 100 pixels high: a hundredth of it is 0.
  const struct {
    int ppi, text_height, width, height;
  } cases[] = {{24, 3, 108, 68}, {33, 4, 143, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ppi);
    XServer x;
    SetPixelsPerInch(x, c.ppi);
    Medium m;
    Launcher l(x, m);
    Window w = 0;
    // Polls until the window exists, is mapped and has reached the scaled full size, so the
    // grow-in must have run to its end.
    ASSERT_TRUE(WaitFor([&] {
      if (!w) w = l.Find("frm_utama");
      return w && l.Mapped(w) && l.Where(w).width == c.width && l.Where(w).height == c.height;
    })) << (w ? ToString(l.Where(w)) : "no window");
    // The exit button, scaled with the layout.
    const Geometry g = l.Where(w);
    // The design's exit point (233, 219) scaled by text height over 13 with integer division: at
    // text height 3 this is (53, 50).
    ClickAt(x, g.x + 233 * c.text_height / 13, g.y + 219 * c.text_height / 13);
    EXPECT_EQ(l.process().Wait(3000ms), 0);
  }
}

// At 960 the size is ten times the 466 x 293 design, so the wait allows 30 s. VmHWM is the peak
// resident size, which catches a spike that has already been freed.
TEST(PixelsPerInchIT, AtTheLargestSettingMemoryStaysBounded) {
  XServer x;
  SetPixelsPerInch(x, 960);
  Medium m;
  Launcher l(x, m);
  Window w = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!w) w = l.Find("frm_utama");
        return w && l.Mapped(w) && l.Where(w).width == 4660 && l.Where(w).height == 2930;
      },
      30s))
      << (w ? ToString(l.Where(w)) : "no window");
  // Ten times the design: a 4660 x 2930 frame and its scaled artwork, nothing more.
  EXPECT_LT(StatusKb(l.process().pid(), "VmHWM"), 400 * 1024);
}

TEST(CursorFontIT, WithoutTheServersCursorFontTheLauncherStillAnswers) {
  XServer x;
  // "fp=" replaces the whole font path with the Type1 directory alone; the assertion requires xset
  // to report success.
  ASSERT_EQ(std::system(("xset -display " + x.name() + " fp= /usr/share/fonts/X11/Type1").c_str()),
            0);
  Medium m;
  Launcher l(x, m);
  const Geometry g = l.Where(l.AwaitFullSize());
  // The pointer over a hot spot and the background asks for both cursors.
  Xdo(x, "mousemove " + std::to_string(g.x + 233) + " " + std::to_string(g.y + 165) +
             " sleep 0.1 mousemove " + std::to_string(g.x + 80) + " " + std::to_string(g.y + 180) +
             " sleep 0.1");
  ClickAt(x, g.x + 233, g.y + 219);
  EXPECT_EQ(l.process().Wait(3000ms), 0) << l.process().Stderr();
  EXPECT_EQ(ForeignLines(l.process().Stderr()), std::vector<std::string>{});
}

TEST(DescriptorsIT, StartedWithZeroToTwoClosedItAndTheInstallerStillHaveThem) {
  XServer x;
  Medium m;
  // Starts the launcher with its standard descriptors closed, as the test name says; the installer
  // must still get descriptors 0 to 2.
  Launcher l(x, m, SETUP_BINARY, StdErr::kClosed);
  const Geometry g = l.Where(l.AwaitFullSize());
  // Another client destroys the hidden notice window: the launcher's own destroy of it
  // at exit then fails, and says so on standard error.
  const Window notice = l.Find("frm_msg");
  ASSERT_NE(notice, 0u);
  XDestroyWindow(x.dpy(), notice);
  XSync(x.dpy(), False);
  ClickAt(x, g.x + 233, g.y + 165);
  ASSERT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
  // The installer's pid comes from its log line, and its descriptors are checked through /proc.
  const std::string proc = "/proc/" + std::to_string(InstallerPid(m.InstallerLog()[0])) + "/fd/";
  for (const char* fd : {"0", "1", "2"})
    EXPECT_TRUE(std::filesystem::exists(proc + fd)) << "the installer's descriptor " << fd;
  ClickAt(x, g.x + 233, g.y + 219);
  EXPECT_EQ(l.process().Wait(3000ms), 0);
}

// The launcher is handed descriptor 50 without close-on-exec, so only the fallback that
// closes descriptors one by one keeps it from the installer.
TEST(DescriptorsIT, OnAKernelWithoutCloseRangeTheInstallerStillHoldsOnlyZeroToTwo) {
  XServer x;
  Medium m;
  Launcher l(x, m,
             std::vector<std::string>{NO_CLOSE_RANGE_BINARY, "--open-fd", "50", SETUP_BINARY});
  const Geometry g = l.Where(l.AwaitFullSize());
  ClickAt(x, g.x + kInstallX, g.y + kInstallY);
  ASSERT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; })) << l.process().Stderr();
  const pid_t installer = InstallerPid(m.InstallerLog()[0]);
  const std::string proc = "/proc/" + std::to_string(installer);
  // The stand-in ends as `sleep`: from then on its descriptors are the ones it was given.
  ASSERT_TRUE(WaitFor([&] {
    std::ifstream comm(proc + "/comm");
    std::string name;
    return std::getline(comm, name) && name == "sleep";
  }));
  std::vector<std::string> held;
  for (const auto& e : std::filesystem::directory_iterator(proc + "/fd"))
    held.push_back(e.path().filename().string());
  // Names are sorted as strings before comparing, because directory order is unspecified.
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<std::string>{"0", "1", "2"}));
  ClickAt(x, g.x + kExitX, g.y + kExitY);
  EXPECT_EQ(l.process().Wait(3000ms), 0) << l.process().Stderr();
}

TEST(LostServerIT, DuringTheGrowInAndWhenIdleOneLineAndExitCodeOne) {
  // Two rounds, each with a fresh server: the launcher is stopped at its first map, or it is left
  // idle at full size.
  for (const bool idle : {false, true}) {
    SCOPED_TRACE(idle ? "idle" : "during the grow-in");
    XServer x;
    Display* d = x.dpy();
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    Medium m;
    Launcher l(x, m);
    const pid_t pid = l.process().pid();
    if (idle) {
      l.AwaitFullSize();
    } else {
      // Held still at its first map, so the server goes away mid-growth.
      const Window w = HaltAtFirstMap(x, l);
      ASSERT_NE(w, 0u) << "no window was mapped";
      EXPECT_LT(l.Where(w).height, 293) << "the grow-in had already ended";
    }
    x.Kill();
    // Resumes the launcher stopped by HaltAtFirstMap. In the idle round the process is already
    // running, so the signal changes nothing.
    kill(pid, SIGCONT);
    // Ended by the lost connection itself, not by any time limit of its own.
    EXPECT_EQ(l.process().Wait(3000ms), 1);
    const std::string err = l.process().Stderr();
    // Exactly one newline: the launcher must write one line and nothing after it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("lost the connection to the X server"), std::string::npos) << err;
    EXPECT_EQ(ForeignLines(err), std::vector<std::string>{});
  }
}

TEST(LostServerIT, WithStandardErrorAPipeNobodyReadsTheExitCodeIsStillOne) {
  XServer x;
  Medium m;
  // Standard error is a pipe with no reader, so writing the lost-server line would raise SIGPIPE.
  // An exit code of 1 shows the launcher ended through its own exit path.
  Launcher l(x, m, SETUP_BINARY, StdErr::kBrokenPipe);
  l.AwaitFullSize();
  x.Kill();
  EXPECT_EQ(l.process().Wait(1000ms), 1) << "ended by SIGPIPE rather than by its own exit";
}

TEST(PaletteDisplayIT, OnAnEightBitDisplayTheArtworkShowsAndTheHotSpotsWork) {
  // An 8-bit server, so window pixels are colormap indices rather than RGB.
  XServer x(1024, 768, "", 8);
  ASSERT_EQ(DefaultDepth(x.dpy(), DefaultScreen(x.dpy())), 8);
  Medium m;
  Launcher l(x, m);
  const Geometry g = l.Where(l.AwaitFullSize());
  // Gives the launcher a moment to paint before the root's pixels are read.
  std::this_thread::sleep_for(100ms);
  // The screen's pixels are palette entries: look their colours up.
  XImage* img = XGetImage(x.dpy(), DefaultRootWindow(x.dpy()), g.x, g.y, unsigned(g.width),
                          unsigned(g.height), AllPlanes, ZPixmap);
  ASSERT_NE(img, nullptr);
  std::vector<XColor> map(256);
  // Each entry's pixel is set to its index; XQueryColors then fills in its 16-bit RGB, which the
  // loop below shifts down to 8 bits.
  for (unsigned long i = 0; i < map.size(); ++i) map[i].pixel = i;
  XQueryColors(x.dpy(), DefaultColormap(x.dpy(), 0), map.data(), int(map.size()));
  vcl::TJPEGImage artwork(res::background_jpg);
  const vcl::TBitmap& art = artwork.Bitmap();
  // Dithering mixes neighbouring cube colours: compare 4 x 4 block averages.
  double error = 0;
  int blocks = 0;
  // Only whole 4 x 4 blocks are compared: a 466 x 293 frame gives 116 x 73 blocks, and the last
  // columns and row are skipped. The artwork is read at the same coordinates as the window, as a
  // packed 0xRRGGBB value.
  for (int by = 0; by + 4 <= g.height; by += 4)
    for (int bx = 0; bx + 4 <= g.width; bx += 4) {
      double shown[3] = {0, 0, 0}, want[3] = {0, 0, 0};
      for (int y = by; y < by + 4; ++y)
        for (int x0 = bx; x0 < bx + 4; ++x0) {
          const XColor& c = map[XGetPixel(img, x0, y) & 0xFF];
          shown[0] += c.red >> 8;
          shown[1] += c.green >> 8;
          shown[2] += c.blue >> 8;
          const vcl::TColor a = art.At(x0, y);
          want[0] += (a >> 16) & 0xFF;
          want[1] += (a >> 8) & 0xFF;
          want[2] += a & 0xFF;
        }
      // Each channel sum covers 16 pixels, so dividing the difference by 16 gives the difference
      // of the block means.
      for (int ch = 0; ch < 3; ++ch) error += std::abs(shown[ch] - want[ch]) / 16;
      ++blocks;
    }
  XDestroyImage(img);
  // The mean error per block and channel, on a 0 to 255 scale.
  EXPECT_LT(error / (3 * blocks), 12.0) << "mean error per channel, of 255";
  ClickAt(x, g.x + 233, g.y + 165);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
  ClickAt(x, g.x + 233, g.y + 219);
  EXPECT_EQ(l.process().Wait(3000ms), 0);
}

TEST(LoadIT, TwoHundredQuickInstallClicksStartTwoHundredInstallersAndLeaveNothingBehind) {
  XServer x;
  Medium m;
  Launcher l(x, m);
  const Geometry g = l.Where(l.AwaitFullSize());
  const pid_t pid = l.process().pid();
  ClickAt(x, g.x + 233, g.y + 165);  // the first click warms up what every click uses
  ASSERT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }));
  // Baselines are taken after the first click, so one-time allocations are not counted as growth.
  const std::size_t fds = OpenDescriptors(pid);
  const long rss = StatusKb(pid, "VmRSS");
  Xdo(x, "mousemove " + std::to_string(g.x + 233) + " " + std::to_string(g.y + 165) +
             " click --repeat 200 --delay 1 1");
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 201; }, 30s))
      << m.InstallerLog().size() << " installers started";
  // After 201 log lines have appeared, waits a little longer to check that no extra installer
  // starts late.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(m.InstallerLog().size(), 201u);
  // No unreaped children and an unchanged descriptor count show that each installer was waited for
  // and left nothing open.
  EXPECT_EQ(Zombies(pid), 0);
  EXPECT_EQ(OpenDescriptors(pid), fds);
  EXPECT_LT(StatusKb(pid, "VmRSS") - rss, 1024) << "kB grown over 200 clicks";
  ClickAt(x, g.x + 233, g.y + 219);
  EXPECT_EQ(l.process().Wait(3000ms), 0);
}

TEST(MemcheckIT, AFullRunHasNoInvalidAccessAndLosesNothingOfItsOwn) {
  // Valgrind and sanitizer builds do not mix, so this test runs only on the plain build.
  if (SETUP_SANITIZED) GTEST_SKIP() << "this build runs under the sanitizers instead";
  XServer x;
  Medium m;
  const std::string log = (m.dir() / "memcheck.log").string();
  Launcher l(
      x, m,
      {"valgrind", "--tool=memcheck", "--leak-check=full", "--errors-for-leak-kinds=definite",
       "--error-exitcode=99", "--child-silent-after-fork=yes", "--log-file=" + log, SETUP_BINARY});
  const Window w = l.AwaitFullSize(60s);
  const Geometry g = l.Where(w);
  ASSERT_EQ(g, (Geometry{279, 237, 466, 293})) << "the grow-in did not end";
  ClickAt(x, g.x + 233, g.y + 165);
  EXPECT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }, 10s));
  // Touches each path: install, the opener at (234, 275), a right-button drag of (-90, -50), then
  // exit at its moved place.
  ClickAt(x, g.x + 234, g.y + 275);
  EXPECT_TRUE(WaitFor([&] { return m.OpenerLog().size() == 1; }, 10s));
  Drag(x, 3, g.x + 60, g.y + 200, g.x + 60 - 90, g.y + 200 - 50);
  ASSERT_TRUE(WaitFor([&] { return l.Where(w).x == g.x - 90; }, 10s)) << ToString(l.Where(w));
  ClickAt(x, g.x - 90 + 233, g.y - 50 + 219);
  EXPECT_EQ(l.process().Wait(60s), 0) << "99 is memcheck's: see its report";
  std::ifstream in(log);
  std::stringstream report;
  report << in.rdbuf();
  EXPECT_NE(report.str().find("ERROR SUMMARY: 0 errors"), std::string::npos) << report.str();
}

// A copy of the launcher whose carried window is missing, cut short, damaged anywhere
// or from another version says so on standard error and exits with 1 before it shows
// or starts anything.
TEST(CarriedIT, ADamagedCopySaysSoAndStartsNothing) {
  std::ifstream in(SETUP_BINARY, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // ElfEnd looks only at the first 64 KiB and yields the offset where the ELF image ends; the
  // carried data must start there, inside the file.
  const auto end = carried::ElfEnd(reinterpret_cast<const unsigned char*>(good.data()),
                                   std::min<std::size_t>(good.size(), 65536));
  ASSERT_TRUE(end && *end < good.size());
  const std::size_t form = good.find("SETUP FORM 1\n", *end);
  ASSERT_NE(form, std::string::npos);
  const auto flipped = [&good](std::size_t at) {
    std::string b = good;
    // Toggles one bit (0x10) of a single byte and leaves the rest of the copy intact.
    b[at] = char(b[at] ^ 0x10);
    return b;
  };
  std::string other = good;
  // Changes the 15th byte of the carried header to '2', turning the version in "SETUP-CARRIED-..."
  // into 2.
  other[*end + 14] = '2';  // "SETUP-CARRIED-2"
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"nothing carried", good.substr(0, *end), "it carries no window"},
      {"cut in its form", good.substr(0, form + 60), "is damaged"},
      {"cut in a picture", good.substr(0, good.size() - 1000), "a part is cut short"},
      {"a byte of its form", flipped(form + 40), "its checksum does not match"},
      {"a byte of a picture", flipped(good.size() - 5000), "its size or checksum does not match"},
      {"a byte of its table", flipped(*end + 21), "lacks its part"},
      {"another version", other, "another version of this launcher"},
  };
  XServer x;
  Medium m;
  for (const auto& c : cases) {
    // All cases reuse one path, truncated and made executable for the owner, and share one server.
    // Each case must end with exit 1, print both the common line and its own phrase, and start no
    // installer.
    const fs::path copy = m.dir() / "SETUP.damaged";
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << c.bytes;
    fs::permissions(copy, fs::perms::owner_all);
    Launcher l(x, m, copy.string());
    EXPECT_EQ(l.process().Wait(5000ms), 1) << c.what;
    const std::string err = l.process().Stderr();
    EXPECT_NE(err.find("This launcher cannot show its window: "), std::string::npos)
        << c.what << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
    EXPECT_TRUE(m.InstallerLog().empty()) << c.what;
  }
}
