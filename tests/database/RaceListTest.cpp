/*
 * Tests the race list built from meeting lines of date, course, race, start time and runners. The
 * lines set today and tomorrow flags for central and local, the flags give the area items, an area
 * filters and orders the lines, and BuildRaceList turns the lines into named entries by looking
 * each race up in RA.DAT. The pure functions are checked against tables with kToday fixed at
 * 2024-03-10. The database tests store RA records with a sorted index through the shared fixture
 * before listing.
 */
#include "database/RaceList.h"

#include <algorithm>
#include <map>

#include "database/DatabaseFixture.h"

namespace turfline::testing {
namespace {

const DateTime kToday{2024, 3, 10};

// A race record with its start time and registered runners.
std::string Race(const char* date, int course, int race, const char* start, char kind = '2') {
  records::RecordBuilder b("RA");
  b.SetHeader(kind, "20240301").SetRace(date, course, 1, 1, race);
  b.Set(records::ra::kStartTime, start).SetNumber(records::ra::kRegisteredRunners, 16);
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

class RaceListTest : public DatabaseFixture {
 protected:
  // Writes the races into RA.DAT with their index in key order.
  void StoreRaces(const std::vector<std::string>& races) {
    std::map<std::string, int> keys;
    std::string data;
    for (size_t i = 0; i < races.size(); ++i) {
      data += races[i];
      // The key is the 8, 2 and 2 characters at offsets 11, 19 and 25 of the record. The map sorts
      // these keys, so the index is written in key order whatever the order of the races.
      keys[races[i].substr(11, 8) + races[i].substr(19, 2) + races[i].substr(25, 2)] = static_cast<int>(i);
    }
    std::string index;
    for (const auto& [key, number] : keys)
      index += Line(key, number);
    // The RA file is closed before its bytes are replaced, and the index is reopened afterwards
    // against the new contents.
    reader_->CloseRAFile();
    WriteData("RA/RA.DAT", data);
    WriteData("RA/RA.IDX", index);
    ASSERT_EQ(reader_->ReopenIndex(IndexKind::kRA), 0);
  }
  static std::vector<std::string> Texts(const std::vector<RaceListLine>& list) {
    std::vector<std::string> texts;
    for (const auto& line : list)
      texts.push_back(line.text);
    return texts;
  }
};

TEST(MeetingFlagsTest, DatesAndCoursesSetTheirFlags) {
  const struct {
    const char* line;
    MeetingFlags flags;
  } cases[] = {
      {"202403100501", {true, false, false, false}},  // today, course 05
      {"202403101001", {true, false, false, false}},  // course 10 is central
      {"202403101101", {false, true, false, false}},  // course 11 is local
      {"202403090501", {}},                           // yesterday sets nothing
      {"202403080501", {false, false, true, false}},  // the day before yesterday counts as tomorrow
      {"202403114401", {false, false, false, true}},  // tomorrow, local
      {"20240310xx01", {true, false, false, false}},  // an unreadable course counts as 0
  };
  // Each line is read on its own, so every expectation is the flags of one line against kToday.
  for (const auto& c : cases)
    EXPECT_EQ(ReadMeetingFlags({c.line}, kToday), c.flags) << c.line;
}

TEST(MeetingFlagsTest, AreaItemsFollowTheFlags) {
  using Items = std::vector<std::string>;
  const struct {
    MeetingFlags flags;
    Items items;
  } cases[] = {
      {{}, {}},
      {{true, false, false, false}, {"中央"}},
      {{true, true, false, false}, {"中央", "地方", "中央・地方"}},
      {{false, false, true, true}, {"明日の中央", "明日の地方", "明日の中央・地方"}},
      {{true, true, true, true},
       {"中央", "地方", "中央・地方", "明日の中央", "明日の地方", "明日の中央・地方"}},
      {{false, true, true, false}, {"地方", "明日の中央"}},
  };
  // The combined item appears only when central and local are both set for the same day. Local
  // today with central tomorrow gives two items and no combination.
  for (const auto& c : cases)
    EXPECT_EQ(DisplayAreaItems(c.flags), c.items);
}

TEST(MeetingLinesTest, OrdersKeepTheLinesAndInterleaveByTime) {
  std::vector<std::string> lines = {"202403104403150012", "202403100501100016", "202403104401101012",
                                    "202403100502103516"};
  // Order 0 sorts by the whole line, so course comes before race. Order 1 sorts by the start time
  // in characters 12 to 15, so 1000, 1010, 1035 and 1500 interleave courses 05 and 44.
  SortMeetingLines(lines, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"202403100501100016", "202403100502103516", "202403104401101012",
                                             "202403104403150012"}));
  SortMeetingLines(lines, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"202403100501100016", "202403104401101012", "202403100502103516",
                                             "202403104403150012"}));
}

TEST(MeetingLinesTest, AreaFilter) {
  const struct {
    const char* area;
    const char* line;
    bool listed;
  } cases[] = {
      {"中央", "202403100501", true},        {"中央", "202403104401", false},
      {"地方", "202403104401", true},        {"中央・地方", "202403104401", true},
      {"中央・地方", "202403110501", false}, {"明日の中央", "202403110501", true},
      {"明日の中央", "202403090501", false},  // yesterday is never listed
      {"明日の地方", "202403114401", true},  {"明日の中央・地方", "202403080501", true},
      {"2024/03/02", "202403020501", true},  {"unknown", "202403100501", false},
  };
  // An area written as YYYY/MM/DD lists only the lines of that day, and an unknown area lists
  // nothing.
  for (const auto& c : cases)
    EXPECT_EQ(PassesAreaFilter(c.area, c.line, kToday), c.listed) << c.area << " " << c.line;
}

