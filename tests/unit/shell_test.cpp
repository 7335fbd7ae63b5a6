// The POSIX shell, for real: programs started in a scratch folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "PosixShell.h"

namespace fs = std::filesystem;
using posix::PosixShell;

// ToPosixPath turns each backslash of a file name into a slash. A text that starts as a web
// address keeps its backslashes as written, as the third case shows.
TEST(ShellPaths, MapsWindowsSeparatorsAndKnowsWebAddresses) {
  EXPECT_EQ(posix::ToPosixPath("Setup\\setup qrb.exe"), "Setup/setup qrb.exe");
  EXPECT_EQ(posix::ToPosixPath("a\\b\\c"), "a/b/c");
  EXPECT_EQ(posix::ToPosixPath("http://x/a\\b"), "http://x/a\\b");
  // IsWebAddress accepts a scheme followed by a colon, as in http, https and mailto. It rejects a
  // drive-letter path, a relative path, the empty text, a text that starts with a colon and a
  // scheme whose first character is a digit.
  const std::pair<const char*, bool> cases[] = {{"http://www.example.com/", true},
                                                {"https://a", true},
                                                {"mailto:a@b", true},
                                                {"C:\\Setup\\x.exe", false},
                                                {"Setup\\setup qrb.exe", false},
                                                {"", false},
                                                {":x", false},
                                                {"1a:b", false}};
  for (const auto& [text, web] : cases) EXPECT_EQ(posix::IsWebAddress(text), web) << text;
}

// SplitParameters separates words at runs of spaces and drops spaces at either end. Double quotes
// keep spaces inside one word and are themselves removed, and an empty pair of quotes still yields
// one empty word.
TEST(ShellParameters, SplitLikeACommandLine) {
  using V = std::vector<std::string>;
  EXPECT_EQ(posix::SplitParameters(""), V{});
  EXPECT_EQ(posix::SplitParameters("  a  b "), (V{"a", "b"}));
  EXPECT_EQ(posix::SplitParameters("\"a b\" c"), (V{"a b", "c"}));
  EXPECT_EQ(posix::SplitParameters("\"\""), (V{""}));
}

