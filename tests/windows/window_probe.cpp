// A test helper for SETUP.EXE under Wine, run in the same Wine session, that reads the
// Windows side of things where X cannot see them.
//   window_probe run SHOW PROGRAM  starts PROGRAM with show state SHOW (as a shortcut set
//                                  to "maximised" or "minimised" does), waits for it and
//                                  returns its exit code
//   window_probe state             prints the launcher window's state and bounds:
//                                  "zoomed=Z iconic=I visible=V left top width height"
//   window_probe version FILE      prints FILE's product name and file description
//   window_probe load DLL          loads DLL by its bare name, as a program that has not
//                                  restricted the DLL search does; 0 when it loaded
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "run") == 0) {
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(std::atoi(argv[2]));
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, argv[3], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return 100;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 101;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<int>(code);
  }
  if (argc == 2 && std::strcmp(argv[1], "state") == 0) {
    HWND w = FindWindowA("frm_utama", nullptr);
    if (!w) return 1;
    RECT r;
    GetWindowRect(w, &r);
    std::printf("zoomed=%d iconic=%d visible=%d %ld %ld %ld %ld\n", IsZoomed(w) ? 1 : 0,
                IsIconic(w) ? 1 : 0, IsWindowVisible(w) ? 1 : 0, r.left, r.top, r.right - r.left,
                r.bottom - r.top);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "version") == 0) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[2], &ignored);
    if (!size) return 1;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(argv[2], 0, size, data.data())) return 1;
    for (const char* key : {"ProductName", "FileDescription"}) {
      char* value = nullptr;
      UINT length = 0;
      const std::string path = std::string("\\StringFileInfo\\040904B0\\") + key;
      if (VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
        std::printf("%s=%s\n", key, value);
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "load") == 0) return LoadLibraryA(argv[2]) ? 0 : 1;
  return 2;
}
