/*
 * Reads what a launcher carries: a text form that describes its window and buttons, and a binary
 * payload of named parts. Load asks a FindPart callback for the form and parses it with ReadForm,
 * which checks the closing checksum line over the bytes before it before reading any other line.
 * Load then fetches each part the form lists, compares its size and Sum with the form's line, and
 * stores it in the matching slot of Loaded. ReadPayload splits a payload into Views that point
 * into the caller's buffer, and Among turns such a list into a FindPart. Each failure returns
 * nullopt and leaves a sentence in `problem`.
 */
#include "Carried.h"

#include "CarriedFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace carried {

namespace {

using namespace format;

// Exactly 32 lowercase hex digits, most significant first: the first 16 fill `a` and the last 16
// fill `b`. For example, "000000000000001f" followed by sixteen zeros gives a = 0x1f and b = 0.
// Uppercase digits are refused.
std::optional<Checksum> ReadHex(const std::string& text) {
  if (text.size() != 32) return std::nullopt;
  Checksum sum;
  for (std::size_t i = 0; i < 32; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    std::uint64_t& half = i < 16 ? sum.a : sum.b;
    half = half << 4 | std::uint64_t(digit);
  }
  return sum;
}

// The caller must make sure four bytes are readable at `p`.
std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// A form's lines, each a key and the rest of the line after one space.
class Lines {
 public:
  // Only a reference is kept, so the text must outlive the Lines.
  Lines(const std::string& text) : text_(text) {}
  // A line with no space has an empty value and has_value false, while "key " has an empty value
  // and has_value true. A final line without a newline is still read, and a trailing newline does
  // not yield an extra empty line.
  bool Next() {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    const std::string line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    const std::size_t space = line.find(' ');
    key = line.substr(0, space);
    value = space == std::string::npos ? "" : line.substr(space + 1);
    has_value = space != std::string::npos;
    return true;
  }
  // Reads the next line if it has `k` as its key; otherwise leaves it for later.
  bool Take(const char* k) {
    // On a miss, the position and the previous line's key, value and has_value are restored, as if
    // Next had never been called.
    const std::size_t saved = pos_;
    const std::string sk = key, sv = value;
    const bool shv = has_value;
    if (Next() && key == k) return true;
    pos_ = saved;
    key = sk;
    value = sv;
    has_value = shv;
    return false;
  }
  std::string key, value;
  bool has_value = false;

 private:
  const std::string& text_;
  std::size_t pos_ = 0;
};

// A whole number of at most seven digits, and nothing else.
std::optional<int> Number(const std::string& s) {
  // Seven digits keep the result below 10,000,000, so the int cannot overflow. Signs, spaces and
  // the empty string are refused.
  if (s.empty() || s.size() > 7) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// `count` numbers, one space apart.
std::optional<std::vector<int>> Numbers(const std::string& s, std::size_t count) {
  std::vector<int> out;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The last number runs to the end of the string. With count 2, "10 20" gives 10 and 20, "10 20
    // 30" fails on "20 30", and a double space fails on the empty piece.
    const std::size_t end = i + 1 < count ? s.find(' ', pos) : s.size();
    if (end == std::string::npos) return std::nullopt;
    const auto n = Number(s.substr(pos, end - pos));
    if (!n) return std::nullopt;
    out.push_back(*n);
    pos = end + 1;
  }
  return out;
}

std::optional<Action::Kind> ReadVerb(const std::string& v) {
  if (v == "run") return Action::kRun;
  if (v == "open") return Action::kOpen;
  if (v == "exit") return Action::kExit;
  return std::nullopt;
}

// An exit takes no more lines. Other actions need a non-empty `<prefix>-target` line, and run also
// needs a `<prefix>-parameters` line, whose value may be empty but whose space must be there. An
// optional bare `<prefix>-address` line is allowed only for open.
std::optional<Action> ReadAction(Lines& lines, const std::string& prefix, const std::string& verb) {
  const auto kind = ReadVerb(verb);
  if (!kind) return std::nullopt;
  Action a;
  a.kind = *kind;
  if (a.kind == Action::kExit) return a;
  if (!lines.Take((prefix + "-target").c_str()) || lines.value.empty()) return std::nullopt;
  a.target = lines.value;
  if (a.kind == Action::kRun) {
    if (!lines.Take((prefix + "-parameters").c_str()) || !lines.has_value) return std::nullopt;
    a.parameters = lines.value;
  }
  a.address = lines.Take((prefix + "-address").c_str());
  if (a.address && (lines.has_value || a.kind != Action::kOpen)) return std::nullopt;
  return a;
}

// Written as subtractions so Left + Width cannot overflow. For example, with width 466, Left 400
// and Width 66 fit (400 <= 400), but Width 67 does not.
bool Inside(const vcl::TRect& r, int width, int height) {
  return r.Width >= 1 && r.Height >= 1 && r.Left <= width - r.Width && r.Top <= height - r.Height;
}

}  // namespace

