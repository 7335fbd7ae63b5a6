#include "Pictures.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>

namespace vcl {
namespace {

[[noreturn]] void Fail(const std::string& name, const std::string& why) {
  throw EInvalidGraphic("cannot decode picture '" + name + "': " + why);
}

// Sizes are reckoned in 64 bits: long and size_t are 32 bits on 32-bit Windows, where a
// claimed 65535 x 65535 would wrap.
constexpr std::int64_t kMaxPixels = kMaxPicturePixels;

void CheckSize(const std::string& name, int w, int h) {
  if (w <= 0 || h <= 0) Fail(name, "empty picture");
  if (std::int64_t(w) * h > kMaxPixels)
    Fail(name, std::to_string(w) + " x " + std::to_string(h) + " pixels is too large");
}

// --- JPEG ---------------------------------------------------------------------
// libjpeg reports errors through a callback that must not return; the default one
// calls exit(). Ours records the message and jumps back to the caller.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int warnings;
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void JpegEmit(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  if (level < 0 && err->warnings++ == 0) (*cinfo->err->format_message)(cinfo, err->message);
}

void JpegOutput(j_common_ptr) {}

// libjpeg's own working memory (a progressive picture keeps every coefficient of the
// whole picture) is held to this; beyond it decoding fails instead of allocating.
constexpr long kJpegMemory = 128L * 1024 * 1024;
// A progressive picture may claim any number of scans, each a pass over the whole
// picture; real encoders write about ten.
constexpr int kJpegMaxScans = 500;
// Each of those scans is a pass over the whole picture, so a file of a few hundred bytes
// can ask for hundreds of passes over millions of pixels: seconds of work (a 648-byte
// one asked for ten over 64048 x 224). Decoding stops beyond ten passes over the largest
// picture allowed, which real encoders never need (they write about ten scans, whatever
// the size). The fuzzing build, whose instrumented decoder runs some fifteen times
// slower, allows one, so that its time goes to many inputs rather than a few large ones.
#ifdef SETUP_FUZZ_LIMITS
constexpr std::int64_t kJpegMaxScanPixels = kMaxPixels;
#else
constexpr std::int64_t kJpegMaxScanPixels = 10 * kMaxPixels;
#endif

void JpegProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  char* message = reinterpret_cast<JpegError*>(cinfo->err)->message;
  const std::int64_t pixels = std::int64_t(d->image_width) * d->image_height;
  if (d->input_scan_number > kJpegMaxScans) {
    std::snprintf(message, JMSG_LENGTH_MAX, "more than %d scans", kJpegMaxScans);
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
  }
  if (d->input_scan_number * pixels > kJpegMaxScanPixels) {
    std::snprintf(message, JMSG_LENGTH_MAX,
                  "%d scans over %u x %u pixels are more decoding than a picture needs",
                  d->input_scan_number, d->image_width, d->image_height);
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
  }
}

// Decodes with libjpeg into `out` (or reads only the header when out is null).
// Returns an empty string on success, else libjpeg's message. Kept free of C++
// objects with destructors so the longjmp out of libjpeg skips nothing.
// With `out` (its size set, no pixels yet), decodes into it, through `rows`, a row's
// room kept outside the jump libjpeg makes on an error.
std::string RunJpeg(const TEmbedded& data, int* width, int* height, TBitmap* out,
                    std::vector<TColor>* rows = nullptr, int* components = nullptr) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::memset(&err, 0, sizeof err);
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegEmit;
  err.mgr.output_message = JpegOutput;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return err.message;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kJpegMemory;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = JpegProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data.Data, static_cast<unsigned long>(data.Size));
  jpeg_read_header(&cinfo, TRUE);
  if (components) {
    *width = static_cast<int>(cinfo.image_width);
    *height = static_cast<int>(cinfo.image_height);
    *components = cinfo.num_components;
  }
  if (cinfo.num_components != 3 && cinfo.num_components != 1) {
    std::snprintf(err.message, sizeof err.message, "%d colour components are not supported",
                  cinfo.num_components);
    jpeg_destroy_decompress(&cinfo);
    return err.message;
  }
  *width = static_cast<int>(cinfo.image_width);
  *height = static_cast<int>(cinfo.image_height);
  if (out) {
    // Each row is decoded into a row of four bytes a pixel laid out so that each reads
    // as 0x??RRGGBB, its filler byte cleared, and put at the picture's end: nothing is
    // cleared first that a row would overwrite.
    cinfo.out_color_space =
        std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&cinfo);
    if (int(cinfo.output_width) != out->Width || int(cinfo.output_height) != out->Height) {
      std::snprintf(err.message, sizeof err.message, "size changed while decoding");
      jpeg_destroy_decompress(&cinfo);
      return err.message;
    }
    out->Pixels.reserve(std::size_t(out->Width) * std::size_t(out->Height));
    std::vector<TColor>& row = *rows;
    row.resize(cinfo.output_width);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW samples = reinterpret_cast<JSAMPROW>(row.data());
      jpeg_read_scanlines(&cinfo, &samples, 1);
      for (TColor& px : row) px &= 0xFFFFFF;
      out->Pixels.insert(out->Pixels.end(), row.begin(), row.end());
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return err.warnings ? err.message : "";
}

