// Checks what a publisher brings for a medium before it is compiled into a launcher:
// a picture of theirs must never make a launcher that fails in front of customers.
// Refusals (exit 1) name the file and say what to change; warnings (exit 0) say what
// the customer will see. When nothing is refused, the web address as the launcher will
// carry it (ASCII) is printed on standard output.
//
// Usage: medium_check [--company C] [--product P] [--version V] [--label L]
//                     [--icon-out SIX.ico] [--layout LAYOUT.ini] [--content DIR]
//                     [--out DIR] [--artwork2x ARTWORK2X] [--shape-always]
//                     ARTWORK NOTICE ICON URL [SHAPE_PREVIEW.ppm]
//
// ARTWORK is a JPEG, or a PNG whose pixels with alpha below half are exact holes. The
// artwork's shape (what the window shows, holes as a checkerboard) is written as a PPM
// preview when asked for and worth a look (always, with --shape-always). With --out, what the
// launchers are built from goes to DIR:
//   artwork.jpg, artwork-mask.gif  a PNG artwork: its colours, and its holes exactly
//   artwork2x.jpg, artwork2x-mask.gif  the same of a PNG 2x artwork
//   artwork.jpg                    a JPEG larger than its picture: cut to it, losslessly
//   form                           the layout as the launchers carry it (see Carried.h)
//   run-targets                    the programs its buttons run, a path a line
//   layout-preview.ppm, layout-labels.txt  the layout drawn over the artwork, and the
//                                  buttons' names with where to write them
#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// After <cstdio>: libjpeg's header uses FILE and size_t without including their headers.
#include <jpeglib.h>

#include "Pictures.h"
#include "Publisher.h"
#include "Text.h"
#include "demo_layout.h"

