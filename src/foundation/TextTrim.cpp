#include "foundation/TextTrim.h"

#include "foundation/ShiftJis.h"

namespace turfline {
namespace {

// Length in bytes of the character at pos.
size_t CharLength(std::string_view s, size_t pos) {
  return IsSjisLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size() ? 2 : 1;
}

bool IsBlankChar(std::string_view s, size_t pos, size_t length) {
  const auto first = static_cast<unsigned char>(s[pos]);
  if (length == 2)
    return first == 0x81 && static_cast<unsigned char>(s[pos + 1]) == 0x40;
  return first <= 32 || first == 127;
}

}  // namespace

std::string TrimBlanks(std::string_view sjis) {
  // One forward pass: the start of the first and the end of the last non-blank character. Scanning
  // backwards cannot tell a trail byte from a single-byte character.
  size_t begin = sjis.size();
  size_t end = 0;
  for (size_t pos = 0; pos < sjis.size();) {
    const size_t length = CharLength(sjis, pos);
    if (!IsBlankChar(sjis, pos, length)) {
      if (begin == sjis.size())
        begin = pos;
      end = pos + length;
    }
    pos += length;
  }
  if (begin >= end)
    return {};
  return std::string(sjis.substr(begin, end - begin));
}

}  // namespace turfline
