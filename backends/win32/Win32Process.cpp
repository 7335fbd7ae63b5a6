// The process on Windows: the DLL search made safe before anything else; nothing else
// to repair at start (a program without a console has no standard descriptors to
// inherit); its own path comes from the system.
// The seam first: <windows.h> then defines macros over some of its names (the hit-test
// codes), which agree in value.
#include "Process.h"

#include <windows.h>

#include "Win32Process.h"

#include <algorithm>
#include <cstring>

namespace win32 {

// Windows looks for a DLL in the program's own folder before the system folder, and
// that folder (Downloads, a medium someone else filled) is not to be trusted: a file
// named uxtheme.dll or shell32.dll beside the program would run inside it. So before
// anything loads a DLL, the search is limited to the system folder. The call exists
// from Windows 8 on, and on Windows Vista and 7 with their 2011 update; without it the
// current folder at least is taken out of the search, and the libraries this program
// loads itself are named by their full path in the system folder.
void RestrictDllSearch() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
  if (!set_default || !set_default(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryA("");
}

std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(std::size_t(std::max(0, n)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &out[0], n);
  return out;
}

HMODULE LoadSystemLibrary(const char* name) {
  char path[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(path, MAX_PATH);
  if (n == 0 || n + 1 + std::strlen(name) >= MAX_PATH) return nullptr;
  std::strcat(path, "\\");
  std::strcat(path, name);
  return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace win32

namespace seam {

std::string PrepareProcess(const char* argv0) {
  win32::RestrictDllSearch();
  // The path in UTF-16, handed on in UTF-8: the ANSI form would lose every character
  // outside the system's code page, and split double-byte ones.
  wchar_t path[32768] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, 32767);
  if (n == 0 || n >= 32767) return argv0 ? argv0 : "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, path, int(n), nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(std::max(0, size)), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, path, int(n), &out[0], size, nullptr, nullptr);
  return out;
}

// The resources are mapped with the executable, and the system pages them as it needs.
void CarriedRead(const unsigned char*, std::size_t) {}

// The builder writes each part as a resource of type RCDATA under the part's name; the
// system maps them with the executable, so they are read where they stand.
std::optional<carried::View> CarriedPart(const char* name, std::string&) {
  HRSRC found = FindResourceA(nullptr, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return std::nullopt;
  return carried::View{name, static_cast<const unsigned char*>(data),
                       std::size_t(SizeofResource(nullptr, found))};
}

}  // namespace seam
