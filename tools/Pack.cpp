/*
 * Builds launcher copies that carry extra data. For a 64-bit ELF launcher it appends the carried
 * payload after the ELF's end. For a 32-bit Windows executable it reads the existing resources,
 * rebuilds them in a Tree with a new icon, a version resource and the carried parts, and writes
 * the result as an extra section. The little-endian helpers do no bounds checks, so ReadPe, Offset
 * and the limit checks in ReadResources validate each offset before anything reads through it.
 * CarryInPe runs ReadPe, ReadResources, WriteSection and PeChecksum in that order, patching a copy
 * of the input.
 */
#include "Pack.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "Text.h"

namespace pack {

namespace {

// Little-endian read of two bytes; the caller must have checked that at + 1 is inside b.
std::uint16_t U16(const Bytes& b, std::size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
// Overwrites bytes that already exist, unlike Add16, which appends; only the low 16 bits of v are
// kept.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void Add16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Add32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// Appends zeros until the size is a multiple of to; it adds nothing when the size is already a
// multiple.
void Pad(Bytes& b, std::size_t to) {
  while (b.size() % to) b.push_back(0);
}
// Rounds up to a multiple of to, for example Align(0x1234, 0x1000) gives 0x2000; an input of 0
// stays 0.
std::uint32_t Align(std::uint32_t v, std::uint32_t to) {
  return (v + to - 1) / to * to;
}

// Code points from 0x10000 up become surrogate pairs. For example, U+1F600 minus 0x10000 is
// 0xF600, which gives 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  for (char32_t c : vcl::DecodeUtf8(utf8)) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

// Keeps ASCII and turns every other unit into '?', so a resource name with non-ASCII characters is
// not read back exactly.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

// The executable's headers, as far as a new section needs them.
struct Pe {
  std::size_t coff = 0, optional = 0, sections = 0;
  unsigned section_count = 0;
  std::uint32_t section_alignment = 0, file_alignment = 0, size_of_headers = 0;
  std::size_t directories = 0;
  unsigned directory_count = 0;
};

// Returns nullopt with problem set when any check fails; on success every offset in Pe has been
// bounded against b.
std::optional<Pe> ReadPe(const Bytes& b, std::string& problem) {
  const auto no = [&problem](const char* why) {
    problem = std::string("it is not a 32-bit Windows executable (") + why + ")";
    return std::nullopt;
  };
  // Requiring 0x40 bytes makes the read of the PE offset at 0x3C safe, and it keeps b.size() - 24
  // on the next line from underflowing.
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return no("no MZ header");
  Pe pe;
  const std::uint32_t pe_at = U32(b, 0x3C);
  // The 24 bytes cover the 4-byte signature and the 20-byte COFF header that follows it.
  if (pe_at > b.size() - 24 || U32(b, pe_at) != 0x00004550) return no("no PE header");
  pe.coff = pe_at + 4;
  pe.section_count = U16(b, pe.coff + 2);
  const unsigned optional_size = U16(b, pe.coff + 16);
  pe.optional = pe.coff + 20;
  // At least 96 bytes lets the directory count at optional + 92 be read.
  if (optional_size < 96 || pe.optional + optional_size > b.size() || U16(b, pe.optional) != 0x10B)
    return no("not PE32");
  pe.section_alignment = U32(b, pe.optional + 32);
  pe.file_alignment = U32(b, pe.optional + 36);
  pe.size_of_headers = U32(b, pe.optional + 60);
  pe.directory_count = U32(b, pe.optional + 92);
  pe.directories = pe.optional + 96;
  pe.sections = pe.optional + optional_size;
  // At least 5 directories are needed because the code reads entry 2 (resources, at +16) and entry
  // 4 (the certificate table, at +32). The zero checks on the alignments keep Align from dividing
  // by zero.
  if (pe.directory_count < 5 || pe.directories + 8 * pe.directory_count > pe.sections ||
      pe.sections + 40 * std::size_t(pe.section_count) > b.size() || pe.file_alignment == 0 ||
      pe.section_alignment == 0 || pe.file_alignment > 0x10000 || pe.section_alignment > 0x100000)
    return no("its headers do not add up");
  return pe;
}

// The file offset of a virtual address, through the section that holds it.
std::optional<std::size_t> Offset(const Bytes& b, const Pe& pe, std::uint32_t rva,
                                  std::uint32_t size) {
  // Only the raw data in the file counts. An address that lies in a section's memory but past its
  // raw size is not found.
  for (unsigned i = 0; i < pe.section_count; ++i) {
    const std::size_t s = pe.sections + 40 * std::size_t(i);
    const std::uint32_t va = U32(b, s + 12), raw_size = U32(b, s + 16), raw = U32(b, s + 20);
    // The subtractions are ordered so that none can wrap: first rva must lie inside the raw span,
    // then the remaining raw bytes must hold size.
    if (rva >= va && rva - va <= raw_size && raw_size - (rva - va) >= size) {
      const std::size_t at = std::size_t(raw) + (rva - va);
      if (at <= b.size() && b.size() - at >= size) return at;
    }
  }
  return std::nullopt;
}

// A resource directory entry's identifier: "#N" for a number, else its name.
std::optional<std::string> EntryName(const Bytes& b, std::size_t base, std::size_t limit,
                                     std::uint32_t id) {
  // With the high bit clear the id is a number. With it set, the low 31 bits give the offset from
  // the resource section's start to a length-prefixed UTF-16 string.
  if (!(id & 0x80000000u)) return "#" + std::to_string(id);
  const std::size_t at = base + (id & 0x7FFFFFFFu);
  if (at + 2 > limit) return std::nullopt;
  const std::size_t length = U16(b, at);
  if (at + 2 + 2 * length > limit) return std::nullopt;
  std::u16string name;
  for (std::size_t i = 0; i < length; ++i) name.push_back(char16_t(U16(b, at + 2 + 2 * i)));
  return Narrow(name);
}

// --- writing a resource section ---------------------------------------------------------

// Resources by type, then name, then language; numbers ("#N") after names, as the
// system's search expects them: names in ascending order, then numbers.
struct Key {
  std::string text;
  bool operator<(const Key& o) const {
    // Any name sorts before any number. Numbers compare by value, so "#3" comes before "#14",
    // whereas a plain string compare would put "#14" first.
    const bool n = text[0] == '#', on = o.text[0] == '#';
    if (n != on) return on;
    if (n) return std::stoul(text.substr(1)) < std::stoul(o.text.substr(1));
    // Names compare by UTF-16 code units rather than by UTF-8 bytes; the two orders differ for
    // some characters above U+FFFF.
    return Utf16(text) < Utf16(o.text);
  }
};
using Tree = std::map<Key, std::map<Key, std::map<unsigned, const Bytes*>>>;

// Each directory takes 16 bytes plus 8 per entry, and each data entry takes 16. For one type, one
// name and one language, dirs is 24*3 = 72 and entries is 16, so the names start at 88.
Bytes WriteSection(const Tree& tree, std::uint32_t section_rva) {
  // Layout: every directory, then every data entry, then the names, then the data.
  std::size_t dirs = 16 + 8 * tree.size(), entries = 0;
  Bytes names;
  std::map<std::string, std::uint32_t> name_at;
  // Each distinct name is stored once, as a length and then UTF-16 units; numbered keys need no
  // string.
  const auto name_of = [&](const Key& k) {
    if (k.text[0] == '#' || name_at.count(k.text)) return;
    name_at[k.text] = std::uint32_t(names.size());
    const std::u16string w = Utf16(k.text);
    Add16(names, std::uint32_t(w.size()));
    for (char16_t c : w) Add16(names, c);
  };
  for (const auto& [type, by_name] : tree) {
    name_of(type);
    dirs += 16 + 8 * by_name.size();
    for (const auto& [name, by_language] : by_name) {
      name_of(name);
      dirs += 16 + 8 * by_language.size();
      entries += 16 * by_language.size();
    }
  }
  Pad(names, 4);
  const std::size_t names_start = dirs + entries, data_start = names_start + names.size();
  Bytes out(data_start, 0);
  std::copy(names.begin(), names.end(), out.begin() + std::ptrdiff_t(names_start));
  std::size_t next_dir = 0, next_entry = dirs;
  // Hands out directory slots in the same order that the size loop above counted them, so the last
  // slot ends exactly at dirs.
  const auto directory = [&](std::size_t count, std::size_t named) {
    const std::size_t at = next_dir;
    Put16(out, at + 12, std::uint32_t(named));
    Put16(out, at + 14, std::uint32_t(count - named));
    next_dir += 16 + 8 * count;
    return at;
  };
  const auto id_of = [&](const Key& k) {
    // A name id sets the high bit and holds the string's offset from the start of the section.
    return k.text[0] == '#' ? std::uint32_t(std::stoul(k.text.substr(1)))
                            : 0x80000000u | std::uint32_t(names_start + name_at[k.text]);
  };
  // Named entries come first in each directory because Key puts names before numbers, which
  // matches the split written into the header.
  const auto named = [](const auto& m) {
    return std::size_t(
        std::count_if(m.begin(), m.end(), [](const auto& e) { return e.first.text[0] != '#'; }));
  };
  const std::size_t root = directory(tree.size(), named(tree));
  std::size_t type_i = 0;
  for (const auto& [type, by_name] : tree) {
    const std::size_t type_dir = directory(by_name.size(), named(by_name));
    Put32(out, root + 16 + 8 * type_i, id_of(type));
    // The high bit marks this entry as pointing to a subdirectory rather than to a data entry.
    Put32(out, root + 20 + 8 * type_i, 0x80000000u | std::uint32_t(type_dir));
    ++type_i;
    std::size_t name_i = 0;
    for (const auto& [name, by_language] : by_name) {
      // Languages are always numeric, so no entry in a language directory is named.
      const std::size_t name_dir = directory(by_language.size(), 0);
      Put32(out, type_dir + 16 + 8 * name_i, id_of(name));
      Put32(out, type_dir + 20 + 8 * name_i, 0x80000000u | std::uint32_t(name_dir));
      ++name_i;
      std::size_t language_i = 0;
      for (const auto& [language, bytes] : by_language) {
        Put32(out, name_dir + 16 + 8 * language_i, language);
        // Without the high bit, this offset points to a 16-byte data entry.
        Put32(out, name_dir + 20 + 8 * language_i, std::uint32_t(next_entry));
        ++language_i;
        // Each resource's data starts on an 8-byte boundary. Its RVA is the section's RVA plus the
        // current end of out, which is where the bytes are inserted.
        Pad(out, 8);
        Put32(out, next_entry, section_rva + std::uint32_t(out.size()));
        Put32(out, next_entry + 4, std::uint32_t(bytes->size()));
        next_entry += 16;
        out.insert(out.end(), bytes->begin(), bytes->end());
      }
    }
  }
  Pad(out, 8);
  return out;
}

// A node of a version resource: its length, value length, type, key, value, children.
Bytes VersionNode(const std::string& key, const Bytes& value, unsigned value_length, bool text,
                  const std::vector<Bytes>& children) {
  // The first 6 bytes hold the total length, the value length and the type; they are filled in at
  // the end, once the size is known.
  Bytes b(6, 0);
  for (char16_t c : Utf16(key)) Add16(b, c);
  Add16(b, 0);
  Pad(b, 4);
  b.insert(b.end(), value.begin(), value.end());
  for (const Bytes& child : children) {
    Pad(b, 4);
    b.insert(b.end(), child.begin(), child.end());
  }
  // The length covers the children but not any padding after the last child.
  Put16(b, 0, std::uint32_t(b.size()));
  // Text values count UTF-16 units including the terminator, while binary values count bytes.
  Put16(b, 2, value_length);
  Put16(b, 4, text ? 1 : 0);
  return b;
}

Bytes VersionResource(const Identity& id) {
  std::uint32_t numbers[4] = {0, 0, 0, 0};
  std::size_t i = 0, pos = 0;
  // "1.2.3" gives {1,2,3,0}. When find returns npos, dot becomes the string's size, pos moves past
  // it and the loop stops. An empty part such as in "1..2" gives 0, and std::stoul throws on a
  // part that does not start with a digit.
  while (i < 4 && pos <= id.version.size()) {
    const std::size_t dot = std::min(id.version.find('.', pos), id.version.size());
    const std::string part = id.version.substr(pos, dot - pos);
    numbers[i++] = part.empty() ? 0 : std::uint32_t(std::stoul(part));
    pos = dot + 1;
  }
  Bytes fixed;
  // Thirteen dwords, 52 bytes, starting with the signature 0xFEEF04BD. The file version and the
  // product version take the same numbers.
  for (std::uint32_t v : {0xFEEF04BDu, 0x00010000u, numbers[0] << 16 | numbers[1],
                          numbers[2] << 16 | numbers[3], numbers[0] << 16 | numbers[1],
                          numbers[2] << 16 | numbers[3], 0u, 0u, 0x00040004u, 1u, 0u, 0u, 0u})
    Add32(fixed, v);
  std::vector<Bytes> strings;
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"CompanyName", id.company},
                                                        {"FileDescription", id.product + " Setup"},
                                                        {"FileVersion", id.version},
                                                        {"InternalName", "SETUP"},
                                                        {"OriginalFilename", "SETUP.EXE"},
                                                        {"ProductName", id.product},
                                                        {"ProductVersion", id.version}}) {
    Bytes v;
    const std::u16string w = Utf16(value);
    for (char16_t c : w) Add16(v, c);
    Add16(v, 0);
    strings.push_back(VersionNode(key, v, unsigned(w.size() + 1), true, {}));
  }
  Bytes translation;
  // This pair must match the block key "040904B0" used below, since 0x04B0 is 1200.
  Add16(translation, 0x0409);
  Add16(translation, 1200);
  return VersionNode(
      "VS_VERSION_INFO", fixed, unsigned(fixed.size()), false,
      {VersionNode("StringFileInfo", {}, 0, true, {VersionNode("040904B0", {}, 0, true, strings)}),
       VersionNode("VarFileInfo", {}, 0, true,
                   {VersionNode("Translation", translation, 4, false, {})})});
}

