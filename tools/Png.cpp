// A publisher's PNG, read whole as 8-bit RGBA with libpng, within bounds set before a
// byte is read: a chunk claiming gigabytes in a file of a few bytes is refused, never
// allocated.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "Pictures.h"
#include "Publisher.h"

namespace publisher {
namespace {

// The most libpng may allocate for one ancillary chunk (text, palettes of suggestions,
// profiles), and the most such chunks it keeps: far above what artwork carries.
constexpr png_alloc_size_t kChunkBytes = 8 * 1024 * 1024;
constexpr png_uint_32 kChunks = 1000;

struct Source {
  const unsigned char* data;
  std::size_t size, at;
};

struct Outcome {
  char message[256];
  bool too_large;
  png_uint_32 width, height;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  Source* s = static_cast<Source*>(png_get_io_ptr(png));
  if (n > s->size - s->at) png_error(png, "the file ends before the picture does");
  std::memcpy(out, s->data + s->at, n);
  s->at += n;
}

void Error(png_structp png, png_const_charp message) {
  Outcome* o = static_cast<Outcome*>(png_get_error_ptr(png));
  std::strncpy(o->message, message, sizeof o->message - 1);
  std::longjmp(png_jmpbuf(png), 1);
}

void Warning(png_structp, png_const_charp) {}

// Decodes into `pixels` (sized here once the header is read). Only C objects live in
// this frame, so libpng's jump back on an error leaves nothing undestroyed.
bool Decode(Source* source, Outcome* outcome, std::vector<unsigned char>* pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, outcome, Error, Warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_chunk_malloc_max(png, kChunkBytes);
  png_set_chunk_cache_max(png, kChunks);
  png_set_read_fn(png, source, ReadBytes);
  png_read_info(png, info);
  outcome->width = png_get_image_width(png, info);
  outcome->height = png_get_image_height(png, info);
  if (std::uint64_t(outcome->width) * outcome->height > std::uint64_t(vcl::kMaxPicturePixels)) {
    outcome->too_large = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // RGB and RGBA at 8 bits (the caller has checked): a tRNS colour becomes alpha, and
  // a picture without alpha gets it opaque.
  png_set_expand(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  pixels->resize(std::size_t(outcome->width) * outcome->height * 4);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < outcome->height; ++y)
      png_read_row(png, pixels->data() + std::size_t(y) * outcome->width * 4, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// How the file ends before its last chunk does: the first chunk whose length claims more
// bytes than the file holds after it ("its chunk 'tEXt' claims 2147483647 bytes, more
// than the file holds"), or a file that ends inside a chunk's header or before the
// closing IEND; "" when every chunk fits. libpng would allocate (and clear) what a chunk
// claims before finding the file short.
std::string ChunkBeyondTheEnd(const std::vector<unsigned char>& b) {
  for (std::size_t at = 8;;) {
    if (at == b.size()) return "the file ends before its closing chunk (IEND)";
    if (at + 8 > b.size()) return "the file ends inside a chunk's header";
    const std::uint64_t length = std::uint64_t(b[at]) << 24 | std::uint64_t(b[at + 1]) << 16 |
                                 std::uint64_t(b[at + 2]) << 8 | b[at + 3];
    const std::string type(reinterpret_cast<const char*>(&b[at + 4]), 4);
    if (length + 12 > b.size() - at) {
      std::string printable;
      for (char c : type) printable += (c >= 0x21 && c <= 0x7E) ? c : '?';
      return "its chunk '" + printable + "' claims " + std::to_string(length) +
             " bytes, more than the file holds";
    }
    if (type == "IEND") return "";
    at += std::size_t(length) + 12;
  }
}

}  // namespace

std::optional<Rgba> ReadPng(const std::string& file, const std::vector<unsigned char>& bytes,
                            const std::string& what, Report& report) {
  // The header's bit depth and colour type, at fixed places after the signature.
  if (bytes.size() < 33 || std::memcmp(&bytes[12], "IHDR", 4) != 0) {
    report.Refuse(file, "the PNG has no header; save it again as a PNG");
    return std::nullopt;
  }
  const int depth = bytes[24], type = bytes[25];
  if (depth != 8 || (type != 2 && type != 6)) {
    report.Refuse(file, "the PNG " + what + " is " +
                            std::string(type == 3   ? "a palette picture"
                                        : type == 0 ? "greyscale"
                                        : type == 4 ? "greyscale with alpha"
                                        : type == 6 ? "RGBA"
                                                    : "RGB") +
                            " at " + std::to_string(depth) +
                            " bits; save it as RGB or RGBA with 8 bits per channel");
    return std::nullopt;
  }
  const std::string beyond = ChunkBeyondTheEnd(bytes);
  if (!beyond.empty()) {
    report.Refuse(file, "the PNG " + what + " is cut short or damaged: " + beyond +
                            "; save it again as a PNG");
    return std::nullopt;
  }
  Source source{bytes.data(), bytes.size(), 0};
  Outcome outcome{};
  Rgba rgba;
  if (!Decode(&source, &outcome, &rgba.bytes)) {
    if (outcome.too_large)
      report.Refuse(file, "the " + what + " is " + Times(outcome.width, outcome.height) +
                              "; at most 16 M pixels are read");
    else
      report.Refuse(file, "libpng cannot fully decode the " + what + " (" + outcome.message +
                              "): save it again as a PNG");
    return std::nullopt;
  }
  rgba.width = int(outcome.width);
  rgba.height = int(outcome.height);
  return rgba;
}

}  // namespace publisher
