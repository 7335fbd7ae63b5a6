// Checks what a publisher brings for a medium before it is compiled into a launcher:
// a picture of theirs must never make a launcher that fails in front of customers.
// Refusals (exit 1) name the file and say what to change; warnings (exit 0) say what
// the customer will see. The artwork's shape (its see-through pixels) is written as a
// PPM preview when asked for. When nothing is refused, the web address as the launcher
// will carry it (ASCII) is printed on standard output.
// Usage: medium_check [--company C] [--product P] [--version V] [--label L]
//                     [--icon-out SIX.ico] ARTWORK NOTICE ICON URL [SHAPE_PREVIEW.ppm]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Pictures.h"
#include "Text.h"

namespace {

// The launcher window's client size, which the artwork must cover.
constexpr int kWidth = 466, kHeight = 293;
// The designed picture: a column and two rows more than the window, which clips them.
// A larger artwork is cut to this size when the medium is built.
constexpr int kPictureWidth = 467, kPictureHeight = 295;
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

// Near the key: what JPEG compression makes of it around keyed areas.
bool NearKey(vcl::TColor c) {
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return c != kKey && (255 - r) + g + (255 - b) <= 120;
}

// The number of colour components the JPEG's frame header declares (4 for CMYK or
// YCCK), 0 if there is none.
int JpegComponents(const std::vector<unsigned char>& b) {
  for (std::size_t i = 2; i + 9 < b.size();) {
    if (b[i] != 0xFF) return 0;
    const unsigned char marker = b[i + 1];
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    const std::size_t length = std::size_t(b[i + 2]) << 8 | b[i + 3];
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) return b[i + 9];
    i += 2 + length;
  }
  return 0;
}

void CheckArtwork(const std::string& file, const std::string& preview) {
  std::vector<unsigned char> bytes;
  if (!Read(file, bytes)) return;
  if (JpegComponents(bytes) == 4) {
    Refuse(file,
           "the artwork is in CMYK: the launcher draws RGB; save it again in RGB (or "
           "greyscale)");
    return;
  }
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
    bool show = false;
    if (b.Width > kPictureWidth || b.Height > kPictureHeight) {
      Warn(file, "the artwork is " + std::to_string(b.Width) + " x " + std::to_string(b.Height) +
                     ", larger than the window (" + std::to_string(kWidth) + " x " +
                     std::to_string(kHeight) + "): the medium carries its top-left " +
                     std::to_string(kPictureWidth) + " x " + std::to_string(kPictureHeight) +
                     ", cut out without compressing it again; the shape preview shows what the "
                     "window will show");
      show = true;
    }
    // See-through pixels: exactly the key colour. Those with no see-through neighbour
    // are specks, what JPEG makes of a keyed area that it does not keep flat.
    long keyed = 0, specks = 0, near = 0;
    const auto keyed_at = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < kWidth && y < kHeight && b.At(x, y) == kKey;
    };
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (b.At(x, y) == kKey) {
          ++keyed;
          specks += !keyed_at(x - 1, y) && !keyed_at(x + 1, y) && !keyed_at(x, y - 1) &&
                    !keyed_at(x, y + 1);
        } else {
          near += NearKey(b.At(x, y));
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
                     "see-through areas with care and check the shape preview");
      show = true;
    }
    if (show && !preview.empty()) {
      // What the window will show: see-through pixels as a grey checkerboard, as image
      // editors show them.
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
                     "): the launcher would show nothing; save it again as an RGB JPEG");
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
        if ((bytes[e] ? bytes[e] : 256) == want && bytes[dib] != 0x89 && le(dib + 14, 2) == 32) {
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
    std::ofstream(six_out, std::ios::binary) << out << data;
  } catch (const vcl::EInvalidGraphic& e) {
    Refuse(file, std::string("the icon cannot be read (") + e.what() + ")");
  }
}

// The longest address the launcher carries. Windows' shell takes 2083 characters;
// Wine's overflows a fixed buffer a little under 1000 (its ShellExecute, in the
// launcher's own process, was seen to jump to the address's letters at 1000), so the
// launcher stays well below both.
constexpr std::size_t kMaxUrl = 900;