Checksum Sum(const unsigned char* data, std::size_t size, const Release& release) {
  // Two running sums of the bytes read as little-endian 64-bit words (the last one
  // completed with zeros), started from the length: a changed word changes the first,
  // two words changed alike in opposite ways, or swapped, change the second. Read in
  // steps of 64 KB, each handed to `release` once read.
  std::uint64_t a = size, b = 0;
  std::size_t i = 0;
  constexpr std::size_t kStep = 64 * 1024;
  while (i + 8 <= size) {
    // The step stops at the last whole word, so the trailing partial word is left for `last`.
    // Release is called once per step of up to 64 KB, after that step has been summed.
    const std::size_t step_end = std::min(size / 8 * 8, i + kStep);
    const std::size_t step_start = i;
    for (; i < step_end; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, data + i, 8);
      // The byte swap makes the sum the same on big-endian hosts.
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
      a += w;
      b += a;
    }
    if (release) release(data + step_start, step_end - step_start);
  }
  // For size 13, bytes 8 to 12 land in bits 0 to 39 of `last`. When size is a multiple of 8,
  // `last` is 0 but is still added, so `b` takes `a` once more. Fewer than 8 bytes never reach
  // `release`.
  std::uint64_t last = 0;
  for (std::size_t k = 0; i + k < size; ++k) last |= std::uint64_t(data[i + k]) << (8 * k);
  a += last;
  b += a;
  return {a, b};
}

