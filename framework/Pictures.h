// Pictures a picture control can hold: JPEG and GIF, read from embedded data. The
// header is read when the picture is loaded; the pixels are decoded when the picture
// is first drawn, so damage beyond the header shows up then.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Types.h"

namespace vcl {

// The most pixels a picture may have: a header may claim any size, and larger ones are
// refused rather than allocated.
inline constexpr long long kMaxPicturePixels = 16LL * 1024 * 1024;

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A picture that cannot be read; the message names the picture.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Name() const { return name_; }
  // The decoded pixels. Decodes on the first call; throws EInvalidGraphic if the data
  // is damaged, and after a failure throws the same error again without retrying.
  const TBitmap& Bitmap();
  // Takes the see-through pixels from `mask` (its transparent pixels, of the same size)
  // instead of from the picture itself: a picture format that keeps no exact
  // transparency (JPEG) gets it from a lossless companion.
  void SetMask(std::unique_ptr<TGraphic> mask) { mask_ = std::move(mask); }
  bool HasMask() const { return mask_ != nullptr; }

 protected:
  TGraphic(const TEmbedded& data, int width, int height)
      : data_(data), name_(data.Name), width_(width), height_(height) {}
  virtual TBitmap Decode() = 0;  // throws EInvalidGraphic
  void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  const TEmbedded data_;

 private:
  std::string name_;
  int width_;
  int height_;
  std::unique_ptr<TBitmap> bitmap_;
  std::unique_ptr<TGraphic> mask_;
  std::string error_;
};

class TJPEGImage : public TGraphic {
 public:
  // Reads the header; throws EInvalidGraphic when it cannot be read.
  explicit TJPEGImage(const TEmbedded& data);

 private:
  TBitmap Decode() override;
};

class TGIFImage : public TGraphic {
 public:
  static constexpr int NoTransparentColor = -1;
  // Reads the header and the global palette; throws EInvalidGraphic when unreadable.
  explicit TGIFImage(const TEmbedded& data);
  // The global palette (0x00RRGGBB), empty when the GIF has none.
  const std::vector<TColor>& Palette() const { return palette_; }
  // The palette entry the first image marks transparent, once decoded.
  int TransparentIndex() const { return transparent_; }

 private:
  TBitmap Decode() override;
  std::vector<TColor> palette_;
  int transparent_ = NoTransparentColor;
};

// Holds at most one picture, chosen by the data's signature.
class TPicture {
 public:
  // Throws EInvalidGraphic for an unknown format or an unreadable header.
  void LoadFromEmbedded(const TEmbedded& data);
  // Gives the picture loaded its see-through pixels from a GIF of the same size: its
  // transparent pixels are the holes, every other pixel shows. Throws EInvalidGraphic
  // when the mask is not a readable GIF.
  void LoadMaskFromEmbedded(const TEmbedded& mask);
  TGraphic* Graphic() const { return graphic_.get(); }

 private:
  std::unique_ptr<TGraphic> graphic_;
};

// A JPEG's size and number of colour components (4 for CMYK or YCCK) from the frame
// header libjpeg decodes by, read as it reads it, nothing decoded; std::nullopt when it
// finds none.
struct JpegHeader {
  int width = 0, height = 0, components = 0;
};
std::optional<JpegHeader> ReadJpegHeader(const TEmbedded& data);

// Whether data starts with PNG's eight-byte signature.
bool IsPng(const unsigned char* data, std::size_t size);

// The 32-bit images of an icon group (a .ico file), in file order; PNG images and those
// of fewer bits per pixel are passed over. Throws EInvalidGraphic on damage.
std::vector<TIconImage> ReadIcon(const TEmbedded& data);

}  // namespace vcl
