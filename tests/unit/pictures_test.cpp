// The picture readers on the embedded pictures and on damaged data.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "Pictures.h"
#include "res.h"

using namespace vcl;

namespace {

TEmbedded View(const char* name, const std::vector<unsigned char>& bytes) {
  return {name, bytes.data(), bytes.size()};
}

// A 2 x 2 GIF89a with a 4-colour global palette, entry 3 (white) transparent, pixels 0 1 2 3.
std::vector<unsigned char> TinyGif() {
  return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0x81, 0x00, 0x00,
          0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0xff, 0xff, 0x21,
          0xf9, 0x04, 0x01, 0x00, 0x00, 0x03, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02,
          0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x44, 0x34, 0x05, 0x00, 0x3b};
}

// Decodes fully; returns the error message, or "" when the picture decoded.
std::string Decode(const TEmbedded& data) {
  try {
    TPicture p;
    p.LoadFromEmbedded(data);
    p.Graphic()->Bitmap();
    return "";
  } catch (const EInvalidGraphic& e) {
    return e.what();
  }
}

}  // namespace

TEST(Artwork, IsABaselineJpegOfTheDesignedSizeWithoutTheKeyColour) {
  TJPEGImage jpeg(res::background_jpg);
  EXPECT_EQ(jpeg.Width(), 467);
  EXPECT_EQ(jpeg.Height(), 295);
  const std::vector<unsigned char> bytes(res::background_jpg.Data,
                                         res::background_jpg.Data + res::background_jpg.Size);
  const unsigned char sof0[] = {0xFF, 0xC0};
  auto sof = std::search(bytes.begin(), bytes.end(), std::begin(sof0), std::end(sof0));
  ASSERT_NE(sof, bytes.end()) << "baseline frame marker";
  EXPECT_EQ(*(sof + 9), 3) << "three colour components";
  const TBitmap& b = jpeg.Bitmap();
  EXPECT_EQ(std::count(b.Pixels.begin(), b.Pixels.end(), clFuchsia), 0);
}

TEST(NoticePicture, IsA500By300GifWithSixteenColoursAndWhiteEntryFifteenTransparent) {
  TGIFImage gif(res::notice_gif);
  EXPECT_EQ(gif.Width(), 500);
  EXPECT_EQ(gif.Height(), 300);
  ASSERT_EQ(gif.Palette().size(), 16u);
  EXPECT_EQ(gif.Palette()[15], clWhite);
  const TBitmap& b = gif.Bitmap();
  EXPECT_EQ(gif.TransparentIndex(), 15);
  int minx = 500, maxx = -1, miny = 300, maxy = -1;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 500; ++x) {
      if (b.IsTransparent(x, y)) {
        EXPECT_EQ(b.At(x, y), clWhite);
        continue;
      }
      EXPECT_NE(b.At(x, y), clWhite) << "white is only ever the transparent entry";
      minx = std::min(minx, x), maxx = std::max(maxx, x);
      miny = std::min(miny, y), maxy = std::max(maxy, y);
    }
  EXPECT_GE(miny, 111);
  EXPECT_LE(maxy, 190);
  EXPECT_GE(minx, 27);
  EXPECT_LE(maxx, 473);
}

TEST(GifReader, GivesThePaletteAndTheTransparentEntry) {
  const auto bytes = TinyGif();
  TGIFImage gif(View("tiny.gif", bytes));
  EXPECT_EQ(gif.Palette(), (std::vector<TColor>{0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF}));
  const TBitmap& b = gif.Bitmap();
  EXPECT_EQ(gif.TransparentIndex(), 3);
  EXPECT_EQ(b.Pixels, (std::vector<TColor>{0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF}));
  EXPECT_EQ(b.Transparent, (std::vector<bool>{false, false, false, true}));
}

