#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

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

}  // namespace seam
