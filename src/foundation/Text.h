#pragma once

#include <optional>
#include <string_view>

// Small text helpers shared by every room: digit checks, number reading and line splitting.
namespace turfline {

// True when s is not empty and holds only the digits 0-9 (no sign, no blanks).
bool IsAsciiDigits(std::string_view s);

// s without the blanks and tabs around it.
std::string_view TrimAsciiBlanks(std::string_view s);

// The whole text (blanks around it allowed, a sign allowed) as a 32-bit integer in base 10 or 16;
// nothing when it is not one.
std::optional<int> ParseInteger(std::string_view text, int base = 10);

// A plain decimal number ("12", "-3.5", " 7 ", ".5"; no exponent, at most 15 digits) as the number
// edits take it; false when the text is not one.
bool ParseDecimalText(std::string_view text, double& value);

// Calls line(view) for every line of text; lines end in LF or CR LF, and a last line without an end
// counts when it is not empty.
template <class LineFunction>
void ForEachLine(std::string_view text, LineFunction&& line) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view piece = text.substr(start, end - start);
    if (!piece.empty() && piece.back() == '\r')
      piece.remove_suffix(1);
    line(piece);
    start = end + 1;
  }
}

}  // namespace turfline