TEST(GifReader, FailsClearlyOnDamagedGifs) {
  using Mutate = std::function<void(std::vector<unsigned char>&)>;
  const struct {
    const char* what;
    Mutate mutate;
  } cases[] = {
      {"header only", [](auto& g) { g.resize(8); }},
      {"cut inside the image data", [](auto& g) { g.resize(46); }},
      {"cut before the image", [](auto& g) { g.resize(33); }},
      {"no palette anywhere",
       [](auto& g) {
         g[10] = 0x01;
         g.erase(g.begin() + 13, g.begin() + 25);
       }},
      {"transparent entry outside the palette", [](auto& g) { g[31] = 200; }},
      {"image larger than its screen", [](auto& g) { g[34] = 1; }},
      {"image wider than its screen", [](auto& g) { g[38] = 9; }},
      {"no image at all", [](auto& g) { g.erase(g.begin() + 33, g.end() - 1); }},
      {"a screen of 65535 x 65535", [](auto& g) { g[6] = g[7] = g[8] = g[9] = 0xFF; }},
      {"not a GIF after all", [](auto& g) { g[3] = 'x'; }},
  };
  for (const auto& c : cases) {
    auto bytes = TinyGif();
    c.mutate(bytes);
    const std::string error = Decode(View("bad.gif", bytes));
    EXPECT_NE(error.find("'bad.gif'"), std::string::npos) << c.what << ": " << error;
  }
}

TEST(JpegReader, FailsClearlyOnDamagedJpegsAndNeverExits) {
  const std::vector<unsigned char> good(res::background_jpg.Data,
                                        res::background_jpg.Data + res::background_jpg.Size);
  const struct {
    const char* what;
    std::size_t keep;  // bytes kept from the start
    std::size_t scribble_from, scribble_to;
  } cases[] = {
      {"only the start-of-image marker", 2, 0, 0},
      {"header cut short", 120, 0, 0},
      {"half the scan data", good.size() / 2, 0, 0},
      {"tables scribbled over", good.size(), 20, 400},
      {"scan scribbled over", good.size(), good.size() / 2, good.size() / 2 + 3000},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> bytes(good.begin(), good.begin() + long(c.keep));
    for (std::size_t i = c.scribble_from; i < c.scribble_to; ++i) bytes[i] = 0xFF;
    const std::string error = Decode(View("bad.jpg", bytes));
    EXPECT_NE(error.find("cannot decode picture 'bad.jpg'"), std::string::npos)
        << c.what << ": " << error;
  }
  EXPECT_EQ(Decode(res::background_jpg), "");
}

// A greyscale progressive JPEG of `size` x `size` pixels, mid-grey with a stripe, from
// libjpeg itself: its default scans, or `scans` given as (Ss, Se, Ah, Al).
std::vector<unsigned char> ProgressiveJpeg(int size, const std::vector<jpeg_scan_info>& scans) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&c, &out, &out_size);
  c.image_width = c.image_height = JDIMENSION(size);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  if (scans.empty()) {
    jpeg_simple_progression(&c);
  } else {
    c.scan_info = scans.data();
    c.num_scans = int(scans.size());
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(std::size_t(size), 128);
  for (int x = 0; x < size; x += 16) row[std::size_t(x)] = 250;
  JSAMPROW rows[1] = {row.data()};
  while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, rows, 1);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<unsigned char> bytes(out, out + out_size);
  std::free(out);
  return bytes;
}

TEST(JpegReader, StopsAProgressivePictureThatAsksForFarMorePassesThanAnyNeeds) {
  // 1024 x 1024 in 190 valid scans: the DC, then every AC coefficient on its own in
  // three steps of precision. 190 passes over a million pixels; real encoders write
  // about ten.
  std::vector<jpeg_scan_info> many = {{1, {0}, 0, 0, 0, 0}};
  for (int k = 1; k < 64; ++k)
    for (const auto& [ah, al] : {std::pair{0, 2}, std::pair{2, 1}, std::pair{1, 0}})
      many.push_back({1, {0}, k, k, ah, al});
  const std::vector<unsigned char> heavy = ProgressiveJpeg(1024, many);
  EXPECT_NE(Decode(View("heavy.jpg", heavy)).find("more decoding than a picture needs"),
            std::string::npos);
  // The same picture as encoders write it decodes.
  const std::vector<unsigned char> usual = ProgressiveJpeg(1024, {});
  EXPECT_EQ(Decode(View("usual.jpg", usual)), "");
}

