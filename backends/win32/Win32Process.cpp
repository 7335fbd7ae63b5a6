// The process on Windows: nothing to repair at start (a program without a console has
// no standard descriptors to inherit); its own path comes from the system.
#include <windows.h>

#include "Process.h"

namespace seam {

std::string PrepareProcess(const char* argv0) {
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return argv0 ? argv0 : "";
  return std::string(path, n);
}

}  // namespace seam
