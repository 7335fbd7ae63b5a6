#pragma once
// What the Windows backend needs of the process beyond the seam.
#include <windows.h>

namespace win32 {

// Limits the DLL search to the system folder; the first thing the program does.
void RestrictDllSearch();
// A system DLL by its full path in the system folder, never one found elsewhere.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace win32
