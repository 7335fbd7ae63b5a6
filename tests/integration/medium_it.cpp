// The medium a publisher ships, built by scripts/medium.sh as make medium does, read back
// with real tools, and started as a desktop starts it. Run by make test after the Windows
// build (WINDOWS_BUILD and WINEPREFIX name it; without them the Windows parts are
// skipped).
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "Pictures.h"
#include "harness.h"

using namespace it;
using namespace std::chrono_literals;

namespace {

const fs::path kTop = SOURCE_DIR;

// Runs a shell command; its exit code and everything it printed.
std::pair<int, std::string> Shell(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, ""};
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string Quote(const fs::path& p) {
  std::string quoted = "'";  // in steps: GCC 12 misreports the one-line form (-Wrestrict)
  quoted += p.string();
  quoted += "'";
  return quoted;
}

// Builds a medium into a fresh folder; the folder, or empty when the build failed.
// `before` runs first in the same shell (umask 002).
fs::path BuildMedium(const std::string& settings, std::string* output = nullptr,
                     const std::string& before = "true") {
  char tmpl[] = "/tmp/medium-build-XXXXXX";
  const fs::path out = mkdtemp(tmpl);
  const auto [code, text] =
      Shell("cd " + Quote(kTop) + " && " + before + " && OUT=" + Quote(out) + " " + settings +
            " BUILD=" + Quote(fs::path(BUILD_DIR).filename()) + " ./scripts/medium.sh");
  if (output) *output = text;
  if (code != 0) {
    std::fprintf(stderr, "%s\n", text.c_str());
    fs::remove_all(out);
    return {};
  }
  return out;
}

class MediumIT : public ::testing::Test {
 protected:
  // The demo's medium, built once for every test here, its SETUP.EXE signed with a
  // certificate made for the test.
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/medium-sign-XXXXXX";
    signing_ = mkdtemp(tmpl);
    const auto [code, text] =
        Shell("cd " + Quote(signing_) +
              " && openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/CN=Example Test "
              "Publisher' -keyout key.pem -out cert.pem");
    if (code != 0) std::fprintf(stderr, "%s\n", text.c_str());
    demo_ = BuildMedium(Signed());
  }
  static std::string Signed() {
    return "DEMO=1 SIGN_CERT=" + Quote(signing_ / "cert.pem") +
           " SIGN_KEY=" + Quote(signing_ / "key.pem");
  }
  static void TearDownTestSuite() {
    if (!demo_.empty()) fs::remove_all(demo_);
    fs::remove_all(signing_);
  }
  void SetUp() override { ASSERT_FALSE(demo_.empty()) << "make medium failed"; }
  static fs::path demo_;
  static fs::path signing_;
};
fs::path MediumIT::demo_;
fs::path MediumIT::signing_;

}  // namespace

TEST_F(MediumIT, TheImageKeepsExecuteBitsLongNamesAndTheAutorunFiles) {
  const fs::path iso = demo_ / "medium.iso";
  // Rock Ridge, as Linux mounts it: the launcher and autorun executable.
  const auto [rr_code, rr] = Shell("xorriso -indev " + Quote(iso) + " -find / -exec lsdl --");
  ASSERT_EQ(rr_code, 0) << rr;
  for (const char* file : {"'/SETUP.x86_64'", "'/SETUP.aarch64'", "'/autorun'"}) {
    const auto at = rr.find(file);
    ASSERT_NE(at, std::string::npos) << file << " missing:\n" << rr;
    const auto line_start = rr.rfind('\n', at) + 1;
    EXPECT_EQ(rr.substr(line_start, 10), "-rwxr-xr-x") << rr.substr(line_start, at - line_start);
  }
  for (const char* file : {"'/SETUP.EXE'", "'/autorun.inf'", "'/Setup/setup qrb.exe'"})
    EXPECT_NE(rr.find(file), std::string::npos) << file << " missing:\n" << rr;
  // Joliet, as Windows reads it: the long name with its space and lower case (without
  // Joliet the same reading gives the ISO 9660 names, SETUP/SETUP_QR.EXE).
  const auto [j_code, joliet] =
      Shell("xorriso -read_fs norock -indev " + Quote(iso) + " -find / -name '*' --");
  ASSERT_EQ(j_code, 0) << joliet;
  EXPECT_NE(joliet.find("'/Setup/setup qrb.exe'"), std::string::npos) << joliet;
  EXPECT_NE(joliet.find("'/SETUP.EXE'"), std::string::npos) << joliet;
  // No two names that a case-insensitive file system would take for one.
  std::set<std::string> folded;
  std::istringstream names(joliet);
  for (std::string line; std::getline(names, line);) {
    if (line.empty() || line[0] != '\'') continue;
    std::string lower = line;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(folded.insert(lower).second) << "clash: " << line;
  }
  std::ifstream inf(demo_ / "root" / "autorun.inf", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(inf)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "[autorun]\r\nopen=SETUP.EXE\r\nicon=SETUP.EXE\r\nlabel=SETUP\r\n");
  const auto [v_code, volume] = Shell("xorriso -indev " + Quote(iso) + " -pvd_info");
  EXPECT_NE(volume.find("Volume Id    : SETUP"), std::string::npos) << volume;
}

// SETUP.EXE carries an Authenticode signature that verifies against the certificate
// it was signed with, naming the product and its address.
TEST_F(MediumIT, SetupExeIsSignedWithThePublishersCertificate) {
  const auto [code, text] = Shell("osslsigncode verify -CAfile " + Quote(signing_ / "cert.pem") +
                                  " -in " + Quote(demo_ / "root" / "SETUP.EXE"));
  EXPECT_EQ(code, 0) << text;
  EXPECT_NE(text.find("Signature verification: ok"), std::string::npos) << text;
  EXPECT_NE(text.find("Example Test Publisher"), std::string::npos) << text;
  EXPECT_NE(text.find("QRB - Quick Report Builder"), std::string::npos) << text;
  // A key that is not the certificate's is refused before anything is built.
  const auto [other_code, other] =
      Shell("cd " + Quote(signing_) + " && openssl genpkey -algorithm RSA -out other.pem");
  ASSERT_EQ(other_code, 0) << other;
  std::string said;
  EXPECT_TRUE(BuildMedium("DEMO=1 SIGN_CERT=" + Quote(signing_ / "cert.pem") +
                              " SIGN_KEY=" + Quote(signing_ / "other.pem"),
                          &said)
                  .empty());
  EXPECT_NE(said.find("refused: SIGN_KEY is not the key of SIGN_CERT"), std::string::npos) << said;
  EXPECT_EQ(said.find("building"), std::string::npos) << said;
}

// The same commit and inputs give the same bytes: a second build, into another folder
// and later, makes the same launchers, checksums and image; the checksums hold.
TEST_F(MediumIT, ASecondBuildIsTheSameBytesAndTheChecksumsHold) {
  const auto [sum_code, sums] =
      Shell("cd " + Quote(demo_ / "root") + " && sha256sum -c SHA256SUMS");
  EXPECT_EQ(sum_code, 0) << sums;
  for (const char* file : {"SETUP.EXE: OK", "SETUP.x86_64: OK", "SETUP.aarch64: OK", "autorun: OK",
                           "autorun.inf: OK", "Setup/setup qrb.exe: OK"})
    EXPECT_NE(sums.find(file), std::string::npos) << sums;

  // Again under another umask, as a user whose files are group-writable builds.
  const fs::path again = BuildMedium(Signed(), nullptr, "umask 002");
  ASSERT_FALSE(again.empty());
  const auto bytes = [](const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const char* file : {"root/SETUP.EXE", "root/SETUP.x86_64", "root/SETUP.aarch64",
                           "root/SHA256SUMS", "medium.iso"})
    EXPECT_TRUE(bytes(demo_ / file) == bytes(again / file)) << file << " differs (umask 002)";
  fs::remove_all(again);

  // And from a copy of the checkout that another user owns, as root builds it: git
  // calls such a checkout dubious, and the commit's time must still be read.
  if (geteuid() != 0) return;
  char tmpl[] = "/tmp/medium-owned-XXXXXX";
  const fs::path copy = mkdtemp(tmpl);
  auto [code, text] = Shell("tar -C " + Quote(kTop) + " --exclude='./build*' -cf - . | tar -C " +
                            Quote(copy) + " -xf - && chown -R nobody " + Quote(copy));
  ASSERT_EQ(code, 0) << text;
  char out_tmpl[] = "/tmp/medium-build-XXXXXX";
  const fs::path out = mkdtemp(out_tmpl);
  std::tie(code, text) =
      Shell("cd " + Quote(copy) + " && OUT=" + Quote(out) + " BUILD=" + Quote(BUILD_DIR) +
            " OLD_LINUX=" + Quote(kTop / "build-old-linux") + " WINDOWS_DEPS=" +
            Quote(kTop / "build-win" / "deps") + " " + Signed() + " ./scripts/medium.sh");
  EXPECT_EQ(code, 0) << text;
  EXPECT_NE(text.find("(the commit's time)"), std::string::npos) << text;
  for (const char* file : {"root/SETUP.EXE", "root/SETUP.x86_64", "root/SETUP.aarch64",
                           "root/SHA256SUMS", "medium.iso"})
    EXPECT_TRUE(bytes(demo_ / file) == bytes(out / file)) << file << " differs (another owner)";
  fs::remove_all(out);
  fs::remove_all(copy);
}

TEST_F(MediumIT, ExtractedAndStartedAsADesktopDoesAutorunBringsUpTheLauncher) {
  Medium m(false);
  const fs::path root = m.dir() / "cdrom";
  const auto [code, text] =
      Shell("osirrox -indev " + Quote(demo_ / "medium.iso") + " -extract / " + Quote(root));
  ASSERT_EQ(code, 0) << text;
  XServer x;
  // The desktop runs autorun with the medium's root as current directory.
  Launcher l(x, m, std::vector<std::string>{(root / "autorun").string()});
  const Window w = l.AwaitFullSize(10s);
  const Geometry g = l.Where(w);
  EXPECT_EQ(g, (Geometry{279, 237, 466, 293}));
  // The demo's installer is a Windows program: on Linux it goes to the desktop's opener
  // (which starts it where a handler for Windows programs is installed).
  ClickAt(x, g.x + 233, g.y + 165);
  ASSERT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }));
  EXPECT_NE(m.OpenerLog()[0].find("Setup/setup qrb.exe"), std::string::npos) << m.OpenerLog()[0];
  ClickAt(x, g.x + 233, g.y + 219);
  EXPECT_EQ(l.process().Wait(), 0);
}