std::optional<Form> ReadForm(const unsigned char* data, std::size_t size, std::string& problem) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto damaged = [&problem](const std::string& why) {
    problem = "its window's form is damaged (" + why + ")";
    return std::nullopt;
  };
  // The family and heading are tested first, so a form from another version gets its own message.
  if (text.rfind(kFormFamily, 0) != 0) return damaged("it does not start as a form does");
  if (text.rfind(std::string(kFormHeading) + "\n", 0) != 0) {
    problem = "its window's form was written for another version of this launcher";
    return std::nullopt;
  }
  // The check: the last line, over every byte before it.
  const std::size_t check_at = text.rfind("check ");
  // The check line must start a line, be the last one, and be exactly "check ", 32 digits and a
  // newline, so the text is check_at + 39 bytes long.
  if (check_at == std::string::npos || check_at == 0 || text[check_at - 1] != '\n' ||
      text.size() != check_at + 6 + 32 + 1 || text.back() != '\n')
    return damaged("its end is missing");
  // The sum covers every byte before "check", including the newline that ends the previous line.
  if (text.substr(check_at + 6, 32) != Hex(Sum(data, check_at)))
    return damaged("its checksum does not match");
  const std::string body = text.substr(0, check_at);
  Lines lines(body);
  Form form;
  Layout& l = form.layout;
  // The heading was already verified by the prefix test above.
  lines.Next();  // the heading
  std::optional<std::vector<int>> n;
  // The lines come in a fixed order: at, size, picture, band, buttons, parts. A line out of order
  // is left unread by Take and is caught by the final check.
  if (!lines.Take("at") || !(n = Numbers(lines.value, 2))) return damaged("no place");
  l.left = (*n)[0];
  l.top = (*n)[1];
  if (l.left > 2 * kMaxSide || l.top > 2 * kMaxSide) return damaged("a place out of range");
  if (!lines.Take("size") || !(n = Numbers(lines.value, 2))) return damaged("no size");
  l.width = (*n)[0];
  l.height = (*n)[1];
  if (!lines.Take("picture") || !(n = Numbers(lines.value, 2))) return damaged("no picture");
  l.picture_width = (*n)[0];
  l.picture_height = (*n)[1];
  // The window is 1 to kMaxSide on each side, and the picture is at least the window and at most
  // twice kMaxSide.
  if (l.width < 1 || l.height < 1 || l.width > kMaxSide || l.height > kMaxSide ||
      l.picture_width < l.width || l.picture_height < l.height || l.picture_width > 2 * kMaxSide ||
      l.picture_height > 2 * kMaxSide)
    return damaged("a size out of range");
  if (!lines.Take("band")) return damaged("no band");
  const std::size_t space = lines.value.find(' ');
  const auto band = Number(lines.value.substr(0, space));
  const std::string how = space == std::string::npos ? "" : lines.value.substr(space + 1);
  // The band line is, for example, "20 fixed" or "20 scales", with N no larger than the height. A
  // band with no word after the number is refused.
  if (!band || *band > l.height || (how != "fixed" && how != "scales"))
    return damaged("a band out of range");
  l.band = *band;
  l.band_fixed = how == "fixed";
  while (lines.Take("button")) {
    // The test comes before the push, so at most kMaxButtons buttons are read.
    if (int(l.buttons.size()) == kMaxButtons) return damaged("too many buttons");
    Button b;
    b.id = lines.value;
    if (b.id.empty() || b.id.find(' ') != std::string::npos) return damaged("a button's id");
    if (!lines.Take("place") || !(n = Numbers(lines.value, 4)))
      return damaged("button " + b.id + " has no place");
    b.place = {(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
    if (!Inside(b.place, l.width, l.height))
      return damaged("button " + b.id + " stands outside the window");
    if (!lines.Take("name") || lines.value.empty())
      return damaged("button " + b.id + " has no name");
    b.name = lines.value;
    std::optional<Action> a;
    if (!lines.Take("action") || !(a = ReadAction(lines, "action", lines.value)))
      return damaged("button " + b.id + " has no action");
    b.action = *a;
    if (lines.Take("linux")) {
      if (!(a = ReadAction(lines, "linux", lines.value)))
        return damaged("button " + b.id + " has no Linux action");
      b.linux_action = *a;
    }
    // "then exit" is accepted only after an action that does not already exit.
    if (lines.Take("then")) {
      if (lines.value != "exit" || b.action.kind == Action::kExit)
        return damaged("button " + b.id + " has another 'then'");
      b.then_exit = true;
    }
    l.buttons.push_back(b);
  }
  while (lines.Take("part")) {
    const std::size_t s1 = lines.value.find(' ');
    const std::size_t s2 = s1 == std::string::npos ? s1 : lines.value.find(' ', s1 + 1);
    // The line reads "name size checksum", and exactly 32 characters must follow the second space.
    if (s2 == std::string::npos || lines.value.size() != s2 + 33) return damaged("a part's line");
    PartCheck p;
    p.name = lines.value.substr(0, s1);
    const std::string bytes = lines.value.substr(s1 + 1, s2 - s1 - 1);
    // Nine digits at most keep the size below 10^9, so it cannot overflow.
    if (bytes.empty() || bytes.size() > 9 || bytes.find_first_not_of("0123456789") != bytes.npos)
      return damaged("a part's size");
    p.size = 0;
    for (const char c : bytes) p.size = p.size * 10 + std::size_t(c - '0');
    const std::optional<Checksum> sum = ReadHex(lines.value.substr(s2 + 1));
    if (!sum) return damaged("a part's checksum");
    p.sum = *sum;
    form.parts.push_back(p);
  }
  // Anything left, even an empty line, is refused.
  if (lines.Next()) return damaged("a line it does not know: '" + lines.key + "'");
  return form;
}

// The layout is the magic, a 32-bit little-endian count, and then per part one length byte, the
// name and a 32-bit little-endian size. The parts' bytes follow in table order, with nothing after
// them.
std::optional<std::vector<View>> ReadPayload(const unsigned char* data, std::size_t size,
                                             std::string& problem) {
  const auto damaged = [&problem](const char* why) {
    problem = std::string("the data it carries is damaged (") + why + ")";
    return std::nullopt;
  };
  if (size == 0) {
    problem = "it carries no window: it was not made by the medium's builder";
    return std::nullopt;
  }
  // The family is compared before the full magic, so data from another version gets its own
  // message.
  if (size < kMagicSize + 4 || std::memcmp(data, kPayloadFamily, sizeof kPayloadFamily - 1) != 0)
    return damaged("it does not start as carried data does");
  if (std::memcmp(data, kPayloadMagic, kMagicSize) != 0) {
    problem = "it carries data written for another version of this launcher";
    return std::nullopt;
  }
  std::size_t pos = kMagicSize;
  const std::uint32_t count = Le32(data + pos);
  pos += 4;
  if (count > 64) return damaged("too many parts");
  std::vector<View> views;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (pos >= size) return damaged("its table is cut short");
    const std::size_t length = data[pos++];
    // Written as size - pos, which cannot underflow because pos <= size here, so length + 4 cannot
    // overflow the comparison.
    if (size - pos < length + 4) return damaged("its table is cut short");
    View v;
    v.name.assign(reinterpret_cast<const char*>(data + pos), length);
    pos += length;
    v.size = Le32(data + pos);
    pos += 4;
    views.push_back(v);
  }
  for (View& v : views) {
    if (size - pos < v.size) return damaged("a part is cut short");
    v.data = data + pos;
    pos += v.size;
  }
  if (pos != size) return damaged("bytes follow its last part");
  return views;
}

