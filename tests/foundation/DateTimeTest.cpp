/*
 * Checks calendar arithmetic across month, year and leap-day edges, the racing-day boundary at
 * 18:00, and the round trip between DateTime and its several text forms, including which malformed
 * inputs parsing rejects. The ShiftJis tests check that conversion uses CP932 mappings, which
 * separate it from strict Shift_JIS, and that every byte or character that cannot be converted
 * becomes one question mark.
 */
#include "foundation/DateTime.h"

#include <gtest/gtest.h>

#include "foundation/ShiftJis.h"

namespace turfline {
namespace {

TEST(DateTimeTest, Arithmetic) {
  const DateTime leap{2024, 3, 31, 23, 59, 59};
  // Stepping back a month from the 31st clamps to the end of February: the 29th in 2024 and the
  // 28th in 2023. The time of day is kept.
  EXPECT_EQ(AddMonths(leap, -1), (DateTime{2024, 2, 29, 23, 59, 59}));
  EXPECT_EQ(AddMonths(DateTime{2023, 3, 31}, -1), (DateTime{2023, 2, 28}));
  EXPECT_EQ(AddMonths(DateTime{2024, 1, 15}, -1), (DateTime{2023, 12, 15}));
  EXPECT_EQ(AddDays(DateTime{2024, 3, 1, 10}, -1), (DateTime{2024, 2, 29, 10}));
  EXPECT_EQ(AddSeconds(leap, 1), (DateTime{2024, 4, 1, 0, 0, 0}));
  EXPECT_EQ(AddSeconds(DateTime{2024, 1, 1}, -1), (DateTime{2023, 12, 31, 23, 59, 59}));
  EXPECT_EQ(SecondsBetween(DateTime{2023, 12, 31, 23, 59, 59}, DateTime{2024, 1, 1}), 1);
  // The result is signed: a second moment 31 days earlier gives −31 × 86400 seconds.
  EXPECT_EQ(SecondsBetween(leap, DateTime{2024, 2, 29, 23, 59, 59}), -31LL * 86400);
  EXPECT_EQ(DayOfWeek(DateTime{2026, 12, 19}), 6);  // a Saturday
  EXPECT_EQ(DayOfWeek(DateTime{2026, 12, 20}), 0);
}

// One second before 18:00 on 31 December keeps the day, while 18:00 moves to the next year.
TEST(DateTimeTest, RacingDayTurnsAtSixInTheEvening) {
  EXPECT_EQ(RacingDay(DateTime{2026, 12, 31, 17, 59, 59}), (DateTime{2026, 12, 31}));
  EXPECT_EQ(RacingDay(DateTime{2026, 12, 31, 18, 0, 0}), (DateTime{2027, 1, 1}));
}

TEST(DateTimeTest, TextsRoundTrip) {
  const struct {
    DateTime moment;
    const char* text;
  } cases[] = {{{2014, 3, 15, 9, 5, 7}, "2014/03/15 9:05:07"},
               {{2014, 3, 15, 0, 0, 0}, "2014/03/15"},
               {{2014, 12, 1, 23, 0, 0}, "2014/12/01 23:00:00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDateTimeText(c.moment), c.text);
    EXPECT_EQ(ParseDateTimeText(c.text), c.moment);
  }
  // Single-digit month, day and hour are accepted, and missing seconds become zero.
  EXPECT_EQ(ParseDateTimeText("2014/3/5 9:05"), (DateTime{2014, 3, 5, 9, 5, 0}));
  // Rejected in turn: empty text, an impossible date, a missing day, hour 25, non-digits, and an
  // hour with no minutes.
  for (const char* bad : {"", "2014/02/30", "2014/03", "2014/03/15 25:00:00", "x/y/z", "2014/03/15 9"}) {
    EXPECT_EQ(ParseDateTimeText(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(FormatTimestamp(DateTime{2026, 1, 2, 3, 4, 5}), "20260102030405");
  EXPECT_EQ(ParseTimestamp("20260102030405"), (DateTime{2026, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ParseTimestamp("2026010203040"), std::nullopt);
  EXPECT_EQ(ParseTimestamp("20240101-00000"), std::nullopt);  // a sign is not a digit
  EXPECT_EQ(ParseTimestamp("2024 101000000"), std::nullopt);
  EXPECT_EQ(ParseYmd("20260230"), std::nullopt);
  EXPECT_EQ(FormatMonthDayTime(DateTime{2026, 1, 2, 3, 4, 5}), "01/02 03:04");
}

// Each pair must convert both ways, so each CP932 byte sequence maps to exactly one UTF-8
// character here.
TEST(ShiftJisTest, CodePage932NotStrictShiftJis) {
  const struct {
    const char* utf8;
    const char* cp932;
  } cases[] = {{"①", "\x87\x40"}, {"～", "\x81\x60"}, {"\\", "\\"},
               {"ｱ", "\xB1"},     {"　", "\x81\x40"}, {"髙", "\xFB\xFC"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
  }
}

TEST(ShiftJisTest, UnconvertibleBytesBecomeOneQuestionMarkEach) {
  EXPECT_EQ(Cp932ToUtf8("A\x81"), "A?");  // a lead byte cut off at the end
  EXPECT_EQ(Utf8ToCp932("a😀b"), "a?b");   // no such character in CP932
  EXPECT_EQ(Utf8ToCp932("a\xFF"
                        "b"),
            "a?b");  // not UTF-8 at all
  EXPECT_EQ(Cp932ToUtf8(""), "");
}

}  // namespace
}  // namespace turfline
