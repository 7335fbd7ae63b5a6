// libFuzzer targets for the picture readers, called as the program calls them: the
// header when a description is applied, then the full decode at the first paint. One
// source, three targets: FUZZ_JPEG, FUZZ_GIF or FUZZ_ICON picks the reader.
#include <cstddef>
#include <cstdint>

#include "Pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vcl::TEmbedded input{"fuzz", data, size};
  try {
#if defined(FUZZ_JPEG)
    vcl::TJPEGImage picture(input);
    picture.Bitmap();
#elif defined(FUZZ_GIF)
    vcl::TGIFImage picture(input);
    picture.Bitmap();
#elif defined(FUZZ_ICON)
    vcl::ReadIcon(input);
#endif
  } catch (const vcl::EInvalidGraphic&) {
    // Refusing a damaged picture with a clear error is the reader's job.
  }
  return 0;
}