namespace {

// A scratch medium folder, made current for the test, with a stand-in opener on PATH.
class ShellTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place and creates the folder. Making it current lets the
  // backslash paths in requests resolve relative to it, and PATH is saved so UseOpener can replace
  // it and the destructor can put it back.
  ShellTest() {
    char tmpl[] = "/tmp/shell-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(dir_ / "bin");
  }
  // The test leaves the scratch folder before removing it, and PATH is restored so later tests see
  // the original search path.
  ~ShellTest() override {
    fs::current_path(old_cwd_);
    setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  // A shell script that records its directory, arguments, session and descriptors.
  void Script(const fs::path& where, const std::string& log) {
    fs::create_directories(where.parent_path());
    // The report goes to a .tmp file and is then renamed, so Await, which waits for the final
    // name, never reads a half-written log.
    std::ofstream(where) << "#!/bin/sh\n"
                         << "{ echo \"dir=$(pwd)\"; echo \"argc=$#\"; echo \"args=$*\";"
                         << " echo \"sid=$(ps -o sid= -p $$ | tr -d ' ')\";"
                         << " echo \"fd50=$(test -e /proc/$$/fd/50 && echo open || echo closed)\";"
                         << " } > '" << log << ".tmp'\nmv '" << log << ".tmp' '" << log << "'\n";
    // owner_all includes the execute bit, so the kernel can start the script directly through its
    // #! line.
    fs::permissions(where, fs::perms::owner_all);
  }
  void UseOpener(bool present) {
    if (present) Script(dir_ / "bin" / "xdg-open", (dir_ / "opened.txt").string());
    // With present false, PATH holds only the empty bin folder, so no opener can be found. With
    // true, the recording xdg-open comes first and the old PATH follows.
    setenv("PATH", ((dir_ / "bin").string() + (present ? ":" + old_path_ : "")).c_str(), 1);
  }
  // Waits for a log file the started program writes, and reads it.
  std::string Await(const fs::path& log) {
    // Waits at most 200 times 10 ms, about two seconds. If the log never appears the result is
    // empty, so the caller's find checks fail instead of hanging.
    for (int i = 0; i < 200 && !fs::exists(log); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The standard request to start the installer by its backslash path relative to the current
  // folder; several tests reuse it.
  static seam::ShellRequest Install() { return {7, "open", "Setup\\setup qrb.exe", "", "", 1}; }
  fs::path dir_;

 private:
  fs::path old_cwd_;
  std::string old_path_;
};

}  // namespace

TEST_F(ShellTest, StartsTheInstallerDirectlyFromTheCurrentFolderDetachedWithNoArguments) {
  UseOpener(true);
  Script(dir_ / "Setup" / "setup qrb.exe", (dir_ / "ran.txt").string());
  // Descriptor 50 points at /dev/null and stays open across exec, so the script's fd50 line shows
  // whether the launcher closes inherited descriptors above 2.
  const int leaked = dup2(open("/dev/null", O_RDONLY), 50);  // not close-on-exec
  ASSERT_EQ(leaked, 50);
  PosixShell shell;
  // Results above 32 mean success; each failure is one of the posix::k codes checked below.
  EXPECT_GT(shell.Open(Install()), 32);
  close(50);
  const std::string ran = Await(dir_ / "ran.txt");
  EXPECT_NE(ran.find("dir=" + dir_.string() + "\n"), std::string::npos) << ran;
  EXPECT_NE(ran.find("argc=0\n"), std::string::npos) << ran;
  // The script's session id must differ from the test's own, which shows the program was moved
  // into a new session.
  EXPECT_EQ(ran.find("sid=" + std::to_string(getsid(0)) + "\n"), std::string::npos)
      << "in a session of its own: " << ran;
  EXPECT_NE(ran.find("fd50=closed"), std::string::npos) << "no descriptor beyond 0-2: " << ran;
  EXPECT_FALSE(fs::exists(dir_ / "opened.txt")) << "an executable needs no opener";
  errno = 0;
  // With WNOHANG, an ECHILD failure means the test process has no child at all, neither running
  // nor waiting to be reaped.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child of ours is left to reap";
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellTest, NamesWithSpacesAndShellCharactersPassAsTheyStand) {
  UseOpener(true);
  // If any shell parsed this name, the command substitution would create a file called pwned in
  // the current folder.
  const std::string name = "it's $(touch pwned) & `x`; y.exe";
  Script(dir_ / "Setup" / name, (dir_ / "ran.txt").string());
  PosixShell shell;
  EXPECT_GT(shell.Open({0, "open", "Setup\\" + name, "", "", 1}), 32);
  EXPECT_NE(Await(dir_ / "ran.txt").find("argc=0"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(ShellTest, WebAddressesAndOtherFilesGoToTheOpener) {
  UseOpener(true);
  PosixShell shell;
  EXPECT_GT(shell.Open({0, "open", "http://www.example.com/", std::nullopt, std::nullopt, 5}), 32);
  EXPECT_NE(Await(dir_ / "opened.txt").find("args=http://www.example.com/\n"), std::string::npos);
  fs::remove(dir_ / "opened.txt");
  fs::create_directories(dir_ / "Setup");
  std::ofstream(dir_ / "Setup" / "readme.txt") << "not a program";
  // A file without the execute bit goes to the opener, which receives the path with its backslash
  // turned into a slash.
  EXPECT_GT(shell.Open({0, "open", "Setup\\readme.txt", "", "", 1}), 32);
  EXPECT_NE(Await(dir_ / "opened.txt").find("args=Setup/readme.txt\n"), std::string::npos);
}

TEST_F(ShellTest, FailuresAreReportedHonestly) {
  UseOpener(false);
  PosixShell shell;
  // A missing folder and a missing file give different codes, so the Setup folder is created only
  // after the first check.
  EXPECT_EQ(shell.Open(Install()), posix::kPathNotFound) << "no Setup folder";
  fs::create_directories(dir_ / "Setup");
  EXPECT_EQ(shell.Open(Install()), posix::kFileNotFound) << "no installer in it";
  EXPECT_EQ(shell.Open({0, "open", "http://www.example.com/", std::nullopt, std::nullopt, 5}),
            posix::kNoAssociation)
      << "no opener on PATH";
  // An unknown verb has no association even when the address itself is valid.
  EXPECT_EQ(shell.Open({0, "print", "http://www.example.com/", std::nullopt, std::nullopt, 5}),
            posix::kNoAssociation);
  EXPECT_EQ(shell.Open({0, "open", "", "", "", 1}), posix::kFileNotFound);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(ShellLookup, TheOpenerIsTakenOnlyFromAbsoluteFoldersOnPath) {
  // sh stands for the opener: it is in /bin or /usr/bin on every system.
  ASSERT_FALSE(posix::FindOnPath("sh", "/usr/bin:/bin").empty());
  // Each case gives a PATH value and whether sh must be found. Empty and relative entries are
  // skipped, while a trailing slash on an absolute entry is accepted.
  const struct {
    const char* path;
    bool found;
  } cases[] = {{"", false},
               {":", false},
               {".", false},
               {"bin:.", false},
               {":/usr/bin:/bin", true},
               {"/nonexistent:/usr/bin/:/bin", true},
               {"/nonexistent", false}};
  for (const auto& c : cases) {
    const std::string found = posix::FindOnPath("sh", c.path);
    EXPECT_EQ(!found.empty(), c.found) << '"' << c.path << "\" -> " << found;
    if (!found.empty()) {
      EXPECT_EQ(found.front(), '/') << found;
    }
  }
  // A name that contains a slash is returned unchanged, even when PATH is empty.
  EXPECT_EQ(posix::FindOnPath("./x", ""), "./x") << "a name with a slash stands as it is";
}

TEST_F(ShellTest, AnOpenerInTheCurrentFolderIsNeverRunThroughAnEmptyPathEntry) {
  // The medium's root is the current folder: a program there called xdg-open is not the
  // desktop's opener, whatever PATH says.
  Script(dir_ / "xdg-open", (dir_ / "opened.txt").string());
  PosixShell shell;
  // Each of these PATH values has an empty or relative entry that would reach the current folder,
  // where the recording xdg-open sits.
  for (const char* path : {"", ":", ".:bin", "bin::"}) {
    setenv("PATH", path, 1);
    EXPECT_EQ(shell.Open({0, "open", "http://www.example.com/", std::nullopt, std::nullopt, 5}),
              posix::kNoAssociation)
        << '"' << path << '"';
  }
  // The refusal comes before anything is started, so nothing can still be on its way.
  EXPECT_FALSE(fs::exists(dir_ / "opened.txt"));
}

TEST_F(ShellTest, AnExecutableTheKernelCannotRunGoesToTheOpener) {
  // As on a vfat or ISO 9660 medium, where a Windows installer shows the execute bit.
  UseOpener(true);
  const struct {
    const char* what;
    std::string content;
  } cases[] = {{"a Windows program", std::string("MZ\x90\0\x03\0\0\0", 8) + "This program..."},
               {"a script whose interpreter is missing", "#!/nonexistent/interpreter\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(dir_ / "Setup");
    std::ofstream(dir_ / "Setup" / "setup qrb.exe", std::ios::binary) << c.content;
    fs::permissions(dir_ / "Setup" / "setup qrb.exe", fs::perms::owner_all);
    PosixShell shell;
    // Open still reports success because the launcher hands the file to the opener when the kernel
    // refuses it.
    EXPECT_GT(shell.Open(Install()), 32);
    EXPECT_NE(Await(dir_ / "opened.txt").find("args=Setup/setup qrb.exe\n"), std::string::npos);
    fs::remove(dir_ / "opened.txt");
  }
}

TEST_F(ShellTest, TheProgramStartsWithEverySignalAtItsDefaultAndNoneBlocked) {
  fs::create_directories(dir_ / "Setup");
  const fs::path log = dir_ / "signals.txt";
  std::ofstream(dir_ / "Setup" / "setup qrb.exe")
      // grep reads its own status, inherited through the shell: the shell's own status is
      // not a fair reading, as it blocks every signal for a moment while it forks.
      << "#!/bin/sh\ngrep -E '^Sig(Ign|Blk)' /proc/self/status > '" << log.string() << ".tmp'\n"
      << "mv '" << log.string() << ".tmp' '" << log.string() << "'\n";
  fs::permissions(dir_ / "Setup" / "setup qrb.exe", fs::perms::owner_all);
  // The launcher itself was started with SIGTERM and SIGHUP ignored and SIGUSR1 blocked.
  struct sigaction ignore {
  }, old_term{}, old_hup{};
  // Ignored signals stay ignored across exec, and the signal mask is inherited too, so the
  // launcher must reset both for the program.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &ignore, &old_term);
  sigaction(SIGHUP, &ignore, &old_hup);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &old_mask);
  PosixShell shell;
  const int result = shell.Open(Install());
  // The test's own dispositions and mask are restored right after Open, before the waits and
  // checks that follow.
  sigaction(SIGTERM, &old_term, nullptr);
  sigaction(SIGHUP, &old_hup, nullptr);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  EXPECT_GT(result, 32);
  // Both masks being all zero means the program starts with no signal blocked and none ignored.
  EXPECT_EQ(Await(log), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}
