// SHA-256 (FIPS 180-4), for the medium's list of checksums.
#pragma once

#include <cstddef>
#include <string>

namespace pack {

// The digest of `size` bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const unsigned char* data, std::size_t size);

}  // namespace pack
