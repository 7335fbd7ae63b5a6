// The process the program runs in, settled with the operating system before anything
// else happens. Each platform defines it beside its shell.
#pragma once

#include <optional>
#include <string>

#include "Carried.h"

namespace seam {

// Makes the process safe to run however it was started (a file manager or an autorun
// may start it with standard input, output or error closed) and returns the path of
// its own executable, from which the default title is derived. `argv0` is the name it
// was started by, used only where the system cannot say.
std::string PrepareProcess(const char* argv0);

// A part of what the builder wrote into this executable (see Carried.h), by name; the
// bytes stay for the process's life. std::nullopt when it carries no such part, with
// `problem` said when what holds the parts is damaged.
std::optional<carried::View> CarriedPart(const char* name, std::string& problem);

// Bytes of the parts that have been read for their check: the platform may let the
// memory holding them go (a picture's bytes are read again where it is decoded), so
// the check costs no memory beyond its moment.
void CarriedRead(const unsigned char* data, std::size_t size);

}  // namespace seam
