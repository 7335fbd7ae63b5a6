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
  Require(same && same->buttons.size() == layout->buttons.size());
  // What the launcher carries is the same both ways, and reads back as it was written:
  // every name and target as the publisher wrote it.
  const std::string form = carried::WriteForm(*layout, {});
  Require(!form.empty() && carried::WriteForm(*same, {}) == form);
  std::string problem;
  const auto back =
      carried::ReadForm(reinterpret_cast<const unsigned char*>(form.data()), form.size(), problem);
  Require(back && back->layout.buttons.size() == layout->buttons.size());
  for (std::size_t i = 0; i < layout->buttons.size(); ++i) {
    const publisher::HotSpot &a = layout->buttons[i], &b = back->layout.buttons[i];
    Require(a.name == b.name && a.action.target == b.action.target &&
            a.action.parameters == b.action.parameters && a.place == b.place &&
            a.then_exit == b.then_exit && bool(a.linux_action) == bool(b.linux_action));
  }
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
