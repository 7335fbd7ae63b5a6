// Writing what a launcher carries: the builder's side of Carried.h (the launcher only
// reads, and links none of this).
#include <string>
#include <vector>

#include "Carried.h"
#include "CarriedFormat.h"

namespace carried {

namespace {

using namespace format;

// A line break or NUL would end a line early in the form's line-by-line text; the NUL sits in a
// three-character string because a plain literal would stop before it.
bool Carriable(const std::string& text) {
  return text.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

const char* Verb(Action::Kind k) {
  return k == Action::kRun ? "run" : k == Action::kOpen ? "open" : "exit";
}

// Exit writes only its verb line, run and open add a target line, only run adds parameters, and
// the address flag is a bare line present only when set. With prefix "linux", run gives "linux
// run", "linux-target …", "linux-parameters …".
void WriteAction(std::string& o, const char* prefix, const Action& a) {
  o += std::string(prefix) + " " + Verb(a.kind) + "\n";
  if (a.kind == Action::kExit) return;
  o += std::string(prefix) + "-target " + a.target + "\n";
  if (a.kind == Action::kRun) o += std::string(prefix) + "-parameters " + a.parameters + "\n";
  if (a.address) o += std::string(prefix) + "-address\n";
}

// Low byte first: 0x01020304 goes out as 04 03 02 01.
void PutLe32(std::vector<unsigned char>& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

}  // namespace

std::string WriteForm(const Layout& layout, const std::vector<Part>& pictures) {
  std::string o = std::string(kFormHeading) + "\n";
  o += "at " + std::to_string(layout.left) + " " + std::to_string(layout.top) + "\n";
  o += "size " + std::to_string(layout.width) + " " + std::to_string(layout.height) + "\n";
  o += "picture " + std::to_string(layout.picture_width) + " " +
       std::to_string(layout.picture_height) + "\n";
  o += "band " + std::to_string(layout.band) + (layout.band_fixed ? " fixed" : " scales") + "\n";
  for (const Button& b : layout.buttons) {
    for (const std::string* text : {&b.id, &b.name, &b.action.target, &b.action.parameters})
      if (!Carriable(*text)) return "";
    if (b.linux_action &&
        (!Carriable(b.linux_action->target) || !Carriable(b.linux_action->parameters)))
      return "";
    // The id must be non-empty and have no space, so it stays one word after "button".
    if (b.id.empty() || b.id.find(' ') != std::string::npos) return "";
    o += "button " + b.id + "\n";
    o += "place " + std::to_string(b.place.Left) + " " + std::to_string(b.place.Top) + " " +
         std::to_string(b.place.Width) + " " + std::to_string(b.place.Height) + "\n";
    o += "name " + b.name + "\n";
    WriteAction(o, "action", b.action);
    if (b.linux_action) WriteAction(o, "linux", *b.linux_action);
    if (b.then_exit) o += "then exit\n";
  }
  // Each picture is vouched for by its name, byte count and checksum, so a reader can refuse a
  // changed or truncated copy.
  for (const Part& p : pictures)
    o += "part " + p.name + " " + std::to_string(p.bytes.size()) + " " +
         Hex(Sum(p.bytes.data(), p.bytes.size())) + "\n";
  // The check line sums every byte before it, heading through the last part line, but not itself.
  const auto* bytes = reinterpret_cast<const unsigned char*>(o.data());
  return o + "check " + Hex(Sum(bytes, o.size())) + "\n";
}

// The whole table precedes the bytes: parts "A" (3 bytes) and "BC" (5 bytes) give 16 + 4 + 6 + 7 =
// 33 table bytes, then 8 bytes of data.
std::vector<unsigned char> WritePayload(const std::vector<Part>& parts) {
  std::vector<unsigned char> o(kPayloadMagic, kPayloadMagic + kMagicSize);
  PutLe32(o, std::uint32_t(parts.size()));
  for (const Part& p : parts) {
    o.push_back(static_cast<unsigned char>(p.name.size()));
    o.insert(o.end(), p.name.begin(), p.name.end());
    PutLe32(o, std::uint32_t(p.bytes.size()));
  }
  for (const Part& p : parts) o.insert(o.end(), p.bytes.begin(), p.bytes.end());
  return o;
}

}  // namespace carried