// The Linux launcher must start on the old distributions a medium meets: it may need no
// glibc symbol newer than 2.17 (CentOS 7, Ubuntu 14.04), and it ships stripped.
TEST_F(MediumIT, TheLinuxLauncherNeedsNoGlibcSymbolNewerThan2_17AndIsStripped) {
  const fs::path launcher = demo_ / "root" / "SETUP.x86_64";
  const auto [code, symbols] = Shell("objdump -T " + Quote(launcher));
  ASSERT_EQ(code, 0) << symbols;
  std::set<std::string> newer;
  int versions = 0;
  for (std::size_t at = symbols.find("GLIBC_2."); at != std::string::npos;
       at = symbols.find("GLIBC_2.", at + 1)) {
    const int minor = std::atoi(symbols.c_str() + at + 8);
    ++versions;
    if (minor > 17) newer.insert(symbols.substr(at, symbols.find_first_of(") \n", at) - at));
  }
  EXPECT_GT(versions, 0) << "no versioned glibc symbol read at all:\n" << symbols;
  EXPECT_EQ(newer, std::set<std::string>{});
  const auto [t_code, table] = Shell("objdump -t " + Quote(launcher));
  EXPECT_NE(table.find("no symbols"), std::string::npos) << "not stripped";
}

// The launcher for 64-bit ARM: an AArch64 program, stripped, needing no glibc symbol
// newer than 2.17 (aarch64's first glibc), and the picture libraries inside it.
TEST_F(MediumIT, TheArmLauncherIsAnAArch64ProgramNeedingNoGlibcNewerThan2_17) {
  const fs::path launcher = demo_ / "root" / "SETUP.aarch64";
  const auto [code, header] = Shell("readelf -h " + Quote(launcher));
  ASSERT_EQ(code, 0) << header;
  EXPECT_NE(header.find("AArch64"), std::string::npos) << header;
  const auto [v_code, versions] = Shell("readelf -V -W " + Quote(launcher));
  ASSERT_EQ(v_code, 0) << versions;
  std::set<std::string> newer;
  int seen = 0;
  for (std::size_t at = versions.find("GLIBC_2."); at != std::string::npos;
       at = versions.find("GLIBC_2.", at + 1)) {
    ++seen;
    if (std::atoi(versions.c_str() + at + 8) > 17)
      newer.insert(versions.substr(at, versions.find_first_of(" \n", at) - at));
  }
  EXPECT_GT(seen, 0) << versions;
  EXPECT_EQ(newer, std::set<std::string>{});
  const auto [d_code, dynamic] = Shell("readelf -d " + Quote(launcher));
  EXPECT_EQ(dynamic.find("libjpeg"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find("libgif"), std::string::npos) << dynamic;
  const auto [s_code, sections] = Shell("readelf -S -W " + Quote(launcher));
  EXPECT_EQ(sections.find(".symtab"), std::string::npos) << "not stripped";
}

// Run under qemu-aarch64 with the Debian 11 root's arm64 libraries, against the test's
// own X server: it grows in centred, starts the installer from the medium's root, and
// its exit gives 0.
TEST_F(MediumIT, UnderQemuTheArmLauncherGrowsInInstallsAndExits) {
  const fs::path old_root = kTop / "build-old-linux" / "root";
  ASSERT_TRUE(fs::exists(old_root / ".arm64-ready"))
      << "the medium's build added no arm64 libraries";
  Medium m(false);
  const fs::path root = m.dir() / "cdrom";
  fs::copy(demo_ / "root", root, fs::copy_options::recursive);
  std::ofstream(root / "Setup" / "setup qrb.exe", std::ios::trunc)
      << "#!/bin/sh\necho \"dir=$(pwd)\" >> '" << (m.dir() / "installer.log").string() << "'\n";
  fs::permissions(root / "Setup" / "setup qrb.exe", fs::perms::owner_all);
  XServer x;
  Launcher l(x, m,
             std::vector<std::string>{"qemu-aarch64", "-L", old_root.string(), "./SETUP.aarch64"},
             root);
  const Window w = l.AwaitFullSize(60s);
  const Geometry g = l.Where(w);
  EXPECT_EQ(g, (Geometry{279, 237, 466, 293}));
  ClickAt(x, g.x + kInstallX, g.y + kInstallY);
  ASSERT_TRUE(WaitFor([&] { return m.InstallerLog().size() == 1; }, 20s)) << l.process().Stderr();
  EXPECT_EQ(m.InstallerLog()[0], "dir=" + root.string());
  ClickAt(x, g.x + kExitX, g.y + kExitY);
  EXPECT_EQ(l.process().Wait(20s), 0) << l.process().Stderr();
}

// On a machine the medium has no launcher for, autorun says which machines it serves.
TEST_F(MediumIT, OnAnotherMachineAutorunSaysWhichMachinesTheMediumServes) {
  Medium m(false);
  std::ofstream(m.dir() / "bin" / "uname") << "#!/bin/sh\necho riscv64\n";
  fs::permissions(m.dir() / "bin" / "uname", fs::perms::owner_all);
  const auto [code, text] =
      Shell("PATH=" + Quote(m.dir() / "bin") + ":$PATH " + Quote(demo_ / "root" / "autorun"));
  EXPECT_EQ(code, 1) << text;
  EXPECT_NE(text.find("runs on Linux on 64-bit PCs (x86_64) and on 64-bit ARM (aarch64); this "
                      "machine is riscv64"),
            std::string::npos)
      << text;
}

// The old root keeps its build between media. Built from another checkout whose changed
// file carries an older time than the object built before (a checkout made earlier, a
// file restored with its time), the launcher still has the change.
TEST_F(MediumIT, TheOldRootsKeptBuildTakesEveryChangedFileWhateverItsTime) {
  char tmpl[] = "/tmp/medium-checkout-XXXXXX";
  const fs::path checkout = mkdtemp(tmpl);
  const std::string build =
      "cd " + Quote(checkout) + " && ARTWORK=" + Quote(kTop / "res/background.jpg") +
      " NOTICE=" + Quote(kTop / "res/notice.gif") + " ICON=" + Quote(kTop / "res/MAINICON.ico") +
      " URL=http://www.example.com/ ./scripts/old-linux.sh " + Quote(kTop / "build-old-linux") +
      " ";
  auto [code, text] =
      Shell("tar -C " + Quote(kTop) + " --exclude='./build*' --exclude=./.git -cf - . | tar -C " +
            Quote(checkout) + " -xf - && " + build + "first");
  ASSERT_EQ(code, 0) << text;
  std::tie(code, text) =
      Shell("cd " + Quote(checkout) +
            " && sed -i 's/the X server did not answer within/no answer from the X server within/' "
            "backends/x11/Connection.cpp && touch -d 2001-01-01 backends/x11/Connection.cpp && " +
            build + "second && grep -c 'no answer from the X server within' second");
  EXPECT_EQ(code, 0) << "the launcher was built from a stale object\n" << text;
  fs::remove_all(checkout);
}

// The medium's root, run inside a Debian 11 root file system (glibc 2.31, the libraries
// of its time) as a user of such a system runs it: it grows in, stands centred, starts
// the installer from the medium's root, and exits with 0. The chroot reaches the test's
// X server through its abstract socket, which no file system root hides.
TEST_F(MediumIT, InADebian11RootTheLauncherStartsInstallsAndExits) {
  const fs::path old_root = kTop / "build-old-linux" / "root";
  if (geteuid() != 0) GTEST_SKIP() << "chroot needs root";
  ASSERT_TRUE(fs::exists(old_root / ".ready")) << "the medium's build made no Debian 11 root";
  std::string made = (old_root / "medium-XXXXXX").string();
  ASSERT_NE(mkdtemp(made.data()), nullptr);
  const fs::path there = made;
  const fs::path inside = "/" + there.filename().string();  // the same folder, seen inside
  fs::remove(there);
  fs::copy(demo_ / "root", there, fs::copy_options::recursive);
  // A stand-in installer that notes where it started.
  std::ofstream(there / "Setup" / "setup qrb.exe", std::ios::trunc)
      << "#!/bin/sh\necho \"dir=$(pwd)\" >> " << (inside / "installer.log").string() << "\n";
  fs::permissions(there / "Setup" / "setup qrb.exe", fs::perms::owner_all);
  {
    XServer x;
    Medium m(false);
    Launcher l(x, m,
               std::vector<std::string>{"chroot", old_root.string(), "env", "-C", inside.string(),
                                        "./SETUP.x86_64"});
    const Window w = l.AwaitFullSize(10s);
    ASSERT_NE(w, 0u) << l.process().Stderr();
    const Geometry g = l.Where(w);
    EXPECT_EQ(g, (Geometry{279, 237, 466, 293}));
    ClickAt(x, g.x + kInstallX, g.y + kInstallY);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(there / "installer.log"); }));
    std::ifstream log(there / "installer.log");
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "dir=" + inside.string());
    ClickAt(x, g.x + kExitX, g.y + kExitY);
    EXPECT_EQ(l.process().Wait(), 0) << l.process().Stderr();
  }
  fs::remove_all(there);
}

TEST_F(MediumIT, ExtractedAndStartedUnderWineSetupExeStartsTheInstaller) {
  const char* prefix = std::getenv("WINEPREFIX");
  if (!prefix) GTEST_SKIP() << "WINEPREFIX names no Wine prefix";
  Medium m(false);
  const fs::path root = m.dir() / "cdrom";
  const auto [code, text] =
      Shell("osirrox -indev " + Quote(demo_ / "medium.iso") + " -extract / " + Quote(root));
  ASSERT_EQ(code, 0) << text;
  Shell("chmod -R u+w " + Quote(root));  // the stand-in installer notes its start there
  XServer x;
  Process p({"wine", "SETUP.EXE"}, root,
            {"DISPLAY=" + x.name(), "WINEPREFIX=" + std::string(prefix), "WINEDEBUG=-all",
             "WINEDLLOVERRIDES=mscoree,mshtml=", m.path_env()});
  const auto full_size = [&] {
    const auto [c, info] = Shell("DISPLAY=" + x.name() + " xwininfo -root -tree");
    return info.find("\"Setup\": (\"setup.exe\" \"setup.exe\")  466x293+279+237") !=
           std::string::npos;
  };
  ASSERT_TRUE(WaitFor(full_size, 60s)) << p.Stderr();
  ClickAt(x, 279 + 233, 237 + 165);
  EXPECT_TRUE(WaitFor([&] { return fs::exists(root / "installer.log"); }, 20s));
  ClickAt(x, 279 + 233, 237 + 219);
  EXPECT_EQ(p.Wait(20s), 0);
  Shell("WINEPREFIX=" + std::string(prefix) + " wineserver -k");
}

