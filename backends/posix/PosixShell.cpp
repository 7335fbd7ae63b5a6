#include "PosixShell.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>

// The same number on every Linux architecture; older C library headers lack the name.
#ifndef SYS_close_range
#define SYS_close_range 436
#endif

namespace posix {

std::string ToPosixPath(const std::string& path) {
  if (IsWebAddress(path)) return path;
  std::string out = path;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool IsWebAddress(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.'))
    ++i;
  return i >= 2 && i < text.size() && text[i] == ':' &&
         std::isalpha(static_cast<unsigned char>(text[0]));
}

std::vector<std::string> SplitParameters(const std::string& parameters) {
  std::vector<std::string> out;
  std::string word;
  bool quoted = false, any = false;
  for (char c : parameters) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) out.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) out.push_back(word);
  return out;
}

std::string FindOnPath(const std::string& name, const char* path) {
  if (name.find('/') != std::string::npos) return name;
  // With no PATH at all, the C library's own default list.
  const std::string list = path ? path : "/bin:/usr/bin";
  std::size_t begin = 0;
  while (begin <= list.size()) {
    std::size_t end = list.find(':', begin);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(begin, end - begin);
    begin = end + 1;
    // An empty or relative entry means a folder relative to the current one, which is
    // the medium: never a place to take the desktop's programs from.
    if (entry.empty() || entry.front() != '/') continue;
    const std::string candidate = entry + (entry.back() == '/' ? "" : "/") + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

namespace {

// Closes every descriptor from 3 on but `keep`. It runs between fork and exec, so it
// makes system calls only. close_range came with Linux 5.9; on older kernels the open
// descriptors are read from /proc/self/fd, and without /proc every possible one is
// closed up to the descriptor limit.
void CloseAllBut(int keep) {
  const unsigned k = unsigned(keep);
  if ((k <= 3 || syscall(SYS_close_range, 3U, k - 1, 0U) == 0) &&
      syscall(SYS_close_range, k < 3 ? 3U : k + 1, ~0U, 0U) == 0)
    return;
  const int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // Closing while reading may let the listing skip an entry: read it until a whole
    // pass finds nothing more to close.
    for (bool closed = true; closed;) {
      closed = false;
      lseek(dir, 0, SEEK_SET);
      alignas(8) char buffer[4096];
      long n;
      while ((n = syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0) {
        for (long at = 0; at < n;) {
          const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
          at += entry->d_reclen;
          int fd = 0;
          const char* c = entry->d_name;
          if (*c < '0' || *c > '9') continue;
          for (; *c >= '0' && *c <= '9'; ++c) fd = fd * 10 + (*c - '0');
          if (fd >= 3 && fd != keep && fd != dir) {
            close(fd);
            closed = true;
          }
        }
      }
    }
    close(dir);
    return;
  }
  struct rlimit limit {};
  getrlimit(RLIMIT_NOFILE, &limit);
  const rlim_t last = limit.rlim_cur == RLIM_INFINITY ? rlim_t(1) << 20 : limit.rlim_cur;
  for (rlim_t fd = 3; fd < last; ++fd)
    if (int(fd) != keep) close(int(fd));
}

}  // namespace

int SpawnDetached(const std::vector<std::string>& args, const std::string& directory,
                  bool search_path) {
  // Everything the children need is prepared here: after fork only system calls run.
  std::string program = args.at(0);
  if (search_path) {
    program = FindOnPath(program, std::getenv("PATH"));
    if (program.empty()) return ENOENT;
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const char* dir = directory.empty() ? nullptr : directory.c_str();

  int report[2];  // the grandchild writes errno here if it cannot start the program
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t child = fork();
  if (child < 0) {
    const int e = errno;
    close(report[0]);
    close(report[1]);
    return e;
  }
  if (child == 0) {
    // The intermediate child starts a new session and leaves at once, so the program
    // is adopted by init: never a zombie of ours, untouched when we exit.
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0) _exit(grandchild < 0 ? errno : 0);
    CloseAllBut(report[1]);
    // The program starts as if from a fresh login, not with what the launcher was
    // started with: every signal at its default, none blocked.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // The C library keeps the signals it uses itself (32 and 33 with glibc) from
    // sigaction, yet they may come ignored from whoever started the launcher (make
    // does that): the kernel's own call sets them. An all-zero kernel sigaction is the
    // default action with no flags and an empty mask, whatever its field order.
    const unsigned long kernel_default[4] = {};
    for (int s = 1; s < NSIG; ++s)
      if (s != SIGKILL && s != SIGSTOP && sigaction(s, &dfl, nullptr) != 0)
        syscall(SYS_rt_sigaction, s, kernel_default, nullptr, 8);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int e = 0;
    if (dir && chdir(dir) != 0)
      e = errno;
    else {
      execv(program.c_str(), argv.data());
      e = errno;
    }
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int e = 0;
  ssize_t n;
  while ((n = read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == ssize_t(sizeof e)) return e == 0 ? EIO : e;
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return WEXITSTATUS(status);  // 2nd fork failed
  return 0;
}

namespace {

// The errors of execve for a file that exists and may be executed but is no program
// of this system: an unknown format, a missing interpreter or loader, or a file system
// mounted so that nothing on it runs.
bool KernelCannotRun(int e) {
  return e == ENOEXEC || e == ENOENT || e == ELIBBAD || e == EACCES;
}

int FromErrno(int e) {
  switch (e) {
    case 0:
      return kOpened;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
      return kAccessDenied;
    default:
      return kOutOfResources;
  }
}

}  // namespace

int PosixShell::Open(const seam::ShellRequest& r) {
  if (r.verb && !r.verb->empty() && *r.verb != "open") return kNoAssociation;
  if (!r.file || r.file->empty()) return kFileNotFound;
  const std::string directory = r.directory.value_or("");
  const std::vector<std::string> params = SplitParameters(r.parameters.value_or(""));

  if (IsWebAddress(*r.file)) {
    const int e = SpawnDetached({opener_, *r.file}, directory, true);
    return e == ENOENT ? kNoAssociation : FromErrno(e);
  }
  const std::string path = ToPosixPath(*r.file);
  const std::string where =
      path.front() == '/' || directory.empty() ? path : directory + "/" + path;
  struct stat st;
  if (stat(where.c_str(), &st) != 0) {
    if (errno != ENOENT) return FromErrno(errno);
    // Like the shell it stands in for: a missing folder is a missing path.
    const std::size_t slash = where.rfind('/');
    struct stat parent;
    return slash != std::string::npos && slash > 0 &&
                   stat(where.substr(0, slash).c_str(), &parent) != 0
               ? kPathNotFound
               : kFileNotFound;
  }
  if (S_ISREG(st.st_mode) && access(where.c_str(), X_OK) == 0) {
    std::vector<std::string> argv{path.find('/') == std::string::npos ? "./" + path : path};
    argv.insert(argv.end(), params.begin(), params.end());
    const int e = SpawnDetached(argv, directory, false);
    // Media from vfat or ISO 9660 often mark every file executable, a Windows program
    // among them: a file the kernel cannot run goes to the opener like any other file.
    if (!KernelCannotRun(e)) return FromErrno(e);
  }
  const int e = SpawnDetached({opener_, path}, directory, true);
  return e == ENOENT ? kNoAssociation : FromErrno(e);
}

}  // namespace posix
