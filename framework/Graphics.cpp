/*
 * Pixel helpers for bitmaps: tent-filter resampling, finding the opaque rectangles of a frame
 * drawn with a key colour, the strips a larger area adds beyond a frame, and ordered dithering
 * into a colour cube. Resample builds one tap table per axis with FilterTaps, blends rows
 * horizontally into a float buffer, then blends that buffer vertically. CubeIndex returns a
 * position in the list ColourCube builds for the same number of levels.
 */
#include "Graphics.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vcl {
namespace {

struct Taps {
  int first = 0;
  std::vector<float> weights;
};

// For each output position along one axis: the first source index and its weights.
std::vector<Taps> FilterTaps(int src_size, int dst_size) {
  // Support widens with the shrink factor so every source pixel contributes when shrinking.
  // Example, 4 to 2 pixels: scale 2, support 2; output 0 centres at 1.0 and takes sources 0..3
  // with weights 0.75, 0.75, 0.25, 0, normalised to about 0.43, 0.43, 0.14, 0.
  const double scale = double(src_size) / dst_size;
  const double support = std::max(1.0, scale);
  std::vector<Taps> taps(dst_size);
  for (int i = 0; i < dst_size; ++i) {
    const double centre = (i + 0.5) * scale;
    const int lo = std::max(0, int(std::floor(centre - support)));
    const int hi = std::min(src_size - 1, int(std::ceil(centre + support)));
    Taps& t = taps[i];
    t.first = lo;
    double sum = 0;
    for (int s = lo; s <= hi; ++s) {
      const double w = std::max(0.0, 1.0 - std::abs(s + 0.5 - centre) / support);
      t.weights.push_back(float(w));
      sum += w;
    }
    if (sum <= 0) {  // cannot happen for sizes >= 1, but keep the tap well defined
      t.weights.assign(1, 1.0f);
      t.first = std::clamp(int(centre), 0, src_size - 1);
      continue;
    }
    // Normalising to a sum of 1 keeps flat areas their colour and stops edge pixels, which lose
    // taps beyond the image, from darkening.
    for (float& w : t.weights) w = float(w / sum);
  }
  return taps;
}

std::uint8_t ToByte(float v) {
  return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

TBitmap Resample(const TBitmap& src, int width, int height) {
  assert(width > 0 && height > 0 && src.Width > 0 && src.Height > 0);
  // At the same size the source is returned as it is and no filtering happens.
  if (width == src.Width && height == src.Height) return src;
  const std::vector<Taps> tx = FilterTaps(src.Width, width);
  const std::vector<Taps> ty = FilterTaps(src.Height, height);
  const bool masked = !src.Transparent.empty();

  // Horizontal pass into floating-point channels (R, G, B, coverage), then vertical.
  std::vector<float> mid(std::size_t(width) * src.Height * 4);
  for (int y = 0; y < src.Height; ++y) {
    for (int x = 0; x < width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const Taps& t = tx[x];
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const int sx = t.first + int(k);
        const TColor c = src.At(sx, y);
        const float w = t.weights[k];
        acc[0] += w * float((c >> 16) & 0xFF);
        acc[1] += w * float((c >> 8) & 0xFF);
        acc[2] += w * float(c & 0xFF);
        // The fourth channel is the weighted share of transparent source pixels under the tap.
        acc[3] += w * (src.IsTransparent(sx, y) ? 1.0f : 0.0f);
      }
      std::copy(acc, acc + 4, &mid[(std::size_t(y) * width + x) * 4]);
    }
  }
  TBitmap out(width, height, 0);
  if (masked) out.Transparent.assign(std::size_t(width) * height, false);
  for (int y = 0; y < height; ++y) {
    const Taps& t = ty[y];
    for (int x = 0; x < width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const float* p = &mid[(std::size_t(t.first + int(k)) * width + x) * 4];
        for (int ch = 0; ch < 4; ++ch) acc[ch] += t.weights[k] * p[ch];
      }
      const std::size_t at = std::size_t(y) * width + x;
      out.Pixels[at] = TColor(ToByte(acc[0])) << 16 | TColor(ToByte(acc[1])) << 8 | ToByte(acc[2]);
      // A pixel is transparent when at least half of its weighted sources were.
      if (masked) out.Transparent[at] = acc[3] >= 0.5f;
    }
  }
  return out;
}

