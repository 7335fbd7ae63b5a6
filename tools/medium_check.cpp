// Checks what a publisher brings for a medium before it is compiled into a launcher:
// a picture of theirs must never make a launcher that fails in front of customers.
// Refusals (exit 1) name the file and say what to change; warnings (exit 0) say what
// the customer will see. The artwork's shape (its see-through pixels) is written as a
// PPM preview when asked for.
// Usage: medium_check ARTWORK NOTICE ICON URL [SHAPE_PREVIEW.ppm]
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "Pictures.h"

namespace {

// The launcher window's client size, which the artwork must cover.
constexpr int kWidth = 466, kHeight = 293;
// The colour key: pixels of exactly this colour are see-through.
constexpr vcl::TColor kKey = 0xFF00FF;
// The six images of the icon group.
const std::vector<int> kIconSizes = {72, 64, 48, 32, 24, 16};

int refusals = 0;

void Refuse(const std::string& file, const std::string& what) {
  std::fprintf(stderr, "medium: refused: %s: %s\n", file.c_str(), what.c_str());
  ++refusals;
}

void Warn(const std::string& file, const std::string& what) {
  std::fprintf(stderr, "medium: warning: %s: %s\n", file.c_str(), what.c_str());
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

// Near the key: what JPEG compression makes of it around keyed areas.
bool NearKey(vcl::TColor c) {
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return c != kKey && (255 - r) + g + (255 - b) <= 120;
}

void CheckArtwork(const std::string& file, const std::string& preview) {
  std::vector<unsigned char> bytes;
  if (!Read(file, bytes)) return;
  try {
    vcl::TJPEGImage art({file.c_str(), bytes.data(), bytes.size()});
    const vcl::TBitmap& b = art.Bitmap();  // the whole picture, as the launcher will draw it
    if (b.Width < kWidth || b.Height < kHeight) {
      Refuse(file, "the artwork is " + std::to_string(b.Width) + " x " + std::to_string(b.Height) +
                       ", smaller than the window (" + std::to_string(kWidth) + " x " +
                       std::to_string(kHeight) +
                       "): the rest would be see-through holes; make it at least that size");
      return;
    }
    long keyed = 0, near = 0, fringe = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (b.At(x, y) == kKey) {
          ++keyed;
          continue;
        }
        if (!NearKey(b.At(x, y))) continue;
        ++near;
        bool beside_hole = false;
        for (int dy = -1; dy <= 1 && !beside_hole; ++dy)
          for (int dx = -1; dx <= 1 && !beside_hole; ++dx) {
            const int nx = x + dx, ny = y + dy;
            beside_hole = nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight && b.At(nx, ny) == kKey;
          }
        fringe += beside_hole;
      }
    if (keyed)
      Warn(file, std::to_string(keyed) +
                     " pixels are exactly RGB 255, 0, 255, the key colour: they will be "
                     "see-through holes (and clicks there reach what lies beneath)" +
                     (preview.empty() ? "" : "; the shape: " + preview));
    if (fringe)
      Warn(file, std::to_string(near) + " pixels are close to the key colour but not it (" +
                     std::to_string(fringe) +
                     " of them next to the holes): they show as fuchsia, a fringe as JPEG "
                     "compression leaves around keyed areas; JPEG keeps the key colour exactly "
                     "only in large flat areas: save at the highest quality without chroma "
                     "subsampling, and check the shape");
    if (keyed && !preview.empty()) {
      // See-through pixels as a grey checkerboard, as image editors show them.
      std::ofstream out(preview, std::ios::binary);
      out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          vcl::TColor c = b.At(x, y);
          if (c == kKey) c = ((x / 8 + y / 8) % 2) ? 0xCCCCCC : 0x999999;
          const char px[3] = {char((c >> 16) & 0xFF), char((c >> 8) & 0xFF), char(c & 0xFF)};
          out.write(px, 3);
        }
    }
  } catch (const vcl::EInvalidGraphic& e) {
    Refuse(file, std::string("libjpeg cannot fully decode the artwork (") + e.what() +
                     "): the launcher would show nothing; save it again as a baseline JPEG");
  }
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

void CheckIcon(const std::string& file) {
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
  } catch (const vcl::EInvalidGraphic& e) {
    Refuse(file, std::string("the icon cannot be read (") + e.what() + ")");
  }
}

void CheckUrl(const std::string& url) {
  static const std::regex absolute(R"(https?://[A-Za-z0-9.-]+(:[0-9]+)?([/?#][^\s"\\]*)?)");
  if (!std::regex_match(url, absolute))
    Refuse("URL '" + url + "'",
           "not an absolute http or https address (like http://www.example.com/); "
           "the web address must be one");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: medium_check ARTWORK NOTICE ICON URL [SHAPE_PREVIEW.ppm]\n");
    return 2;
  }
  CheckArtwork(argv[1], argc == 6 ? argv[5] : "");
  CheckNotice(argv[2]);
  CheckIcon(argv[3]);
  CheckUrl(argv[4]);
  return refusals ? 1 : 0;
}
