#include "foundation/General.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

// ---- Frames

// Horses per frame for every field size, written out from the rule "every frame gets one horse, then
// frames are filled from frame 8 downwards with a second horse, then with a third". Fields of fewer
// than 8 runners answer 1 for the empty frames too.
constexpr const char* kHorsesPerFrame[19] = {
    "11111111",  // 0
    "11111111", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
    "11111112",  // 9
    "11111122", "11111222", "11112222", "11122222", "11222222", "12222222", "22222222",
    "22222223",  // 17
    "22222233",  // 18
};

TEST(FrameTest, HorsesInFrameMatchesTheFillingRuleForEveryFieldSize) {
  for (int n = 1; n <= 18; ++n) {
    int total = 0;
    for (int frame = 1; frame <= 8; ++frame) {
      const int expected = kHorsesPerFrame[n][frame - 1] - '0';
      EXPECT_EQ(HorsesInFrame(frame, n), expected) << "frame " << frame << ", field " << n;
      total += expected;
    }
    if (n >= 8) {
      EXPECT_EQ(total, n) << "the table itself, field " << n;
    }
  }
  EXPECT_EQ(HorsesInFrame(0, 18), 1);
  EXPECT_EQ(HorsesInFrame(9, 18), 1);
}

TEST(FrameTest, FrameOfHorseFollowsTheFrameSizesForEveryFieldSize) {
  for (int n = 1; n <= 18; ++n) {
    // Horse numbers are handed out in frame order.
    std::vector<int> expected_frame = {0};
    if (n <= 8) {
      for (int h = 1; h <= n; ++h)
        expected_frame.push_back(h);
    } else {
      for (int frame = 1; frame <= 8; ++frame) {
        for (int i = 0; i < kHorsesPerFrame[n][frame - 1] - '0'; ++i)
          expected_frame.push_back(frame);
      }
    }
    for (int h = 1; h <= n; ++h)
      EXPECT_EQ(FrameOfHorse(h, n), expected_frame[h]) << "horse " << h << ", field " << n;
  }
}