// A publisher's picture that would make a failing launcher is refused, naming the file
// and what to change; one that may surprise them is built with a warning.
TEST(MediumCheckIT, RefusesAndWarnsBeforeAnythingIsBuilt) {
  static const int kSix[] = {72, 64, 48, 32, 24, 16};
  Medium m(false);
  const fs::path d = m.dir();
  const auto make = [&](const std::string& args) {
    const auto [code, text] = Shell("cd " + Quote(d) + " && convert " + args);
    ASSERT_EQ(code, 0) << text;
  };
  make("-size 466x293 xc:'#203c66' -quality 95 good.jpg");
  make("-size 300x200 xc:'#203c66' small.jpg");
  make(
      "-size 466x293 xc:'#203c66' -fill '#FF00FF' -draw 'rectangle 100,100 199,149' "
      "-quality 100 -sampling-factor 1x1 keyed.jpg");
  make(
      "-size 466x293 xc:'#203c66' -fill '#FF00FF' -draw 'rectangle 100,100 199,149' "
      "-quality 60 fringed.jpg");
  make(
      "-size 466x293 xc:'#203c66' -fill '#FF00FF' -draw 'circle 233,146 233,60' -quality 92 "
      "speckled.jpg");
  make("-size 1200x900 gradient:'#203c66-#668844' large.jpg");
  make("-size 466x293 xc:white -colorspace CMYK cmyk.jpg");
  make(
      "-size 500x300 xc:white -fill black -draw 'rectangle 10,10 50,50' -colors 16 "
      "opaque.gif");
  make("-size 32x32 xc:red one.ico");
  // The six images and what icon tools add today: a 256-pixel PNG and a 4-bit image.
  make(Quote(kTop / "res/MAINICON.ico") + " \\( " + Quote(kTop / "res/MAINICON.ico") +
       "'[0]' -resize 256x256 \\) \\( " + Quote(kTop / "res/MAINICON.ico") +
       "'[3]' -alpha off -colors 16 -type Palette \\) many.ico");
  {
    std::ifstream in(d / "good.jpg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(d / "damaged.jpg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  const std::string notice = (kTop / "res/notice.gif").string();
  const std::string icon = (kTop / "res/MAINICON.ico").string();
  const std::string url = "http://www.example.com/";
  const struct {
    std::string artwork, notice, icon, url;
    int code;
    std::string says;
  } cases[] = {
      {"good.jpg", notice, icon, url, 0, ""},
      {"damaged.jpg", notice, icon, url, 1, "refused: damaged.jpg: libjpeg cannot fully decode"},
      {"small.jpg", notice, icon, url, 1, "refused: small.jpg: the artwork is 300 x 200"},
      {"good.jpg", "opaque.gif", icon, url, 1,
       "refused: opaque.gif: the notice picture has no "
       "transparent entry"},
      {"good.jpg", notice, "one.ico", url, 1, "refused: one.ico: the icon has no 72 x 72 image"},
      {"good.jpg", notice, "many.ico", url, 0, ""},
      {"good.jpg", notice, icon, "www.example.com", 1,
       "refused: URL 'www.example.com': not an absolute http or https address"},
      {"good.jpg", notice, icon, "ftp://example.com/", 1, "not an absolute http or https"},
      {"good.jpg", notice, icon, "https://example.org/launch?from=medium", 0, ""},
      // Carried in ASCII, as browsers send it: what Windows' ANSI shell call keeps.
      {"good.jpg", notice, icon, "https://www.example.org/caf\u00e9?q=\u00fc&x=a b", 0,
       "carried as https://www.example.org/caf%C3%A9?q=%C3%BC&x=a%20b"},
      {"good.jpg", notice, icon, "https://b\u00fccher.example/", 1,
       "give it in its ASCII (Punycode) form, https://xn--bcher-kva.example/"},
      {"good.jpg", notice, icon, "http://x.org/\xff", 1, "it is not UTF-8 text"},
      {"good.jpg", notice, icon, "http://x.org:99999/", 1, "is not a number from 1 to 65535"},
      {"good.jpg", notice, icon, "http://x.org/" + std::string(888, 'a'), 1,
       "it is 901 characters long as the launcher carries it; the most it can be is 900"},
      {"good.jpg", notice, icon, "http://x.org/" + std::string(100000, 'a'), 1,
       "the most it can be is 900"},
      {"keyed.jpg", notice, icon, url, 0,
       "exactly RGB 255, 0, 255, the key colour: they will be see-through holes"},
      {"fringed.jpg", notice, icon, url, 0, "nearly the key colour but not it"},
      // A flat key-colour area, even at the highest quality, mostly decodes as 255, 0, 254.
      {"keyed.jpg", notice, icon, url, 0, "nearly the key colour but not it"},
      {"speckled.jpg", notice, icon, url, 0, "of them are scattered specks"},
      {"large.jpg", notice, icon, url, 0,
       "the artwork is 1200 x 900, larger than the window (466 x 293): the window shows its "
       "top-left 466 x 293, and the medium carries its top-left 467 x 295"},
      {"cmyk.jpg", notice, icon, url, 1, "refused: cmyk.jpg: the artwork is in CMYK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.artwork + " " + c.notice + " " + c.icon + " " + c.url);
    const auto [code, text] =
        Shell("cd " + Quote(d) + " && " + Quote(fs::path(BUILD_DIR) / "medium_check") + " " +
              c.artwork + " " + c.notice + " " + c.icon + " '" + c.url + "' shape.ppm");
    EXPECT_EQ(code, c.code) << text;
    if (c.says.empty())
      EXPECT_EQ(text.find("refused"), std::string::npos) << text;
    else
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
  EXPECT_TRUE(fs::exists(d / "shape.ppm")) << "no preview of the keyed artwork's shape";
  // A full disk is a refusal, never a medium built from half a file.
  const auto [full_code, full] =
      Shell("cd " + Quote(d) + " && " + Quote(fs::path(BUILD_DIR) / "medium_check") +
            " --icon-out /dev/full good.jpg " + notice + " " + icon + " " + url);
  EXPECT_EQ(full_code, 1) << full;
  EXPECT_NE(full.find("refused: /dev/full: cannot be written (No space left on device)"),
            std::string::npos)
      << full;

  // The icon the launchers carry: the six images alone.
  const auto [six_code, six_text] =
      Shell("cd " + Quote(d) + " && " + Quote(fs::path(BUILD_DIR) / "medium_check") +
            " --icon-out six.ico good.jpg " + notice + " many.ico " + url);
  ASSERT_EQ(six_code, 0) << six_text;
  {
    std::ifstream in(d / "six.ico", std::ios::binary);
    const std::vector<unsigned char> six((std::istreambuf_iterator<char>(in)), {});
    const auto images = vcl::ReadIcon({"six.ico", six.data(), six.size()});
    ASSERT_EQ(images.size(), 6u);
    ASSERT_GE(six.size(), 6u);
    EXPECT_EQ(six[4], 6) << "entries in the directory";
    for (std::size_t i = 0; i < images.size(); ++i) EXPECT_EQ(images[i].Size, kSix[i]);
  }

  // The publisher's identity and the volume label, each against what it must hold.
  const struct {
    std::string options;
    int code;
    std::string says;
  } named[] = {
      {"--company 'Caf\u00e9 & \"Co\"' --product 'A\\B' --version 3.1.4 --label 'PRODUCT 2'", 0,
       ""},
      {"--company ''", 1, "refused: COMPANY '': is missing"},
      {"--product \"$(printf 'a\tb')\"", 1, "PRODUCT 'a\tb': holds a control character"},
      {"--version 2.x", 1, "refused: VERSION '2.x': not a version"},
      {"--version 1.2.3.4.5", 1, "not a version"},
      {"--version 70000", 1, "not a version"},
      {"--label ''", 1, "refused: LABEL '': a volume label is 1 to 16 characters"},
      {"--label ABCDEFGHIJKLMNOPQ", 1, "a volume label is 1 to 16 characters"},
      {"--label \"IT'S\"", 1, "a volume label is 1 to 16 characters"},
      {"--label 'CAF\u00c9'", 1, "a volume label is 1 to 16 characters"},
  };
  for (const auto& c : named) {
    SCOPED_TRACE(c.options);
    const auto [code, text] =
        Shell("cd " + Quote(d) + " && " + Quote(fs::path(BUILD_DIR) / "medium_check") + " " +
              c.options + " good.jpg " + notice + " " + icon + " " + url);
    EXPECT_EQ(code, c.code) << text;
    if (c.says.empty())
      EXPECT_EQ(text.find("refused"), std::string::npos) << text;
    else
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
  // The artwork at twice the size, beside the 1x one.
  make("-size 932x586 xc:'#203c66' -quality 95 good2x.jpg");
  make(
      "-size 932x586 xc:'#203c66' -fill white -draw 'rectangle 300,300 600,400' -quality 95 "
      "painted2x.jpg");
  make(
      "-size 932x586 xc:'#203c66' -fill '#FF00FF' -draw 'rectangle 0,0 99,99' -quality 100 "
      "-sampling-factor 1x1 holes2x.jpg");
  make("-size 932x586 xc:'#203c66' PNG32:good2x.png");
  // PNGs with exact holes: a 10 x 10 corner at 1x, 20 x 20 at 2x (and moved by 2).
  make(
      "-size 466x293 xc:'#203c66' -alpha set -region 10x10 -alpha transparent +region "
      "PNG32:holes.png");
  make(
      "-size 932x586 xc:'#203c66' -alpha set -region 20x20 -alpha transparent +region "
      "PNG32:holes2x.png");
  make(
      "-size 932x586 xc:'#203c66' -alpha set -region 20x20+2+0 -alpha transparent +region "
      "PNG32:moved2x.png");
  // The 20 x 20 corner with every other column a hole: two of each block's four.
  std::string halves = "-size 932x586 xc:'#203c66' -alpha set";
  for (int x = 0; x < 20; x += 2)
    halves += " -region 1x20+" + std::to_string(x) + "+0 -alpha transparent +region";
  make(halves + " PNG32:halves2x.png");
  const struct {
    std::string artwork, artwork2x;
    int code;
    std::string says;
  } dense[] = {
      {"good.jpg", "good2x.jpg", 0, ""},
      {"good.jpg", "good.jpg", 1,
       "refused: good.jpg: the 2x artwork is 466 x 293; it must be exactly 932 x 586"},
      {"good.jpg", "painted2x.jpg", 0,
       "under the button 'Instal QRB' the 2x artwork, reduced to 1x, differs from the artwork"},
      {"good.jpg", "holes2x.jpg", 1, "must lie at twice the places of the artwork's"},
      {"good.jpg", "good2x.png", 0, ""},
      {"holes.png", "holes2x.png", 0, ""},
      {"holes.png", "moved2x.png", 1,
       "8 of the artwork's pixels are holes in one of the two pictures and not in the other: "
       "the 2x artwork's holes (alpha below half) must lie at twice the places"},
      {"holes.png", "good2x.jpg", 1, "64 of the artwork's pixels are holes in one of the two"},
      {"holes.png", "halves2x.png", 1, "64 of the artwork's pixels are holes in one of the two"},
      {"holes.png", "holes.png", 1, "the 2x artwork is 466 x 293; it must be exactly 932 x 586"},
      {"good.jpg", "damaged2x.jpg", 1, "libjpeg cannot fully decode the 2x artwork"},
  };
  {
    std::ifstream in(d / "good2x.jpg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(d / "damaged2x.jpg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  for (const auto& c : dense) {
    SCOPED_TRACE(c.artwork + " " + c.artwork2x);
    const auto [code, text] = Shell(
        "cd " + Quote(d) + " && " + Quote(fs::path(BUILD_DIR) / "medium_check") + " --artwork2x " +
        c.artwork2x + " " + c.artwork + " " + notice + " " + icon + " " + url);
    EXPECT_EQ(code, c.code) << text;
    if (c.says.empty())
      EXPECT_EQ(text.find("refused"), std::string::npos) << text;
    else
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
  // A PNG at 2x reaches the launchers as its colours and its holes, as the artwork does.
  fs::create_directories(d / "made");
  const auto [made_code, made_text] =
      Shell("cd " + Quote(d) + " && " + Quote(fs::path(BUILD_DIR) / "medium_check") +
            " --out made --artwork2x holes2x.png holes.png " + notice + " " + icon + " " + url);
  ASSERT_EQ(made_code, 0) << made_text;
  {
    std::ifstream in(d / "made" / "artwork2x-mask.gif", std::ios::binary);
    const std::vector<unsigned char> gif((std::istreambuf_iterator<char>(in)), {});
    vcl::TGIFImage mask({"artwork2x-mask.gif", gif.data(), gif.size()});
    const vcl::TBitmap& holes = mask.Bitmap();
    ASSERT_EQ(holes.Width, 932);
    ASSERT_EQ(holes.Height, 586);
    long wrong = 0;
    for (int y = 0; y < holes.Height; ++y)
      for (int x = 0; x < holes.Width; ++x)
        wrong += holes.IsTransparent(x, y) != (x < 20 && y < 20);
    EXPECT_EQ(wrong, 0) << "pixels of the 2x mask that are not the PNG's holes";
    EXPECT_TRUE(fs::exists(d / "made" / "artwork2x.jpg"));
  }
  // make medium stops at a refusal, before building anything.
  std::string said;
  EXPECT_TRUE(BuildMedium("DEMO=1 ARTWORK=" + Quote(d / "small.jpg"), &said).empty());
  EXPECT_NE(said.find("refused"), std::string::npos) << said;
  EXPECT_EQ(said.find("building"), std::string::npos) << said;
}

// A layout's artwork is judged against the layout's window, and not at all when the
// layout is refused; a button must stand where clicks reach it; a PNG's chunks are
// bounded by the file, whatever they claim.
TEST(MediumCheckIT, JudgesTheArtworkAgainstTheLayoutAndSaysEachMistakeOnce) {
  Medium m(false);
  const fs::path d = m.dir();
  const auto make = [&](const std::string& args) {
    const auto [code, text] = Shell("cd " + Quote(d) + " && convert " + args);
    ASSERT_EQ(code, 0) << text;
  };
  // 400 x 300 with a 100 x 100 hole at 200, 100; its 2x drawn the same.
  make(
      "-size 400x300 xc:'#203c66' -alpha set -region 100x100+200+100 -alpha transparent "
      "+region PNG32:art.png");
  make(
      "-size 800x600 xc:'#203c66' -alpha set -region 200x200+400+200 -alpha transparent "
      "+region PNG32:art2x.png");
  make("-size 5000x4000 xc:'#203c66' -quality 50 huge.jpg");
  {
    // A chunk's CRC, as PNG computes it over its type and data.
    const auto crc = [](const std::string& bytes) {
      std::uint32_t c = 0xFFFFFFFF;
      for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
      }
      c ^= 0xFFFFFFFF;
      return std::string{char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
    };
    // A header, then a text chunk claiming 2 GB: 41 bytes.
    const std::string header("IHDR\0\0\x01\x90\0\0\x01\x2c\x08\x06\0\0\0", 17);
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0d", 4) + header + crc(header);
    png += std::string("\x7f\xff\xff\xfftEXt", 8);
    std::ofstream(d / "claims.png", std::ios::binary) << png;
    // A whole header claiming 65536 x 65536 pixels: 2^32, which wraps to none in 32 bits.
    const std::string ihdr("IHDR\0\1\0\0\0\1\0\0\x08\x06\0\0\0", 17);
    std::ofstream(d / "wraps.png", std::ios::binary)
        << "\x89PNG\r\n\x1a\n"
        << std::string("\0\0\0\x0d", 4) << ihdr << crc(ihdr) << std::string("\0\0\0\0", 4) << "IDAT"
        << crc("IDAT") << std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  }
  // The large JPEG with a frame header of 400 x 300 hidden in a comment: after a
  // restart marker, which has no length, a reader of lengths takes the next two bytes
  // for one and lands in the comment; the decoder passes over both and reads the real
  // frame header.
  {
    std::ifstream in(d / "huge.jpg", std::ios::binary);
    const std::string real((std::istreambuf_iterator<char>(in)), {});
    const std::string fake =
        std::string("\xFF\xC0\0\x11\x08\x01\x2C\x01\x90\x03", 10) + std::string(9, '\x11');
    std::string hidden("\xFF\xD8\xFF\xD0\0\x06\xFF\xFE\0\x15", 10);
    std::ofstream(d / "hidden.jpg", std::ios::binary) << hidden + fake + real.substr(2);
  }
  make("-size 400x300 xc:'#203c66' art.gif");
  // A whole PNG cut inside its last chunk.
  make("-size 400x300 xc:'#203c66' PNG32:whole.png");
  {
    std::ifstream in(d / "whole.png", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(d / "cut.png", std::ios::binary) << whole.substr(0, whole.size() - 8);
  }
  const auto layout = [&](const std::string& name, const std::string& size,
                          const std::string& buttons) {
    std::ofstream(d / name) << "[window]\nsize = " << size << "\nband = 20\n" << buttons;
  };
  const std::string exit_at = "\nname = Leave\naction = exit\n";
  layout("good.ini", "400 x 300", "[button a]\nplace = 20, 250, 100 x 30" + exit_at);
  layout("section.ini", "400 x 300", "[buton a]\nplace = 20, 250, 100 x 30" + exit_at);
  layout("hole.ini", "400 x 300", "[button a]\nplace = 210, 110, 50 x 50" + exit_at);
  layout("mostly.ini", "400 x 300", "[button a]\nplace = 170, 110, 100 x 50" + exit_at);
  layout("big.ini", "2100 x 2100", "");
  const std::string notice = (kTop / "res/notice.gif").string();
  const std::string icon = (kTop / "res/MAINICON.ico").string();
  const struct {
    std::string options, artwork;
    int code;
    std::string says, never;
  } cases[] = {
      {"--layout good.ini --artwork2x art2x.png", "art.png", 0, "", "refused"},
      // One mistake, one message: nothing about the artwork or its 2x against the
      // demo's window.
      {"--layout section.ini --artwork2x art2x.png", "art.png", 1, "section.ini:4: unknown section",
       "466 x 293"},
      {"--layout section.ini", "art.png", 1, "unknown section", "stands outside a section"},
      {"--layout hole.ini", "art.png", 1,
       "hole.ini:4: [button a] lies wholly in a see-through hole of the artwork", ""},
      {"--layout mostly.ini", "art.png", 0,
       "warning: mostly.ini:4: [button a]: 3500 of its 5000 pixels are see-through", "refused"},
      {"--layout big.ini --artwork2x art2x.png", "huge.jpg", 1,
       "a 2x artwork of 4200 x 4200 has more pixels than the launcher reads (16 M, 4096 x 4096), "
       "so a window of 2100 x 2100 cannot have one",
       "RGB JPEG"},
      {"", "huge.jpg", 1,
       "the artwork is 5000 x 4000; the launcher reads pictures of at most 16 M pixels",
       "RGB JPEG"},
      {"", "claims.png", 1,
       "the PNG artwork is cut short or damaged: its chunk 'tEXt' claims 2147483647 bytes", ""},
      {"", "wraps.png", 1, "the artwork is 65536 x 65536; at most 16 M pixels are read", ""},
      {"--layout good.ini", "art.gif", 1,
       "art.gif: the artwork is a GIF picture; the artwork is a PNG or a JPEG", "libjpeg"},
      {"", "hidden.jpg", 1,
       "the artwork is 5000 x 4000; the launcher reads pictures of at most 16 M pixels", ""},
      {"", "cut.png", 1,
       "the PNG artwork is cut short or damaged: the file ends inside a chunk's header", "libpng"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options + " " + c.artwork);
    // At most 200 MB of address space: a chunk's claim is never allocated.
    const auto [code, text] =
        Shell("cd " + Quote(d) + " && ulimit -v 200000 && " +
              Quote(fs::path(BUILD_DIR) / "medium_check") + " " + c.options + " " + c.artwork +
              " " + notice + " " + icon + " http://www.example.com/ 2>&1");
    EXPECT_EQ(code, c.code) << text;
    if (!c.says.empty()) {
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
    if (!c.never.empty()) {
      EXPECT_EQ(text.find(c.never), std::string::npos) << text;
    }
  }
}

// The example a publisher copies builds as it stands, with nothing to warn of, and its
// install button starts the Linux program with its argument and leaves.
TEST(MediumBuildIT, ThePublishersKitBuildsAsItStandsAndItsInstallButtonLeaves) {
  const fs::path kit = kTop / "examples" / "publisher";
  std::string said;
  const fs::path built = BuildMedium(
      "COMPANY='Example Publisher' PRODUCT='Example Product' VERSION=1.0 LAYOUT=" +
          Quote(kit / "layout.ini") + " ARTWORK=" + Quote(kit / "artwork.png") +
          " ARTWORK2X=" + Quote(kit / "artwork2x.png") + " CONTENT=" + Quote(kit / "content"),
      &said);
  ASSERT_FALSE(built.empty()) << said;
  EXPECT_EQ(said.find("warning"), std::string::npos) << said;
  for (const char* f : {"SETUP.EXE", "SETUP.x86_64", "Setup/setup.cmd", "Docs/Read me.txt"})
    EXPECT_TRUE(fs::exists(built / "root" / f)) << f;
  // The same picture in the preview as the artwork, the names beside the outlines.
  const auto [code, info] = Shell("identify " + Quote(built / "layout-preview.png"));
  EXPECT_NE(info.find("PNG 640x400"), std::string::npos) << info;

  XServer x;
  Medium m(false);
  const fs::path root = built / "root";
  fs::permissions(root / "Setup" / "install.sh", fs::perms::owner_all);  // it writes below
  std::ofstream(root / "Setup" / "install.sh")
      << "#!/bin/sh\necho \"$*\" > " << Quote(m.dir() / "installed") << "\n";
  Launcher l(x, m, std::vector<std::string>{(root / "SETUP.x86_64").string()}, root);
  const Geometry g = l.Where(l.AwaitFullSize(10s, 640, 400));
  ClickAt(x, g.x + 100, g.y + 315);
  EXPECT_EQ(l.process().Wait(), 0) << l.process().Stderr();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(m.dir() / "installed"); }));
  std::ifstream in(m.dir() / "installed");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "--quiet");
  fs::remove_all(built);
}

// make preview checks a layout and draws its previews, building nothing else and
// leaving an earlier medium as it is; a name that ImageMagick would read as a file to
// take its text from, or as markup, is written as it is, and one in Hebrew is drawn by
// the text shaper, right to left, with nothing to say of it.
TEST(MediumBuildIT, MakePreviewWritesThePreviewsAloneWithEveryNameAsWritten) {
  Medium m(false);
  const fs::path d = m.dir(), kit = kTop / "examples" / "publisher";
  std::string layout;
  {
    std::ifstream in(kit / "layout.ini");
    layout.assign(std::istreambuf_iterator<char>(in), {});
  }
  layout.replace(layout.find("name = Read me"), 14, "name = @/etc/hostname 100% \\n");
  layout.replace(layout.find("name = Browse the disc"), 22, "name = \u05E2\u05D9\u05D5\u05DF");
  layout.replace(layout.find("name = Exit"), 11, "name = <b>Exit</b> & <i");
  std::ofstream(d / "a $dollar.ini") << layout;
  // An earlier medium in the same folder: a preview builds none, and leaves it be.
  fs::create_directories(d / "out" / "root");
  std::ofstream(d / "out" / "root" / "SETUP.EXE") << "an earlier build's";
  std::ofstream(d / "out" / "medium.iso") << "an earlier build's image";
  const auto [code, text] = Shell(
      "cd " + Quote(kTop) + " && make preview BUILD=" + Quote(fs::path(BUILD_DIR).filename()) +
      " OUT=" + Quote(d / "out") + " LAYOUT='" + (d / "a $dollar.ini").string() +
      "' ARTWORK=" + Quote(kit / "artwork.png") + " CONTENT=" + Quote(kit / "content") + " 2>&1");
  ASSERT_EQ(code, 0) << text;
  EXPECT_NE(text.find("preview done; nothing else was built"), std::string::npos) << text;
  EXPECT_EQ(text.find("as it cannot show it"), std::string::npos) << text;
  std::ifstream labels(d / "out" / "made" / "layout-labels.txt");
  const std::string written(std::istreambuf_iterator<char>(labels), {});
  EXPECT_NE(written.find(" &#60;b&#62;Exit&#60;/b&#62; &#38; &#60;i\n"), std::string::npos)
      << written;
  for (const char* f : {"layout-preview.png", "artwork-shape.png"})
    EXPECT_TRUE(fs::exists(d / "out" / f)) << f;
  EXPECT_TRUE(fs::exists(d / "out" / "root" / "SETUP.EXE"));
  EXPECT_TRUE(fs::exists(d / "out" / "medium.iso"));
  EXPECT_EQ(fs::file_size(d / "out" / "medium.iso"), 24u) << "a preview builds no image";
  // A refusal stops it, with the file and the line.
  std::ofstream(d / "a $dollar.ini") << layout << "[button a]\nplace = 0, 0, 5 x 5\n";
  const auto [bad, said] = Shell(
      "cd " + Quote(kTop) + " && make preview BUILD=" + Quote(fs::path(BUILD_DIR).filename()) +
      " OUT=" + Quote(d / "out") + " LAYOUT='" + (d / "a $dollar.ini").string() +
      "' ARTWORK=" + Quote(kit / "artwork.png") + " CONTENT=" + Quote(kit / "content") + " 2>&1");
  EXPECT_NE(bad, 0);
  EXPECT_NE(said.find("a $dollar.ini:44: place 0, 0, 5 x 5 reaches into the drag band"),
            std::string::npos)
      << said;
}

// What the make line gives reaches the checks as typed: no shell runs a command in it,
// and a `$` in it is not make's.
TEST(MediumBuildIT, TheMakeLineHandsItsValuesOnAsTheyAreTyped) {
  Medium m(false);
  const fs::path d = m.dir();
  const auto [made, how] =
      Shell("cd " + Quote(d) + " && convert -size 300x200 xc:'#203c66' small.jpg");
  ASSERT_EQ(made, 0) << how;
  const std::string url = "https://www.example.org/`touch " + (d / "ran").string() + "`?p=$HOME";
  // A small artwork stops the build once the checks have spoken.
  const auto [code, text] =
      Shell("cd " + Quote(kTop) + " && make medium DEMO=1 BUILD=" + Quote(d / "host") + " OUT=" +
            Quote(d / "out") + " ARTWORK=" + Quote(d / "small.jpg") + " 'URL=" + url + "' 2>&1");
  EXPECT_EQ(code, 2) << text;  // make's own code for a recipe that failed
  EXPECT_NE(text.find("refused: " + (d / "small.jpg").string()), std::string::npos) << text;
  EXPECT_NE(text.find("carried as https://www.example.org/%60touch%20"), std::string::npos) << text;
  EXPECT_NE(text.find("%60?p=$HOME"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(d / "ran")) << "a command in the address was run";
}

// A publisher's medium must carry their installer: without one, or with one that is no
// file, nothing is built, and what an earlier build left is gone, so no medium that
// looks finished remains.
TEST(MediumBuildIT, WithoutTheInstallerNothingIsBuiltAndNoEarlierMediumRemains) {
  Medium m(false);
  const fs::path out = m.dir() / "out";
  const std::string art = " ARTWORK=" + Quote(kTop / "res/background.jpg");
  const struct {
    std::string settings, says;
  } cases[] = {
      {"", "refused: no INSTALLER"},
      {"INSTALLER=" + Quote(m.dir() / "missing.exe"), "refused: INSTALLER '"},
      // A path reaches the checks as typed: its backslashes are not read as escapes.
      {"INSTALLER=" + Quote(m.dir() / "a\\tb\\c.exe"), "refused: COMPANY '': is missing"},
      // A publisher's medium names the publisher: the demo's identity is not theirs.
      {"INSTALLER=" + Quote(kTop / "README.md"), "refused: COMPANY '': is missing"},
      // A layout is checked line by line before anything is built.
      {"DEMO=1 LAYOUT=" + Quote(m.dir() / "bad.ini") + art,
       "bad.ini:2: unknown key 'sise' in [window]"},
      {"DEMO=1 LAYOUT=" + Quote(m.dir() / "bad.ini") + art +
           " INSTALLER=" + Quote(kTop / "README.md"),
       "refused: give INSTALLER (for the demo's layout) or LAYOUT with CONTENT, not both"},
      {"DEMO=1 LAYOUT=" + Quote(m.dir() / "bad.ini") + art + " CONTENT=" + Quote(m.dir() / "bin"),
       "refused: CONTENT: holds a symbolic link, 'autorun'"},
      // What a layout's medium takes and what it does not.
      {"DEMO=1 LAYOUT=" + Quote(m.dir() / "bad.ini"), "refused: a LAYOUT needs its ARTWORK"},
      {"DEMO=1 LAYOUT=" + Quote(m.dir() / "bad.ini") + art + " URL=http://x.org/",
       "refused: URL is the demo's web address; a layout's buttons open their own"},
      {"DEMO=1 CONTENT=" + Quote(m.dir() / "bin"),
       "refused: CONTENT is the root of a layout's medium"},
  };
  std::ofstream(m.dir() / "a\\tb\\c.exe") << "MZ";
  std::ofstream(m.dir() / "bad.ini") << "[window]\nsise = 640 x 400\n";
  fs::create_symlink("/etc/hostname", m.dir() / "bin" / "autorun");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    fs::create_directories(out / "root");
    std::ofstream(out / "medium.iso") << "an earlier build's image";
    const auto [code, text] =
        Shell("cd " + Quote(kTop) + " && OUT=" + Quote(out) + " " + c.settings +
              " BUILD=" + Quote(fs::path(BUILD_DIR).filename()) + " ./scripts/medium.sh");
    EXPECT_EQ(code, 1) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("building"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(out / "medium.iso"));
    EXPECT_FALSE(fs::exists(out / "root"));
  }
}

// The publisher's identity is what the Windows launcher's version resource says, in
// any script and with the characters a resource script quotes.
TEST(MediumBuildIT, SetupExeCarriesThePublishersIdentity) {
  Medium m(false);
  const fs::path built = BuildMedium(
      "INSTALLER=" + Quote(kTop / "README.md") +
      " PLATFORMS=windows COMPANY='Caf\u00e9 \u041f \"Co\" \\ Ltd' PRODUCT='Report Maker' "
      "VERSION=3.1.4");
  ASSERT_FALSE(built.empty());
  const auto [code, rc] = Shell("i686-w64-mingw32-windres -O rc " +
                                Quote(built / "root" / "SETUP.EXE") + " 2>/dev/null");
  ASSERT_EQ(code, 0) << rc;
  // windres writes a value with characters beyond ASCII as a wide string, L"...".
  std::string values = rc;
  for (std::size_t at; (at = values.find(", L\"")) != std::string::npos;) values.erase(at + 2, 1);
  for (const std::string want :
       {"FILEVERSION 3, 1, 4, 0", "PRODUCTVERSION 3, 1, 4, 0",
        "VALUE \"CompanyName\", \"Caf\\351 \\x041f \"\"Co\"\" \\\\ Ltd\"",
        "VALUE \"ProductName\", \"Report Maker\"",
        "VALUE \"FileDescription\", \"Report Maker Setup\"", "VALUE \"FileVersion\", \"3.1.4\"",
        "VALUE \"OriginalFilename\", \"SETUP.EXE\""})
    EXPECT_NE(values.find(want), std::string::npos) << want << "\n" << rc;
  fs::remove_all(built);
}

// Another artwork, far larger than the window, and web address, compiled in: the
// launcher shows that artwork's top left and hands that address to the opener.
TEST(MediumBuildIT, AnotherArtworkAndAddressAreWhatTheLauncherShowsAndOpens) {
  Medium m(false);
  const auto [code, text] =
      Shell("cd " + Quote(m.dir()) + " && convert -size 2000x1500 gradient:'#884422-#224488' " +
            "-fill white -draw 'circle 233,146 233,40' -quality 92 art.jpg");
  ASSERT_EQ(code, 0) << text;
  // The same drawing at twice the window's size.
  const auto [code2x, text2x] =
      Shell("cd " + Quote(m.dir()) + " && convert -size 932x586 gradient:'#884422-#224488' " +
            "-fill white -draw 'circle 466,292 466,80' -quality 92 art2x.jpg");
  ASSERT_EQ(code2x, 0) << text2x;
  // Two question marks and a mark after them: a trigraph, were the address written
  // into the launcher's source as it stands.
  const std::string site = "https://example.org/launch?from=medium&faq?\?=1";
  const fs::path built =
      BuildMedium("DEMO=1 PLATFORMS=linux ARTWORK=" + Quote(m.dir() / "art.jpg") +
                  " ARTWORK2X=" + Quote(m.dir() / "art2x.jpg") + " URL='" + site + "'");
  ASSERT_FALSE(built.empty());
  // An artwork far larger than the window is cut to size: the launcher carries a
  // picture of the window's size, not 2000 x 1500.
  EXPECT_LT(fs::file_size(built / "root" / "SETUP.x86_64"), 1000000u);
  XServer x;
  Launcher l(x, m, std::vector<std::string>{(built / "root" / "SETUP.x86_64").string()});
  const Geometry g = l.Where(l.AwaitFullSize(10s));
  std::this_thread::sleep_for(200ms);
  std::ifstream in(m.dir() / "art.jpg", std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  vcl::TJPEGImage art({"art.jpg", bytes.data(), bytes.size()});
  const auto shot = Grab(x.dpy(), g.x, g.y, 466, 293);
  int differing = 0;
  for (int y = 0; y < 293; ++y)
    for (int xx = 0; xx < 466; ++xx)
      differing += shot[std::size_t(y) * 466 + std::size_t(xx)] != art.Bitmap().At(xx, y);
  EXPECT_EQ(differing, 0);
  ClickAt(x, g.x + 234, g.y + 275);
  ASSERT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }));
  EXPECT_EQ(m.OpenerLog()[0], site);

  // At 192 pixels per inch the medium's launcher shows the 2x artwork, pixel for pixel.
  const char db[] = "Xft.dpi:\t192\n";
  XChangeProperty(x.dpy(), DefaultRootWindow(x.dpy()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(db), sizeof db - 1);
  XSync(x.dpy(), False);
  Launcher dense(x, m, std::vector<std::string>{(built / "root" / "SETUP.x86_64").string()});
  const Geometry g2 = dense.Where(dense.AwaitFullSize(10s, 932, 586));
  std::ifstream in2x(m.dir() / "art2x.jpg", std::ios::binary);
  const std::vector<unsigned char> bytes2x((std::istreambuf_iterator<char>(in2x)),
                                           std::istreambuf_iterator<char>());
  vcl::TJPEGImage art2x({"art2x.jpg", bytes2x.data(), bytes2x.size()});
  const auto shot2x = Grab(x.dpy(), g2.x, g2.y, 932, 586);
  differing = 0;
  for (int y = 0; y < 586; ++y)
    for (int xx = 0; xx < 932; ++xx)
      differing += shot2x[std::size_t(y) * 932 + std::size_t(xx)] != art2x.Bitmap().At(xx, y);
  EXPECT_EQ(differing, 0) << "pixels that are not the 2x artwork's";
  fs::remove_all(built);
}

namespace {

// A publisher's own launcher: a layout of the test's own (360 x 240, a 30-row band,
// five buttons, one with a Linux action of its own), a PNG artwork with rounded
// see-through corners, a hole inside and a visible square of exactly the key colour,
// and a content folder.
class LayoutMediumIT : public ::testing::Test {
 protected:
  static constexpr int kW = 360, kH = 240, kBand = 30;
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/medium-layout-XXXXXX";
    dir_ = mkdtemp(tmpl);
    const fs::path content = dir_ / "content";
    fs::create_directories(content / "Setup");
    fs::create_directories(content / "Docs");
    std::ofstream(content / "Docs" / "Read me.pdf") << "%PDF-1.4\n";
    std::ofstream(content / "Docs" / "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt") << "letters\n";
    // A file of the product's own by the name of the medium's list, below the root.
    std::ofstream(content / "Docs" / "SHA256SUMS") << "the product's own list\n";
    // Readable by its owner alone, and of a day of its own: the medium carries neither.
    fs::permissions(content / "Docs" / "Read me.pdf",
                    fs::perms::owner_read | fs::perms::owner_write);
    fs::last_write_time(content / "Docs" / "Read me.pdf",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    // It says where it ran and its arguments, each in brackets; it has no execute bit in
    // the content folder (the medium carries what its buttons run executable).
    const std::string log = Quote(dir_ / "ran.log");
    std::ofstream(content / "Setup" / "install.sh")
        << "#!/bin/sh\n{ printf 'install.sh ran in %s with' \"$(pwd)\"; printf ' [%s]' \"$@\"; "
        << "echo; } >> " << log << "\n";
    fs::permissions(content / "Setup" / "install.sh",
                    fs::perms::owner_read | fs::perms::owner_write);
    // The Windows launcher's program: the stand-in installer, where the Windows build is.
    const char* windows_build = std::getenv("WINDOWS_BUILD");
    const fs::path stand_in =
        windows_build ? fs::path(windows_build) / "stand_in_installer.exe" : fs::path();
    if (!stand_in.empty() && fs::exists(stand_in))
      fs::copy_file(stand_in, content / "Setup" / "setup.exe");
    else
      std::ofstream(content / "Setup" / "setup.exe") << "MZ";
    std::ofstream(dir_ / "layout.ini")
        << "; the test's own launcher\r\n[window]\r\nsize = 360 x 240\r\nband = 30\r\n"
        << "[button install]\r\nplace = 20, 180, 100 x 40\r\n"
        << "name = Install \"Tools\" \\ \xC3\xA9\r\n"
        << "action = run Setup\\setup.exe /lang=de \"/dir=C:\\Program Files\\X\"\r\n"
        << "linux = run Setup/install.sh --lang de \"/dir=/opt/Program Files/X\"\r\n"
        << "[button readme]\r\nplace = 130, 180, 100 x 40\r\nname = Read me\r\n"
        << "action = open Docs\\Read me.pdf\r\n"
        << "[button site]\r\nplace = 130, 120, 100 x 30\r\nname = Our site\r\n"
        << "action = open https://example.org/start?from=layout\r\n"
        << "[button docs]\r\nplace = 20, 120, 100 x 30\r\nname = Browse\r\naction = open Docs\\\r\n"
        << "[button exit]\r\nplace = 240, 180, 100 x 40\r\nname = Exit\r\naction = exit\r\n"
        << "; installs, and the launcher leaves once the program has started\r\n"
        << "[button go]\r\nplace = 240, 120, 100 x 30\r\nname = Install and leave\r\n"
        << "action = run Setup\\setup.exe /go\r\nlinux = run Setup/install.sh go\r\n"
        << "then = exit\r\n";
    const auto [code, text] =
        Shell("cd " + Quote(dir_) +
              " && convert -size 360x240 xc:none -fill '#305080' -draw 'roundrectangle 0,0 359,239 "
              "30,30' "
              "-fill '#FF00FF' -draw 'rectangle 300,60 319,79' -fill '#40A040' "
              "-draw 'rectangle 20,180 119,219' -draw 'rectangle 240,180 339,219' "
              "\\( -size 30x20 xc:none \\) -geometry +40+60 -compose Copy -composite "
              "-depth 8 PNG32:art.png && convert art.png -alpha extract -depth 8 gray:alpha.raw");
    ASSERT_EQ(code, 0) << text;
    // The same drawing at twice the size, drawn again (its corners' edges round otherwise).
    const auto [code2x, text2x] =
        Shell("cd " + Quote(dir_) +
              " && convert -size 720x480 xc:none -fill '#305080' -draw 'roundrectangle 0,0 719,479 "
              "60,60' "
              "-fill '#FF00FF' -draw 'rectangle 600,120 639,159' -fill '#40A040' "
              "-draw 'rectangle 40,360 239,439' -draw 'rectangle 480,360 679,439' "
              "\\( -size 60x40 xc:none \\) -geometry +80+120 -compose Copy -composite "
              "-depth 8 PNG32:art2x.png && convert art2x.png -alpha extract -depth 8 "
              "gray:alpha2x.raw");
    ASSERT_EQ(code2x, 0) << text2x;
    medium_ = BuildMedium("DEMO=1 LAYOUT=" + Quote(dir_ / "layout.ini") +
                          " CONTENT=" + Quote(content) + " ARTWORK=" + Quote(dir_ / "art.png") +
                          " ARTWORK2X=" + Quote(dir_ / "art2x.png"));
  }
  static void TearDownTestSuite() {
    if (!medium_.empty()) fs::remove_all(medium_);
    fs::remove_all(dir_);
  }
  void SetUp() override { ASSERT_FALSE(medium_.empty()) << "make medium failed"; }

  // The artwork's holes (or the 2x artwork's), read from the PNG by ImageMagick: alpha
  // below half.
  static std::vector<bool> Holes(const char* alpha_file = "alpha.raw") {
    std::ifstream in(dir_ / alpha_file, std::ios::binary);
    const std::string alpha((std::istreambuf_iterator<char>(in)), {});
    std::vector<bool> holes;
    for (char a : alpha) holes.push_back(static_cast<unsigned char>(a) < 128);
    return holes;
  }
  // The pixels of a shot of the window over a backdrop of `beneath` that show the
  // backdrop where the artwork shows, or do not where it has a hole.
  static int HoleMismatches(const std::vector<std::uint32_t>& shot, std::uint32_t beneath,
                            const char* alpha_file = "alpha.raw") {
    const std::vector<bool> holes = Holes(alpha_file);
    int wrong = 0;
    for (std::size_t i = 0; i < holes.size() && i < shot.size(); ++i)
      wrong += holes[i] != (shot[i] == beneath);
    return wrong;
  }
  // The window's shape as the server holds it: which of its pixels show.
  static std::vector<bool> Shown(const XServer& x, Window w, int width, int height) {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(x.dpy(), w, ShapeBounding, &count, &ordering);
    std::vector<bool> shown(std::size_t(width) * height, false);
    for (int i = 0; i < count; ++i)
      for (int yy = rects[i].y; yy < rects[i].y + rects[i].height; ++yy)
        for (int xx = rects[i].x; xx < rects[i].x + rects[i].width; ++xx)
          if (xx >= 0 && yy >= 0 && xx < width && yy < height)
            shown[std::size_t(yy) * width + xx] = true;
    if (rects) XFree(rects);
    return shown;
  }
  static void ExpectShapeOfTheHoles(const std::vector<bool>& shown,
                                    const std::vector<bool>& holes) {
    ASSERT_EQ(holes.size(), shown.size());
    int wrong = 0, hole_count = 0;
    for (std::size_t i = 0; i < holes.size(); ++i) {
      wrong += holes[i] == shown[i];
      hole_count += holes[i];
    }
    EXPECT_GT(hole_count, 100) << "the corners and the inner hole";
    EXPECT_EQ(wrong, 0) << "pixels whose shape differs from the PNG's alpha";
  }
  static fs::path root() { return medium_ / "root"; }
  static fs::path dir_, medium_;
};
fs::path LayoutMediumIT::dir_, LayoutMediumIT::medium_;

}  // namespace

// The layout's preview shows each button outlined, and the medium carries the content
// as given beside the launchers.
TEST_F(LayoutMediumIT, TheMediumCarriesTheContentAndAPreviewOfTheLayout) {
  for (const char* f : {"Setup/install.sh", "Setup/setup.exe", "Docs/Read me.pdf", "SETUP.EXE",
                        "SETUP.x86_64", "autorun", "autorun.inf", "SHA256SUMS"})
    EXPECT_TRUE(fs::exists(root() / f)) << f;
  EXPECT_FALSE(fs::exists(root() / "Setup" / "setup qrb.exe")) << "the demo's installer name";
  // The medium's list holds every file but itself, a file below the root of the same
  // name included.
  std::ifstream sums(root() / "SHA256SUMS");
  const std::string listed((std::istreambuf_iterator<char>(sums)), {});
  EXPECT_NE(listed.find("  Docs/SHA256SUMS\n"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("  SHA256SUMS\n"), std::string::npos) << listed;
  // A name in other scripts reaches Windows whole: the disc's Joliet names hold it in
  // UTF-16, whatever the build's locale.
  std::ifstream iso(medium_ / "medium.iso", std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(iso)), {});
  const std::u16string joliet = u"Caf\u00e9 \u65e5\u672c.txt";
  std::string big_endian;
  for (const char16_t c : joliet) big_endian += {char(c >> 8), char(c & 0xFF)};
  EXPECT_NE(image.find(big_endian), std::string::npos) << "the Joliet name was not carried";
  // Every user may read what the medium carries and run what may be run, whatever the
  // content's own modes; every file has the build's one date.
  const auto mode = [](const fs::path& f) { return fs::status(f).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(root() / "Docs" / "Read me.pdf"), fs::perms(0644));
  EXPECT_EQ(mode(root() / "Setup" / "install.sh"), fs::perms(0755));
  EXPECT_EQ(fs::last_write_time(root() / "Docs" / "Read me.pdf"),
            fs::last_write_time(root() / "SETUP.EXE"));
  const auto [ls_code, listing] =
      Shell("xorriso -indev " + Quote(medium_ / "medium.iso") + " -lsl /Docs /Setup 2>/dev/null");
  EXPECT_EQ(ls_code, 0) << listing;
  EXPECT_NE(listing.find("-rw-r--r--    1 0        0"), std::string::npos) << listing;
  EXPECT_NE(listing.find("-rwxr-xr-x    1 0        0"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("-rw-------"), std::string::npos) << listing;
  const auto [code, info] = Shell("identify " + Quote(medium_ / "layout-preview.png"));
  EXPECT_EQ(code, 0) << info;
  EXPECT_NE(info.find("PNG 360x240"), std::string::npos) << info;
  // The install button's outline, yellow, one pixel inside its edge.
  const auto [px_code, px] =
      Shell("convert " + Quote(medium_ / "layout-preview.png") + "'[1x1+21+200]' -depth 8 txt:-");
  EXPECT_NE(px.find("#FFE000"), std::string::npos) << px;
}

// On a bare server: the window is the layout's size, centred; its shape is the PNG's
// holes pixel for pixel (the key-coloured square included as shown); every button does
// its action, the Linux one its own; the band drags with the left button only.
TEST_F(LayoutMediumIT, OnABareServerItsSizeShapeButtonsAndBandAreTheLayouts) {
  XServer x;
  Medium m(false);
  const std::uint32_t green = 0x00FF00;
  Backdrop(x.dpy(), 1024, 768, green);
  Launcher l(x, m, std::vector<std::string>{(root() / "SETUP.x86_64").string()}, root());
  const Window w = l.AwaitFullSize(10s, kW, kH);
  Geometry g = l.Where(w);
  EXPECT_EQ(g, (Geometry{(1024 - kW) / 2, (768 - kH) / 2, kW, kH}));
  const std::vector<bool> shown = Shown(x, w, kW, kH);
  ExpectShapeOfTheHoles(shown, Holes());
  EXPECT_TRUE(shown[std::size_t(70) * kW + 310]) << "the key-coloured square is shown";
  EXPECT_EQ(HoleMismatches(Grab(x.dpy(), g.x, g.y, kW, kH), green), 0);

  ClickAt(x, g.x + 70, g.y + 200);  // install: on Linux its own program
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "ran.log"); }));
  std::ifstream ran(dir_ / "ran.log");
  std::string line;
  std::getline(ran, line);
  EXPECT_EQ(line, "install.sh ran in " + root().string() +
                      " with [--lang] [de] [/dir=/opt/Program Files/X]");
  ClickAt(x, g.x + 180, g.y + 200);  // read me: the document to the opener
  ClickAt(x, g.x + 180, g.y + 135);  // the site
  ClickAt(x, g.x + 70, g.y + 135);   // the folder
  ASSERT_TRUE(WaitFor([&] { return m.OpenerLog().size() >= 3; })) << m.OpenerLog().size();
  EXPECT_EQ(m.OpenerLog(),
            (std::vector<std::string>{"Docs/Read me.pdf", "https://example.org/start?from=layout",
                                      "Docs/"}));

  // The band: a right-button drag in its last row moves nothing, a left one does; and a
  // right-button drag on the background just below it moves the window too.
  Drag(x, 3, g.x + 250, g.y + kBand - 1, g.x + 290, g.y + kBand + 19);
  Drag(x, 1, g.x + 250, g.y + kBand - 1, g.x + 230, g.y + kBand + 9);
  ASSERT_TRUE(WaitFor([&] { return l.Where(w).x == g.x - 20; })) << ToString(l.Where(w));
  EXPECT_EQ(l.Where(w), (Geometry{g.x - 20, g.y + 10, kW, kH})) << "the right-button drag moved it";
  g = l.Where(w);
  Drag(x, 3, g.x + 250, g.y + kBand, g.x + 260, g.y + kBand + 5);
  ASSERT_TRUE(WaitFor([&] { return l.Where(w).x == g.x + 10; })) << ToString(l.Where(w));
  EXPECT_EQ(l.Where(w).y, g.y + 5);

  g = l.Where(w);
  ClickAt(x, g.x + 290, g.y + 200);  // exit
  EXPECT_EQ(l.process().Wait(), 0) << l.process().Stderr();
}

// At 192 pixels per inch the window is drawn from the PNG given at twice the size: its
// shape is that PNG's holes pixel for pixel, its key-coloured square still shows, its
// colours are that PNG's, and the buttons work at twice their places.
TEST_F(LayoutMediumIT, AtTwiceTheDensityItsShapeAndColoursAreTheTwiceSizedPngs) {
  XServer x;
  const char db[] = "Xft.dpi:\t192\n";
  XChangeProperty(x.dpy(), DefaultRootWindow(x.dpy()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(db), int(sizeof db - 1));
  XSync(x.dpy(), False);
  Medium m(false);
  const std::uint32_t green = 0x00FF00;
  Backdrop(x.dpy(), 1024, 768, green);
  Launcher l(x, m, std::vector<std::string>{(root() / "SETUP.x86_64").string()}, root());
  const int w2 = 2 * kW, h2 = 2 * kH;
  const Window w = l.AwaitFullSize(10s, w2, h2);
  const Geometry g = l.Where(w);
  EXPECT_EQ(g, (Geometry{(1024 - w2) / 2, (768 - h2) / 2, w2, h2}));
  const std::vector<bool> shown = Shown(x, w, w2, h2);
  ExpectShapeOfTheHoles(shown, Holes("alpha2x.raw"));
  EXPECT_TRUE(shown[std::size_t(140) * w2 + 620]) << "the key-coloured square is shown";
  const auto shot = Grab(x.dpy(), g.x, g.y, w2, h2);
  EXPECT_EQ(HoleMismatches(shot, green, "alpha2x.raw"), 0);
  // Inside the painted buttons and the square, the 2x PNG's colours (through JPEG).
  const struct {
    int x, y;
    std::uint32_t colour;
  } painted[] = {
      {140, 400, 0x40A040}, {580, 400, 0x40A040}, {620, 140, 0xFF00FF}, {360, 40, 0x305080}};
  for (const auto& p : painted) {
    const std::uint32_t c = shot[std::size_t(p.y) * w2 + p.x];
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((c >> shift) & 0xFF), int((p.colour >> shift) & 0xFF), 4)
          << std::hex << c << " at " << std::dec << p.x << "," << p.y;
  }
  ClickAt(x, g.x + 2 * 180, g.y + 2 * 135);  // the site
  ASSERT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }));
  EXPECT_EQ(m.OpenerLog()[0], "https://example.org/start?from=layout");
  ClickAt(x, g.x + 2 * 290, g.y + 2 * 200);  // exit
  EXPECT_EQ(l.process().Wait(), 0) << l.process().Stderr();
}

