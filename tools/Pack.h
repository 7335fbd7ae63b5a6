// Writes what a launcher carries into a copy of a prebuilt launcher: after the last
// byte of an ELF launcher, or as resources of SETUP.EXE (its icon group, its version
// information, and the form and pictures as RCDATA).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Carried.h"

namespace pack {

using Bytes = std::vector<unsigned char>;

// The ELF launcher `bare` (with anything carried after its own bytes dropped) followed by
// the parts; std::nullopt with `problem` said when `bare` is no 64-bit ELF file.
std::optional<Bytes> CarryInElf(const Bytes& bare, const std::vector<carried::Part>& parts,
                                std::string& problem);

// Who the Windows launcher says it comes from, in its version information.
struct Identity {
  std::string company, product, version;  // version: one to four numbers, dotted
};

// SETUP.EXE `bare` with a resource section holding its own resources (its manifest) and
// the parts as RCDATA, `icon` (an .ico file) as the icon group MAINICON and the version
// information; the result is unsigned. std::nullopt with `problem` said when `bare` is
// not a 32-bit Windows executable this can add a section to.
std::optional<Bytes> CarryInPe(const Bytes& bare, const std::vector<carried::Part>& parts,
                               const Bytes& icon, const Identity& identity, std::string& problem);

// A resource of a Windows executable, as read back: type and name are numbers or
// upper-case names ("#10" for RCDATA's number).
struct Resource {
  std::string type, name;
  unsigned language = 0;
  Bytes bytes;
};
std::optional<std::vector<Resource>> ReadResources(const Bytes& exe, std::string& problem);

}  // namespace pack
