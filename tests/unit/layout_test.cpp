// A publisher's layout and web address against the rules make medium holds them to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Publisher.h"
#include "demo_payload.h"

using namespace publisher;
namespace fs = std::filesystem;

namespace {

// A content folder: Setup/setup.exe, Setup/install.sh, Setup/setup qrb.exe, Setup/my
// beside Setup/my setup.exe, two batch files, Docs/readme.pdf, names in French and
// Japanese, a folder Empty/, a symbolic link to a file and one to a folder.
class LayoutRules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/layout-content-XXXXXX";
    content_ = mkdtemp(tmpl);
    fs::create_directories(content_ / "Setup");
    fs::create_directories(content_ / "Docs");
    fs::create_directories(content_ / "Empty");
    for (const char* f :
         {"Setup/setup.exe", "Setup/install.sh", "Docs/readme.pdf", "Setup/setup qrb.exe",
          "Setup/my", "Setup/my setup.exe", "Setup/setup.cmd", "Setup/100%.cmd",
          "Docs/r\xC3\xA9sum\xC3\xA9.pdf", "Setup/\xE3\x82\xA4\xE3\x83\xB3.exe"})
      std::ofstream(content_ / f) << "x";
    fs::create_symlink("/etc/hostname", content_ / "Docs" / "link.txt");
    fs::create_symlink("/etc", content_ / "Outside");
  }
  static void TearDownTestSuite() { fs::remove_all(content_); }

  std::optional<Layout> Read(const std::string& text, Report& r, bool with_content = true) {
    r.print = false;
    return ReadLayout("layout.ini", text, with_content ? content_.string() : "", r);
  }
  static fs::path content_;
};
fs::path LayoutRules::content_;

const std::string kWindow = "[window]\nsize = 640 x 400\nband = 48\n";

std::string Button(const std::string& id, const std::string& place, const std::string& action,
                   const std::string& name = "A button") {
  return "[button " + id + "]\nplace = " + place + "\nname = " + name + "\naction = " + action +
         "\n";
}

}  // namespace

TEST_F(LayoutRules, ReadsALayoutWrittenAsPublishersWriteIni) {
  // A byte-order mark, CRLF line ends, both kinds of comment on lines of their own,
  // names in any case, an address with its fragment, a name holding # and ;, a program
  // with its arguments and one to leave by.
  const std::string text =
      "\xEF\xBB\xBF; made by hand\r\n[Window]\r\n  # the window\r\nSIZE = 640 X 400\r\n"
      "Band=0\r\n\r\n[BUTTON Install]\r\nplace = 40, 330, 160 x 44\r\n"
      "Name = Install C# Tools ; #2\r\n"
      "action = run Setup\\setup.exe /lang=de \"/dir=C:\\Program Files\\X\"\r\n"
      "then = Exit\r\n"
      "linux = run Setup/install.sh --lang de\r\n[button docs]\r\nplace=240,330,160x44\r\n"
      "name=Documentation\r\naction=open Docs/\r\n[button site]\r\n"
      "place = 200, 300, 240 x 20\r\nname = Site\r\naction = OPEN https://example.org/a#top\r\n"
      "then = exit\r\n"
      "[button exit]\r\nplace = 440, 330, 160 x 44\r\nname = Exit\r\naction = exit\r\n";
  Report r;
  const auto layout = Read(text, r);
  ASSERT_TRUE(layout) << ::testing::PrintToString(r.RefusalTexts());
  EXPECT_EQ(layout->width, 640);
  EXPECT_EQ(layout->height, 400);
  EXPECT_EQ(layout->band, 0);
  ASSERT_EQ(layout->buttons.size(), 4u);
  const HotSpot& install = layout->buttons[0];
  EXPECT_EQ(install.id, "install");
  EXPECT_EQ(install.place, (vcl::TRect{40, 330, 160, 44}));
  EXPECT_EQ(install.name, "Install C# Tools ; #2");
  EXPECT_EQ(install.action.kind, Action::kRun);
  EXPECT_EQ(install.action.target, "Setup\\setup.exe");
  EXPECT_EQ(install.action.parameters, "/lang=de \"/dir=C:\\Program Files\\X\"");
  EXPECT_TRUE(install.then_exit);
  ASSERT_TRUE(install.linux_action);
  EXPECT_EQ(install.linux_action->target, "Setup\\install.sh");
  EXPECT_EQ(install.linux_action->parameters, "--lang de");
  EXPECT_FALSE(layout->buttons[1].then_exit);
  EXPECT_TRUE(layout->buttons[2].then_exit);
  EXPECT_EQ(layout->buttons[1].action.kind, Action::kOpen);
  EXPECT_EQ(layout->buttons[1].action.target, "Docs\\");
  EXPECT_TRUE(layout->buttons[2].action.address);
  EXPECT_EQ(layout->buttons[2].action.target, "https://example.org/a#top");
  EXPECT_EQ(layout->buttons[3].action.kind, Action::kExit);
  // Without a band the default holds.
  Report r2;
  const auto plain = Read("[window]\nsize = 100 x 100\n", r2);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->band, 40);
}

