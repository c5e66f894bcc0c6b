/*
 * Reads whole numbers and plain decimals from box and record texts. Each parser trims blanks and
 * tabs, takes one leading sign and checks every remaining character itself, so one stray character
 * rejects the whole text.
 */
#include "foundation/Text.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace turfline {
namespace {

bool IsAsciiBlank(char c) {
  return c == ' ' || c == '\t';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  // 99 is above base 10 and 16, so any other character fails the digit >= base test; a "0x" prefix
  // fails too, because 'x' reads as 99.
  return 99;
}

}  // namespace

bool IsAsciiDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view TrimAsciiBlanks(std::string_view s) {
  while (!s.empty() && IsAsciiBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsAsciiBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

std::optional<int> ParseInteger(std::string_view text, int base) {
  text = TrimAsciiBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty())
    return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    const int digit = DigitValue(c);
    if (digit >= base)
      return std::nullopt;
    value = value * base + digit;
    // The bound is int max plus one, so "-2147483648" survives until negation; the loop stops as
    // soon as the value passes it, so int64_t never overflows.
    if (value > int64_t{std::numeric_limits<int>::max()} + 1)
      return std::nullopt;
  }
  if (negative)
    value = -value;
  // Only a positive 2147483648 is still out of range here.
  if (value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(value);
}

bool ParseDecimalText(std::string_view text, double& value) {
  text = TrimAsciiBlanks(text);
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  int digits = 0;
  int points = 0;
  for (; i < text.size(); ++i) {
    if (text[i] == '.')
      ++points;
    else if (text[i] >= '0' && text[i] <= '9')
      ++digits;
    else
      return false;
  }
  // Rejects a lone sign or point, "1.2.3" and more than 15 digits, so stod only sees a well-formed
  // number.
  if (digits == 0 || points > 1 || digits > 15)
    return false;
  value = std::stod(std::string(text));
  return true;
}

}  // namespace turfline
