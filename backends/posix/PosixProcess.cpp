#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <vector>

#include "Process.h"

namespace seam {

std::string PrepareProcess(const char* argv0) {
  // A closed descriptor 0, 1 or 2 would be handed out again by the next open: the X
  // connection would become standard error and error messages would be written into
  // its protocol stream. Each closed one is opened on the null device, in order, so
  // started programs inherit the three as well.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  // A write to a pipe nobody reads (standard error, or a dead server's socket) is an
  // error the writer handles, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);

  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, std::size_t(n)) : std::string(argv0 ? argv0 : "");
}

namespace {

// The most a launcher carries: its pictures are at most a few megabytes.
constexpr off_t kMostCarried = 256 << 20;

// What the builder wrote after the executable's own bytes, read once.
struct Payload {
  std::vector<unsigned char> bytes;
  std::vector<carried::View> parts;
  std::string problem;
};

Payload ReadOwnPayload() {
  Payload p;
  // The executable itself; where /proc is not mounted (a bare chroot, a container),
  // the name it was started by, which the kernel keeps for it (relative to the folder
  // it started in, which nothing has changed yet).
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  const auto* started_as = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (fd < 0 && started_as) fd = open(started_as, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return p;
  unsigned char head[64 * 1024];
  struct stat st {};
  const ssize_t n = pread(fd, head, sizeof head, 0);
  if (n > 0 && fstat(fd, &st) == 0) {
    const auto end = carried::ElfEnd(head, std::size_t(n));
    if (end && off_t(*end) <= st.st_size && st.st_size - off_t(*end) <= kMostCarried) {
      p.bytes.resize(std::size_t(st.st_size - off_t(*end)));
      std::size_t got = 0;
      while (got < p.bytes.size()) {
        const ssize_t r = pread(fd, p.bytes.data() + got, p.bytes.size() - got, off_t(*end + got));
        if (r <= 0) break;
        got += std::size_t(r);
      }
      p.bytes.resize(got);
      if (auto parts = carried::ReadPayload(p.bytes.data(), p.bytes.size(), p.problem))
        p.parts = *parts;
    }
  }
  close(fd);
  return p;
}

}  // namespace

std::optional<carried::View> CarriedPart(const char* name, std::string& problem) {
  static const Payload payload = ReadOwnPayload();
  for (const carried::View& v : payload.parts)
    if (v.name == name) return v;
  // Nothing after the executable: the launcher carries no window at all, which the
  // caller says. Parts without this one: what holds them was damaged.
  if (!payload.bytes.empty())
    problem = !payload.problem.empty()
                  ? payload.problem
                  : "the data it carries is damaged (it lacks its part " + std::string(name) + ")";
  return std::nullopt;
}

}  // namespace seam