TEST_F(LayoutRules, RefusesWhatWouldMakeAFailingLauncherNamingTheLine) {
  std::string many = kWindow;
  for (int i = 0; i < 33; ++i) {
    std::string id = "b";  // appended, not prepended: GCC 12 misreads the latter's copy
    id += std::to_string(i);
    many += Button(id, std::to_string(i * 10) + ", " + std::to_string(100 + i) + ", 5 x 1", "exit");
  }
  const struct {
    std::string layout, says;
    bool with_content = true;
  } cases[] = {
      {"[windows]\nsize = 640 x 400\n", "layout.ini:1: unknown section '[windows]'"},
      {"[window]\nsise = 640 x 400\n", "layout.ini:2: unknown key 'sise' in [window]"},
      {"size = 640 x 400\n", "layout.ini:1: 'size' stands outside a section"},
      {"[window]\nband = 10\n", "layout.ini:1: the window's size is missing"},
      {"", "layout.ini: the window's size is missing"},
      {"[window]\nsize = 99 x 400\n", "layout.ini:2: size '99 x 400' is not WIDTH x HEIGHT"},
      {"[window]\nsize = 640 x 4001\n", "each side 100 to 4000"},
      {"[window]\nsize = 640 x\n", "is not WIDTH x HEIGHT"},
      {"[window]\nsize = 640 x 400\nsize = 600 x 400\n",
       "layout.ini:3: 'size' is given twice in this section (first on line 2)"},
      {"[window]\nsize = 640 x 400\nband = 401\n",
       "layout.ini:3: band '401' is not a number of rows from 0 to the window's height, 400"},
      {"[window]\nsize = 640 x 400\n[window]\n", "layout.ini:3: a second [window] section"},
      {kWindow + Button("a", "500, 330, 160 x 44", "exit"),
       "layout.ini:5: place 500, 330, 160 x 44 reaches outside the window (640 x 400)"},
      {kWindow + Button("a", "40, 47, 160 x 44", "exit"), "reaches into the drag band"},
      {kWindow + Button("a", "40, 330, 160 x 44", "exit") +
           Button("b", "199, 373, 10 x 10", "exit"),
       "layout.ini:9: place 199, 373, 10 x 10 overlaps [button a] (40, 330, 160 x 44, line 4)"},
      {kWindow + Button("a", "40, 330, 160 x 44", "exit") +
           Button("b", "199, 330, 10 x 10", "exit"),
       "overlaps [button a]"},  // one column shared
      {kWindow + Button("a", "40, 330, 0 x 44", "exit"), "is not 'LEFT, TOP, WIDTH x HEIGHT'"},
      {kWindow + "[button a]\nplace = 40, 330, 160 x 44\naction = exit\n",
       "layout.ini:4: [button a] has no name"},
      {kWindow + Button("a", "40, 330, 160 x 44", "exit", std::string(101, 'n')),
       "is not 1 to 100 characters"},
      {kWindow + Button("a", "40, 330, 160 x 44", "exit", "Install\tnow"),
       "is not 1 to 100 characters"},
      {kWindow + Button("a", "40, 330, 160 x 44", "exit", "Install\x7F"),
       "is not 1 to 100 characters"},
      {kWindow + "[button a]\nplace = 40, 330, 160 x 44\nname = A\n", "[button a] has no action"},
      {kWindow + "[button a]\nname = A\naction = exit\n", "[button a] has no place"},
      {kWindow + Button("a", "40, 330, 160 x 44", "launch Setup\\setup.exe"),
       "layout.ini:7: 'action = launch Setup\\setup.exe' is not an action"},
      {kWindow + Button("a", "40, 330, 160 x 44", "exit now"), "is not an action"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\Setup.exe"),
       "'Setup\\Setup.exe' is not in CONTENT"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup"),
       "'Setup' is not a file; run starts a program"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Setup\\..\\..\\etc\\passwd"),
       "leaves the medium's root (..)"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run /bin/sh"), "is an absolute path"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Docs\\read:me.pdf"),
       "holds a character Windows does not allow in a name"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Docs\\read|me.pdf"),
       "holds a character Windows does not allow in a name"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run C:\\setup.exe"), "is an absolute path"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Docs\\link.txt"), "is a symbolic link"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Docs\\what?.pdf"),
       "holds a character Windows does not allow in a name"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Docs\\*.pdf"),
       "holds a character Windows does not allow in a name"},
      {kWindow + Button("a", "40, 330, 160 x 44",
                        "open Docs\\\xE2\x80\xAE"
                        "fdp.exe"),
       "holds U+202E, an invisible or replacement mark"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Docs\\\xF0\x9F\x98\x80.pdf"),
       "holds U+1F600, a character beyond those the disc's names for Windows (Joliet)"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Docs\\readme.pdf."),
       "has a name ending in a dot or a space ('readme.pdf.')"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Docs\\con.txt"),
       "has a name Windows keeps for a device ('con.txt')"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Docs\\" + std::string(65, 'n')),
       "has a name longer than 64 characters"},
      // cmd.exe reads a batch file's name and arguments again.
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.cmd a & echo pwned"),
       "holds '&', which cmd.exe reads as a command of its own"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.cmd \"%PATH%\""), "holds '%'"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.cmd a^b"), "holds '^'"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.cmd <in"), "holds '<'"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.cmd !x!"), "holds '!'"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.cmd /dir=C:\\X"),
       "holds '=' outside quotes, where cmd.exe splits a batch file's arguments"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.cmd a,b"), "holds ','"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Setup\\100%.cmd"), "holds '%'"},
      // Longer than Windows carries: cut short there, or not started at all.
      {kWindow +
           Button("a", "40, 330, 160 x 44", "run Setup\\setup.exe " + std::string(32489, 'a')),
       "the command line is 32507 characters long (the program quoted, a space and its "
       "arguments); Windows gives a program a command line of at most 32506"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.cmd " + std::string(7911, 'a')),
       "cmd.exe reads a batch file's command line of at most 7928"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Docs\\readme.pdf"),
       "no CONTENT folder was given", false},
      {kWindow + Button("a", "40, 330, 160 x 44", "run https://example.org/"),
       "run starts a program on the medium; to show an address, open it"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open http://../"),
       "layout.ini:7: the address 'http://../': '..' is not a host name"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open ftp://example.org/"),
       "not an absolute http or https address"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open www.example.com"),
       "'www.example.com' looks like a web address without its https://; write it whole: open "
       "https://www.example.com/"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open example.org/help"),
       "write it whole: open https://example.org/help"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open mailto:sales@example.org"),
       "'mailto:sales@example.org' is a mail address: the launcher opens web addresses"},
      {kWindow + Button("a", "40, 330, 160 x 44", "exit") + Button("A", "40, 130, 16 x 4", "exit"),
       "a second [button a] section"},
      {kWindow + "[button a b]\n", "a button's section is [button NAME]"},
      {kWindow + "just words\n", "layout.ini:4: 'just words' is neither a [section] nor"},
      {kWindow + "name = \xFF\n", "layout.ini:4: the line is not UTF-8 text"},
      {many, "layout.ini:132: more than 32 buttons"},
      // A comment after a value is part of it; the refusal says where comments stand.
      {"[window]\nsize = 640 x 400 ; wide\n", "(a comment stands on a line of its own"},
      {kWindow + Button("a", "40, 330, 160 x 44 # install", "exit"),
       "a comment stands on a line of its own"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Docs\\README.pdf"),
       "'Docs\\README.pdf' is not in CONTENT; it holds 'readme.pdf'"},
      {kWindow + Button("a", "40, 330, 160 x 44", "open Outside\\hostname"),
       "leads through a symbolic link ('Outside')"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Outside/hostname"),
       "leads through a symbolic link"},
      // Arguments that Windows and Linux would not read alike.
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.exe \"/dir=C:\\X"),
       "has a quote that is not closed"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.exe \"/dir=C:\\X\\\""),
       "has a quote after a backslash"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.exe \"a\"\"b\""),
       "two quotes together inside a word"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.exe /a\t/b"),
       "holds a control character"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run \"Setup\\setup.exe\"/q"),
       "a quoted program's name ends at its closing quote"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run \"\" /q"), "names no program"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup /q"),
       "'Setup\\setup' is not in CONTENT"},
      {kWindow + Button("a", "40, 330, 160 x 44", "exit") + "then = exit\n",
       "[button a] exits already; 'then = exit' goes with run or open"},
      {kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\setup.exe") + "then = stay\n",
       "then 'stay' is not what a button does next"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    Report r;
    EXPECT_FALSE(Read(c.layout, r, c.with_content));
    const std::string all = ::testing::PrintToString(r.RefusalTexts());
    bool found = false;
    for (const std::string& t : r.RefusalTexts())
      found = found || t.find(c.says) != std::string::npos;
    EXPECT_TRUE(found) << "wanted: " << c.says << "\ngot: " << all;
  }
  // A refused section header is said once, not again for each key below it.
  const std::string once[] = {
      "[windows]\nsize = 640 x 400\nband = 4\n", kWindow + "[button a b]\nplace = 1\nname = x\n",
      kWindow + "[window]\nsize = 1 x 1\n",
      // A run button whose program is missing: not also "exits already".
      kWindow + Button("a", "40, 330, 160 x 44", "run Setup\\missing.exe") + "then = exit\n",
      kWindow + "[button a]\nplace = 40, 330, 160 x 44\nname = A\nthen = exit\n"};
  for (const std::string& text : once) {
    Report r;
    EXPECT_FALSE(Read(text, r));
    EXPECT_EQ(r.Refusals(), 1) << ::testing::PrintToString(r.RefusalTexts());
  }
}

