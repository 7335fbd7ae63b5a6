// libFuzzer target for what a launcher reads of what it carries: the parts as the Linux
// launchers hold them, then the form and every picture checked against it. Whatever the
// bytes, the reader refuses in words or gives a layout the launcher can show, with
// pictures whose checksums the form vouches for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Carried.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string problem;
  // The input as a form alone: accepted, it is a window that fits its rules.
  if (const auto form = carried::ReadForm(data, size, problem)) {
    const carried::Layout& l = form->layout;
    Require(l.width >= 1 && l.height >= 1 && l.band <= l.height);
    for (const carried::Button& b : l.buttons)
      Require(b.place.Left + b.place.Width <= l.width && b.place.Top + b.place.Height <= l.height);
  } else {
    Require(!problem.empty());
  }
  problem.clear();
  const auto parts = carried::ReadPayload(data, size, problem);
  if (!parts) {
    Require(!problem.empty());
    return 0;
  }
  const auto loaded = carried::Load(
      [&parts](const char* name, std::string&) -> std::optional<carried::View> {
        for (const carried::View& v : *parts)
          if (v.name == name) return v;
        return std::nullopt;
      },
      problem);
  if (!loaded) {
    Require(!problem.empty());
    return 0;
  }
  Require(loaded->artwork.Data && loaded->notice.Data);
  Require(loaded->artwork.Data >= data &&
          loaded->artwork.Data + loaded->artwork.Size <= data + size);
  return 0;
}
