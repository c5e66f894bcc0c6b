/*
 * Checks that the name readers for bet types and purchase methods turn every accepted spelling
 * into its numeric code. Accepted spellings include Japanese, romanized and English names, case
 * variants and full-width digits, and near misses must give std::nullopt. The third test parses
 * the help strings as ", "-separated entries of the form "code name|name". It expects codes to run
 * one by one from the first constant to the last, and each listed name to read back through its
 * own reader, so the help text and the readers must change together.
 */
#include "betting/BetNames.h"

#include <gtest/gtest.h>

#include "betting/CombinationGenerator.h"
#include "race/Race.h"

namespace turfline {
namespace {

TEST(BetNames, EveryNameOfABetTypeGivesItsCode) {
  const struct {
    int code;
    std::vector<std::string> names;
  } cases[] = {
      {kTansho, {"単勝", "tansho", "win", "WIN", "Tansho"}},
      {kFukusho, {"複勝", "fukusho", "place"}},
      {kWakuren, {"枠連", "wakuren", "bracket-quinella"}},
      {kUmaren, {"馬連", "umaren", "quinella", "UMAREN"}},
      {kWide, {"ワイド", "wide", "quinella-place"}},
      {kUmatan, {"馬単", "umatan", "exacta"}},
      {kSanrenpuku, {"３連複", "3連複", "sanrenpuku", "trio"}},
      {kSanrentan, {"３連単", "3連単", "sanrentan", "trifecta"}},
  };
  for (const auto& c : cases) {
    for (const std::string& name : c.names) {
      // One case loops over many spellings, so the trace names the one that failed.
      SCOPED_TRACE(name);
      EXPECT_EQ(BetTypeCode(name), c.code);
    }
  }
  // Numbers are the caller's to read; near misses are no name.
  for (const char* text : {"", "4", "0", "umaren ", "uma", "馬", "quinellaplace", "box", "ｳﾏﾚﾝ"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(BetTypeCode(text), std::nullopt);
  }
}

TEST(BetNames, EveryNameOfAMethodGivesItsCode) {
  const struct {
    int code;
    std::vector<std::string> names;
  } cases[] = {
      {kTsujo, {"通常", "tsujo", "single"}},
      {kFormation, {"ﾌｫｰﾒｰｼｮﾝ", "フォーメーション", "formation", "Formation"}},
      {kBox, {"ボックス", "box", "BOX"}},
      {kNagashi, {"ながし", "1着ながし", "軸1頭ながし", "nagashi", "wheel"}},
      {kNagashi2nd, {"2着ながし", "nagashi-2nd", "wheel-2nd"}},
      {kNagashi3rd, {"3着ながし", "nagashi-3rd", "wheel-3rd"}},
      {kNagashi12, {"1,2着ながし", "軸2頭ながし", "nagashi-12", "wheel-12"}},
      {kNagashi13, {"1,3着ながし", "nagashi-13", "wheel-13"}},
      {kNagashi23, {"2,3着ながし", "nagashi-23", "wheel-23"}},
  };
  for (const auto& c : cases) {
    for (const std::string& name : c.names) {
      SCOPED_TRACE(name);
      EXPECT_EQ(MethodCode(name), c.code);
    }
  }
  // Reversed or pluralised forms such as "wheel-21" and "boxes" are not names, and a bet type name
  // is not a method name.
  for (const char* text : {"", "2", "boxes", "ボックス ", "wheel-21", "馬連"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MethodCode(text), std::nullopt);
  }
}

// The help lists every code once, in order, each with the names that read back as it.
TEST(BetNames, TheListedNamesReadBackAsTheirCodes) {
  const struct {
    std::string text;
    // Pairing each text with its own reader lets one loop check both lists.
    std::optional<int> (*code_of)(std::string_view);
    int first, last;
  } lists[] = {
      {BetTypeNamesText(), BetTypeCode, kTansho, kSanrentan},
      {MethodNamesText(), MethodCode, kTsujo, kNagashi23},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.text);
    int expected = list.first;
    size_t at = 0;
    while (at < list.text.size()) {
      // The last entry has no ", " after it, so find returns npos and min clamps the end to the
      // text length.
      const size_t end = std::min(list.text.find(", ", at), list.text.size());
      const std::string entry = list.text.substr(at, end - at);
      const size_t space = entry.find(' ');
      ASSERT_NE(space, std::string::npos) << entry;
      // For an entry like "3 a|b", the number before the first space must be the next expected
      // code, so gaps and reorderings fail here.
      EXPECT_EQ(entry.substr(0, space), std::to_string(expected));
      std::string_view names = std::string_view(entry).substr(space + 1);
      while (!names.empty()) {
        const size_t bar = std::min(names.find('|'), names.size());
        EXPECT_EQ(list.code_of(names.substr(0, bar)), expected) << names.substr(0, bar);
        // Clamping to the size stops remove_prefix from running past the last name, which has no
        // '|' after it.
        names.remove_prefix(std::min(bar + 1, names.size()));
      }
      ++expected;
      // This skips the ", " separator; after the last entry, at passes the size and the loop ends.
      at = end + 2;
    }
    // Ending one past the last code proves no trailing code was left out of the help.
    EXPECT_EQ(expected, list.last + 1);
  }
}

}  // namespace
}  // namespace turfline
