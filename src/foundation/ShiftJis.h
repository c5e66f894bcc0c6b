#pragma once

#include <string>
#include <string_view>

// Conversion between the Shift-JIS (Windows code page 932) of records and files and the UTF-8 texts
// held in memory. Bytes that do not convert become "?" rather than failing the whole text, so a damaged
// record can still be logged.
namespace turfline {

std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);

// True when byte is the first byte of a double-byte Shift-JIS character.
constexpr bool IsSjisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace turfline