namespace {

using publisher::kKey;

// The six images of the icon group.
const std::vector<int> kIconSizes = {72, 64, 48, 32, 24, 16};

publisher::Report report;

void Refuse(const std::string& file, const std::string& what) {
  report.Refuse(file, what);
}

void Warn(const std::string& file, const std::string& what) {
  report.Warn(file, what);
}

// "1 pixel is", "2 pixels are".
std::string Pixels(long count) {
  return std::to_string(count) + (count == 1 ? " pixel is" : " pixels are");
}

bool Read(const std::string& file, std::vector<unsigned char>& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Refuse(file, "cannot be read");
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Writes a file whole; a full disk or a folder that cannot be written is a refusal,
// never a medium built from half a file.
void WriteFile(const std::string& file, const std::string& bytes) {
  FILE* f = std::fopen(file.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int e = errno;
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) Refuse(file, std::string("cannot be written (") + std::strerror(f ? errno : e) + ")");
}

// Near the key: what JPEG compression makes of it around keyed areas.
bool NearKey(vcl::TColor c) {
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return c != kKey && (255 - r) + g + (255 - b) <= 120;
}

// What the JPEG's frame header declares, read as the decoder reads it (a marker's
// length is not read after a restart marker, so no frame header can hide behind one):
// its size and its number of colour components; all 0 if there is none.
vcl::JpegHeader ReadJpegFrame(const std::vector<unsigned char>& b) {
  return vcl::ReadJpegHeader({"", b.data(), b.size()}).value_or(vcl::JpegHeader{});
}

// What the launcher window will show of the artwork: its pixels over the window, and
// which of them are see-through.
struct Shown {
  int width = 0, height = 0;
  std::vector<vcl::TColor> pixels;
  std::vector<bool> holes;
  vcl::TColor At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  bool Hole(int x, int y) const { return holes[std::size_t(y) * width + x]; }
};

// The window the artwork must cover, and the picture it is designed as (the demo's is
// a column and two rows larger than its window; a layout's is its window).
struct Frame {
  int width, height, picture_width, picture_height;
};

bool TooSmall(const std::string& file, int w, int h, const Frame& f) {
  if (w >= f.width && h >= f.height) return false;
  Refuse(file, "the artwork is " + publisher::Times(w, h) + ", smaller than the window (" +
                   publisher::Times(f.width, f.height) +
                   "): the rest would be see-through holes; make it at least that size");
  return true;
}

// An artwork larger than the window: the window shows its top-left, and the medium
// carries `carried` of it. The demo's own picture is a column and two rows larger than
// its window by design, which is only noted.
void SayLarger(const std::string& file, int w, int h, const Frame& f, int carried_w, int carried_h,
               const char* how) {
  if (w == f.picture_width && h == f.picture_height && (w != f.width || h != f.height)) {
    report.Note(file, "the artwork is " + publisher::Times(w, h) + ", the picture the window (" +
                          publisher::Times(f.width, f.height) +
                          ") is designed for: it shows its top-left " +
                          publisher::Times(f.width, f.height));
    return;
  }
  Warn(file, "the artwork is " + publisher::Times(w, h) + ", larger than the window (" +
                 publisher::Times(f.width, f.height) + "): the window shows its top-left " +
                 publisher::Times(f.width, f.height) + ", and the medium carries its top-left " +
                 publisher::Times(carried_w, carried_h) + ", " + how +
                 "; the shape preview shows what the window will show");
}

// The launcher's readers take pictures of at most this many pixels.
bool TooManyPixels(const std::string& file, const std::string& what, int w, int h) {
  const std::optional<std::string> problem = publisher::PictureSizeProblem(what, w, h);
  if (problem) Refuse(file, *problem);
  return bool(problem);
}

// The top-left `width` x `height` of a JPEG, cut without compressing it again: its
// coefficients are written back as they are, under a smaller size (a cut from the
// corner needs no block moved). No marker but the frame's own is kept. `bytes` has been
// decoded whole already.
std::string CutJpeg(const std::vector<unsigned char>& bytes, int width, int height) {
  jpeg_decompress_struct in;
  jpeg_compress_struct out;
  jpeg_error_mgr in_errors, out_errors;
  in.err = jpeg_std_error(&in_errors);
  out.err = jpeg_std_error(&out_errors);
  jpeg_create_decompress(&in);
  jpeg_create_compress(&out);
  jpeg_mem_src(&in, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&in, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &buffer, &size);
  jpeg_copy_critical_parameters(&in, &out);
  out.image_width = JDIMENSION(width);
  out.image_height = JDIMENSION(height);
  jpeg_write_coefficients(&out, coefficients);
  jpeg_finish_compress(&out);
  jpeg_finish_decompress(&in);
  std::string cut(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&out);
  jpeg_destroy_decompress(&in);
  std::free(buffer);
  return cut;
}

std::optional<Shown> CheckJpegArtwork(const std::string& file,
                                      const std::vector<unsigned char>& bytes, const Frame& f,
                                      const std::string& out, bool& show) {
  const vcl::JpegHeader frame = ReadJpegFrame(bytes);
  if (TooManyPixels(file, "artwork", frame.width, frame.height)) return std::nullopt;
  if (frame.components == 4) {
    Refuse(file,
           "the artwork is in CMYK: the launcher draws RGB; save it again in RGB (or "
           "greyscale)");
    return std::nullopt;
  }
  try {
    vcl::TJPEGImage art({file.c_str(), bytes.data(), bytes.size()});
    const vcl::TBitmap& b = art.Bitmap();  // the whole picture, as the launcher will draw it
    if (TooSmall(file, b.Width, b.Height, f)) return std::nullopt;
    if (b.Width > f.width || b.Height > f.height)
      SayLarger(file, b.Width, b.Height, f, std::min(b.Width, f.picture_width),
                std::min(b.Height, f.picture_height), "cut out without compressing it again");
    if (b.Width > f.picture_width || b.Height > f.picture_height) {
      if (!out.empty())
        WriteFile(out + "/artwork.jpg", CutJpeg(bytes, std::min(b.Width, f.picture_width),
                                                std::min(b.Height, f.picture_height)));
      show = true;
    }
    Shown s{f.width, f.height, {}, {}};
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        s.pixels.push_back(b.At(x, y));
        s.holes.push_back(b.At(x, y) == kKey);
      }
    // See-through pixels: exactly the key colour. Those with no see-through neighbour
    // are specks, what JPEG makes of a keyed area that it does not keep flat.
    long keyed = 0, specks = 0, near = 0;
    const auto keyed_at = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < s.width && y < s.height && s.Hole(x, y);
    };
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        if (s.Hole(x, y)) {
          ++keyed;
          specks += !keyed_at(x - 1, y) && !keyed_at(x + 1, y) && !keyed_at(x, y - 1) &&
                    !keyed_at(x, y + 1);
        } else {
          near += NearKey(s.At(x, y));
        }
      }
    if (keyed) {
      Warn(file, Pixels(keyed) +
                     " exactly RGB 255, 0, 255, the key colour: they will be "
                     "see-through holes (and clicks there reach what lies beneath); the shape "
                     "preview shows them as a grey checkerboard");
      show = true;
    }
    if (specks)
      Warn(file,
           std::to_string(specks) +
               (specks == 1 ? " of them is a scattered speck" : " of them are scattered specks") +
               " with no see-through neighbour: JPEG rarely "
               "keeps the key colour exact, so a keyed area comes out as specks and "
               "fuchsia; see the shape preview");
    if (near) {
      Warn(file, Pixels(near) +
                     " nearly the key colour but not it: they show as fuchsia, not as "
                     "holes. JPEG does not keep a colour exactly (a flat 255, 0, 255 area "
                     "saved even at the highest quality may decode as 255, 0, 254); make "
                     "see-through areas with care, or give the artwork as a PNG with "
                     "transparency, whose holes are exact");
      show = true;
    }
    return s;
  } catch (const vcl::EInvalidGraphic& e) {
    Refuse(file, std::string("libjpeg cannot fully decode the artwork (") + e.what() +
                     "): the launcher would show nothing; save it again as an RGB JPEG");
    return std::nullopt;
  }
}

