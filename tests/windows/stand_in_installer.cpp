// Stands in for a product's installer in the tests under Wine: appends one line with
// its current folder and its command line to installer.log beside the launcher's
// folder (one level up from its own), then stays a while like a real installer.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  char dir[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, dir);
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string log = self;
  log = log.substr(0, log.find_last_of('\\'));  // .../Setup
  log = log.substr(0, log.find_last_of('\\')) + "\\installer.log";
  if (FILE* f = std::fopen(log.c_str(), "a")) {
    std::fprintf(f, "dir=%s cmd=%s process=%lu\n", dir, GetCommandLineA(),
                 static_cast<unsigned long>(GetCurrentProcessId()));
    std::fclose(f);
  }
  Sleep(20000);
  return 0;
}