namespace {

// Whether any pixel is `key`, four at a time: most frames have none, and are looked at
// whole.
bool AnyPixelIs(const std::vector<TColor>& pixels, TColor key) {
  using Four = std::uint32_t __attribute__((vector_size(16)));
  // A lane of hits ends all ones once any compared pixel matched; the tail of fewer than four
  // pixels is checked one at a time.
  const Four keys = Four{} + key;
  Four hits{};
  std::size_t i = 0;
  for (; i + 4 <= pixels.size(); i += 4) {
    Four four;
    std::memcpy(&four, &pixels[i], sizeof four);
    hits |= four == keys;
  }
  for (; i < pixels.size(); ++i)
    if (pixels[i] == key) return true;
  return (hits[0] | hits[1] | hits[2] | hits[3]) != 0;
}

}  // namespace

std::optional<std::vector<TRect>> OpaqueRegion(const TBitmap& frame, TColor key) {
  // No key pixel at all means the whole frame is opaque, told by nullopt rather than by
  // rectangles.
  if (!AnyPixelIs(frame.Pixels, key)) return std::nullopt;
  std::vector<TRect> rects;
  std::vector<TRect> band;  // the runs of the rows merged so far, all of the same height
  auto flush = [&] { rects.insert(rects.end(), band.begin(), band.end()); };
  for (int y = 0; y < frame.Height; ++y) {
    std::vector<TRect> row;
    for (int x = 0; x < frame.Width;) {
      if (frame.At(x, y) == key) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < frame.Width && frame.At(x, y) != key) ++x;
      row.push_back({start, y, x - start, 1});
    }
    // A row joins the band above when its runs have the same count, lefts and widths; the band's
    // rectangles then grow one row taller instead of new ones being added.
    const bool same =
        !band.empty() && band.size() == row.size() && band.front().Top + band.front().Height == y &&
        std::equal(band.begin(), band.end(), row.begin(),
                   [](auto& a, auto& b) { return a.Left == b.Left && a.Width == b.Width; });
    if (same) {
      for (TRect& r : band) ++r.Height;
    } else {
      flush();
      band = std::move(row);
    }
  }
  flush();
  return rects;
}

std::vector<TRect> AreaBeyond(int frame_width, int frame_height, int width, int height) {
  std::vector<TRect> area;
  // The right strip takes the full height and the bottom strip the full width, so they overlap in
  // the corner: frame 100 x 50 in 120 x 60 gives {100,0,20,60} and {0,50,120,10}.
  if (width > frame_width) area.push_back({frame_width, 0, width - frame_width, height});
  if (height > frame_height) area.push_back({0, frame_height, width, height - frame_height});
  return area;
}

std::vector<TColor> ColourCube(int levels) {
  assert(levels >= 2 && levels <= 256);
  std::vector<TColor> cube;
  cube.reserve(std::size_t(levels) * levels * levels);
  // Levels spread evenly over 0..255, so 6 levels give 0, 51, 102, 153, 204, 255; a colour's index
  // is (r * levels + g) * levels + b.
  const auto level = [&](int i) { return TColor(i * 255 / (levels - 1)); };
  for (int r = 0; r < levels; ++r)
    for (int g = 0; g < levels; ++g)
      for (int b = 0; b < levels; ++b) cube.push_back(level(r) << 16 | level(g) << 8 | level(b));
  return cube;
}

int CubeIndex(TColor c, int levels, int x, int y) {
  // A 4 x 4 Bayer matrix: thresholds spread evenly over one step between two levels.
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const int threshold = 2 * kBayer[y & 3][x & 3] + 1;  // 1..31 of 32
  const auto channel = [&](int value) {
    const int scaled = value * (levels - 1);  // in 255ths of a step
    const int base = scaled / 255;
    const int rest = scaled % 255;
    // With 6 levels, 128 gives scaled 640, base 2, rest 130; 4160 clears threshold * 255 for
    // thresholds up to 16, so 8 of the 16 cells pick level 3 and the others level 2.
    return base + (rest * 32 >= threshold * 255 ? 1 : 0);
  };
  return (channel(int(c >> 16) & 0xFF) * levels + channel(int(c >> 8) & 0xFF)) * levels +
         channel(int(c) & 0xFF);
}

}  // namespace vcl