// The content folder is the medium's root: a link in it, or a name the medium's own
// files take in any case, is refused.
TEST(ContentRule, RefusesALinkAndTheNamesOfTheMediumsOwnFiles) {
  char tmpl[] = "/tmp/content-rule-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  fs::create_directories(root / "Docs" / "deep");
  std::ofstream(root / "setup.EXE") << "x";
  std::ofstream(root / "Autorun.inf") << "x";
  std::ofstream(root / "Docs" / "SETUP.EXE") << "x";  // below the root: no clash
  fs::create_symlink("/etc/hostname", root / "Docs" / "deep" / "host");
  Report r;
  r.print = false;
  CheckContent(root.string(), r);
  EXPECT_EQ(r.RefusalTexts(),
            (std::vector<std::string>{
                "CONTENT: holds a symbolic link, 'Docs/deep/host': put the file itself there",
                "CONTENT: holds 'setup.EXE', a name the medium's own SETUP.EXE takes (on Windows "
                "names are one in either case)",
                "CONTENT: holds 'Autorun.inf', a name the medium's own autorun.inf takes (on "
                "Windows names are one in either case)"}));
  fs::remove_all(root);
}

// A file that is no layout, or one of thousands of mistakes, is answered briefly: a
// page showing the answer would stall, and a terminal scroll for minutes.
TEST_F(LayoutRules, AnswersAFileThatIsNoLayoutOrOfThousandsOfMistakesBriefly) {
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "just words\n";
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[window]\r\n")) utf16 += {c, '\0'};
  const struct {
    std::string text, says;
    int refusals;
    std::size_t said;
  } cases[] = {
      {std::string(kMaxLayoutBytes + 1, ';'),
       "layout.ini: the file is 1048577 bytes; a layout is a few kilobytes of text, at most 1024 "
       "KB",
       1, 1},
      {utf16, "layout.ini: the layout is UTF-16 text (or holds NUL bytes); save it as UTF-8", 1, 1},
      {many, "layout.ini:100: 'just words' is neither", 5000, 101},
      {"[window]\nsize = " + std::string(100000, '1') + "\n",
       "size '" + std::string(120, '1') + "...'", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    Report r;
    EXPECT_FALSE(Read(c.text, r));
    EXPECT_EQ(r.Refusals(), c.refusals);
    ASSERT_EQ(r.RefusalTexts().size(), c.said);
    std::size_t length = 0;
    for (const std::string& t : r.RefusalTexts()) length += t.size();
    EXPECT_LT(length, 30000u);
    std::string all;
    for (const std::string& t : r.RefusalTexts()) all += t + "\n";
    EXPECT_NE(all.find(c.says), std::string::npos) << all.substr(0, 2000);
  }
  Report r;
  Read(many, r);
  EXPECT_EQ(r.RefusalTexts().back(),
            "layout.ini:101: and more refusals: only the first 100 are said; mend those and check "
            "again");
}

// A program's name with spaces is read as before when it is the whole text; with
// arguments it is quoted. Names and arguments may be in any script, and as long as
// Windows carries them.
TEST_F(LayoutRules, RunsAProgramWithArgumentsAsWindowsCommandLinesQuoteThem) {
  const struct {
    std::string action, target, parameters;
  } cases[] = {
      {"run Setup\\setup qrb.exe", "Setup\\setup qrb.exe", ""},
      {"run \"Setup\\setup qrb.exe\" /S", "Setup\\setup qrb.exe", "/S"},
      {"run Setup/setup.exe   /lang=de  \"\" x", "Setup\\setup.exe", "/lang=de  \"\" x"},
      {"run Setup\\setup.exe /dir=\"C:\\Program Files\\X\"", "Setup\\setup.exe",
       "/dir=\"C:\\Program Files\\X\""},
      // The whole name, never the shorter Setup\my that stands beside it.
      {"run Setup\\my setup.exe", "Setup\\my setup.exe", ""},
      {"run Setup\\my setup.exe /x", "Setup\\my", "setup.exe /x"},
      // An argument may hold an address.
      {"run Setup\\setup.exe --help-url=https://example.org/help", "Setup\\setup.exe",
       "--help-url=https://example.org/help"},
      // Names and arguments in any script.
      {"run Setup\\\xE3\x82\xA4\xE3\x83\xB3.exe \"/dir=C:\\\xE6\x97\xA5\xE6\x9C\xAC\" /x",
       "Setup\\\xE3\x82\xA4\xE3\x83\xB3.exe", "\"/dir=C:\\\xE6\x97\xA5\xE6\x9C\xAC\" /x"},
      {"open Docs\\r\xC3\xA9sum\xC3\xA9.pdf", "Docs\\r\xC3\xA9sum\xC3\xA9.pdf", ""},
      // A batch file's words quoted where cmd.exe would split them, brackets too.
      {"run Setup\\setup.cmd \"/dir=C:\\Program Files (x86)\\X\" /q", "Setup\\setup.cmd",
       "\"/dir=C:\\Program Files (x86)\\X\" /q"},
      // The longest command lines Windows carries.
      {"run Setup\\setup.exe " + std::string(32488, 'a'), "Setup\\setup.exe",
       std::string(32488, 'a')},
      {"run Setup\\setup.cmd " + std::string(7910, 'a'), "Setup\\setup.cmd",
       std::string(7910, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    Report r;
    const auto layout = Read(kWindow + Button("a", "40, 330, 160 x 44", c.action), r);
    ASSERT_TRUE(layout) << ::testing::PrintToString(r.RefusalTexts());
    EXPECT_EQ(layout->buttons[0].action.target, c.target);
    EXPECT_EQ(layout->buttons[0].action.parameters, c.parameters);
  }
}

// A window larger than the screens in use is taken, with a warning naming them.
TEST_F(LayoutRules, WarnsOfAWindowLargerThanCommonScreens) {
  Report r;
  r.print = false;
  EXPECT_TRUE(ReadLayout("layout.ini", "[window]\nsize = 1920 x 1200\n", "", r));
  const std::string said = ::testing::PrintToString(r.WarningTexts());
  EXPECT_NE(said.find("layout.ini:2: the window is 1920 x 1200: it does not fit whole on screens "
                      "of 1280 x 800, 1366 x 768"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("A window of at most 1280 x 720 fits them all"), std::string::npos) << said;
  Report fits;
  fits.print = false;
  EXPECT_TRUE(ReadLayout("layout.ini", "[window]\nsize = 1280 x 720\n", "", fits));
  EXPECT_EQ(::testing::PrintToString(fits.WarningTexts()).find("does not fit"), std::string::npos);
}

// Right at each limit a layout is taken: buttons that touch without sharing a pixel,
// a button on the first row below the band and one at the window's far corner.
TEST_F(LayoutRules, TakesButtonsRightAtTheLimits) {
  Report r;
  const auto layout = Read(
      kWindow + Button("a", "40, 48, 160 x 44", "exit") + Button("b", "200, 48, 160 x 44", "exit") +
          Button("c", "40, 92, 160 x 44", "exit") + Button("d", "600, 360, 40 x 40", "exit"),
      r);
  ASSERT_TRUE(layout) << ::testing::PrintToString(r.RefusalTexts());
  EXPECT_EQ(layout->buttons.size(), 4u);
  // A band as tall as the window, and names of the longest length, in ASCII and in
  // letters of two bytes each.
  Report r2;
  EXPECT_TRUE(Read("[window]\nsize = 640 x 400\nband = 400\n", r2))
      << ::testing::PrintToString(r2.RefusalTexts());
  std::string cyrillic;
  for (int i = 0; i < 100; ++i) cyrillic += "\xD0\x96";
  for (const std::string& name : {std::string(100, 'n'), cyrillic}) {
    Report r3;
    EXPECT_TRUE(Read(kWindow + Button("a", "40, 330, 160 x 44", "exit", name), r3))
        << ::testing::PrintToString(r3.RefusalTexts());
  }
}

// What no browser can reach, and what would be carried to every user of the medium,
// is refused in plain words.
TEST(UrlRule, RefusesHostsNoBrowserReachesAndUserInformation) {
  const struct {
    std::string url, says;
  } cases[] = {
      {"http://../", "'..' is not a host name a browser can reach"},
      {"http://-/", "'-' is not a host name"},
      {"http://a..b/", "is not a host name"},
      {"http://exa_mple.org/", "is not a host name"},
      {"http://-a.org/", "is not a host name"},
      {"http://user:pw@example.org/",
       "user information (a name or password before '@') is not "
       "allowed"},
      {"http://example.org:/", "its port '' is not a number"},
      {"http://example.org:65536/", "its port '65536' is not a number from 1 to 65535"},
      {"http://example.org:0/", "its port '0' is not a number from 1 to 65535"},
      {"https://[::1/", "is not an IPv6 address"},
      // What browsers' URL parser reads as an address and cannot make one of.
      {"http://256.1.1.1/", "'256.1.1.1' ends in a number, so browsers read it as an IPv4"},
      {"http://1.2.3.4.5/", "ends in a number"},
      {"http://example.123/", "ends in a number"},
      {"http://0x100.1.1.1/", "ends in a number"},
      {"http://08.1.1.1/", "ends in a number"},
      {"http://[:::]/", "'[:::]' is not an IPv6 address"},
      {"http://[2001:db8:::1]/", "is not an IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", "is not an IPv6 address"},
      {"http://[12345::1]/", "is not an IPv6 address"},
      {"http://[1::2:3:4:5:6:7:8]/", "is not an IPv6 address"},
      {"http://192.0.2.256/", "ends in a number"},
      {"http://[::1.2.3.256]/", "is not an IPv6 address"},
      // Full-width letters and an ideographic full stop are what browsers map first.
      {"http://\uFF45\uFF58\uFF41\uFF4D\uFF50\uFF4C\uFF45\u3002org/",
       "give it in its ASCII (Punycode) form, http://example.org/ after"},
      {"http://b\u00fccher\uFF0Eexample/", "form, http://xn--bcher-kva.example/ after"},
      {"http://b\u00fccher.example/" + std::string(880, 'a'),
       "its ASCII (Punycode) form is xn--bcher-kva.example, and the address is then 909 "
       "characters long, more than the 900"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Report r;
    r.print = false;
    EXPECT_EQ(CheckUrl(c.url, r), "");
    ASSERT_EQ(r.Refusals(), 1);
    EXPECT_NE(r.RefusalTexts()[0].find(c.says), std::string::npos) << r.RefusalTexts()[0];
  }
  // A long address refused is shown cut between characters, never inside one.
  Report cut;
  cut.print = false;
  EXPECT_EQ(CheckUrl("http://a..b/" + std::string(107, 'x') + "\xC3\xA9\xC3\xA9", cut), "");
  ASSERT_EQ(cut.Refusals(), 1);
  EXPECT_NE(cut.RefusalTexts()[0].find("/" + std::string(107, 'x') + "...'"), std::string::npos)
      << cut.RefusalTexts()[0];
  for (const std::string ok :
       {"http://www.example.com/", "https://192.168.1.10:8080/x", "http://[2001:db8::1]:8080/",
        "http://example.org./", "https://x-1.example/a@b", "http://example.org:65535/",
        "http://127.1/", "http://0x7f.0.0.1/", "http://[::ffff:192.0.2.1]/", "http://[::]/",
        "http://[1:2:3:4:5:6:7:8]/", "http://[1::2:3:4:5:6:7]/", "http://example.123a/"}) {
    Report r;
    r.print = false;
    EXPECT_EQ(CheckUrl(ok, r), ok);
    EXPECT_EQ(r.Refusals(), 0) << ::testing::PrintToString(r.RefusalTexts());
  }
}

// What the checks accept is what the launcher carries: texts with quotes, backslashes
// and any script arrive as written, the Linux action beside the other.
TEST(LayoutCarried, EveryValueArrivesAsWritten) {
  Report r;
  r.print = false;
  const auto layout =
      ReadLayout("layout.ini",
                 "[window]\nsize = 300 x 200\npicture = 310 x 200\nband = 30 fixed\n"
                 "[button Go]\nplace = 10, 50, 80 x 30\n"
                 "name = Say \"hi\" \\ \xC3\xA9\n"
                 "action = run Setup\\setup.exe /q \"/dir=C:\\P Q\" /x?\?=\n"
                 "linux = open https://example.org/a?b=c\nthen = exit\n",
                 publisher::kBuildsContent, r);
  ASSERT_TRUE(layout) << ::testing::PrintToString(r.RefusalTexts());
  const std::string form = carried::WriteForm(*layout, {});
  std::string problem;
  const auto back =
      carried::ReadForm(reinterpret_cast<const unsigned char*>(form.data()), form.size(), problem);
  ASSERT_TRUE(back) << problem << "\n" << form;
  const carried::Layout& l = back->layout;
  EXPECT_EQ(std::vector<int>({l.width, l.height, l.picture_width, l.picture_height, l.band}),
            std::vector<int>({300, 200, 310, 200, 30}));
  EXPECT_TRUE(l.band_fixed);
  ASSERT_EQ(l.buttons.size(), 1u);
  const carried::Button& b = l.buttons[0];
  EXPECT_EQ(b.id, "go");
  EXPECT_EQ(b.place, (vcl::TRect{10, 50, 80, 30}));
  EXPECT_EQ(b.name, "Say \"hi\" \\ \xC3\xA9");
  EXPECT_EQ(b.action.target, "Setup\\setup.exe");
  EXPECT_EQ(b.action.parameters, "/q \"/dir=C:\\P Q\" /x?\?=");
  ASSERT_TRUE(b.linux_action);
  EXPECT_EQ(b.linux_action->kind, carried::Action::kOpen);
  EXPECT_TRUE(b.linux_action->address);
  EXPECT_EQ(b.linux_action->target, "https://example.org/a?b=c");
  EXPECT_TRUE(b.then_exit);
}

// Whatever byte of the carried form is flipped, and wherever the parts are cut, the
// launcher is refused its window in words; the demo's parts as built are taken.
TEST(LayoutCarried, EveryFlippedByteOfTheFormAndEveryCutIsRefused) {
  const std::vector<unsigned char> good(res::demo_carried.Data,
                                        res::demo_carried.Data + res::demo_carried.Size);
  const auto load = [](const std::vector<unsigned char>& bytes, std::string& problem) {
    const auto parts = carried::ReadPayload(bytes.data(), bytes.size(), problem);
    return parts && carried::Load(carried::Among(*parts), problem);
  };
  std::string problem;
  ASSERT_TRUE(load(good, problem)) << problem;
  const std::string text(good.begin(), good.end());
  const std::size_t form = text.find("SETUP FORM 1\n"), end = text.find("\ncheck ", form) + 16;
  ASSERT_NE(form, std::string::npos);
  for (std::size_t at = form; at < end; ++at)
    for (const unsigned char bit : {0x01, 0x20, 0x80}) {
      std::vector<unsigned char> bad = good;
      bad[at] ^= bit;
      problem.clear();
      EXPECT_FALSE(load(bad, problem)) << "byte " << at - form << " of the form, bit " << int(bit);
      EXPECT_FALSE(problem.empty());
    }
  for (std::size_t size = 0; size < good.size(); size += size < end ? 1 : 997) {
    problem.clear();
    EXPECT_FALSE(load({good.begin(), good.begin() + std::ptrdiff_t(size)}, problem)) << size;
    EXPECT_FALSE(problem.empty()) << size;
  }
}
