// Writes a checked layout and its pictures into copies of the prebuilt launchers.
//
// Usage: setup_pack --form FORM --artwork JPEG [--artwork-mask GIF] [--artwork2x JPEG]
//                   [--artwork2x-mask GIF] --notice GIF --icon ICO
//                   [--company C --product P --version V]
//                   [--linux BARE OUT]... [--windows BARE OUT] [--payload OUT]
//        setup_pack --autorun ROOT LABEL PLATFORMS
//        setup_pack --sums ROOT
//
// FORM is the layout as medium_check wrote it, the pictures are those it checked (or
// made). Each --linux copies the ELF launcher BARE to OUT with the parts after its own
// bytes; --windows copies SETUP.EXE with them as its resources, the icon as its icon
// group and the identity as its version information. --payload writes the parts as the
// Linux launchers carry them, alone.
//
// The medium's own files beside the launchers: --autorun writes, in the medium's root
// ROOT, what starts the launcher when the medium is mounted (autorun for Linux,
// autorun.inf for Windows, as PLATFORMS, "linux windows" or either, names) with the
// volume's LABEL; --sums writes SHA256SUMS there, every other file's SHA-256 in the form
// sha256sum -c reads, by path in byte order.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Carried.h"
#include "Pack.h"
#include "Sha256.h"

namespace {

bool Read(const std::string& file, pack::Bytes& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "setup_pack: %s\n", what.c_str());
  return 1;
}

bool Write(const std::string& file, const pack::Bytes& bytes, mode_t mode = 0755) {
  const std::string temporary = file + ".new";
  {
    std::ofstream o(temporary, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!o.flush()) return false;
  }
  chmod(temporary.c_str(), mode);
  return std::rename(temporary.c_str(), file.c_str()) == 0;
}

pack::Bytes Text(const std::string& text) {
  return pack::Bytes(text.begin(), text.end());
}

// Started by the desktop when the medium is mounted (after asking the user).
const char kAutorun[] =
    "#!/bin/sh\n"
    "# Started by the desktop when this medium is mounted (after asking the user): the\n"
    "# launcher for this machine, from the medium's root, where it finds its files.\n"
    "cd \"$(dirname \"$0\")\" || exit 1\n"
    "case $(uname -m) in\n"
    "  x86_64 | amd64) exec ./SETUP.x86_64 ;;\n"
    "  aarch64 | arm64) exec ./SETUP.aarch64 ;;\n"
    "esac\n"
    "echo \"This medium's launcher runs on Linux on 64-bit PCs (x86_64) and on 64-bit ARM "
    "(aarch64); this machine is $(uname -m). Open the medium's folder to install by hand.\" >&2\n"
    "exit 1\n";

int Autorun(const std::string& root, const std::string& label, const std::string& platforms) {
  if (platforms.find("linux") != std::string::npos && !Write(root + "/autorun", Text(kAutorun)))
    return Fail("cannot write '" + root + "/autorun'");
  if (platforms.find("windows") != std::string::npos &&
      !Write(root + "/autorun.inf",
             Text("[autorun]\r\nopen=SETUP.EXE\r\nicon=SETUP.EXE\r\nlabel=" + label + "\r\n"),
             0644))
    return Fail("cannot write '" + root + "/autorun.inf'");
  return 0;
}

// Every regular file below `folder` (relative to the root, with / between names).
void Files(const std::string& root, const std::string& folder, std::vector<std::string>& out) {
  DIR* d = opendir((root + "/" + folder).c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder.empty() ? name : folder + "/" + name;
    struct stat st {};
    if (lstat((root + "/" + path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      Files(root, path, out);
    else if (S_ISREG(st.st_mode))
      out.push_back(path);
  }
  closedir(d);
}

int Sums(const std::string& root) {
  std::vector<std::string> files;
  Files(root, "", files);
  std::sort(files.begin(), files.end());
  std::string sums;
  for (const std::string& path : files) {
    if (path == "SHA256SUMS") continue;
    pack::Bytes bytes;
    if (!Read(root + "/" + path, bytes)) return Fail("cannot read '" + path + "'");
    // A name with a backslash or a line break is escaped, and its line marked, as
    // sha256sum writes it.
    std::string name;
    for (char c : path) name += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
    // In steps: GCC 12 misreports the one-line form (-Wrestrict).
    if (name != path) sums += '\\';
    sums += pack::Sha256Hex(bytes.data(), bytes.size());
    sums += "  ";
    sums += name;
    sums += '\n';
  }
  return Write(root + "/SHA256SUMS", Text(sums), 0644) ? 0 : Fail("cannot write SHA256SUMS");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--autorun") return Autorun(argv[2], argv[3], argv[4]);
  if (argc == 3 && std::string(argv[1]) == "--sums") return Sums(argv[2]);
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