TEST(IconReader, ReadsSixSquareImagesAtThirtyTwoBitsLargestFirst) {
  const auto icon = ReadIcon(res::MAINICON_ico);
  ASSERT_EQ(icon.size(), 6u);
  const int sizes[] = {72, 64, 48, 32, 24, 16};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(icon[i].Size, sizes[i]);
    EXPECT_EQ(icon[i].BitsPerPixel, 32);
    ASSERT_EQ(icon[i].Argb.size(), std::size_t(sizes[i] * sizes[i]));
    EXPECT_LT(icon[i].Argb[0] >> 24, 128u) << "rounded corner is see-through";
    EXPECT_EQ(icon[i].Argb[std::size_t(sizes[i] * sizes[i] / 2 + sizes[i] / 2)] >> 24, 255u);
  }
  std::vector<unsigned char> cut(res::MAINICON_ico.Data, res::MAINICON_ico.Data + 200);
  EXPECT_THROW(ReadIcon(View("cut.ico", cut)), EInvalidGraphic);
  // An image header claiming to be 4 GB long: on 32 bits its size plus the pixels
  // would wrap to a small number and point the pixels outside the file.
  std::vector<unsigned char> huge(res::MAINICON_ico.Data,
                                  res::MAINICON_ico.Data + res::MAINICON_ico.Size);
  const std::size_t first = std::size_t(huge[18] | huge[19] << 8 | huge[20] << 16) |
                            std::size_t(huge[21]) << 24;  // the first entry's offset
  for (int i = 0; i < 4; ++i) huge[first + std::size_t(i)] = i == 0 ? 0xF0 : 0xFF;
  EXPECT_THROW(ReadIcon(View("huge.ico", huge)), EInvalidGraphic);
}

TEST(PictureReaders, SurviveDamageAnywhereInTheirInput) {
  // Seeded damage of the real pictures: bytes flipped, runs zeroed, cuts anywhere. Each
  // must decode or fail with EInvalidGraphic; the sanitizer build catches the rest.
  const TEmbedded* sources[] = {&res::notice_gif, &res::background_jpg};
  std::uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  int failures = 0, runs = 0;
  for (const TEmbedded* src : sources) {
    for (int i = 0; i < 300; ++i) {
      std::vector<unsigned char> bytes(src->Data, src->Data + src->Size);
      switch (next() % 3) {
        case 0:
          for (int k = 0; k < 8; ++k)
            bytes[next() % bytes.size()] ^= std::uint8_t(1u << (next() % 8));
          break;
        case 1: {
          const std::size_t at = next() % bytes.size(),
                            n = std::min<std::size_t>(64, bytes.size() - at);
          std::fill_n(bytes.begin() + long(at), n, 0);
          break;
        }
        default:
          bytes.resize(next() % bytes.size());
      }
      ++runs;
      failures += !Decode(View(src->Name, bytes)).empty();
    }
  }
  EXPECT_GT(failures, 0);
  EXPECT_LT(failures, runs) << "some damage leaves a picture the readers still decode";
}

TEST(GifReader, PutsTheRowsOfAnInterlacedImageInTheirPlaces) {
  // 1 x 10, rows stored in the four interlace passes; row y has palette entry y % 4.
  std::vector<unsigned char> gif = {'G',  'I',  'F', '8', '9',  'a', 1, 0, 10,   0, 0x81, 0,
                                    0,    0,    0,   0,   0xff, 0,   0, 0, 0xff, 0, 0,    0,
                                    0xff, 0x2c, 0,   0,   0,    0,   1, 0, 10,   0, 0x40};
  // LZW with 2-bit codes (code size 3 for clear 4 and end 5): clear, the ten entries
  // in stored order 0,8 | 4 | 2,6 | 1,3,5,7,9 mod 4, end; each code 3 bits.
  const int stored[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  std::vector<int> codes = {4};
  for (int y : stored) codes.push_back(y % 4);
  codes.push_back(5);
  // Each code after the clear adds a table entry; with 3-bit codes the table reaches 8
  // entries after 2 codes, so a clear before each pair keeps every code at 3 bits.
  std::vector<int> sent;
  for (std::size_t i = 1; i + 1 < codes.size(); ++i) {
    if ((i - 1) % 2 == 0) sent.push_back(4);
    sent.push_back(codes[i]);
  }
  sent.push_back(5);
  std::vector<unsigned char> data;
  unsigned bits = 0, count = 0;
  for (int c : sent) {
    bits |= unsigned(c) << count;
    count += 3;
    while (count >= 8) {
      data.push_back(static_cast<unsigned char>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count) data.push_back(static_cast<unsigned char>(bits));
  gif.push_back(2);  // minimum code size
  gif.push_back(static_cast<unsigned char>(data.size()));
  gif.insert(gif.end(), data.begin(), data.end());
  gif.push_back(0);
  gif.push_back(0x3b);
  TGIFImage picture(View("interlaced.gif", gif));
  const TBitmap& b = picture.Bitmap();
  const TColor palette[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(b.At(0, y), palette[y % 4]) << "row " << y;
}
