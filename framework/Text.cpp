/*
 * Converts between UTF-8 bytes and code points, and maps a code point to its lower case.
 * DecodeUtf8 reads each lead byte to learn the sequence length and the smallest value that length
 * may carry. It turns any bad byte into U+FFFD and moves on by one byte. EncodeUtf8 writes each
 * code point in the byte length its range needs, and LowerCase searches a sorted table of runs.
 */
#include "Text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vcl {

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    const unsigned char b = *p;
    int more = 0;
    char32_t c = b, least = 0;
    // `least` is the smallest value each length may carry; the check after the loop uses it to
    // refuse overlong forms.
    if (b >= 0xF0 && b <= 0xF4) {
      more = 3, c = b & 0x07u, least = 0x10000;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2, c = b & 0x0Fu, least = 0x800;
    } else if (b >= 0xC2 && b <= 0xDF) {
      more = 1, c = b & 0x1Fu, least = 0x80;
    } else if (b >= 0x80) {
      more = -1;  // a continuation byte, or a lead byte no valid text has
    }
    // Makes sure all `more` continuation bytes lie before `end` before any of them is read, so a
    // sequence cut short fails here.
    bool ok = more >= 0 && end - p > more;
    for (int i = 1; ok && i <= more; ++i) {
      ok = (p[i] & 0xC0u) == 0x80;
      c = (c << 6) | (p[i] & 0x3Fu);
    }
    // For C3 A9, c = (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so it is kept. E0 80 80
    // gives 0, below 0x800, so it reads as U+FFFD.
    ok = ok && c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    out.push_back(ok ? c : U'\uFFFD');
    // A failed sequence skips only its lead byte, so each continuation byte after it gives its own
    // U+FFFD.
    p += ok ? more + 1 : 1;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

// The code points from first to last, at steps of stride counted from first, each lower by adding
// delta.
struct Run {
  char32_t first, last;
  int delta, stride;
};

constexpr Run kLower[] = {
#include "Lowercase.inc"
};

}  // namespace

// The search needs kLower in ascending order of first. A c before the first run, past its run's
// last, or off the run's stride comes back unchanged.
char32_t LowerCase(char32_t c) {
  // The last run that starts at or before c.
  const Run* r = std::upper_bound(std::begin(kLower), std::end(kLower), c,
                                  [](char32_t v, const Run& run) { return v < run.first; });
  if (r == std::begin(kLower)) return c;
  --r;
  if (c > r->last || (c - r->first) % char32_t(r->stride) != 0) return c;
  // Widened to 64 bits so a negative delta subtracts instead of wrapping in the unsigned char32_t.
  return char32_t(std::int64_t(c) + r->delta);
}

}  // namespace vcl
