// Runs a program as on a kernel older than Linux 5.9: close_range fails with ENOSYS,
// for the program and for everything it starts (a seccomp filter is inherited). With
// --open-fd N first, the program also gets descriptor N open (on /dev/null) without
// close-on-exec, as a careless parent leaves one: what it starts must not inherit it.
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef SYS_close_range
#define SYS_close_range 436
#endif

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--open-fd") {
    const int fd = std::atoi(argv[2]);
    const int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, fd) != fd) {
      std::perror("no_close_range: --open-fd");
      return 2;
    }
    if (null != fd) close(null);
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: no_close_range [--open-fd N] PROGRAM [ARG...]\n");
    return 2;
  }
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::perror("no_close_range: seccomp");
    return 2;
  }
  // The filter must really be in force, or a test through it proves nothing.
  if (syscall(SYS_close_range, 1000U, 1001U, 0U) != -1 || errno != ENOSYS) {
    std::fprintf(stderr, "no_close_range: close_range still answers\n");
    return 2;
  }
  execvp(argv[1], argv + 1);
  std::perror("no_close_range: exec");
  return 127;
}