// --- GIF ------------------------------------------------------------------------
struct GifSource {
  const TEmbedded* data;
  std::size_t at;
};

int GifRead(GifFileType* gif, GifByteType* buf, int len) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(std::size_t(len), src->data->Size - src->at);
  std::memcpy(buf, src->data->Data + src->at, n);
  src->at += n;
  return int(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored;
    DGifCloseFile(gif, &ignored);
  }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

GifPtr OpenGif(const TEmbedded& data, GifSource& src) {
  int error = 0;
  GifPtr gif(DGifOpen(&src, GifRead, &error));
  if (!gif) Fail(data.Name, GifErrorString(error) ? GifErrorString(error) : "unreadable header");
  return gif;
}

std::vector<TColor> ToColors(const ColorMapObject* map) {
  std::vector<TColor> out;
  if (!map) return out;
  for (int i = 0; i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    out.push_back(TColor(c.Red) << 16 | TColor(c.Green) << 8 | c.Blue);
  }
  return out;
}

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const unsigned char* p) {
  return std::uint16_t(p[0] | p[1] << 8);
}

}  // namespace

const TBitmap& TGraphic::Bitmap() {
  if (bitmap_) return *bitmap_;
  if (!error_.empty()) throw EInvalidGraphic(error_);
  try {
    TBitmap decoded = Decode();
    if (mask_) {
      const TBitmap& holes = mask_->Bitmap();
      if (holes.Width != decoded.Width || holes.Height != decoded.Height)
        Fail(name_, "its mask '" + mask_->Name() + "' is " + std::to_string(holes.Width) + " x " +
                        std::to_string(holes.Height) + ", not the picture's size");
      decoded.Transparent = holes.Transparent;
      if (decoded.Transparent.empty()) decoded.Transparent.assign(decoded.Pixels.size(), false);
    }
    bitmap_ = std::make_unique<TBitmap>(std::move(decoded));
  } catch (const EInvalidGraphic& e) {
    error_ = e.what();
    throw;
  }
  return *bitmap_;
}

std::optional<JpegHeader> ReadJpegHeader(const TEmbedded& data) {
  JpegHeader h;
  RunJpeg(data, &h.width, &h.height, nullptr, nullptr, &h.components);
  if (h.components == 0) return std::nullopt;
  return h;
}

TJPEGImage::TJPEGImage(const TEmbedded& data) : TGraphic(data, 0, 0) {
  int w = 0, h = 0;
  const std::string error = RunJpeg(data, &w, &h, nullptr);
  if (!error.empty()) Fail(data.Name, error);
  CheckSize(data.Name, w, h);
  SetSize(w, h);
}

TBitmap TJPEGImage::Decode() {
  TBitmap out;
  out.Width = Width();
  out.Height = Height();
  std::vector<TColor> rows;
  int w = 0, h = 0;
  const std::string error = RunJpeg(data_, &w, &h, &out, &rows);
  if (!error.empty()) Fail(Name(), error);
  if (w != Width() || h != Height()) Fail(Name(), "size changed while decoding");
  return out;
}

TGIFImage::TGIFImage(const TEmbedded& data) : TGraphic(data, 0, 0) {
  GifSource src{&data, 0};
  GifPtr gif = OpenGif(data, src);
  CheckSize(data.Name, gif->SWidth, gif->SHeight);
  SetSize(gif->SWidth, gif->SHeight);
  palette_ = ToColors(gif->SColorMap);
}