// The colours of a PNG artwork as a JPEG at high quality without chroma subsampling.
// Under a hole each pixel takes the colour of the last shown pixel to its left (or
// above), so no edge of a hole rings into the pixels beside it.
std::string ColoursJpeg(const Shown& s) {
  std::vector<unsigned char> rgb(std::size_t(s.width) * s.height * 3);
  for (int y = 0; y < s.height; ++y) {
    vcl::TColor fill = y ? 0 : 0x808080;
    for (int x = 0; x < s.width; ++x) {
      const std::size_t at = std::size_t(y) * s.width + x;
      vcl::TColor c = s.pixels[at];
      if (s.holes[at]) {
        c = x ? fill
              : (y ? (rgb[at * 3 - s.width * 3] << 16 | rgb[at * 3 - s.width * 3 + 1] << 8 |
                      rgb[at * 3 - s.width * 3 + 2])
                   : fill);
      }
      fill = c;
      rgb[at * 3] = (c >> 16) & 0xFF;
      rgb[at * 3 + 1] = (c >> 8) & 0xFF;
      rgb[at * 3 + 2] = c & 0xFF;
    }
  }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(s.width);
  cinfo.image_height = JDIMENSION(s.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  for (int c = 0; c < 3; ++c)
    cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &rgb[std::size_t(cinfo.next_scanline) * s.width * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

int GifToString(GifFileType* gif, const GifByteType* bytes, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
  return n;
}

// The holes as a two-colour GIF89a whose entry 1, transparent, marks each hole.
std::string MaskGif(const Shown& s) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifToString, &error);
  if (!gif) return "";
  EGifSetGifVersion(gif, true);
  GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  bool ok = map && EGifPutScreenDesc(gif, s.width, s.height, 1, 0, map) == GIF_OK;
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, 1};
  GifByteType extension[4];
  EGifGCBToExtension(&gcb, extension);
  ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, s.width, s.height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(std::size_t(s.width));
  for (int y = 0; ok && y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) row[std::size_t(x)] = s.Hole(x, y) ? 1 : 0;
    ok = EGifPutLine(gif, row.data(), s.width) == GIF_OK;
  }
  if (map) GifFreeMapObject(map);
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  return ok ? out : "";
}

// The top-left w x h of a PNG as the window shows it: alpha below half is a hole.
Shown ShownPng(const publisher::Rgba& rgba, int w, int h) {
  Shown s{w, h, {}, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = rgba.At(x, y);
      s.pixels.push_back(vcl::TColor(p[0]) << 16 | vcl::TColor(p[1]) << 8 | p[2]);
      s.holes.push_back(p[3] < 128);
    }
  return s;
}

// What the launchers carry of a PNG: its colours as NAME.jpg and its holes exactly as
// NAME-mask.gif, in the folder `out`.
void WriteColoursAndMask(const std::string& file, const Shown& s, const std::string& out,
                         const std::string& name) {
  const std::string mask = MaskGif(s);
  if (mask.empty()) Refuse(file, "giflib could not write the mask of its holes");
  WriteFile(out + "/" + name + ".jpg", ColoursJpeg(s));
  WriteFile(out + "/" + name + "-mask.gif", mask);
}

std::optional<Shown> CheckPngArtwork(const std::string& file,
                                     const std::vector<unsigned char>& bytes, const Frame& f,
                                     const std::string& out) {
  const std::optional<publisher::Rgba> rgba = publisher::ReadPng(file, bytes, "artwork", report);
  if (!rgba || TooSmall(file, rgba->width, rgba->height, f)) return std::nullopt;
  if (rgba->width > f.width || rgba->height > f.height)
    SayLarger(file, rgba->width, rgba->height, f, f.width, f.height,
              "its colours and holes as they stand there");
  const Shown s = ShownPng(*rgba, f.width, f.height);
  const long holes = std::count(s.holes.begin(), s.holes.end(), true);
  if (holes)
    report.Note(file, Pixels(holes) +
                          " see-through (alpha below half): exact holes, where clicks reach "
                          "what lies beneath; every other pixel shows");
  if (!out.empty()) WriteColoursAndMask(file, s, out, "artwork");
  return s;
}

// A picture that is neither PNG nor JPEG is said to be so, by its kind where it is a
// common one, rather than left to libjpeg's words.
bool NeitherPngNorJpeg(const std::string& file, const std::vector<unsigned char>& b,
                       const std::string& what) {
  if (vcl::IsPng(b.data(), b.size()) || (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8))
    return false;
  const auto starts = [&](const char* magic) {
    return b.size() >= std::strlen(magic) && std::memcmp(b.data(), magic, std::strlen(magic)) == 0;
  };
  const char* kind = starts("GIF8")                  ? "a GIF picture"
                     : starts("BM")                  ? "a BMP picture"
                     : starts("RIFF")                ? "a WebP picture"
                     : starts("II*") || starts("MM") ? "a TIFF picture"
                                                     : "not a picture the launcher reads";
  Refuse(file, "the " + what + " is " + kind + "; the " + what +
                   " is a PNG or a JPEG: save it again as one (PNG keeps exact see-through "
                   "holes)");
  return true;
}

