// What a launcher carries: the layout of its window as one platform-free value, and its
// pictures, written into a prebuilt launcher by the builder and read back when the form
// is made. The carried form holds a checksum of itself and of every picture, so a
// damaged or truncated copy is refused in words before anything is shown or run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Types.h"

namespace carried {

// --- the layout value ------------------------------------------------------------------

struct Action {
  enum Kind { kRun, kOpen, kExit } kind = kExit;
  // run and open: the path as the launcher names it (with \ between folders), or for
  // open an address as it is carried (ASCII).
  std::string target;
  bool address = false;
  // run: the program's arguments, quoted as Windows' command line quotes them.
  std::string parameters;
};

struct Button {
  std::string id;  // the section's name, as written
  int line = 0;    // where its section starts in the layout file (not carried)
  vcl::TRect place;
  std::string name;  // what a screen reader says
  Action action;
  std::optional<Action> linux_action;  // what the Linux launcher does instead
  // run and open: the launcher exits once the program started or the document or
  // address was handed on.
  bool then_exit = false;
};

struct Layout {
  // Where the window is made, before it centres itself on the screen.
  int left = 0, top = 0;
  int width = 0, height = 0;
  // The designed picture: as large as the window, or larger where the window clips it.
  int picture_width = 0, picture_height = 0;
  // The top rows that drag like a caption; they scale with the window for the screen
  // unless fixed (then they are rows of the screen).
  int band = 40;
  bool band_fixed = false;
  std::vector<Button> buttons;  // bottom to top
};

// The most buttons a launcher carries.
inline constexpr int kMaxButtons = 32;
inline constexpr int kMaxSide = 4000;

// --- the carried parts -----------------------------------------------------------------

// The parts' names, as Windows' resources and the Linux launchers' data name them.
inline constexpr const char* kForm = "TFRM_UTAMA";
inline constexpr const char* kArtwork = "BACKGROUND_JPG";
inline constexpr const char* kArtworkMask = "BACKGROUND_MASK_GIF";
inline constexpr const char* kArtwork2x = "BACKGROUND2X_JPG";
inline constexpr const char* kArtwork2xMask = "BACKGROUND2X_MASK_GIF";
inline constexpr const char* kNotice = "TFRM_MSG_GIF";
inline constexpr const char* kIcon = "MAINICON";

struct Part {
  std::string name;
  std::vector<unsigned char> bytes;
};

// The checksum of carried bytes: two 64-bit sums (see Carried.cpp), cheap enough to
// take of every picture at every start.
struct Checksum {
  std::uint64_t a = 0, b = 0;
  bool operator==(const Checksum&) const = default;
};
// Bytes that have been read, which whoever holds them may let go.
using Release = std::function<void(const unsigned char* data, std::size_t size)>;
Checksum Sum(const unsigned char* data, std::size_t size, const Release& release = nullptr);

// The form as carried: the layout and each other part's name, size and checksum, then
// a checksum of the form itself. Empty when a text cannot be carried (a line break in a
// name, say), which the builder's checks never let through.
std::string WriteForm(const Layout& layout, const std::vector<Part>& pictures);

// A form read back: the layout and the parts it vouches for.
struct PartCheck {
  std::string name;
  std::size_t size = 0;
  Checksum sum;
};
struct Form {
  Layout layout;
  std::vector<PartCheck> parts;
};
// Reads a carried form; std::nullopt with `problem` said when it is damaged, from
// another version, or describes a window the launcher could not show.
std::optional<Form> ReadForm(const unsigned char* data, std::size_t size, std::string& problem);

// --- the Linux launchers' data ---------------------------------------------------------
// The parts stand after the executable's last byte the ELF header accounts for:
//   "SETUP-CARRIED-1\n", a 32-bit count, then per part a byte of name length, the
//   name and a 32-bit size, then the parts' bytes in the same order (little-endian).

std::vector<unsigned char> WritePayload(const std::vector<Part>& parts);

// A part of a payload, pointing into the bytes it was read from.
struct View {
  std::string name;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};
std::optional<std::vector<View>> ReadPayload(const unsigned char* data, std::size_t size,
                                             std::string& problem);

// Where an ELF file's own bytes end (its headers, segments and section table), from its
// first `size` bytes (the header and program headers); std::nullopt when it is no ELF
// file of 64 bits, or its headers lie beyond those bytes.
std::optional<std::uint64_t> ElfEnd(const unsigned char* data, std::size_t size);

// What a launcher was given: its form and pictures, each checked against the form.
struct Loaded {
  Layout layout;
  vcl::TEmbedded artwork{}, artwork_mask{}, artwork2x{}, artwork2x_mask{}, notice{}, icon{};
};
// `find` gives a part by name (nullopt when absent, with `problem` said when what holds
// the parts is itself damaged). The icon is optional (Windows keeps
// it as the executable's icon group); every other part the form names must be there
// with its size and checksum.
using FindPart = std::function<std::optional<View>(const char* name, std::string& problem)>;
// Each part's bytes are handed to `release` once checked: the pictures are read again
// only where they are decoded.
std::optional<Loaded> Load(const FindPart& find, std::string& problem,
                           const Release& release = nullptr);
// Finds parts among those of a payload read with ReadPayload.
FindPart Among(std::vector<View> parts);

}  // namespace carried
