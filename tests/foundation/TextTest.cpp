/*
 * Tests the text helpers: the digit check, integer and decimal parsing, line splitting and the
 * check for relative paths.
 */
#include "foundation/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FileSystem.h"

namespace turfline {
namespace {

TEST(TextTest, DigitsAndIntegers) {
  EXPECT_TRUE(IsAsciiDigits("0123"));
  // Only ASCII 0-9 count, so signs, blanks, empty text and a full-width digit all fail.
  for (const char* bad : {"", "-1", "+1", " 1", "1a", "１"})
    EXPECT_FALSE(IsAsciiDigits(bad)) << bad;

  // ParseInteger trims blanks, accepts a sign and the given base, and gives nullopt on trailing
  // junk or on overflow; "2147483648" is one more than the int maximum.
  const struct {
    const char* text;
    int base;
    std::optional<int> expected;
  } cases[] = {{" 42 ", 10, 42},
               {"+7", 10, 7},
               {"-2147483648", 10, INT32_MIN},
               {"2147483648", 10, std::nullopt},
               {"ff", 16, 255},
               {"1f", 10, std::nullopt},
               {"", 10, std::nullopt},
               {"-", 10, std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(ParseInteger(c.text, c.base), c.expected) << c.text;
}

TEST(TextTest, ForEachLineTakesLfAndCrLf) {
  std::vector<std::string> lines;
  // Both CRLF and LF end a line, so the "\n\r\n" run gives one empty line.
  ForEachLine("a\r\nb\n\r\nc", [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"}));
  lines.clear();
  // A final line ending adds no empty line after it.
  ForEachLine("only\r\n", [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, (std::vector<std::string>{"only"}));
}

TEST(TextTest, SafeRelativePaths) {
  // "..a" is an ordinary name, not a step to the parent.
  for (const char* good : {"RACE/RAVD20261216.jvd", "a", "a/b/c.txt", "..a/b"}) {
    EXPECT_TRUE(IsSafeRelativePath(good)) << good;
  }
  // Rejected: empty text, absolute paths, "." or ".." steps, empty steps, a trailing slash, and
  // ".." between backslashes.
  for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a//b", "a/./b", "a/", "a\\..\\b"}) {
    EXPECT_FALSE(IsSafeRelativePath(bad)) << bad;
  }
}

TEST(TextTest, ParseDecimalTextTakesPlainDecimalsOnly) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"12", true, 12},  {" 3.5 ", true, 3.5}, {"-0.5", true, -0.5}, {".5", true, 0.5},
               {"", false, 0},    {".", false, 0},      {"1e5", false, 0},    {"1.2.3", false, 0},
               {"inf", false, 0}, {"0x10", false, 0},   {"1,000", false, 0}};
  for (const auto& c : cases) {
    double value = -1;
    EXPECT_EQ(ParseDecimalText(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace turfline