TBitmap TGIFImage::Decode() {
  GifSource src{&data_, 0};
  GifPtr gif = OpenGif(data_, src);
  const auto fail = [&](const char* otherwise) {
    const char* why = GifErrorString(gif->Error);
    Fail(Name(), why ? why : otherwise);
  };
  // Only the records up to the first image are read, one row at a time into the
  // picture: nothing is allocated at a size the file claims before it is checked
  // against the picture's own, and whatever follows the first image costs nothing.
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != IMAGE_DESC_RECORD_TYPE;) {
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) fail("damaged data");
    if (type == TERMINATE_RECORD_TYPE) Fail(Name(), "no image");
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) fail("damaged extension");
    // The graphic control extension before the image names its transparent entry.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4)
      DGifExtensionToGCB(block[0], block + 1, &gcb);
    while (block)
      if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) fail("damaged extension");
  }
  if (DGifGetImageDesc(gif.get()) != GIF_OK) fail("damaged image descriptor");
  const GifImageDesc& d = gif->Image;
  if (d.Left < 0 || d.Top < 0 || d.Width <= 0 || d.Height <= 0 || d.Left + d.Width > Width() ||
      d.Top + d.Height > Height())
    Fail(Name(), "image larger than its screen");
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || map->ColorCount <= 0) Fail(Name(), "no palette");
  const std::vector<TColor> colors = ToColors(map);
  if (gcb.TransparentColor != NO_TRANSPARENT_COLOR &&
      (gcb.TransparentColor < 0 || gcb.TransparentColor >= map->ColorCount))
    Fail(Name(), "transparent entry " + std::to_string(gcb.TransparentColor) +
                     " outside the palette of " + std::to_string(map->ColorCount));
  transparent_ = gcb.TransparentColor;

  // Rows in the order they are stored: an interlaced image comes in four passes.
  std::vector<int> rows;
  rows.reserve(std::size_t(d.Height));
  if (d.Interlace) {
    for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = first; y < d.Height; y += step) rows.push_back(y);
  } else {
    for (int y = 0; y < d.Height; ++y) rows.push_back(y);
  }

  // Outside the image the picture is transparent, as it is on the transparent entry.
  TBitmap out(Width(), Height(), clWhite);
  out.Transparent.assign(out.Pixels.size(), true);
  std::vector<GifPixelType> line(std::size_t(d.Width));
  for (const int y : rows) {
    if (DGifGetLine(gif.get(), line.data(), d.Width) != GIF_OK) fail("damaged image data");
    for (int x = 0; x < d.Width; ++x) {
      const int index = line[std::size_t(x)];
      if (index >= map->ColorCount) Fail(Name(), "pixel outside the palette");
      const std::size_t at = std::size_t(d.Top + y) * Width() + (d.Left + x);
      out.Pixels[at] = colors[std::size_t(index)];
      out.Transparent[at] = index == transparent_;
    }
  }
  return out;
}

void TPicture::LoadFromEmbedded(const TEmbedded& data) {
  const auto starts = [&](const char* magic, std::size_t n) {
    return data.Size >= n && std::memcmp(data.Data, magic, n) == 0;
  };
  if (starts("\xFF\xD8", 2))
    graphic_ = std::make_unique<TJPEGImage>(data);
  else if (starts("GIF8", 4))
    graphic_ = std::make_unique<TGIFImage>(data);
  else
    Fail(data.Name, "unknown picture format");
}

void TPicture::LoadMaskFromEmbedded(const TEmbedded& mask) {
  if (!graphic_) Fail(mask.Name, "a mask needs a picture");
  if (mask.Size < 4 || std::memcmp(mask.Data, "GIF8", 4) != 0) Fail(mask.Name, "a mask is a GIF");
  graphic_->SetMask(std::make_unique<TGIFImage>(mask));
}

bool IsPng(const unsigned char* data, std::size_t size) {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= 8 && std::equal(kPng, kPng + 8, data);
}

std::vector<TIconImage> ReadIcon(const TEmbedded& data) {
  const unsigned char* p = data.Data;
  const auto fail = [&](const char* why) -> std::vector<TIconImage> {
    throw EInvalidGraphic(std::string("cannot read icon '") + data.Name + "': " + why);
  };
  if (data.Size < 6 || Le16(p) != 0 || Le16(p + 2) != 1) return fail("not an icon group");
  const int count = Le16(p + 4);
  if (data.Size < 6 + 16 * std::size_t(count)) return fail("truncated directory");
  std::vector<TIconImage> images;
  std::int64_t pixels = 0;  // entries may share their data: the total is what is allocated
  for (int i = 0; i < count; ++i) {
    const unsigned char* e = p + 6 + 16 * i;
    const int size = e[0] ? e[0] : 256;
    const std::uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
    if (offset > data.Size || bytes > data.Size - offset || bytes < 40)
      return fail("truncated image");
    const unsigned char* dib = p + offset;
    // Entries this reader does not draw are passed over, not refused: a PNG image (as
    // icon tools store 256 x 256 ones) and images of fewer bits per pixel.
    if (IsPng(dib, bytes)) continue;
    const int w = int(Le32(dib + 4)), h2 = int(Le32(dib + 8)), bpp = Le16(dib + 14);
    if (Le32(dib) < 40 || w != size || h2 != 2 * size) return fail("image size mismatch");
    if (bpp != 32) continue;
    pixels += std::int64_t(size) * size;
    if (pixels > kMaxPixels) return fail("too many pixels in all");
    const std::uint64_t need = std::uint64_t(Le32(dib)) + std::uint64_t(size) * size * 4;
    if (need > bytes) return fail("truncated pixels");
    TIconImage image{size, bpp, std::vector<std::uint32_t>(std::size_t(size) * size)};
    const unsigned char* px = dib + Le32(dib);
    for (int y = 0; y < size; ++y)  // rows are stored bottom up, as BGRA
      for (int x = 0; x < size; ++x) {
        const unsigned char* q = px + (std::size_t(size - 1 - y) * size + x) * 4;
        image.Argb[std::size_t(y) * size + x] =
            std::uint32_t(q[3]) << 24 | std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0];
      }
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace vcl
