// A DLL planted beside SETUP.EXE under a system DLL's name: when any process loads it,
// it appends "<its name> <the process's program>" to the file named in MARKER_LOG. It exports
// nothing, so a program that took it for the real one also fails to find what it wants.
#include <windows.h>

#include <cstdio>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char log[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("MARKER_LOG", log, sizeof log)) return TRUE;
  const auto base = [](const char* path) {
    const char* b = path;
    for (const char* c = path; *c; ++c)
      if (*c == '\\' || *c == '/') b = c + 1;
    return b;
  };
  char dll[MAX_PATH] = {}, program[MAX_PATH] = {};
  GetModuleFileNameA(self, dll, sizeof dll);
  GetModuleFileNameA(nullptr, program, sizeof program);
  if (FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "%s %s\n", base(dll), base(program));
    std::fclose(f);
  }
  return TRUE;
}