TEST(FrameTest, EdgeCases) {
  const struct {
    int horse, field, frame;
  } cases[] = {
      {3, 14, 3},
      {4, 14, 3},
      {2, 15, 2},
      {3, 15, 2},
      {17, 17, 8},
      {15, 18, 7},
      {16, 18, 8},
      {5, 5, 5},
      {16, 9, 8},
      {17, 12, 8},
      {18, 1, 8},
      {0, 10, 0},
      {19, 18, 0},
      {-1, 18, 0},
      // A horse number beyond the field stays inside frames 1-8.
      {15, 10, 8},
      {12, 5, 8},
      {9, 0, 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameOfHorse(c.horse, c.field), c.frame) << "horse " << c.horse << ", field " << c.field;
  for (int n = 0; n <= 20; ++n) {
    for (int h = 1; h <= 18; ++h) {
      const int frame = FrameOfHorse(h, n);
      EXPECT_TRUE(frame >= 1 && frame <= 8) << "horse " << h << ", field " << n;
    }
  }
}

TEST(FrameTest, HorsesInFrameEdgeCases) {
  EXPECT_EQ(HorsesInFrame(8, 16), 2);
  EXPECT_EQ(HorsesInFrame(8, 17), 3);
  EXPECT_EQ(HorsesInFrame(7, 17), 2);
  EXPECT_EQ(HorsesInFrame(1, 15), 1);
  EXPECT_EQ(HorsesInFrame(1, 16), 2);
}

// ---- Combinations and money

TEST(CombinationTextTest, EveryBetType) {
  const struct {
    int type, a, b, c;
    std::optional<std::string> text;
  } cases[] = {
      {1, 5, 0, 0, "05"},          {2, 12, 0, 0, "12"},        {3, 1, 8, 0, "1-8"},
      {3, 10, 2, 0, "10-2"},       {4, 3, 7, 0, "03-07"},      {5, 11, 18, 0, "11-18"},
      {6, 3, 7, 0, "03>07"},       {7, 1, 5, 12, "01-05-12"},  {8, 3, 1, 12, "03>01>12"},
      {8, 100, 1, 2, "100>01>02"}, {0, 1, 2, 3, std::nullopt}, {9, 1, 2, 3, std::nullopt},
      {-1, 1, 2, 3, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CombinationText(c.type, c.a, c.b, c.c), c.text) << "bet type " << c.type;
}

TEST(RoundTo100Test, Modes) {
  const int max = std::numeric_limits<int>::max();
  const struct {
    int amount, mode, rounded;
  } cases[] = {
      {1250, 2, 1300},
      {1249, 2, 1200},
      {1201, 0, 1300},
      {1299, 1, 1200},
      {150, 2, 200},
      {149, 2, 100},
      {1200, 0, 1200},
      {1200, 1, 1200},
      {1200, 2, 1200},
      {0, 0, 0},
      {1, 0, 100},
      {99, 1, 0},
      {150, 7, 200},
      {150, -1, 200},
      {-150, 2, -200},
      {-149, 2, -100},
      {-150, 0, -100},
      {-150, 1, -200},
      // Beyond the range of int: the nearest multiple of 100 inside it.
      {max, 0, 2147483600},
      {max, 2, 2147483600},
      {max, 1, 2147483600},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundTo100(c.amount, c.mode), c.rounded) << c.amount << " mode " << c.mode;
}

TEST(PayoutAmountTest, RoundsOddsHalfToEvenAndTruncatesTheAmount) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  const struct {
    int64_t stake;
    double odds;
    int64_t amount;
  } cases[] = {
      {300, 12.3, 3690},
      {150, 1.5, 225},
      {105, 1.1, 115},  // 115.5 truncated
      {100, 0.25, 20},  // 2.5 tenths to the even 2
      {100, 0.75, 80},  // 7.5 tenths to the even 8
      {100, 1.04, 100},
      {100, 1.06, 110},
      {0, 12.3, 0},
      {5'000'000'000, 999999.9, 4'999'999'500'000'000},  // beyond 32 bits
      {max, 2.0, max},
      {max / 2, 100.0, max},
      {100, std::numeric_limits<double>::quiet_NaN(), 0},
      {100, std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PayoutAmount(c.stake, c.odds), c.amount) << c.stake << " x " << c.odds;
}

TEST(PayoutAmountTest, EveryOddsValueInTenthsPaysExactly) {
  // Odds are kept as tenths (25 = 2.5); the division by 10 must never cost a yen.
  for (int tenths = 1; tenths <= 9'999'999; ++tenths) {
    const int64_t amount = PayoutAmount(100, tenths / 10.0);
    if (amount != int64_t{10} * tenths) {
      ADD_FAILURE() << "odds " << tenths << " tenths pays " << amount;
      break;
    }
  }
}

// ---- Code tables

TEST(CodeTableTest, Courses) {
  const struct {
    Code code;
    const char* name;
    const char* short_name;
  } cases[] = {
      {1, "札幌", "札幌"},      {"05", "東京", "東京"}, {10, "小倉", "小倉"}, {30, "門別", "門別"},
      {32, "岩見沢", "岩見"},   {40, "宇都宮", "宇都"}, {44, "大井", "大井"}, {48, "名古屋", "名古"},
      {49, "紀三井寺", "紀三"}, {58, "札幌", "札幌"},   {61, "中京", "中京"}, {81, "北見", "北見"},
      {82, "岩見沢", "岩見"},   {"84", "旭川", "旭川"}, {0, "？？", "？？"},  {11, "？？", "？？"},
      {29, "？？", "？？"},     {62, "？？", "？？"},   {85, "？？", "？？"}, {"x1", "？？", "？？"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CourseName(c.code), c.name) << c.code.value();
    EXPECT_EQ(CourseShortName(c.code), c.short_name) << c.code.value();
  }
  for (int code = 0; code <= 99; ++code)
    EXPECT_EQ(IsBanei(code), code >= 81 && code <= 84) << code;
  EXPECT_TRUE(IsBanei("83"));
  EXPECT_FALSE(IsBanei("8x"));
}

TEST(CodeTableTest, CodeTextsReadAsDecimal) {
  EXPECT_EQ(Code("07").value(), 7);
  EXPECT_EQ(Code(" 12 ").value(), 12);
  EXPECT_EQ(Code("").value(), 0);
  EXPECT_EQ(Code("1a").value(), 0);
  EXPECT_EQ(Code(std::string("703")).value(), 703);
}

TEST(CodeTableTest, Tracks) {
  const struct {
    int track;
    const char* name;
    int kind, surface;
  } cases[] = {
      {9, "", 0, 0},        {10, "芝", 1, 1},     {22, "芝", 1, 1},     {91, "芝", 1, 1},
      {23, "ダート", 2, 2}, {26, "ダート", 2, 2}, {29, "ダート", 2, 2}, {92, "ダート", 2, 2},
      {27, "サンド", 0, 0}, {28, "サンド", 0, 0}, {30, "", 0, 0},       {50, "", 0, 0},
      {51, "障害", 3, 1},   {59, "障害", 3, 1},   {60, "", 0, 0},       {90, "ばんえい", 4, 0},
      {93, "", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrackSurfaceName(c.track), c.name) << c.track;
    EXPECT_EQ(TrackSurfaceKind(c.track), c.kind) << c.track;
    EXPECT_EQ(TrackSurface(c.track), c.surface) << c.track;
    EXPECT_EQ(PickBySurface(c.track, 11, 22), c.surface == 1 ? 11 : (c.surface == 2 ? 22 : 0)) << c.track;
  }
  EXPECT_EQ(TrackSurfaceName("17"), "芝");
}

TEST(CodeTableTest, AdjustTrackCode) {
  const DateTime before{2012, 3, 2, 23, 59, 59};
  const DateTime on{2012, 3, 3};
  const struct {
    const char* course;
    int track;
    DateTime date;
    int adjusted;
  } cases[] = {
      {"07", 11, before, 91}, {"07", 23, before, 92}, {"07", 11, on, 11}, {"07", 23, on, 23},
      {"07", 17, before, 17}, {"06", 11, before, 11}, {"30", 26, on, 24}, {"30", 26, before, 24},
      {"30", 23, on, 23},     {"31", 26, on, 26},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AdjustTrackCode(c.course, c.track, c.date), c.adjusted) << c.course << " " << c.track;
}

TEST(CodeTableTest, HorseTexts) {
  const struct {
    int sex, age;
    const char* text;
  } sex_ages[] = {{1, 3, "牡3"}, {2, 4, "牝4"}, {3, 10, "ｾﾝ10"}, {1, 0, "牡"}, {4, 3, "3"}, {0, 0, ""}};
  for (const auto& c : sex_ages)
    EXPECT_EQ(SexAgeText(c.sex, c.age), c.text);
  EXPECT_EQ(SexName("3"), "ｾﾝ");

  const struct {
    int code;
    const char* colour;
  } colours[] = {{0, ""}, {1, "栗毛"}, {2, "栃栗毛"}, {7, "芦毛"}, {10, "青粕毛"}, {11, "白毛"}, {12, ""}};
  for (const auto& c : colours)
    EXPECT_EQ(CoatColourName(c.code), c.colour) << c.code;

  const struct {
    int code;
    const char* symbol;
  } symbols[] = {{0, ""},
                 {1, "(抽)"},
                 {2, "[抽]"},
                 {12, "(父)(市)(地)"},
                 {13, "？"},
                 {14, "？"},
                 {15, "(招)"},
                 {19, "(招)(父)(市)"},
                 {27, "(父)[外]"},
                 {28, "？"},
                 {31, "(持)"},
                 {40, "(父)(外)(地)"},
                 {41, "(父)(外)[地]"},
                 {42, "？"}};
  for (const auto& c : symbols)
    EXPECT_EQ(HorseSymbolText(c.code), c.symbol) << c.code;

  const struct {
    int code;
    const char* name;
  } abnormalities[] = {{0, ""},     {1, "取消"}, {2, "除外"}, {3, "除外"}, {4, "中止"},
                       {5, "失格"}, {6, "再騎"}, {7, "降着"}, {8, ""}};
  for (const auto& c : abnormalities)
    EXPECT_EQ(AbnormalityName(c.code), c.name) << c.code;
}

TEST(CodeTableTest, RaceTexts) {
  const struct {
    int code;
    const char* name;
  } conditions[] = {{5, "１勝"},   {10, "２勝"},  {16, "３勝"}, {701, "新馬"}, {702, "未出"},
                    {703, "未勝"}, {999, "OPEN"}, {0, "    "},  {704, "    "}};
  for (const auto& c : conditions)
    EXPECT_EQ(ConditionName(c.code), c.name) << c.code;

  const struct {
    int code;
    const char* name;
  } race_types[] = {{11, "2歳"},
                    {13, "3歳以上"},
                    {18, "障害3歳以上"},
                    {19, "障害4歳以上"},
                    {21, "アラ2歳"},
                    {24, "アラ4歳以上"},
                    {15, ""},
                    {0, ""}};
  for (const auto& c : race_types)
    EXPECT_EQ(RaceTypeName(c.code), c.name) << c.code;

  const struct {
    int code;
    const char* weather;
    const char* going;
  } conditions_of_day[] = {{0, "　", "　"},     {1, "晴", "良"}, {2, "曇", "稍重"}, {3, "雨", "重"},
                           {4, "小雨", "不良"}, {5, "雪", "　"}, {6, "小雪", "　"}, {7, "　", "　"}};
  for (const auto& c : conditions_of_day) {
    EXPECT_EQ(WeatherName(c.code), c.weather) << c.code;
    EXPECT_EQ(GoingName(c.code), c.going) << c.code;
  }
}

TEST(CodeTableTest, BetTypes) {
  const char* names[] = {"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"};
  const char* padded[] = {"単勝　", "複勝　", "枠連　", "馬連　", "ワイド", "馬単　", "3連複", "3連単"};
  for (int type = 1; type <= 8; ++type) {
    EXPECT_EQ(BetTypeName(type), names[type - 1]);
    EXPECT_EQ(BetTypePaddedName(type), padded[type - 1]);
  }
  for (int type : {0, 9, -1}) {
    EXPECT_EQ(BetTypeName(type), std::nullopt);
    EXPECT_EQ(BetTypePaddedName(type), std::nullopt);
  }
}

// ---- Numbers and texts

TEST(GeneralTextTest, WeightChange) {
  const struct {
    const char* sign;
    const char* difference;
    const char* decimal;
    const char* hex;
  } cases[] = {
      {"+", "004", "+4", "+4"},   {"-", "012", "-12", "-18"}, {" ", "000", "0", "0"},
      {"+", "999", "---", "---"}, {" ", "   ", "初", "初"},   {"", "", "", ""},
      {"+", "00A", "", "+10"},    {"-", "01F", "", "-31"},    {" + ", "020", "+20", "+32"},
      {"+", "x", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WeightChangeText(c.sign, c.difference), c.decimal) << c.difference;
    EXPECT_EQ(WeightChangeTextHex(c.sign, c.difference), c.hex) << c.difference;
  }
}

TEST(GeneralTextTest, ReadNumberByCode) {
  const struct {
    char code;
    const char* text;
    int fallback, value;
  } cases[] = {
      {'A', "1F", 0, 31},  {'I', "10", 0, 16}, {'E', "ff", 0, 255}, {'J', "10", 0, 10},   {'@', "10", 0, 10},
      {'0', "1F", -1, -1}, {'A', "", 7, 7},    {'A', "G", 7, 7},    {'1', "0042", 0, 42},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadNumberByCode(c.code, c.text, c.fallback), c.value) << c.code << " " << c.text;
}

TEST(GeneralTextTest, OrderPairAndSortTriple) {
  EXPECT_EQ(OrderPair(7, 3), std::pair(3, 7));
  EXPECT_EQ(OrderPair(3, 7), std::pair(3, 7));
  EXPECT_EQ(OrderPair(5, 5), std::pair(5, 5));
  const int orders[][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
  for (const auto& o : orders)
    EXPECT_EQ(SortTriple(o[0] * 5, o[1] * 5, o[2] * 5), (Triple{5, 10, 15}));
  EXPECT_EQ(SortTriple(4, 1, 4), (Triple{1, 4, 4}));
}

TEST(GeneralTextTest, IsInteger) {
  const struct {
    const char* text;
    bool integer;
  } cases[] = {{"123", true},        {"-5", true},          {"+5", true},          {" 42 ", true},
               {"2147483647", true}, {"-2147483648", true}, {"2147483648", false}, {"-2147483649", false},
               {"", false},          {"-", false},          {"12a", false},        {"1.5", false},
               {"1 2", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsInteger(c.text), c.integer) << "'" << c.text << "'";
}

TEST(GeneralTextTest, FlagListText) {
  EXPECT_EQ(FlagListText("100011000000000000"), "1,5,6");
  EXPECT_EQ(FlagListText("000000000000000000"), "");
  EXPECT_EQ(FlagListText("11111111111111111111"), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18");
  EXPECT_EQ(FlagListText("0001"), "4");
  EXPECT_EQ(FlagListText(""), "");
}

TEST(GeneralTextTest, ColorToHtml) {
  EXPECT_EQ(ColorToHtml(255), "#FF0000");
  EXPECT_EQ(ColorToHtml(0x00FF00), "#00FF00");
  EXPECT_EQ(ColorToHtml(0xFF0000), "#0000FF");
  EXPECT_EQ(ColorToHtml(0x123456), "#563412");
  EXPECT_EQ(ColorToHtml(0), "#000000");
}

TEST(GeneralTextTest, DateTextInParens) {
  EXPECT_EQ(DateTextInParens("01  20240315"), "01 (2024年03月15日)");
  EXPECT_EQ(DateTextInParens("01  20249915"), "01 (2024年)");
  EXPECT_EQ(DateTextInParens("01  20240399"), "01 (2024年03月)");
  EXPECT_EQ(DateTextInParens("01  2024"), "01 (2024年月日)");
}

// ---- Dates

TEST(GeneralDateTest, IsValidDate) {
  const struct {
    int y, m, d;
    bool valid;
  } cases[] = {
      {1900, 2, 29, false}, {2000, 2, 29, true},   {2024, 2, 29, true},  {2023, 2, 29, false},
      {2023, 2, 28, true},  {2023, 4, 30, true},   {2023, 4, 31, false}, {2023, 6, 31, false},
      {2023, 9, 31, false}, {2023, 11, 31, false}, {2023, 12, 31, true}, {2023, 1, 31, true},
      {2023, 13, 1, false}, {0, 1, 1, false},      {2023, 0, 1, false},  {2023, 1, 0, false},
      {2023, 1, 32, false}, {-1, 1, 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidDate(c.y, c.m, c.d), c.valid) << c.y << "-" << c.m << "-" << c.d;
}

TEST(GeneralDateTest, PeriodStartAndEnd) {
  using D = std::optional<DateTime>;
  const struct {
    int y, m, d;
    D start, end;
  } cases[] = {
      {0, 0, 0, DateTime{1986, 1, 1}, DateTime{2099, 12, 31}},
      {1985, 5, 5, DateTime{1986, 1, 1}, DateTime{1985, 5, 5}},
      {2024, 0, 0, DateTime{2024, 1, 1}, DateTime{2024, 12, 31}},
      {2024, 0, 15, DateTime{2024, 1, 1}, DateTime{2024, 12, 31}},
      {2024, 2, 0, DateTime{2024, 2, 1}, DateTime{2024, 2, 29}},
      {2023, 2, 0, DateTime{2023, 2, 1}, DateTime{2023, 2, 28}},
      {2024, 4, 0, DateTime{2024, 4, 1}, DateTime{2024, 4, 30}},
      {2024, 3, 15, DateTime{2024, 3, 15}, DateTime{2024, 3, 15}},
      {2023, 2, 29, std::nullopt, std::nullopt},
      {2024, 13, 0, std::nullopt, std::nullopt},
      {2024, 4, 31, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PeriodStart(c.y, c.m, c.d), c.start) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(PeriodEnd(c.y, c.m, c.d), c.end) << c.y << "-" << c.m << "-" << c.d;
  }
}

// ---- Shift-JIS trimming

TEST(TrimBlanksTest, StepsByCharacters) {
  const std::string space = "\x81\x40";  // full-width space
  const std::string a = "\x83\x41";      // ア: its second byte is 'A'
  const std::string me = "\x83\x81";     // メ: its second byte is a lead byte
  const struct {
    std::string in, out;
  } cases[] = {
      {"  abc  ", "abc"},
      {space + "abc" + space, "abc"},
      {space + space, ""},
      {"", ""},
      {a + " ", a},
      {a + space, a},
      {space + a + space + a + space, a + space + a},
      // メ followed by '@': the bytes 0x81 0x40 straddle two characters and are no full-width space.
      {me + "@", me + "@"},
      {" " + me + "@" + space, me + "@"},
      // A damaged character whose second byte is an ASCII blank is not cut in half.
      {std::string("\x83 "), std::string("\x83 ")},
      {"ab\x83", "ab\x83"},
      {std::string("\x00\x1f\x7fx\x7f", 5), "x"},
      {"\xb1 ", "\xb1"},  // half-width katakana is one byte
      {"\t" + std::string("\x8d\x95") + "\r\n", "\x8d\x95"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrimBlanks(c.in), c.out) << "'" << c.in << "'";
}

TEST(SilksImageNameTest, HexOfTheTrimmedBytes) {
  EXPECT_EQ(SilksImageName("\x81\x40\x8d\x95\x81\x40"), "f8D95.bmp");
  EXPECT_EQ(SilksImageName(" \x94\x92\x81\x41\x90\xd4 "), "f9492814190D4.bmp");
  EXPECT_EQ(SilksImageName("   "), "f.bmp");
}

// ---- Files and folders

class GeneralFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return dir_.Path(relative); }
  bool Exists(const std::string& relative) { return fs_.Exists(Path(relative)); }

  TempDir dir_;
  IFileSystem& fs_ = DefaultFileSystem();
};

TEST_F(GeneralFileTest, DeleteFilesInKeepsFoldersAndHiddenFiles) {
  WriteFileBytes(Path("a.txt"), "a");
  WriteFileBytes(Path("b.dat"), "b");
  WriteFileBytes(Path(".hidden"), "h");
  WriteFileBytes(Path("sub/c.txt"), "c");
  DeleteFilesIn(fs_, dir_.path());
  EXPECT_FALSE(Exists("a.txt"));
  EXPECT_FALSE(Exists("b.dat"));
  EXPECT_TRUE(Exists(".hidden"));
  EXPECT_TRUE(Exists("sub/c.txt"));
  DeleteFilesIn(fs_, Path("missing"));  // no folder, nothing to do
}

class RecordingTrash final : public ITrash {
 public:
  std::error_code MoveToTrash(const std::string& path) override {
    moved.push_back(path);
    return fail ? std::make_error_code(std::errc::permission_denied) : std::error_code{};
  }
  std::vector<std::string> moved;
  bool fail = false;
};

TEST_F(GeneralFileTest, ClearFolderTrashesFoldersAndDeletesFiles) {
  WriteFileBytes(Path("box/a.txt"), "a");
  WriteFileBytes(Path("box/.hidden"), "h");
  WriteFileBytes(Path("box/sub/c.txt"), "c");
  WriteFileBytes(Path("box/sub2/d.txt"), "d");
  RecordingTrash trash;
  trash.fail = true;  // what cannot go to the trash stays
  ClearFolder(fs_, Path("box"), trash);
  std::sort(trash.moved.begin(), trash.moved.end());
  EXPECT_EQ(trash.moved, (std::vector<std::string>{Path("box/sub"), Path("box/sub2")}));
  EXPECT_FALSE(Exists("box/a.txt"));
  EXPECT_FALSE(Exists("box/.hidden"));
  EXPECT_TRUE(Exists("box/sub/c.txt"));
  EXPECT_TRUE(Exists("box"));
}

TEST_F(GeneralFileTest, EnsureFileAndFolder) {
  EXPECT_TRUE(EnsureFile(fs_, Path("x/y/z.txt")));
  uint64_t size = 1;
  ASSERT_FALSE(fs_.FileSize(Path("x/y/z.txt"), size));
  EXPECT_EQ(size, 0u);

  WriteFileBytes(Path("keep.txt"), "contents");
  EXPECT_TRUE(EnsureFile(fs_, Path("keep.txt")));
  EXPECT_EQ(testing::ReadFileBytes(Path("keep.txt")), "contents");

  EXPECT_TRUE(EnsureFolderOf(fs_, Path("p/q/file.dat")));
  EXPECT_TRUE(fs_.IsDirectory(Path("p/q")));
  EXPECT_FALSE(Exists("p/q/file.dat"));

  // A file where a folder should be: reported, not answered with yes.
  EXPECT_FALSE(EnsureFile(fs_, Path("keep.txt/inner.txt")));
  EXPECT_FALSE(EnsureFolderOf(fs_, Path("keep.txt/inner.txt")));
  EXPECT_FALSE(EnsureFile(fs_, Path("x/y")));  // a folder is no file
}

TEST_F(GeneralFileTest, ListFilesAppendsFileNamesOnly) {
  WriteFileBytes(Path("b.txt"), "");
  WriteFileBytes(Path("a.txt"), "");
  WriteFileBytes(Path("sub/c.txt"), "");
  std::vector<std::string> names = {"earlier"};
  ListFiles(fs_, dir_.path(), names);
  EXPECT_EQ(names, (std::vector<std::string>{"earlier", "a.txt", "b.txt"}));
  ListFiles(fs_, Path("missing"), names);
  EXPECT_EQ(names.size(), 3u);
}

TEST_F(GeneralFileTest, SameFileContents) {
  const std::string big(200'000, 'x');
  std::string big_changed = big;
  big_changed[150'000] = 'y';
  WriteFileBytes(Path("a"), "same bytes");
  WriteFileBytes(Path("b"), "same bytes");
  WriteFileBytes(Path("c"), "same bytez");
  WriteFileBytes(Path("d"), "same bytes!");
  WriteFileBytes(Path("e"), "");
  WriteFileBytes(Path("f"), "");
  WriteFileBytes(Path("big1"), big);
  WriteFileBytes(Path("big2"), big);
  WriteFileBytes(Path("big3"), big_changed);
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"a", "b", true},       {"a", "c", false},       {"a", "d", false},
      {"e", "f", true},       {"a", "missing", false}, {"missing", "missing", false},
      {"big1", "big2", true}, {"big1", "big3", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SameFileContents(fs_, Path(c.a), Path(c.b)), c.same) << c.a << " " << c.b;
}

// ---- Images

TEST(CourseImagePathTest, TakesTheFileNamePartOnly) {
  EXPECT_EQ(CourseImagePath("/prog", "05160011.gif"), "/prog/CourseImage/05160011.gif");
  EXPECT_EQ(CourseImagePath("/prog", "x/y/05160011.gif"), "/prog/CourseImage/05160011.gif");
  EXPECT_EQ(CourseImagePath("/prog", "C:\\JV\\img\\05160011.gif"), "/prog/CourseImage/05160011.gif");
  EXPECT_EQ(CourseImagePath("/prog", "../.."), "");
  EXPECT_EQ(CourseImagePath("/prog", "dir/"), "");
}

TEST_F(GeneralFileTest, FindCourseImagePicksTheLatestValidDiagram) {
  for (const char* name :
       {"0516001120100101.gif", "0516001120150601.gif", "0516001120200101.GIF", "0516001120180101.bmp",
        "0518001120160101.gif", "05160011abcdefgh.gif", "0516002320170101.gif"}) {
    WriteFileBytes(Path("CourseImage/") + name, "");
  }
  const std::string folder = Path("CourseImage/");
  const struct {
    int track;
    DateTime date;
    std::string found;
  } cases[] = {
      {11, {2016, 1, 1}, folder + "0516001120150601.gif"},
      {11, {2015, 6, 1}, folder + "0516001120150601.gif"},  // valid from that very day
      {11, {2015, 5, 31}, folder + "0516001120100101.gif"},
      {11, {2021, 1, 1}, folder + "0516001120200101.GIF"},
      {11, {2009, 12, 31}, ""},
      {23, {2018, 1, 1}, folder + "0516002320170101.gif"},
      {24, {2018, 1, 1}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindCourseImage(fs_, dir_.path(), "05", 1600, c.track, c.date), c.found) << c.track;
  EXPECT_EQ(FindCourseImage(fs_, Path("nowhere"), "05", 1600, 11, {2016, 1, 1}), "");
}

}  // namespace
}  // namespace turfline
