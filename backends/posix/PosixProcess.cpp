#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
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

// What the builder wrote after the executable's own bytes, read once: mapped where it
// stands (nothing copied or cleared: the check reads each byte once), or read where the
// file cannot be mapped.
struct Payload {
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  std::vector<unsigned char> read;
  std::vector<carried::View> parts;
  std::string problem;
};

Payload ReadOwnPayload() {
  Payload p;
  // The executable itself; where /proc is not mounted (a bare chroot, a container),
  // the name it was started by, which the kernel keeps for it (relative to the folder
  // it started in, which nothing has changed yet).
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    if (const auto* started_as = reinterpret_cast<const char*>(getauxval(AT_EXECFN)))
      fd = open(started_as, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return p;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    return p;
  }
  const std::size_t file_size = std::size_t(st.st_size);
  // Where the executable's own bytes end, from its headers (the ELF header and the
  // program headers after it).
  unsigned char head[4096];
  const ssize_t n = pread(fd, head, sizeof head, 0);
  const std::optional<std::uint64_t> end =
      n > 0 ? carried::ElfEnd(head, std::size_t(n)) : std::nullopt;
  if (end && *end <= file_size && file_size - *end <= std::size_t(kMostCarried)) {
    // The parts alone, mapped from the page they start in: nothing of the program's
    // own bytes is held twice.
    const std::size_t page = std::size_t(getpagesize());
    const std::size_t from = std::size_t(*end) / page * page;
    void* map = mmap(nullptr, file_size - from, PROT_READ, MAP_PRIVATE, fd, off_t(from));
    if (map != MAP_FAILED) {
      // Only the pages a picture's decoding reads are held, none around them.
      madvise(map, file_size - from, MADV_RANDOM);
      p.bytes = static_cast<const unsigned char*>(map) + (std::size_t(*end) - from);
      p.size = file_size - std::size_t(*end);
    } else {
      p.read.resize(file_size - std::size_t(*end));
      std::size_t got = 0;
      while (got < p.read.size()) {
        const ssize_t r = pread(fd, p.read.data() + got, p.read.size() - got, off_t(*end + got));
        if (r <= 0) break;
        got += std::size_t(r);
      }
      p.read.resize(got);
      p.bytes = p.read.data();
      p.size = got;
    }
  }
  close(fd);
  if (p.size)
    if (auto parts = carried::ReadPayload(p.bytes, p.size, p.problem)) p.parts = *parts;
  return p;
}

}  // namespace

const Payload& OwnPayload() {
  static const Payload payload = ReadOwnPayload();
  return payload;
}

void CarriedRead(const unsigned char* data, std::size_t size) {
  // The mapped pages are the file's, unchanged: dropped, they are read again from the
  // page cache where a picture is decoded, and the rest (the 2x artwork on a screen at
  // 100 %) is not held at all. Only whole pages of the mapping are dropped.
  const Payload& p = OwnPayload();
  if (!p.size || !p.read.empty() || data < p.bytes || data + size > p.bytes + p.size) return;
  const auto page = std::uintptr_t(getpagesize());
  const auto from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
  const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

std::optional<carried::View> CarriedPart(const char* name, std::string& problem) {
  const Payload& payload = OwnPayload();
  for (const carried::View& v : payload.parts)
    if (v.name == name) return v;
  // Nothing after the executable: the launcher carries no window at all, which the
  // caller says. Parts without this one: what holds them was damaged.
  if (payload.size)
    problem = !payload.problem.empty()
                  ? payload.problem
                  : "the data it carries is damaged (it lacks its part " + std::string(name) + ")";
  return std::nullopt;
}

}  // namespace seam
