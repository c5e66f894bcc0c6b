#include "foundation/ShiftJis.h"

#include <gtest/gtest.h>

#include <string>

namespace turfline {
namespace {

TEST(ShiftJisTest, Cp932ConvertsCharacterByCharacterAndMarksWhatDoesNotConvert) {
  const struct {
    std::string cp932;
    std::string utf8;
  } cases[] = {
      {"ABC\\~", "ABC\\~"},                              // ASCII as it is, 0x5C a backslash
      {"\x83\x41\x83\x43", "アイ"},                      // double-byte katakana
      {"\x96\xD1", "毛"},                                // a kanji
      {"\xB1\xDF", "\xEF\xBD\xB1\xEF\xBE\x9F"},          // half-width ｱﾟ
      {"\x87\x40", "①"},                                 // NEC special characters
      {"\xED\x40\xFA\x40", "\xE7\xBA\x8A\xE2\x85\xB0"},  // NEC and IBM extensions
      {"\xF0\x40", "\xEE\x80\x80"},                      // user-defined area
      {"\x81\x40\x81\x40", "\xE3\x80\x80\xE3\x80\x80"},  // full-width blanks
      {std::string("x\x81"), "x?"},                      // a lead byte cut off at the end
      {"\x81\x30", "?0"},                                // a lead byte before a non-trail byte
      {"\x81\x7F", "?\x7F"},                             // an unmapped pair: the lead only
      {"\x80\xA0\xFD\xFE\xFF", "?????"},                 // single bytes without a character
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.cp932;
}

TEST(ShiftJisTest, Cp932RoundTripsEveryDoubleByteCharacterThatConverts) {
  // Every pair the table knows converts back to itself, except the few code points CP932 spells twice
  // (NEC and IBM extensions), which come back as their preferred spelling.
  int converted = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsSjisLeadByte(static_cast<unsigned char>(lead)))
      continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string utf8 = Cp932ToUtf8(pair);
      if (utf8.find('?') != std::string::npos)
        continue;
      ++converted;
      EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(utf8)), utf8) << lead << " " << trail;
    }
  }
  EXPECT_GT(converted, 7000);
}

}  // namespace
}  // namespace turfline