// The Punycode form (RFC 3492) of one label of a host name, without its "xn--".
std::string Punycode(const std::u32string& label) {
  constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
  const auto digit = [](std::uint32_t d) { return char(d < 26 ? 'a' + d : '0' + (d - 26)); };
  const auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    for (; delta > ((kBase - kTMin) * kTMax) / 2; k += kBase) delta /= kBase - kTMin;
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
  };
  std::string out;
  for (char32_t c : label)
    if (c < 0x80) out += char(c);
  const std::uint32_t basic = std::uint32_t(out.size());
  if (basic) out += '-';
  std::uint32_t n = 0x80, delta = 0, bias = 72, handled = basic;
  while (handled < label.size()) {
    std::uint32_t m = 0x10FFFF;
    for (char32_t c : label)
      if (c >= n && c < m) m = c;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : label) {
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        if (q < t) break;
        out += digit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += digit(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

// The address as the launcher will carry it: ASCII only, as browsers send it. The
// scheme and host must be there and plain; everything after the host that is not a
// URL character (a space, quotes, non-ASCII letters as their UTF-8 bytes) is
// percent-encoded. Refuses, saying why, what cannot be carried; returns "" then.
std::string CheckUrl(const std::string& url) {
  const std::string shown = url.size() > 120 ? url.substr(0, 120) + "..." : url;
  const auto refuse = [&](const std::string& why) {
    Refuse("URL '" + shown + "'", why);
    return std::string();
  };
  const std::u32string chars = vcl::DecodeUtf8(url);
  if (vcl::EncodeUtf8(chars) != url) return refuse("it is not UTF-8 text");
  for (char32_t c : chars)
    if (c < 0x20 || c == 0x7F) return refuse("it holds a control character");
  std::string lower = url.substr(0, std::min<std::size_t>(url.size(), 8));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  std::string out;
  std::size_t at = 0;
  if (lower.rfind("http://", 0) == 0) {
    out = "http://", at = 7;
  } else if (lower.rfind("https://", 0) == 0) {
    out = "https://", at = 8;
  } else {
    return refuse(
        "not an absolute http or https address (like http://www.example.com/); "
        "the web address must be one");
  }
  const std::size_t host_end = std::min(url.find_first_of("/?#", at), url.size());
  const std::string authority = url.substr(at, host_end - at);
  const std::size_t colon = authority.rfind(':');
  const std::string host = authority.substr(0, colon);
  const std::string port = colon == std::string::npos ? "" : authority.substr(colon + 1);
  if (host.empty()) return refuse("it names no host (like http://www.example.com/)");
  if (colon != std::string::npos &&
      (port.empty() || port.size() > 5 ||
       !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
       std::stoi(port) == 0 || std::stoi(port) > 65535))
    return refuse("its port '" + port + "' is not a number from 1 to 65535");
  const bool ascii_host = std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
  });
  if (!ascii_host) {
    // Each label that is not ASCII in its Punycode form, for the publisher to check.
    std::string ascii;
    std::u32string label;
    const std::u32string host_chars = vcl::DecodeUtf8(host) + U".";
    for (char32_t c : host_chars) {
      if (c != U'.') {
        label += vcl::LowerCase(c);
        continue;
      }
      const bool plain =
          std::all_of(label.begin(), label.end(), [](char32_t l) { return l < 0x80; });
      ascii += plain ? vcl::EncodeUtf8(label) : "xn--" + Punycode(label);
      ascii += '.';
      label.clear();
    }
    ascii.pop_back();
    const bool letters = std::all_of(ascii.begin(), ascii.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             c == '.' || c == '-';
    });
    if (!letters) return refuse("its host name holds characters no host name has");
    return refuse("its host name is not ASCII; give it in its ASCII (Punycode) form, " + out +
                  ascii + (port.empty() ? "" : ":" + port) + url.substr(host_end) +
                  " after checking it is the name you mean");
  }
  out += authority;
  // What may stand after the host as it is: RFC 3986's unreserved and reserved
  // characters, and a percent sign that starts an escape.
  const std::string allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=";
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  for (std::size_t i = host_end; i < url.size(); ++i) {
    const char c = url[i];
    if (allowed.find(c) != std::string::npos ||
        (c == '%' && i + 2 < url.size() && hex(url[i + 1]) && hex(url[i + 2]))) {
      out += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", unsigned(static_cast<unsigned char>(c)));
      out += escape;
    }
  }
  if (out.size() > kMaxUrl)
    return refuse("it is " + std::to_string(out.size()) +
                  " characters long as the launcher carries it; the most it can be is " +
                  std::to_string(kMaxUrl));
  if (out != url) std::fprintf(stderr, "medium: note: URL: carried as %s\n", out.c_str());
  return out;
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

}  // namespace

int main(int argc, char** argv) {
  // Options first: the publisher's identity and the volume label, each checked when
  // given.
  int first = 1;
  std::string icon_out;
  for (; first + 1 < argc && std::string(argv[first]).rfind("--", 0) == 0; first += 2) {
    const std::string option = argv[first], value = argv[first + 1];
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
    else
      break;
  }
  const int left = argc - first;
  if (left != 4 && left != 5) {
    std::fprintf(stderr,
                 "usage: medium_check [--company C] [--product P] [--version V] [--label L] "
                 "[--icon-out SIX.ico] ARTWORK NOTICE ICON URL [SHAPE_PREVIEW.ppm]\n");
    return 2;
  }
  char** a = argv + first;
  CheckArtwork(a[0], left == 5 ? a[4] : "");
  CheckNotice(a[1]);
  CheckIcon(a[2], icon_out);
  const std::string url = CheckUrl(a[3]);
  if (refusals) return 1;
  std::printf("%s\n", url.c_str());  // the address to build with
  return 0;
}