std::optional<Shown> CheckArtwork(const std::string& file, const Frame& f, const std::string& out,
                                  bool& show) {
  std::vector<unsigned char> bytes;
  if (!Read(file, bytes)) return std::nullopt;
  if (NeitherPngNorJpeg(file, bytes, "artwork")) return std::nullopt;
  if (vcl::IsPng(bytes.data(), bytes.size())) {
    show = true;
    return CheckPngArtwork(file, bytes, f, out);
  }
  return CheckJpegArtwork(file, bytes, f, out, show);
}

vcl::TColor Checker(int x, int y) {
  return ((x / 8 + y / 8) % 2) ? 0xCCCCCC : 0x999999;
}

std::string Ppm(int w, int h, const std::vector<vcl::TColor>& px) {
  std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (vcl::TColor c : px) {
    out += char((c >> 16) & 0xFF);
    out += char((c >> 8) & 0xFF);
    out += char(c & 0xFF);
  }
  return out;
}

// What the window will show: see-through pixels as a grey checkerboard, as image
// editors show them.
std::vector<vcl::TColor> ShapePixels(const Shown& s) {
  std::vector<vcl::TColor> px;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) px.push_back(s.Hole(x, y) ? Checker(x, y) : s.At(x, y));
  return px;
}

vcl::TColor Blend(vcl::TColor a, vcl::TColor b) {
  return ((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F);
}

// The layout over the artwork: the drag band shaded blue, each button outlined in
// yellow on black, and its name to be written beside it (layout-labels.txt: "X Y NAME"
// a line, Y the top of the text, the name as PreviewText writes it).
// What the preview's plain drawing of a name (one DejaVu Sans glyph after another, left
// to right, as ImageMagick's -annotate draws) cannot show as a screen shows it; nullptr
// when it can.
const char* PreviewCannot(const std::string& name) {
  bool rtl = false, shaped = false, missing = false, emoji = false;
  for (const char32_t c : vcl::DecodeUtf8(name)) {
    rtl |= (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF);
    shaped |= (c >= 0x0900 && c <= 0x0DFF) || (c >= 0x0F00 && c <= 0x109F) ||
              (c >= 0x1780 && c <= 0x17FF) || (c >= 0xA8E0 && c <= 0xA8FF);
    missing |= (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
               (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
    emoji |= (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || c == 0xFE0F;
  }
  return rtl       ? "right-to-left letters, which it draws left to right"
         : shaped  ? "letters that join or combine, which it draws one by one"
         : missing ? "Chinese, Japanese or Korean letters, which its font lacks"
         : emoji   ? "emoji, which its font lacks"
                   : nullptr;
}

// A letter that takes two columns: CJK, Hangul, fullwidth forms and emoji.
bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
         (c >= 0x20000 && c <= 0x3FFFD);
}

// A name as the preview's writer reads it. Drawn with a text shaper (Pango markup, as
// ImageMagick's pango: reads it): every script as screens show it, the markup's own
// characters as numeric references (ImageMagick undoes named ones). Drawn plainly
// (-annotate): as it stands, a leading @ escaped (-annotate reads a file named after
// it). Either way ImageMagick reads % and \ as escapes.
std::string PreviewText(const std::string& name, bool shaped) {
  std::string text = !shaped && name.front() == '@' ? "\\" : "";
  for (char c : name) {
    if (shaped && (c == '&' || c == '<' || c == '>'))
      text += "&#" + std::to_string(int(c)) + ";";
    else
      text += c == '%' || c == '\\' ? std::string(2, c) : std::string(1, c);
  }
  return text;
}

void WriteLayoutPreview(const Shown& s, const publisher::Layout& layout, const std::string& out,
                        const std::string& file, bool shaped) {
  std::vector<vcl::TColor> px = ShapePixels(s);
  for (int y = 0; y < std::min(layout.band, s.height); ++y)
    for (int x = 0; x < s.width; ++x)
      px[std::size_t(y) * s.width + x] = Blend(px[std::size_t(y) * s.width + x], 0x2050C0);
  std::string labels;
  std::vector<vcl::TRect> placed;
  for (const publisher::HotSpot& h : layout.buttons) {
    const vcl::TRect& r = h.place;
    for (int y = r.Top; y < r.Top + r.Height; ++y)
      for (int x = r.Left; x < r.Left + r.Width; ++x) {
        const int edge =
            std::min({x - r.Left, r.Left + r.Width - 1 - x, y - r.Top, r.Top + r.Height - 1 - y});
        if (edge < 3) px[std::size_t(y) * s.width + x] = edge == 1 ? 0xFFE000 : 0x000000;
      }
    // Under the outline, above it, beside it, or a line further away, wherever the name
    // covers no button (its painted text included) and no other name; inside its own
    // outline when nothing else has room. Its width is reckoned at 8 pixels a
    // character (16 a wide one), a little more than the preview's font takes.
    constexpr int kLine = 17;
    int columns = 0;
    for (const char32_t c : vcl::DecodeUtf8(h.name)) columns += Wide(c) ? 2 : 1;
    const int width = std::min(s.width, 8 * columns + 4);
    const int left = std::max(0, std::min(r.Left, s.width - width));
    const int beside = r.Top + (r.Height - kLine) / 2;
    std::vector<vcl::TPoint> spots = {{left, r.Top + r.Height + 2},
                                      {left, r.Top - kLine - 2},
                                      {r.Left - width - 3, beside},
                                      {r.Left + r.Width + 3, beside}};
    for (int k = 1; k < 4; ++k) {
      spots.push_back({left, r.Top + r.Height + 2 + k * kLine});
      spots.push_back({left, r.Top - kLine - 2 - k * kLine});
    }
    vcl::TPoint at{left, r.Top + 3};
    for (const vcl::TPoint& p : spots) {
      const vcl::TRect box{p.X, p.Y, width, kLine};
      if (p.X < 0 || p.Y < 0 || p.X + width > s.width || p.Y + kLine > s.height ||
          std::any_of(placed.begin(), placed.end(),
                      [&](const vcl::TRect& o) { return box.Overlaps(o); }) ||
          std::any_of(layout.buttons.begin(), layout.buttons.end(),
                      [&](const publisher::HotSpot& o) { return box.Overlaps(o.place); }))
        continue;
      at = p;
      break;
    }
    placed.push_back({at.X, at.Y, width, kLine});
    labels += std::to_string(at.X) + " " + std::to_string(at.Y) + " " +
              PreviewText(h.name, shaped) + "\n";
    if (const char* why = shaped ? nullptr : PreviewCannot(h.name))
      report.Note(file, "the layout preview writes the name '" + publisher::Shown(h.name) +
                            "' as it cannot show it: it has " + why +
                            ". The editor page shows it as screens do; the launcher shows no "
                            "name (a screen reader says it)");
  }
  WriteFile(out + "/layout-preview.ppm", Ppm(s.width, s.height, px));
  WriteFile(out + "/layout-labels.txt", labels);
}

void CheckNotice(const std::string& file) {
  std::vector<unsigned char> bytes;
  if (!Read(file, bytes)) return;
  try {
    vcl::TGIFImage notice({file.c_str(), bytes.data(), bytes.size()});
    notice.Bitmap();
    if (notice.TransparentIndex() == vcl::TGIFImage::NoTransparentColor)
      Refuse(file,
             "the notice picture has no transparent entry: the whole rectangle would show; "
             "save it as a GIF with one palette entry marked transparent");
  } catch (const vcl::EInvalidGraphic& e) {
    Refuse(file, std::string("the notice picture cannot be read as a GIF (") + e.what() + ")");
  }
}

// An icon of any make that holds the six images is taken; when asked, those six alone
// are written as the icon group the launchers carry (other sizes, PNG and low-depth
// images are left out).
void CheckIcon(const std::string& file, const std::string& six_out) {
  std::vector<unsigned char> bytes;
  if (!Read(file, bytes)) return;
  try {
    const std::vector<vcl::TIconImage> images =
        vcl::ReadIcon({file.c_str(), bytes.data(), bytes.size()});
    std::vector<int> sizes;
    for (const vcl::TIconImage& i : images)
      if (i.BitsPerPixel == 32) sizes.push_back(i.Size);
    for (int want : kIconSizes)
      if (std::find(sizes.begin(), sizes.end(), want) == sizes.end()) {
        Refuse(file, "the icon has no " + std::to_string(want) + " x " + std::to_string(want) +
                         " image at 32 bits per pixel; it needs all six: 72, 64, 48, 32, 24 "
                         "and 16 pixels");
        return;
      }
    if (six_out.empty()) return;
    // The directory entries of the six, found again in the file (ReadIcon has checked
    // every entry's bounds), each first of its size at 32 bits.
    const auto le = [&](std::size_t at, int n) {
      std::uint32_t v = 0;
      for (int k = n - 1; k >= 0; --k) v = v << 8 | bytes[at + std::size_t(k)];
      return v;
    };
    std::vector<std::size_t> chosen;
    for (int want : kIconSizes)
      for (std::size_t e = 6; e < 6 + 16 * le(4, 2); e += 16) {
        const std::size_t dib = le(e + 12, 4);
        if ((bytes[e] ? bytes[e] : 256) == want && !vcl::IsPng(&bytes[dib], bytes.size() - dib) &&
            le(dib + 14, 2) == 32) {
          chosen.push_back(e);
          break;
        }
      }
    std::string out = {0, 0, 1, 0, char(chosen.size()), 0};
    std::string data;
    std::uint32_t offset = std::uint32_t(6 + 16 * chosen.size());
    for (std::size_t e : chosen) {
      const std::uint32_t size = le(e + 8, 4);
      std::string entry(reinterpret_cast<const char*>(&bytes[e]), 8);
      for (std::uint32_t v : {size, offset})
        for (int k = 0; k < 4; ++k) entry += char((v >> (8 * k)) & 0xFF);
      out += entry;
      data.append(reinterpret_cast<const char*>(&bytes[le(e + 12, 4)]), size);
      offset += size;
    }
    WriteFile(six_out, out + data);
  } catch (const vcl::EInvalidGraphic& e) {
    Refuse(file, std::string("the icon cannot be read (") + e.what() + ")");
  }
}

// A text of the version resource (company, product): what Windows shows in the file's
// properties, in Task Manager and in SmartScreen's prompt.
void CheckIdentityText(const char* input, const std::string& text) {
  const std::u32string chars = vcl::DecodeUtf8(text);
  const std::string why =
      text.empty()                     ? "is missing"
      : vcl::EncodeUtf8(chars) != text ? "is not UTF-8 text"
      : chars.size() > 100             ? "is longer than 100 characters"
      : std::any_of(chars.begin(), chars.end(), [](char32_t c) { return c < 0x20 || c == 0x7F; })
          ? "holds a control character"
          : "";
  if (!why.empty())
    Refuse(std::string(input) + " '" + text + "'",
           why + ": the launcher's version resource names the " +
               (std::string(input) == "COMPANY" ? "publisher" : "product") + " (" + input +
               "=...), 1 to 100 characters of text");
}

// The version: one to four numbers from 0 to 65535, separated by dots.
void CheckVersion(const std::string& version) {
  bool ok = !version.empty() && version.front() != '.' && version.back() != '.' &&
            version.find("..") == std::string::npos &&
            std::count(version.begin(), version.end(), '.') <= 3;
  std::size_t start = 0;
  while (ok && start <= version.size()) {
    const std::size_t dot = std::min(version.find('.', start), version.size());
    const std::string part = version.substr(start, dot - start);
    ok = !part.empty() && part.size() <= 5 &&
         std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         std::stoi(part) <= 65535;
    start = dot + 1;
  }
  if (!ok)
    Refuse("VERSION '" + version + "'",
           "not a version: one to four numbers from 0 to 65535 separated by dots, like 2.0 or "
           "2.0.1.7");
}

// The volume label: the ISO 9660 volume name, the Joliet name Windows shows (at most
// 16 characters) and the AutoPlay label; what all three hold alike.
void CheckLabel(const std::string& label) {
  const bool ok = !label.empty() && label.size() <= 16 && label.front() != ' ' &&
                  label.back() != ' ' && std::all_of(label.begin(), label.end(), [](char c) {
                    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ' ';
                  });
  if (!ok)
    Refuse("LABEL '" + label + "'",
           "a volume label is 1 to 16 characters: letters A to Z (either case), digits, _, - "
           "and spaces inside, as the image's names and Windows' AutoPlay all hold them");
}

// The mean difference per colour channel under a button, in levels of 255, above which
// the 2x artwork reduced to 1x is taken to paint that button elsewhere. The demo's two
// drawings differ by 4 to 23 (thin text under the web address the most); a button
// painted over differed by 114.
constexpr double kButtonDifference = 40;

// The artwork at twice the size, drawn where the launcher is scaled above 1: a JPEG or a
// PNG (its holes exact, as the artwork's) of exactly twice the window, RGB. Compared
// with the artwork at 1x (its 2 x 2 blocks averaged): holes must lie at twice the
// places (edges drawn again may differ a little), and where its buttons look different from the
// artwork's, it was most likely laid out elsewhere. With `out`, a PNG's colours and holes are
// written as artwork2x.jpg and artwork2x-mask.gif.
void CheckArtwork2x(const std::string& file, const Frame& f, const std::optional<Shown>& shown,
                    const std::optional<publisher::Layout>& layout, const std::string& out) {
  std::vector<unsigned char> bytes;
  if (!Read(file, bytes)) return;
  const int w = 2 * f.width, h = 2 * f.height;
  const auto wrong_size = [&](int width, int height) {
    if (width == w && height == h) return false;
    Refuse(file, "the 2x artwork is " + publisher::Times(width, height) + "; it must be exactly " +
                     publisher::Times(w, h) + ", twice the window (" +
                     publisher::Times(f.width, f.height) + ")");
    return true;
  };
  if (std::int64_t(w) * h > vcl::kMaxPicturePixels) {
    Refuse(file, "a 2x artwork of " + publisher::Times(w, h) +
                     " has more pixels than the launcher reads (16 M, 4096 x 4096), so a "
                     "window of " +
                     publisher::Times(f.width, f.height) +
                     " cannot have one: leave ARTWORK2X out (dense screens then show the "
                     "artwork scaled), or make the window at most 2048 pixels a side");
    return;
  }
  if (NeitherPngNorJpeg(file, bytes, "2x artwork")) return;
  const bool png = vcl::IsPng(bytes.data(), bytes.size());
  Shown dense;
  if (png) {
    const std::optional<publisher::Rgba> rgba =
        publisher::ReadPng(file, bytes, "2x artwork", report);
    if (!rgba || wrong_size(rgba->width, rgba->height)) return;
    dense = ShownPng(*rgba, w, h);
  } else if (const vcl::JpegHeader jf = ReadJpegFrame(bytes);
             jf.width && (jf.width != w || jf.height != h)) {
    wrong_size(jf.width, jf.height);
    return;
  } else if (jf.components == 4) {
    Refuse(file, "the 2x artwork is in CMYK: the launcher draws RGB; save it again in RGB");
    return;
  } else {
    try {
      vcl::TJPEGImage art({file.c_str(), bytes.data(), bytes.size()});
      const vcl::TBitmap& b = art.Bitmap();
      if (wrong_size(b.Width, b.Height)) return;
      dense = {w, h, b.Pixels, {}};
      for (vcl::TColor c : b.Pixels) dense.holes.push_back(c == kKey);
    } catch (const vcl::EInvalidGraphic& e) {
      Refuse(file, std::string("libjpeg cannot fully decode the 2x artwork (") + e.what() +
                       "): save it again as an RGB JPEG");
      return;
    }
  }
  if (png && !out.empty()) WriteColoursAndMask(file, dense, out, "artwork2x");
  if (!shown) return;
  // Holes: a 1x hole is a 2 x 2 block of holes at 2x, and the other way round. A curve
  // or a slant drawn again at twice the size rounds its edge pixels otherwise (a shallow
  // curve by more than one pixel along its way), so along a hole's edge, within two 1x
  // pixels of one of the other kind, the block may differ.
  const auto on_edge = [&](int x, int y) {
    for (int ny = std::max(0, y - 2); ny <= std::min(f.height - 1, y + 2); ++ny)
      for (int nx = std::max(0, x - 2); nx <= std::min(f.width - 1, x + 2); ++nx)
        if (shown->Hole(nx, ny) != shown->Hole(x, y)) return true;
    return false;
  };
  long moved = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      int holes = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) holes += dense.Hole(2 * x + dx, 2 * y + dy);
      moved += (shown->Hole(x, y) ? holes < 4 : holes > 0) && !on_edge(x, y);
    }
  if (moved)
    Refuse(file, std::to_string(moved) + " of the artwork's pixels " +
                     (moved == 1 ? "is a hole" : "are holes") +
                     " in one of the two pictures and not in the other: the 2x artwork's "
                     "holes (" +
                     (png ? "alpha below half" : "exactly RGB 255, 0, 255") +
                     ") must lie at twice the places of the artwork's");
  // Buttons: the mean difference per colour channel inside each, at 1x.
  std::vector<std::pair<std::string, vcl::TRect>> buttons;
  if (layout)
    for (const publisher::HotSpot& s : layout->buttons) buttons.push_back({s.name, s.place});
  for (const auto& [name, r] : buttons) {
    double sum = 0;
    long n = 0;
    for (int y = std::max(0, r.Top); y < std::min(f.height, r.Top + r.Height); ++y)
      for (int x = std::max(0, r.Left); x < std::min(f.width, r.Left + r.Width); ++x) {
        for (int shift : {0, 8, 16}) {
          int avg = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
              avg += int((dense.At(2 * x + dx, 2 * y + dy) >> shift) & 0xFF);
          sum += std::abs(avg / 4 - int((shown->At(x, y) >> shift) & 0xFF));
        }
        ++n;
      }
    const double mean = n ? sum / double(3 * n) : 0;
    if (mean > kButtonDifference)
      Warn(file, "under the button '" + name +
                     "' the 2x artwork, reduced to 1x, differs from "
                     "the artwork by " +
                     std::to_string(int(mean + 0.5)) +
                     " levels on average: is it painted at twice the same place?");
  }
}

// A button is clicked through its pixels that show: one standing wholly in the
// artwork's see-through holes can never be clicked, and one mostly over them is
// clicked only on the rest.
void CheckButtonsOverHoles(const Shown& s, const publisher::Layout& layout,
                           const std::string& layout_file) {
  for (const publisher::HotSpot& h : layout.buttons) {
    const vcl::TRect& r = h.place;
    long holes = 0;
    for (int y = r.Top; y < r.Top + r.Height; ++y)
      for (int x = r.Left; x < r.Left + r.Width; ++x) holes += s.Hole(x, y);
    const long all = long(r.Width) * r.Height;
    const std::string where = layout_file + ":" + std::to_string(h.line);
    if (holes == all)
      Refuse(where, "[button " + h.id +
                        "] lies wholly in a see-through hole of the artwork: clicks there "
                        "reach what lies beneath, so it could never be clicked; move it onto "
                        "the picture, or fill the hole under it");
    else if (2 * holes > all)
      Warn(where, "[button " + h.id + "]: " + std::to_string(holes) + " of its " +
                      std::to_string(all) +
                      " pixels are see-through holes, where clicks reach what lies beneath; "
                      "only the rest can be clicked");
  }
}

// The programs the buttons run, a path relative to the medium's root a line: the
// medium carries them executable, whatever their modes in the content folder.
std::string RunTargets(const publisher::Layout& layout) {
  std::string lines;
  for (const publisher::HotSpot& h : layout.buttons)
    for (const publisher::Action* a : {&h.action, h.linux_action ? &*h.linux_action : nullptr})
      if (a && a->kind == publisher::Action::kRun) {
        std::string path = a->target;
        std::replace(path.begin(), path.end(), '\\', '/');
        lines += path + "\n";
      }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing said yet (the editor page runs this more than once in one process).
  report = publisher::Report{};
  // Options first: the publisher's identity and the volume label, each checked when
  // given, the layout and where the made files go.
  int first = 1;
  std::string icon_out, layout_file, content, out, artwork2x;
  bool shape_always = false, shaped_names = false;
  for (; first + 1 < argc && std::string(argv[first]).rfind("--", 0) == 0; first += 2) {
    const std::string option = argv[first], value = argv[first + 1];
    // Options without a value: the shape preview made even where the artwork has no
    // holes; the names written for a preview drawn with a text shaper.
    if (option == "--shape-always" || option == "--shaped-names") {
      (option == "--shape-always" ? shape_always : shaped_names) = true;
      --first;
      continue;
    }
    if (option == "--company")
      CheckIdentityText("COMPANY", value);
    else if (option == "--product")
      CheckIdentityText("PRODUCT", value);
    else if (option == "--version")
      CheckVersion(value);
    else if (option == "--label")
      CheckLabel(value);
    else if (option == "--icon-out")
      icon_out = value;
    else if (option == "--layout")
      layout_file = value;
    else if (option == "--content")
      content = value;
    else if (option == "--out")
      out = value;
    else if (option == "--artwork2x")
      artwork2x = value;
    else
      break;
  }
  const int left = argc - first;
  if (left != 4 && left != 5) {
    std::fprintf(stderr,
                 "usage: medium_check [--company C] [--product P] [--version V] [--label L] "
                 "[--icon-out SIX.ico] [--layout LAYOUT.ini] [--content DIR] [--out DIR] "
                 "[--artwork2x ARTWORK2X] [--shape-always] "
                 "ARTWORK NOTICE ICON URL [SHAPE_PREVIEW.ppm]\n");
    return 2;
  }
  char** a = argv + first;
  std::optional<publisher::Layout> layout;
  bool layout_refused = false;
  if (!content.empty()) publisher::CheckContent(content, report);
  // Without a layout of the publisher's, the window is the demo's, whose installer the
  // build puts on the medium itself, and whose web address is URL.
  const bool demo = layout_file.empty();
  std::string layout_text;
  bool readable = true;
  if (demo) {
    layout_text.assign(reinterpret_cast<const char*>(res::layout_ini.Data), res::layout_ini.Size);
  } else {
    std::vector<unsigned char> text;
    readable = Read(layout_file, text);
    layout_text.assign(text.begin(), text.end());
  }
  if (readable)
    layout = publisher::ReadLayout(demo ? "the demo's layout" : layout_file, layout_text,
                                   demo ? publisher::kBuildsContent : content, report);
  layout_refused = !layout;
  Frame frame{};
  if (layout)
    frame = {layout->width, layout->height, layout->picture_width, layout->picture_height};
  // The artwork is judged against the layout's window: with the layout refused there
  // is no window to judge it against, and nothing is said of it.
  bool show = false;
  std::optional<Shown> shown;
  if (!layout_refused) {
    shown = CheckArtwork(a[0], frame, out, show);
    if (!artwork2x.empty()) CheckArtwork2x(artwork2x, frame, shown, layout, out);
    if (shown && layout) CheckButtonsOverHoles(*shown, *layout, layout_file);
  }
  CheckNotice(a[1]);
  CheckIcon(a[2], icon_out);
  const std::string url = publisher::CheckUrl(a[3], report);
  if (report.Refusals()) return 1;
  if (demo)
    for (publisher::HotSpot& h : layout->buttons)
      if (h.action.address) {
        if (h.name == h.action.target) h.name = a[3];
        h.action.target = url;
      }
  if (shown && (show || shape_always) && left == 5)
    WriteFile(a[4], Ppm(shown->width, shown->height, ShapePixels(*shown)));
  if (layout && shown && !out.empty()) {
    const std::string form = carried::WriteForm(*layout, {});
    if (form.empty()) Refuse(demo ? "the demo's layout" : layout_file, "cannot be carried");
    WriteFile(out + "/form", form);
    WriteFile(out + "/run-targets", RunTargets(*layout));
    if (!demo) WriteLayoutPreview(*shown, *layout, out, layout_file, shaped_names);
  }
  if (report.Refusals()) return 1;
  std::printf("%s\n", url.c_str());  // the address to build with
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
