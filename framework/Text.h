#pragma once
// Text as the window systems take it: UTF-8 read strictly, characters lowered by
// Unicode's rules without locale files.
#include <string>
#include <string_view>

namespace vcl {

// The code points of a UTF-8 text. Every byte that does not begin a well-formed
// sequence (a stray continuation, an overlong form, a surrogate, a value past
// U+10FFFF, a sequence cut short) reads as one U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

// Unicode's simple lower-case mapping: one code point for one.
char32_t LowerCase(char32_t c);

}  // namespace vcl
