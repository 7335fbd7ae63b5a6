#pragma once
// What the Windows backend needs of the process beyond the seam.
#include <windows.h>

#include <string>

namespace win32 {

// The framework's UTF-8 as the UTF-16 of the wide window calls.
std::wstring Wide(const std::string& utf8);

// Limits the DLL search to the system folder; the first thing the program does.
void RestrictDllSearch();
// A system DLL by its full path in the system folder, never one found elsewhere.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace win32
