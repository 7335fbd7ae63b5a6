// The carried data's fixed texts, and how a checksum is written: shared by its reader
// (Carried.cpp) and its writer (CarriedWrite.cpp).
#pragma once

#include <cstddef>
#include <string>

#include "Carried.h"

namespace carried::format {

inline constexpr char kFormHeading[] = "SETUP FORM 1";
inline constexpr char kFormFamily[] = "SETUP FORM ";
inline constexpr char kPayloadMagic[] = "SETUP-CARRIED-1\n";
inline constexpr char kPayloadFamily[] = "SETUP-CARRIED-";
inline constexpr std::size_t kMagicSize = sizeof kPayloadMagic - 1;

inline std::string Hex(const Checksum& sum) {
  static const char digits[] = "0123456789abcdef";
  std::string s(32, '0');
  std::uint64_t v[2] = {sum.a, sum.b};
  for (int half = 0; half < 2; ++half)
    for (int i = 15; i >= 0; --i, v[half] >>= 4) s[16 * half + i] = digits[v[half] & 15];
  return s;
}

}  // namespace carried::format
