// The program's entry: builds the windows and runs the message loop.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Carried.h"

namespace SETUP {
// Returns the process's exit code: 0 once the launcher has been closed, 1 when
// start-up failed (the reason is in an error box or on standard error).
int Main();
// The same, the launcher's window taken from `find` instead of the executable.
// `release` is handed each part's bytes once checked.
int Main(const carried::FindPart& find, const carried::Release& release = nullptr);

// Gives the windows what the launcher carries: its layout and pictures, checked. Says
// why in `problem` and returns false when they are missing or damaged.
bool Take(const carried::FindPart& find, std::string& problem,
          const carried::Release& release = nullptr);
// The same from parts held in memory as the Linux launchers carry them (`payload` stays
// for the program's life).
bool Take(const unsigned char* payload, std::size_t size, std::string& problem);
}  // namespace SETUP
