// libFuzzer targets for what a publisher brings, each with the properties every input
// the rules accept must have. One source, three targets: FUZZ_LAYOUT, FUZZ_URL or
// FUZZ_PNG picks the rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Publisher.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

#if defined(FUZZ_LAYOUT)
// The texts of the description's string literals named `field`, their escapes read
// back as a compiler reads them.
std::vector<std::string> Literals(const std::string& source, const std::string& field) {
  std::vector<std::string> texts;
  for (std::size_t at = source.find(field); at != std::string::npos;
       at = source.find(field, at + 1)) {
    // A field starts its line; the same letters inside a text are not one.
    const std::size_t line = source.rfind('\n', at);
    if (source.find_first_not_of(' ', line + 1) != at) continue;
    std::size_t i = at + field.size();
    Require(source[i] == '"');
    std::string text;
    for (++i; source[i] != '"'; ++i) {
      Require(source[i] != '\n' && source[i] != '?');
      if (source[i] != '\\') {
        text += source[i];
        continue;
      }
      text += char((source[i + 1] - '0') * 64 + (source[i + 2] - '0') * 8 + (source[i + 3] - '0'));
      i += 3;
    }
    texts.push_back(text);
  }
  return texts;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  publisher::Report report;
  report.print = false;
#if defined(FUZZ_LAYOUT)
  const auto layout = publisher::ReadLayout("layout.ini", input, "", report);
  if (!layout) return 0;
  // Written as Windows editors write it, the same layout.
  if (input.find('\r') != std::string::npos || input.rfind("\xEF\xBB\xBF", 0) == 0) return 0;
  std::string crlf = "\xEF\xBB\xBF";
  for (char c : input) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  publisher::Report again;
  again.print = false;
  const auto same = publisher::ReadLayout("layout.ini", crlf, "", again);
  Require(same && same->hot_spots.size() == layout->hot_spots.size());
  const std::string source = publisher::DescriptionSource(*layout, "layout.ini");
  Require(publisher::DescriptionSource(*same, "layout.ini") == source);
  // Every name reaches the launcher as it was written, and nothing in the source can
  // form a trigraph or end a string early.
  Require(source.find("??") == std::string::npos);
  // (A button with a Linux action of its own is described twice, once for each system.)
  const std::vector<std::string> names = Literals(source, ".AccessibleName = ");
  std::size_t at = 0;
  for (const publisher::HotSpot& h : layout->hot_spots)
    for (int copies = h.linux_action ? 2 : 1; copies > 0; --copies, ++at)
      Require(at < names.size() && names[at] == h.name);
  Require(at == names.size());
#elif defined(FUZZ_URL)
  const std::string carried = publisher::CheckUrl(input, report);
  if (carried.empty()) return 0;
  // What is carried is plain ASCII, within bounds, and taken again as it stands.
  Require(carried.size() <= publisher::kMaxUrl);
  for (char c : carried) Require(c > 0x20 && c < 0x7F);
  publisher::Report again;
  again.print = false;
  Require(publisher::CheckUrl(carried, again) == carried);
#elif defined(FUZZ_PNG)
  const std::vector<unsigned char> bytes(data, data + size);
  const auto rgba = publisher::ReadPng("fuzz.png", bytes, "artwork", report);
  if (rgba)
    Require(rgba->bytes.size() == std::size_t(rgba->width) * std::size_t(rgba->height) * 4);
  else
    Require(report.Refusals() == 1);
#endif
  return 0;
}