// The PE checksum: 16-bit words summed with their carries, then the file's length.
std::uint32_t PeChecksum(const Bytes& b, std::size_t checksum_at) {
  std::uint64_t sum = 0;
  // Steps over the file in 2-byte words; an odd last byte counts as a word with a zero high byte.
  for (std::size_t i = 0; i + 1 < b.size() + 1; i += 2) {
    // Skips the two words of the checksum field, so the value already stored there does not change
    // the result.
    if (i == checksum_at || i == checksum_at + 2) continue;
    const std::uint32_t word = b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0);
    sum += word;
    // Adds the carry back in after each word, so the running sum stays within 17 bits.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return std::uint32_t(sum + b.size());
}

}  // namespace

std::optional<Bytes> CarryInElf(const Bytes& bare, const std::vector<carried::Part>& parts,
                                std::string& problem) {
  // The file is cut at the end that ElfEnd reports, so anything after it, such as an earlier
  // payload, is dropped before the new payload is appended.
  const auto end = carried::ElfEnd(bare.data(), std::min<std::size_t>(bare.size(), 64 * 1024));
  if (!end || *end > bare.size()) {
    problem = "it is not a 64-bit ELF launcher";
    return std::nullopt;
  }
  Bytes out(bare.begin(), bare.begin() + std::ptrdiff_t(*end));
  const Bytes payload = carried::WritePayload(parts);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::optional<std::vector<Resource>> ReadResources(const Bytes& b, std::string& problem) {
  const std::optional<Pe> pe = ReadPe(b, problem);
  if (!pe) return std::nullopt;
  std::vector<Resource> out;
  // Data directory entry 2 holds the resource table's RVA and size; an RVA of 0 means there are no
  // resources and gives an empty list, not an error.
  const std::uint32_t rva = U32(b, pe->directories + 16), size = U32(b, pe->directories + 20);
  if (rva == 0) return out;
  const auto base = Offset(b, *pe, rva, size);
  if (!base) {
    problem = "its resources lie outside its sections";
    return std::nullopt;
  }
  // Every later read of a directory, name or entry is kept below limit; the data itself is bounded
  // separately by Offset.
  const std::size_t limit = *base + size;
  const auto bad = [&problem]() {
    problem = "its resources are damaged";
    return std::nullopt;
  };
  // Three levels: type, name, language.
  const auto entries = [&](std::size_t dir,
                           std::vector<std::pair<std::uint32_t, std::uint32_t>>& list) {
    if (dir + 16 > limit) return false;
    // The count is the named entries plus the numbered entries.
    const std::size_t count = std::size_t(U16(b, dir + 12)) + U16(b, dir + 14);
    if (dir + 16 + 8 * count > limit) return false;
    for (std::size_t i = 0; i < count; ++i)
      list.push_back({U32(b, dir + 16 + 8 * i), U32(b, dir + 20 + 8 * i)});
    return true;
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> types;
  if (!entries(*base, types)) return bad();
  for (const auto& [type_id, type_at] : types) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> names;
    const auto type = EntryName(b, *base, limit, type_id);
    // At the type and name levels an entry must point to a subdirectory (high bit set). At the
    // language level it must point to a data entry (high bit clear).
    if (!type || !(type_at & 0x80000000u) || !entries(*base + (type_at & 0x7FFFFFFFu), names))
      return bad();
    for (const auto& [name_id, name_at] : names) {
      std::vector<std::pair<std::uint32_t, std::uint32_t>> languages;
      const auto name = EntryName(b, *base, limit, name_id);
      if (!name || !(name_at & 0x80000000u) || !entries(*base + (name_at & 0x7FFFFFFFu), languages))
        return bad();
      for (const auto& [language, data_at] : languages) {
        const std::size_t entry = *base + data_at;
        if ((data_at & 0x80000000u) || entry + 16 > limit) return bad();
        // A data entry holds the data's RVA and size, which Offset turns into a file position
        // after checking that it fits.
        const auto at = Offset(b, *pe, U32(b, entry), U32(b, entry + 4));
        if (!at) return bad();
        out.push_back({*type, *name, language,
                       Bytes(b.begin() + std::ptrdiff_t(*at),
                             b.begin() + std::ptrdiff_t(*at + U32(b, entry + 4)))});
      }
    }
  }
  return out;
}

std::optional<Bytes> CarryInPe(const Bytes& bare, const std::vector<carried::Part>& parts,
                               const Bytes& icon, const Identity& identity, std::string& problem) {
  const std::optional<Pe> pe = ReadPe(bare, problem);
  if (!pe) return std::nullopt;
  // A nonzero certificate table entry (directory 4) means the file is signed; adding a section
  // would change the signed bytes.
  if (U32(bare, pe->directories + 32) != 0) {
    problem = "it is signed already: give the launcher as built, unsigned";
    return std::nullopt;
  }
  // The new section goes after the last one, in the file and in memory.
  std::uint32_t file_end = pe->size_of_headers, memory_end = 0, first_raw = 0xFFFFFFFFu;
  for (unsigned i = 0; i < pe->section_count; ++i) {
    const std::size_t s = pe->sections + 40 * std::size_t(i);
    const std::uint32_t virtual_size = U32(bare, s + 8), va = U32(bare, s + 12),
                        raw_size = U32(bare, s + 16), raw = U32(bare, s + 20);
    if (raw_size) {
      file_end = std::max(file_end, raw + raw_size);
      first_raw = std::min(first_raw, raw);
    }
    // The larger of the virtual size and the raw size is used, so the new section cannot overlap
    // any existing section in memory.
    memory_end = std::max(memory_end, va + std::max(virtual_size, raw_size));
  }
  // The table needs room for one more 40-byte header before the end of the headers and before any
  // section's raw data.
  const std::size_t table_end = pe->sections + 40 * std::size_t(pe->section_count + 1);
  if (table_end > pe->size_of_headers || table_end > first_raw) {
    problem = "it has no room for another section header";
    return std::nullopt;
  }
  // The new section is written at file_end, so any trailing data, such as a signature or an
  // appended payload, is refused.
  if (file_end != bare.size()) {
    problem = "bytes follow its last section: give the launcher as built";
    return std::nullopt;
  }
  std::vector<Resource> kept;
  if (auto read = ReadResources(bare, problem))
    kept = *read;
  else
    return std::nullopt;
  for (const Resource& r : kept)
    if (r.type == "#10" && r.name == carried::kForm) {
      problem =
          "it carries a window already (it is a copy the builder made): give the launcher "
          "as built, from the kit's launchers folder";
      return std::nullopt;
    }

  // The icon group MAINICON and its images, numbered from 1.
  std::vector<Bytes> images;
  Bytes group;
  // An .ico file starts with a reserved 0, a type of 1 and an image count, followed by one 16-byte
  // entry per image.
  if (icon.size() < 6 || U16(icon, 0) != 0 || U16(icon, 2) != 1) {
    problem = "the icon is not an .ico file";
    return std::nullopt;
  }
  const unsigned count = U16(icon, 4);
  Add16(group, 0);
  Add16(group, 1);
  Add16(group, count);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t e = 6 + 16 * std::size_t(i);
    if (e + 16 > icon.size()) {
      problem = "the icon is cut short";
      return std::nullopt;
    }
    const std::uint32_t size = U32(icon, e + 8), at = U32(icon, e + 12);
    if (at > icon.size() || icon.size() - at < size) {
      problem = "the icon is cut short";
      return std::nullopt;
    }
    images.emplace_back(icon.begin() + at, icon.begin() + at + size);
    // Each group entry takes the first 12 bytes of the .ico entry followed by a 2-byte id (i + 1)
    // in place of the file offset, which makes a 14-byte group entry.
    group.insert(group.end(), icon.begin() + std::ptrdiff_t(e),
                 icon.begin() + std::ptrdiff_t(e + 12));
    Add16(group, i + 1);
  }
  const Bytes version = VersionResource(identity);

  constexpr unsigned kEnglish = 0x409;
  Tree tree;
  // Existing icons, icon groups, version resources and type #10 resources are dropped so that the
  // new ones replace them; other resources keep their name and language.
  for (const Resource& r : kept)
    if (r.type != "#3" && r.type != "#14" && r.type != "#16" && r.type != "#10")
      tree[{r.type}][{r.name}][r.language] = &r.bytes;
  // The tree stores pointers, so this runs only after images is complete; growing the vector later
  // would leave them dangling. kept, group, version and parts must also outlive WriteSection.
  for (std::size_t i = 0; i < images.size(); ++i)
    tree[{"#3"}][{"#" + std::to_string(i + 1)}][kEnglish] = &images[i];
  tree[{"#14"}][{"MAINICON"}][kEnglish] = &group;
  tree[{"#16"}][{"#1"}][kEnglish] = &version;
  for (const carried::Part& p : parts) tree[{"#10"}][{p.name}][kEnglish] = &p.bytes;

  // The section is placed at the first section-aligned address past every existing section, and
  // its data RVAs are computed from there.
  const std::uint32_t va = Align(memory_end, pe->section_alignment);
  const Bytes section = WriteSection(tree, va);
  const std::uint32_t raw_size = Align(std::uint32_t(section.size()), pe->file_alignment);
  Bytes out = bare;
  out.insert(out.end(), section.begin(), section.end());
  // Zero-pads the raw data out to the file alignment; raw_size counts this padding.
  out.resize(std::size_t(file_end) + raw_size, 0);
  // The section of the launcher's own resources stays where it is, renamed: tools that
  // read resources by the section's name (not the data directory) find the new one.
  const std::uint32_t old_rva = U32(bare, pe->directories + 16);
  for (unsigned i = 0; i < pe->section_count && old_rva; ++i) {
    const std::size_t o = pe->sections + 40 * std::size_t(i);
    // Comparing 6 bytes includes the literal's terminating zero, so only a name that is exactly
    // ".rsrc" matches, and only at the section the old resource directory points to.
    if (std::equal(out.begin() + std::ptrdiff_t(o), out.begin() + std::ptrdiff_t(o + 6), ".rsrc") &&
        U32(out, o + 12) == old_rva) {
      const char old_name[8] = {'.', 'r', 's', 'r', 'c', 'o', 'l', 'd'};
      std::copy(old_name, old_name + 8, out.begin() + std::ptrdiff_t(o));
    }
  }
  // This slot is past the last header and lies in the room checked above.
  const std::size_t s = pe->sections + 40 * std::size_t(pe->section_count);
  const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  std::copy(name, name + 8, out.begin() + std::ptrdiff_t(s));
  Put32(out, s + 8, std::uint32_t(section.size()));
  Put32(out, s + 12, va);
  Put32(out, s + 16, raw_size);
  Put32(out, s + 20, file_end);
  Put32(out, s + 36, 0x40000040u);  // initialised data, read
  Put16(out, pe->coff + 2, pe->section_count + 1);
  // Adds the new raw size to the size of initialised data at optional + 8.
  Put32(out, pe->optional + 8, U32(out, pe->optional + 8) + raw_size);
  // The image size becomes the new section's end, rounded up to the section alignment.
  Put32(out, pe->optional + 56, Align(va + std::uint32_t(section.size()), pe->section_alignment));
  // Points the resource directory at the new section; the old resource data stays in the file but
  // is no longer referenced there.
  Put32(out, pe->directories + 16, va);
  Put32(out, pe->directories + 20, std::uint32_t(section.size()));
  // Runs last because the checksum covers every other byte that was patched above.
  Put32(out, pe->optional + 64, PeChecksum(out, pe->optional + 64));
  return out;
}

}  // namespace pack
