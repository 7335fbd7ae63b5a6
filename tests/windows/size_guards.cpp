// The picture readers' size guards in the 32-bit build, where size_t is 32 bits: run
// under Wine by the tests. Prints one line per case, "<case>: refused" when the reader
// refused the picture with a message that names it, and exits 0 when every case did.
// Usage: size_guards ICON_FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Pictures.h"

using namespace vcl;

namespace {

// Decodes fully; the error message, or "" when the picture decoded.
std::string Decode(const char* name, const std::vector<unsigned char>& bytes) {
  try {
    TPicture p;
    p.LoadFromEmbedded({name, bytes.data(), bytes.size()});
    p.Graphic()->Bitmap();
    return "";
  } catch (const EInvalidGraphic& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("unexpected: ") + e.what();
  }
}

std::string ReadIconError(const char* name, const std::vector<unsigned char>& bytes) {
  try {
    ReadIcon({name, bytes.data(), bytes.size()});
    return "";
  } catch (const EInvalidGraphic& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("unexpected: ") + e.what();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> icon((std::istreambuf_iterator<char>(in)), {});
  if (icon.size() < 22) return 2;
  bool all = true;
  const auto report = [&](const char* what, const char* name, const std::string& error) {
    const bool refused = error.find(std::string("'") + name + "'") != std::string::npos;
    std::printf("%s: %s\n", what, refused ? "refused" : error.empty() ? "accepted" : error.c_str());
    all = all && refused;
  };

  // A 2 x 2 GIF whose screen claims 65535 x 65535: 4 G pixels, past any 32-bit size.
  const std::vector<unsigned char> gif = {
      0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0xff, 0xff, 0xff, 0xff, 0x81, 0x00, 0x00,
      0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0xff, 0xff, 0x21,
      0xf9, 0x04, 0x01, 0x00, 0x00, 0x03, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02,
      0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x44, 0x34, 0x05, 0x00, 0x3b};
  report("gif of 65535 x 65535", "big.gif", Decode("big.gif", gif));

  // An icon whose first image header claims to be 4 GB long: added to the pixels'
  // size in 32 bits it would wrap and point them outside the file.
  std::vector<unsigned char> huge = icon;
  const std::size_t first = std::size_t(huge[18]) | std::size_t(huge[19]) << 8 |
                            std::size_t(huge[20]) << 16 | std::size_t(huge[21]) << 24;
  if (first + 4 > huge.size()) return 2;
  for (int i = 0; i < 4; ++i) huge[first + std::size_t(i)] = i == 0 ? 0xF0 : 0xFF;
  report("icon header of 4 GB", "huge.ico", ReadIconError("huge.ico", huge));
  return all ? 0 : 1;
}