TEST(MeetingLinesTest, ChosenAreaPrefersTheStoredOneThenTheSetups) {
  const MeetingFlags both_today{true, true, false, false};
  const MeetingFlags local_today{false, true, false, false};
  const std::vector<std::string> items = DisplayAreaItems(both_today);
  // The stored area is kept when it is among the items. When it is not, as with 明日の中央, the two
  // today flags lead to 中央・地方.
  EXPECT_EQ(ChooseDisplayArea(items, "地方", both_today, 1, 1), "地方");
  EXPECT_EQ(ChooseDisplayArea(items, "明日の中央", both_today, 1, 1), "中央・地方");
  EXPECT_EQ(ChooseDisplayArea({"地方"}, "中央", local_today, 1, 1), "地方");
  // The same call with 1 and 2 as the last two arguments chooses no area, while 1 and 1 or 2 and 1
  // choose 地方.
  EXPECT_EQ(ChooseDisplayArea({"地方"}, "中央", local_today, 1, 2), "");
  EXPECT_EQ(ChooseDisplayArea({"地方"}, "中央", local_today, 2, 1), "地方");
}

TEST(MeetingLinesTest, PastRaceDates) {
  const struct {
    const char *year, *month, *day;
    bool valid;
  } cases[] = {{"2010", "2", "30", false}, {"2010", "2", "28", true},  {"2012", "2", "29", true},
               {"2010", "", "1", false},   {"2010.", "1", "1", false}, {"2010", "13", "1", false}};
  // Rejects an impossible day, an empty part, a non-numeric part and a month above 12, while
  // 2012-02-29 passes as a leap day.
  for (const auto& c : cases)
    EXPECT_EQ(PastRaceDate(c.year, c.month, c.day).has_value(), c.valid)
        << c.year << "/" << c.month << "/" << c.day;
  // The area text pads month and day to two digits.
  EXPECT_EQ(PastDateArea(*PastRaceDate("2010", "2", "3")), "2010/02/03");
  EXPECT_TRUE(IsPastDateArea("2010/02/03"));
  EXPECT_FALSE(IsPastDateArea("明日の中央"));
}

TEST(MeetingLinesTest, ARaceIsFoundByDateCourseAndNumberWhateverItsStartTime) {
  const std::vector<RaceListLine> list = {{"中山01R  10:05", {"20240309", "06", "01", "1005", 16}},
                                          {"中山02R  10:35", {"20240309", "06", "02", "1035", 14}},
                                          {"阪神02R  10:35", {"20240309", "09", "02", "1035", 12}}};
  const struct {
    DenmaRaceKey key;
    int line;
  } cases[] = {{{"20240309", "06", "02", "1035", 14}, 1},
               {{"20240309", "06", "02", "0920", 13}, 1},  // moved start, a scratch
               {{"20240309", "09", "02", "1035", 12}, 2},
               {{"20240310", "06", "02", "1035", 14}, -1},
               {{"20240309", "06", "03", "1105", 14}, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(FindRaceLine(list, c.key), c.line)
        << c.key.date << " " << c.key.course << " " << c.key.race_number;
}

TEST_F(RaceListTest, ListsStoredRacesOfTheAreaAndSkipsCancelledMissingAndUnnamed) {
  StoreRaces({Race("20240310", 5, 1, "1005"), Race("20240310", 5, 2, "1035", '9'),
              Race("20240310", 44, 1, "0950"), Race("20240310", 99, 1, "1200"),
              Race("20240310", 5, 4, "1200", 'B')});
  const std::vector<std::string> lines = {"202403100501100516", "202403100502103516", "202403100503110016",
                                          "202403104401095012", "202403109901120010", "202403100504120016"};
  const auto both = BuildRaceList(*reader_, lines, "中央・地方", kToday);
  // Each text is the course name, the two-digit race number with R, two spaces and the start time
  // with no leading zero in the hour, so 0950 shows as 9:50.
  EXPECT_EQ(Texts(both), (std::vector<std::string>{"東京01R  10:05", "大井01R  9:50"}));
  EXPECT_EQ(both[0].key, (DenmaRaceKey{"20240310", "05", "01", "1005", 16}));
  // Runners come from the line, 12 from the last two digits of 4401's line, not from the record's
  // 16 registered runners.
  EXPECT_EQ(both[1].key.runners, 12);
  EXPECT_EQ(Texts(BuildRaceList(*reader_, lines, "地方", kToday)),
            (std::vector<std::string>{"大井01R  9:50"}));
  // None of the lines is for tomorrow, so the tomorrow area lists nothing.
  EXPECT_TRUE(BuildRaceList(*reader_, lines, "明日の中央", kToday).empty());
}

TEST_F(RaceListTest, PastDateLinesComeFromTheRaceRecords) {
  StoreRaces(
      {Race("20100203", 6, 2, "1030"), Race("20100203", 6, 1, "1000"), Race("20100204", 6, 1, "1000")});
  // Past lines are rebuilt from the RA records of that date alone, with the records' 16 registered
  // runners. The 2010-02-04 race is left out.
  std::vector<std::string> lines = PastMeetingLines(*reader_, DateTime{2010, 2, 3});
  SortMeetingLines(lines, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"201002030601100016", "201002030602103016"}));
  EXPECT_EQ(Texts(BuildRaceList(*reader_, lines, "2010/02/03", kToday)),
            (std::vector<std::string>{"中山01R  10:00", "中山02R  10:30"}));
  // A date with no stored race gives no lines.
  EXPECT_TRUE(PastMeetingLines(*reader_, DateTime{2010, 2, 5}).empty());
}

}  // namespace
}  // namespace turfline::testing
