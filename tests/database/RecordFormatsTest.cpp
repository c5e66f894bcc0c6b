/*
 * Checks the record layout tables and the two ways of using them. Each layout's fields must add up
 * to its record length. RecordBuilder must write values that RecordView reads back as the same
 * text, number or UTF-8 string. The builder must refuse a value that does not fit and leave its
 * bytes unchanged. A view over bytes that are too short must read nothing past their end.
 */
#include "database/RecordFormats.h"

#include <gtest/gtest.h>

namespace turfline::records {
namespace {

// Every block and trailing field of each layout ends where the next begins or before the CR LF, so a
// wrong offset or count in the table shows up here.
TEST(RecordFormatsTest, LayoutsEndAtTheLineEnd) {
  // Each case pairs a record type with the offset just past its last field; adding the CR LF must
  // give RecordLength for that type.
  const struct {
    const char* type;
    int last_field_end;
  } cases[] = {
      {"RA", ra::kCorners.offset + ra::kCorners.count * ra::kCorners.size + 1},  // 1269: one unread byte
      {"SE", 553},
      {"HR", hr::kTrifecta.block.offset + hr::kTrifecta.block.count * hr::kTrifecta.block.size},
      {"UM", 1575},
      {"O1", o1::kBracketVotes.end()},
      {"O2", o2::kVotes.end()},
      {"O3", o3::kVotes.end()},
      {"O4", o4::kVotes.end()},
      {"O5", o5::kVotes.end()},
      {"O6", o6::kVotes.end()},
      {"WE", we::kDirtGoingBefore.end()},
      {"WH", wh::kHorses.offset + wh::kHorses.count * wh::kHorses.size},
      {"AV", av::kReason.end() /* 76 */},
      {"JC", jc::kApprenticeBefore.end()},
      {"TC", tc::kOldStartTime.end()},
      {"CC", 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(RecordLength(c.type), c.last_field_end + common::kLineEndLength);
  }
  // A type with no layout reports a length of 0.
  EXPECT_EQ(RecordLength("XX"), 0);
  // Odds blocks are followed directly by their vote totals.
  EXPECT_EQ(o1::kBracketQuinella.block.offset + 36 * 9, o1::kWinVotes.offset);
  EXPECT_EQ(o6::kTrifecta.block.offset + 4896 * 17, o6::kVotes.offset);
  EXPECT_EQ(hr::kQuinellaPlace.block.Entry(6).end(), 405);  // 405-452 hold no payout block
}

TEST(RecordFormatsTest, BuilderWritesFieldsTheViewReadsBack) {
  RecordBuilder se("SE");
  se.SetHeader('7', "20240301")
      .SetRace("20240310", 6, 2, 4, 11)
      .SetNumber(se::kHorseNumber, 5)
      .Set(se::kRegistrationNumber, "2019104567")
      .SetUtf8(se::kHorseName, "テストホース")
      .SetNumber(se::kWeightCarried, 570);
  ASSERT_TRUE(se.ok());
  const std::string& bytes = se.bytes();
  // 553 bytes of fields plus the 2-byte CR LF, matching the SE entry in the layout test.
  ASSERT_EQ(bytes.size(), 555u);
  EXPECT_EQ(bytes.substr(0, 11), "SE720240301");
  EXPECT_EQ(bytes.substr(553), "\r\n");

  RecordView view = se.view();
  EXPECT_EQ(view.Type(), "SE");
  EXPECT_EQ(view.DataKind(), '7');
  EXPECT_EQ(view.Text(common::kRaceId), "2024031006020411");
  // The race id 2024031006020411 gives the race key 202403100611: date, course 06 and race 11,
  // without the meeting 02 and day 04.
  EXPECT_EQ(view.MakeRaceKey().view(), "202403100611");
  // The by-horse key is the registration number, then the race key, then horse number 05; the
  // by-race key puts the race key first.
  EXPECT_EQ(view.MakeByHorseKey().view(), "201910456720240310061105");
  EXPECT_EQ(view.MakeByRaceKey().view(), "202403100611052019104567");
  EXPECT_EQ(view.TextUtf8(se::kHorseName), "テストホース");
  EXPECT_EQ(view.NumberOr(se::kWeightCarried, -1), 570);
  EXPECT_EQ(view.Text(se::kWeightCarried), "570");
  EXPECT_TRUE(view.IsBlank(se::kOwnerName));
  EXPECT_EQ(view.NumberOr(se::kOwnerName, -1), -1);  // blanks are not a number
}

TEST(RecordFormatsTest, BuilderRefusesValuesThatDoNotFit) {
  const struct {
    const char* name;
    void (*apply)(RecordBuilder&);
  } cases[] = {
      {"text too long", [](RecordBuilder& b) { b.Set(se::kHorseNumber, "123"); }},
      {"number too wide", [](RecordBuilder& b) { b.SetNumber(se::kHorseNumber, 100); }},
      {"negative number", [](RecordBuilder& b) { b.SetNumber(se::kHorseNumber, -1); }},
      {"field over the line end",
       [](RecordBuilder& b) {
         // A 2-byte field at 552 would overlap the CR LF that starts at 553.
         b.Set(Field{552, 2}, "12");
       }},
      {"field beyond the record",
       [](RecordBuilder& b) {
         b.Set(Field{600, 2}, "12");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordBuilder builder("SE");
    // The bytes are copied first so the check can show that a refused Set changes none of them.
    const std::string before = builder.bytes();
    c.apply(builder);
    EXPECT_FALSE(builder.ok());
    EXPECT_EQ(builder.bytes(), before);
  }
  EXPECT_FALSE(RecordBuilder("ZZ").ok());
}

TEST(RecordFormatsTest, ViewOfShortBytesReadsNothingPastTheEnd) {
  // Only 9 bytes, fewer than the header's creation-date field needs, so every read of that field
  // must fail or come back empty.
  RecordView view(std::string_view("SE7202403", 9));
  EXPECT_EQ(view.Type(), "SE");
  EXPECT_EQ(view.Text(common::kCreationDate), "");
  EXPECT_FALSE(view.IsDigits(common::kCreationDate));
  int64_t value = 42;
  EXPECT_FALSE(view.Number(common::kCreationDate, value));
  // A failed Number leaves the caller's value as it was.
  EXPECT_EQ(value, 42);
  // A default view has no bytes, so DataKind answers '\0'.
  EXPECT_EQ(RecordView().DataKind(), '\0');
}

TEST(RecordFormatsTest, Utf8TextDropsTrailingAsciiAndFullWidthBlanks) {
  RecordBuilder ra("RA");
  // The trailing full-width blanks must be trimmed from the converted text.
  ra.SetUtf8(ra::kRaceName, "有馬記念　　");
  ASSERT_TRUE(ra.ok());
  EXPECT_EQ(ra.view().TextUtf8(ra::kRaceName), "有馬記念");
  // A trailing 0x81 0x40 that is the second half of a character plus '@' is not a blank.
  RecordBuilder odd("RA");
  odd.Set(ra::kRaceName, std::string("\x82\x81\x40", 3));
  EXPECT_EQ(odd.view().TextUtf8(ra::kRaceName), "ａ@");
}

}  // namespace
}  // namespace turfline::records