// A screen reader finds the layout's buttons by their names, each where the layout
// puts it: an address as a link, a program, a document and a folder as push buttons;
// and it can press them.
TEST_F(LayoutMediumIT, AScreenReaderFindsTheLayoutsButtonsByTheirNamesAndPressesThem) {
  XServer x;
  SessionBus bus;
  Medium m(false);
  Launcher l(x, m, {(root() / "SETUP.x86_64").string()}, root(), {bus.env()});
  const Window w = l.AwaitFullSize(10s, kW, kH);
  const Geometry g = l.Where(w);
  const auto at = [&](int px, int py, int width, int height) {
    return Geometry{g.x + px, g.y + py, width, height};
  };
  const std::string pid = std::to_string(l.process().pid());
  EXPECT_EQ(Parts(ScreenReader(x, bus.env(), "list " + pid)),
            (std::vector<Part>{
                {"frame", "Setup", "", g, "-"},
                {"push button", "Install \"Tools\" \\ \xC3\xA9", "", at(20, 180, 100, 40), "click"},
                {"push button", "Read me", "", at(130, 180, 100, 40), "click"},
                {"link", "Our site", "https://example.org/start?from=layout", at(130, 120, 100, 30),
                 "click"},
                {"push button", "Browse", "", at(20, 120, 100, 30), "click"},
                {"push button", "Exit", "", at(240, 180, 100, 40), "click"},
                {"push button", "Install and leave", "", at(240, 120, 100, 30), "click"}}));
  int code = -1;
  ScreenReader(x, bus.env(), "invoke " + pid + " 'Our site'", &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(WaitFor([&] {
    return m.OpenerLog() == std::vector<std::string>{"https://example.org/start?from=layout"};
  }));
  ScreenReader(x, bus.env(), "invoke " + pid + " Exit", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(l.process().Wait(), 0) << l.process().Stderr();
}

// Under a window manager the layout's window stands centred at its size too; a button
// with then = exit runs its program and the launcher leaves with 0.
TEST_F(LayoutMediumIT, UnderAWindowManagerItStandsCentredAndItsButtonsWork) {
  XServer x;
  x.StartWindowManager("openbox");
  Medium m(false);
  Launcher l(x, m, std::vector<std::string>{(root() / "SETUP.x86_64").string()}, root());
  const Window w = l.AwaitFullSize(10s, kW, kH);
  const Geometry g = l.Where(w);
  EXPECT_EQ(g, (Geometry{(1024 - kW) / 2, (768 - kH) / 2, kW, kH}));
  ClickAt(x, g.x + 180, g.y + 135);
  ASSERT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }));
  EXPECT_EQ(m.OpenerLog()[0], "https://example.org/start?from=layout");
  ClickAt(x, g.x + 290, g.y + 135);  // install and leave
  EXPECT_EQ(l.process().Wait(), 0) << l.process().Stderr();
  std::ifstream ran(dir_ / "ran.log");
  std::string line, last;
  while (std::getline(ran, line)) last = line;
  EXPECT_EQ(last, "install.sh ran in " + root().string() + " with [go]");
}

