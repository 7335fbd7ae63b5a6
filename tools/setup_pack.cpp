// Writes a checked layout and its pictures into copies of the prebuilt launchers.
//
// Usage: setup_pack --form FORM --artwork JPEG [--artwork-mask GIF] [--artwork2x JPEG]
//                   [--artwork2x-mask GIF] --notice GIF --icon ICO
//                   [--company C --product P --version V]
//                   [--linux BARE OUT]... [--windows BARE OUT] [--payload OUT]
//
// FORM is the layout as medium_check wrote it, the pictures are those it checked (or
// made). Each --linux copies the ELF launcher BARE to OUT with the parts after its own
// bytes; --windows copies SETUP.EXE with them as its resources, the icon as its icon
// group and the identity as its version information. --payload writes the parts as the
// Linux launchers carry them, alone.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Carried.h"
#include "Pack.h"

namespace {

bool Read(const std::string& file, pack::Bytes& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool Write(const std::string& file, const pack::Bytes& bytes) {
  const std::string temporary = file + ".new";
  {
    std::ofstream o(temporary, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!o.flush()) return false;
  }
  chmod(temporary.c_str(), 0755);
  return std::rename(temporary.c_str(), file.c_str()) == 0;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "setup_pack: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string form_file, company, product, version, payload_file;
  struct Picture {
    const char* option;
    const char* part;
    std::string file;
  };
  std::vector<Picture> pictures = {
      {"--artwork", carried::kArtwork, ""},     {"--artwork-mask", carried::kArtworkMask, ""},
      {"--artwork2x", carried::kArtwork2x, ""}, {"--artwork2x-mask", carried::kArtwork2xMask, ""},
      {"--notice", carried::kNotice, ""},       {"--icon", carried::kIcon, ""}};
  std::vector<std::pair<std::string, std::string>> linux_copies, windows_copies;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    bool known = false;
    for (Picture& p : pictures)
      if (option == p.option) p.file = value(), known = true;
    if (known) continue;
    if (option == "--form") {
      form_file = value();
    } else if (option == "--company") {
      company = value();
    } else if (option == "--product") {
      product = value();
    } else if (option == "--version") {
      version = value();
    } else if (option == "--payload") {
      payload_file = value();
    } else if (option == "--linux" || option == "--windows") {
      const std::string bare = value(), out = value();
      if (out.empty()) return Fail(option + " takes the launcher as built and the copy to write");
      (option == "--linux" ? linux_copies : windows_copies).push_back({bare, out});
    } else {
      return Fail("unknown argument '" + option + "'");
    }
  }
  pack::Bytes form_bytes;
  if (form_file.empty() || !Read(form_file, form_bytes)) return Fail("no --form to read");
  std::string problem;
  const auto form = carried::ReadForm(form_bytes.data(), form_bytes.size(), problem);
  if (!form) return Fail("the form " + problem);
  // Each picture given, read once; the icon goes to Windows as its icon group instead.
  std::vector<carried::Part> parts, windows_parts;
  pack::Bytes icon;
  for (const Picture& p : pictures) {
    if (p.file.empty()) continue;
    carried::Part part{p.part, {}};
    if (!Read(p.file, part.bytes)) return Fail("cannot read '" + p.file + "'");
    if (std::string(p.part) == carried::kIcon)
      icon = part.bytes;
    else
      windows_parts.push_back(part);
    parts.push_back(std::move(part));
  }
  const auto with_form = [&form](std::vector<carried::Part> pictures) {
    const std::string text = carried::WriteForm(form->layout, pictures);
    pictures.insert(pictures.begin(), {carried::kForm, pack::Bytes(text.begin(), text.end())});
    return pictures;
  };
  if (!payload_file.empty() && !Write(payload_file, carried::WritePayload(with_form(parts))))
    return Fail("cannot write '" + payload_file + "'");
  for (const auto& [bare_file, out] : linux_copies) {
    pack::Bytes bare;
    if (!Read(bare_file, bare)) return Fail("cannot read '" + bare_file + "'");
    const auto copy = pack::CarryInElf(bare, with_form(parts), problem);
    if (!copy) return Fail("'" + bare_file + "': " + problem);
    if (!Write(out, *copy)) return Fail("cannot write '" + out + "'");
  }
  for (const auto& [bare_file, out] : windows_copies) {
    pack::Bytes bare;
    if (!Read(bare_file, bare)) return Fail("cannot read '" + bare_file + "'");
    const auto copy =
        pack::CarryInPe(bare, with_form(windows_parts), icon, {company, product, version}, problem);
    if (!copy) return Fail("'" + bare_file + "': " + problem);
    if (!Write(out, *copy)) return Fail("cannot write '" + out + "'");
  }
  return 0;
}