// The end is the furthest of the section header table's end and each program segment's offset +
// filesz. For example, shoff 0x1000 with 10 entries of 64 bytes ends at 0x1280, and a segment at 0
// with filesz 0x2000 raises it to 0x2000.
std::optional<std::uint64_t> ElfEnd(const unsigned char* d, std::size_t size) {
  if (size < 64 ||
      std::memcmp(d,
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      d[4] != 2 || d[5] != 1)
    return std::nullopt;  // 64 bits, little-endian: the launchers' machines
  const auto u16 = [d](std::size_t at) { return std::uint16_t(d[at] | d[at + 1] << 8); };
  const auto u64 = [d](std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | d[at + i];
    return v;
  };
  const std::uint64_t phoff = u64(0x20), shoff = u64(0x28);
  const std::uint16_t phentsize = u16(0x36), phnum = u16(0x38), shentsize = u16(0x3A),
                      shnum = u16(0x3C);
  // 56 is the size of an ELF64 program header, and the whole table must lie within the given
  // bytes, so every u64 read below stays in bounds.
  if (phentsize < 56 || phoff > size || (size - phoff) / phentsize < phnum) return std::nullopt;
  // Capping offsets and sizes at 2^40 keeps the sums below far from overflowing 64 bits.
  const std::uint64_t limit = std::uint64_t(1) << 40;
  if (shoff > limit || shentsize > 4096) return std::nullopt;
  std::uint64_t end = shoff + std::uint64_t(shnum) * shentsize;
  for (std::uint16_t i = 0; i < phnum; ++i) {
    const std::size_t at = phoff + std::size_t(i) * phentsize;
    const std::uint64_t offset = u64(at + 8), filesz = u64(at + 32);
    if (offset > limit || filesz > limit) return std::nullopt;
    end = std::max(end, offset + filesz);
  }
  return end;
}

std::optional<Loaded> Load(const FindPart& find, std::string& problem, const Release& release) {
  problem.clear();
  const std::optional<View> form_part = find(kForm, problem);
  if (!form_part) {
    // A FindPart may leave `problem` empty when the part is simply absent; the general message
    // then stands.
    if (problem.empty()) problem = "it carries no window: it was not made by the medium's builder";
    return std::nullopt;
  }
  const std::optional<Form> form = ReadForm(form_part->data, form_part->size, problem);
  if (!form) return std::nullopt;
  Loaded loaded;
  loaded.layout = form->layout;
  struct Slot {
    const char* name;
    vcl::TEmbedded* to;
    bool required;
  };
  const Slot slots[] = {
      {kArtwork, &loaded.artwork, true},      {kArtworkMask, &loaded.artwork_mask, false},
      {kArtwork2x, &loaded.artwork2x, false}, {kArtwork2xMask, &loaded.artwork2x_mask, false},
      {kNotice, &loaded.notice, true},        {kIcon, &loaded.icon, false}};
  for (const PartCheck& p : form->parts) {
    const Slot* slot = nullptr;
    for (const Slot& s : slots)
      if (p.name == s.name) slot = &s;
    // A slot that is already filled means the form named the same part twice, which is refused
    // like an unknown name.
    if (!slot || slot->to->Data) {
      problem = "its window's form names a part it does not know, '" + p.name + "'";
      return std::nullopt;
    }
    const std::optional<View> v = find(slot->name, problem);
    if (!v) {
      if (problem.empty()) problem = "it lacks its part " + p.name;
      return std::nullopt;
    }
    // The size is compared first, so a mismatch skips reading the bytes and calling `release`.
    if (v->size != p.size || !(Sum(v->data, v->size, release) == p.sum)) {
      problem = "its part " + p.name + " is damaged (its size or checksum does not match)";
      return std::nullopt;
    }
    *slot->to = {slot->name, v->data, v->size};
  }
  // Only the artwork and the notice are required; the other slots may stay empty.
  for (const Slot& s : slots)
    if (s.required && !s.to->Data) {
      problem = std::string("it lacks its part ") + s.name;
      return std::nullopt;
    }
  return loaded;
}

FindPart Among(std::vector<View> parts) {
  // The Views still point into the buffer the list was read from, so it must outlive the returned
  // callback.
  return [parts = std::move(parts)](const char* name, std::string& problem) -> std::optional<View> {
    for (const View& v : parts)
      if (v.name == name) return v;
    // An empty list leaves `problem` untouched, so Load reports that no window is carried.
    if (!parts.empty())
      problem = "the data it carries is damaged (it lacks its part " + std::string(name) + ")";
    return std::nullopt;
  };
}

}  // namespace carried