// SETUP.EXE under Wine from the medium's root: the layout's size, centred; its colour
// key shows the holes exactly; install starts the Windows program, the site opens, exit
// ends it with 0.
TEST_F(LayoutMediumIT, UnderWineSetupExeShowsTheLayoutsWindowHolesAndButtons) {
  const char* prefix = std::getenv("WINEPREFIX");
  if (!prefix) GTEST_SKIP() << "WINEPREFIX names no Wine prefix";
  const char* windows_build = std::getenv("WINDOWS_BUILD");
  if (!windows_build || !fs::exists(fs::path(windows_build) / "stand_in_installer.exe"))
    GTEST_SKIP() << "no stand-in installer for Windows";
  XServer x;
  Medium m(false);
  const std::uint32_t green = 0x00FF00;
  Backdrop(x.dpy(), 1024, 768, green);
  Process p({"wine", "SETUP.EXE"}, root(),
            {"DISPLAY=" + x.name(), "WINEPREFIX=" + std::string(prefix), "WINEDEBUG=-all",
             "WINEDLLOVERRIDES=mscoree,mshtml=", m.path_env()});
  const int left = (1024 - kW) / 2, top = (768 - kH) / 2;
  const std::string where = std::to_string(kW) + "x" + std::to_string(kH) + "+" +
                            std::to_string(left) + "+" + std::to_string(top);
  const auto full_size = [&] {
    const auto [c, info] = Shell("DISPLAY=" + x.name() + " xwininfo -root -tree");
    return info.find("\"Setup\": (\"setup.exe\" \"setup.exe\")  " + where) != std::string::npos;
  };
  ASSERT_TRUE(WaitFor(full_size, 60s)) << p.Stderr();
  // Wine paints after it maps: the holes are checked once the window shows the artwork.
  int wrong = -1;
  WaitFor([&] { return (wrong = HoleMismatches(Grab(x.dpy(), left, top, kW, kH), green)) == 0; },
          10s);
  EXPECT_EQ(wrong, 0) << "pixels whose see-through state differs from the PNG's alpha";
  // A screen reader finds the layout's buttons by their names, the site as a link.
  const fs::path reader = dir_ / "reader";
  fs::create_directories(reader);
  fs::copy_file(fs::path(windows_build) / "msaa_client.exe", reader / "msaa_client.exe",
                fs::copy_options::overwrite_existing);
  const auto [r_code, parts] =
      Shell("cd " + Quote(reader) + " && DISPLAY=" + x.name() + " WINEPREFIX=" + Quote(prefix) +
            " WINEDEBUG=-all wine msaa_client.exe list | tr -d '\\r'");
  EXPECT_EQ(r_code, 0) << parts;
  for (const std::string& want : std::vector<std::string>{
           "window name=Setup children=6 first=1 last=6",
           "part 1 name=Install \"Tools\" \\ \u00e9 role=43",
           "part 2 name=Read me role=43 state=0x100000 at=" + std::to_string(left + 130) + "," +
               std::to_string(top + 180) + ",100,40 action=Press",
           "part 3 name=Our site role=30 state=0x500000",
           "value=https://example.org/start?from=layout", "part 4 name=Browse role=43",
           "part 5 name=Exit role=43"})
    EXPECT_NE(parts.find(want), std::string::npos) << want << "\n" << parts;
  ClickAt(x, left + 70, top + 200);
  EXPECT_TRUE(WaitFor([&] { return fs::exists(root() / "installer.log"); }, 20s));
  ClickAt(x, left + 180, top + 135);
  EXPECT_TRUE(WaitFor([&] { return !m.OpenerLog().empty(); }, 20s));
  if (!m.OpenerLog().empty()) {
    EXPECT_EQ(m.OpenerLog()[0], "https://example.org/start?from=layout");
  }
  // Laid out again at 192 pixels per inch (the message Windows sends as the window
  // reaches a denser monitor), the band is twice as many rows: a right-button drag in
  // its last row moves nothing, one on the background just below it moves the window.
  const auto [d_code, d_out] =
      Shell("cd " + Quote(reader) + " && DISPLAY=" + x.name() + " WINEPREFIX=" + Quote(prefix) +
            " WINEDEBUG=-all wine msaa_client.exe dpi 192");
  EXPECT_EQ(d_code, 0) << d_out;
  const std::string at2x = std::to_string(2 * kW) + "x" + std::to_string(2 * kH) + "+";
  const auto placed = [&](int l, int t) {
    const auto [c, info] = Shell("DISPLAY=" + x.name() + " xwininfo -root -tree");
    return info.find("\"Setup\": (\"setup.exe\" \"setup.exe\")  " + at2x + std::to_string(l) + "+" +
                     std::to_string(t)) != std::string::npos;
  };
  ASSERT_TRUE(WaitFor([&] { return placed(left, top); }, 20s));
  Drag(x, 3, left + 500, top + 2 * kBand - 1, left + 540, top + 2 * kBand + 19);
  Drag(x, 3, left + 500, top + 2 * kBand, left + 510, top + 2 * kBand + 5);
  EXPECT_TRUE(WaitFor([&] { return placed(left + 10, top + 5); }, 20s))
      << "the band's last row moved the window, or the row below it did not";
  // Install and leave: the installer starts with its argument and SETUP.EXE ends with 0.
  ClickAt(x, left + 10 + 2 * 290, top + 5 + 2 * 135);
  EXPECT_EQ(p.Wait(20s), 0);
  std::ifstream log(root() / "installer.log");
  const std::string said((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(said.find(" /lang=de \"/dir=C:\\Program Files\\X\" process="), std::string::npos)
      << said;
  EXPECT_NE(said.find(" /go process="), std::string::npos) << said;
  Shell("WINEPREFIX=" + std::string(prefix) + " wineserver -k");
}

// SETUP.EXE at 192 pixels per inch: its colour key shows the 2x PNG's holes exactly, and
// exit at twice its place ends it with 0.
TEST_F(LayoutMediumIT, UnderWineAt192PixelsPerInchSetupExeShowsTheTwiceSizedPngsHoles) {
  const char* shared = std::getenv("WINEPREFIX");
  if (!shared) GTEST_SKIP() << "WINEPREFIX names no Wine prefix";
  Medium m(false);
  const fs::path prefix = m.dir() / "prefix";  // the setting must not reach other tests
  fs::copy(shared, prefix, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  XServer x;
  const std::string wine_env = "DISPLAY=" + x.name() + " WINEPREFIX=" + Quote(prefix) +
                               " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ";
  const auto [reg_code, reg] = Shell(
      wine_env + "wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d 192 /f");
  ASSERT_EQ(reg_code, 0) << reg;
  const std::uint32_t green = 0x00FF00;
  Backdrop(x.dpy(), 1024, 768, green);
  Process p({"wine", "SETUP.EXE"}, root(),
            {"DISPLAY=" + x.name(), "WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all",
             "WINEDLLOVERRIDES=mscoree,mshtml=", m.path_env()});
  const int w2 = 2 * kW, h2 = 2 * kH, left = (1024 - w2) / 2, top = (768 - h2) / 2;
  const std::string where = std::to_string(w2) + "x" + std::to_string(h2) + "+" +
                            std::to_string(left) + "+" + std::to_string(top);
  ASSERT_TRUE(WaitFor(
      [&] {
        const auto [c, info] = Shell("DISPLAY=" + x.name() + " xwininfo -root -tree");
        return info.find("\"Setup\": (\"setup.exe\" \"setup.exe\")  " + where) != std::string::npos;
      },
      60s))
      << p.Stderr();
  int wrong = -1;
  WaitFor(
      [&] {
        return (wrong = HoleMismatches(Grab(x.dpy(), left, top, w2, h2), green, "alpha2x.raw")) ==
               0;
      },
      10s);
  EXPECT_EQ(wrong, 0) << "pixels whose see-through state differs from the 2x PNG's alpha";
  ClickAt(x, left + 2 * 290, top + 2 * 200);
  EXPECT_EQ(p.Wait(20s), 0);
  Shell(wine_env + "wineserver -k");
}

// The kit, unpacked in a Debian 11 root with no compiler (a shell, coreutils and
// xorriso, as a publisher's machine has), makes the example's medium from the inputs
// make medium takes, under another umask and in another folder: the same files, modes
// and image, byte for byte, as make medium makes here with its own xorriso.
TEST(KitIT, UnpackedWhereNoBuildToolIsItMakesTheSameMediumAsMakeMedium) {
  if (geteuid() != 0) GTEST_SKIP() << "chroot needs root";
  const fs::path folder = kTop / "build-old-linux", kit_root = folder / "kit-root";
  auto [code, text] =
      Shell("cd " + Quote(kTop) + " && make -s kit BUILD=" + Quote(fs::path(BUILD_DIR).filename()) +
            " && ./scripts/old-linux.sh " + Quote(folder) + " --kit-root");
  ASSERT_EQ(code, 0) << text;
  std::tie(code, text) = Shell("chroot " + Quote(kit_root) +
                               " sh -c 'command -v gcc cc c++ g++ clang tcc make cmake'");
  EXPECT_NE(code, 0) << "the root has a build tool: " << text;

  const fs::path example = kTop / "examples" / "publisher";
  const std::string identity = " COMPANY='Example Publisher' PRODUCT='Example Product' VERSION=1.0";
  const fs::path made = BuildMedium("LAYOUT=" + Quote(example / "layout.ini") +
                                    " ARTWORK=" + Quote(example / "artwork.png") +
                                    " ARTWORK2X=" + Quote(example / "artwork2x.png") +
                                    " CONTENT=" + Quote(example / "content") + identity);
  ASSERT_FALSE(made.empty());

  char tmpl[] = "/kit-XXXXXX";
  std::string there = (kit_root.string() + tmpl);
  ASSERT_NE(mkdtemp(there.data()), nullptr);
  const std::string inside = "/" + fs::path(there).filename().string();
  std::tie(code, text) =
      Shell("tar -xzf " + Quote(kTop) + "/build-kit/setup-kit-*.tar.gz -C " + Quote(there) +
            " --strip-components=1 && chroot " + Quote(kit_root) +
            " /usr/bin/env -i PATH=/usr/bin:/bin sh -c 'umask 077 && mkdir -p /elsewhere && "
            "cd /elsewhere && " +
            inside + "/setup-builder LAYOUT=" + inside + "/example/layout.ini ARTWORK=" + inside +
            "/example/artwork.png ARTWORK2X=" + inside +
            "/example/artwork2x.png CONTENT=" + inside + "/example/content" +
            " COMPANY=\"Example Publisher\" PRODUCT=\"Example Product\" VERSION=1.0 OUT=out'");
  ASSERT_EQ(code, 0) << text;
  const fs::path out = kit_root / "elsewhere" / "out";
  std::tie(code, text) =
      Shell("diff -r " + Quote(made / "root") + " " + Quote(out / "root") + " && cd " +
            Quote(made / "root") + " && find . -printf '%m %p\\n' | sort > " +
            Quote(made / "modes") + " && cd " + Quote(out / "root") +
            " && find . -printf '%m %p\\n' | sort | diff " + Quote(made / "modes") + " - && cmp " +
            Quote(made / "medium.iso") + " " + Quote(out / "medium.iso"));
  EXPECT_EQ(code, 0) << text;
  fs::remove_all(there);
  fs::remove_all(kit_root / "elsewhere");
  fs::remove_all(made);
}
