// The process the program runs in, settled with the operating system before anything
// else happens. Each platform defines it beside its shell.
#pragma once

#include <string>

namespace seam {

// Makes the process safe to run however it was started (a file manager or an autorun
// may start it with standard input, output or error closed) and returns the path of
// its own executable, from which the default title is derived. `argv0` is the name it
// was started by, used only where the system cannot say.
std::string PrepareProcess(const char* argv0);

}  // namespace seam
