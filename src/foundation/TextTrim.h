#pragma once

#include <string>
#include <string_view>

// Trimming of Shift-JIS (CP932) bytes as the records hold them.
namespace turfline {

// Removes leading and trailing blanks, stepping by characters so that a double-byte character is never
// split (its second byte may look like an ASCII blank or letter). Blanks are the bytes 0-32 and 127 and
// the full-width space 0x81 0x40. A lead byte at the very end counts as a character of its own.
std::string TrimBlanks(std::string_view sjis);

}  // namespace turfline
