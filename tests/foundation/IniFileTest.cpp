/*
 * Checks that IniFile reads text as Windows profile reading does, that Set edits in place while
 * Serialize keeps every other line, and that the CP932 entry points convert to and from UTF-8
 * around the same parsing.
 */
#include "foundation/IniFile.h"

#include <gtest/gtest.h>

#include "foundation/ShiftJis.h"

namespace turfline {
namespace {

TEST(IniFileTest, ReadsLikeWindows) {
  IniFile ini = IniFile::Parse(
      "top=level\r\n[System]\r\n  LogOutput = 1 \r\n; comment=not a key\r\n[system]\r\nlate=2\r\n"
      "[Other]\nKey=a=b\nnoequals\n=novalue\n");
  // Section and key names match without regard to case, and blanks around the key and value are
  // trimmed, so "  LogOutput = 1 " gives "1".
  EXPECT_EQ(ini.Get("SYSTEM", "logoutput"), "1");
  // A line starting with ';' is a comment even when it holds '='.
  EXPECT_EQ(ini.Get("System", "comment"), std::nullopt);
  // Only the first '=' splits the line, so the value keeps any later ones.
  EXPECT_EQ(ini.Get("Other", "Key"), "a=b");
  EXPECT_EQ(ini.Get("Other", "noequals"), std::nullopt);
  EXPECT_EQ(ini.Get("System", "late"), std::nullopt);  // the first section of a name wins
  EXPECT_EQ(ini.Get("Missing", "x"), std::nullopt);
}

TEST(IniFileTest, SetReplacesInPlaceAndKeepsEverythingElse) {
  const std::string text = "; head\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n";
  IniFile ini = IniFile::Parse(text);
  // Untouched text serializes back byte for byte, including the comment and the blank line.
  EXPECT_EQ(ini.Serialize(), text);
  ini.Set("a", "X", "10");
  ini.Set("A", "w", "new");
  ini.Set("C", "k", "v");
  // The existing x is rewritten where it stands, the new w goes after A's last key and before the
  // blank line, and the unknown section C is appended at the end.
  EXPECT_EQ(ini.Serialize(), "; head\r\n[A]\r\nx=10\r\ny=2\r\nw=new\r\n\r\n[B]\r\nz=3\r\n[C]\r\nk=v\r\n");
}

TEST(IniFileTest, ALoneCarriageReturnEndsALine) {
  IniFile ini = IniFile::Parse("[A]\rk=1\rj]\r=0\r\n");
  EXPECT_EQ(ini.Get("A", "k"), "1");
  // Each lone CR ends a line, and every line is written back with CRLF.
  EXPECT_EQ(ini.Serialize(), "[A]\r\nk=1\r\nj]\r\n=0\r\n");
  EXPECT_EQ(IniFile::Parse(ini.Serialize()).Serialize(), ini.Serialize());
}

TEST(IniFileTest, ShiftJisOnDisk) {
  IniFile ini = IniFile::ParseCp932(Utf8ToCp932("[CustomSetting]\r\nDenmaKakeshiki=３連単\r\n"));
  EXPECT_EQ(ini.Get("CustomSetting", "DenmaKakeshiki"), "３連単");
  ini.Set("CustomSetting", "RaceBrowseDispArea", "中央・地方");
  EXPECT_EQ(Cp932ToUtf8(ini.SerializeCp932()),
            "[CustomSetting]\r\nDenmaKakeshiki=３連単\r\nRaceBrowseDispArea=中央・地方\r\n");
}

}  // namespace
}  // namespace turfline
