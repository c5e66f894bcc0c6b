#include "race/RaceIndexValues.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/ResultCodes.h"
#include "race/RaceFixture.h"

namespace turfline {
namespace {

using testing::RaceSpec;

// A 96-digit index-value line: status, race, entries (horse, three-digit value), percentage.
std::string IndexLine(char status, int race, const std::vector<std::pair<int, int>>& entries, int percent) {
  // Eight bytes hold each formatted piece: "%c%02d" is 3 characters and "%02d%03d" is 5, each plus
  // the terminator, for values within their widths.
  char text[8];
  std::snprintf(text, sizeof text, "%c%02d", status, race);
  std::string line = text;
  // Always 18 entry slots, with unused ones written as zeros: 3 + 18 × 5 + 3 = 96 digits.
  for (size_t k = 0; k < 18; ++k) {
    std::snprintf(text, sizeof text, "%02d%03d", k < entries.size() ? entries[k].first : 0,
                  k < entries.size() ? entries[k].second : 0);
    line += text;
  }
  std::snprintf(text, sizeof text, "%03d", percent);
  return line + text;
}

class RaceIndexValuesTest : public testing::RaceFixture {
 protected:
  void SetUp() override {
    records_ = {testing::MakeRaceRecord(spec_)};
    // MakeField with {3} writes horse 3 with abnormality 1, so it loads as scratched.
    for (const std::string& runner : testing::MakeField(spec_, 16, {3}))
      records_.push_back(runner);
    Import(records_);
    Load(spec_);
    // Set after Load, so the index-value load itself has to clear it.
    Runner(5).index_value = 77;  // left from an earlier race
  }
  std::vector<std::pair<int, int>> Entries() const {
    // Horse 2 sits beyond the 16 registered entries, so it is not found.
    std::vector<std::pair<int, int>> entries = {{1, 150}, {3, 145}, {4, 88}};
    // Slots 4–16 are zeros, so horse 2's entry sits in slot 17.
    entries.resize(16, {0, 0});
    entries.push_back({2, 160});
    return entries;
  }
  void ExpectValues() {
    EXPECT_EQ(Runner(1).index_value, 50);
    EXPECT_EQ(Runner(2).index_value, 0);
    EXPECT_EQ(Runner(3).index_value, 0);  // scratched
    EXPECT_EQ(Runner(4).index_value, 88);
    EXPECT_EQ(Runner(5).index_value, 0);
  }

  RaceSpec spec_;  // 2024-03-16, course 06, race 11, start 15:40
  std::vector<std::string> records_;
  // Built from the fixture's config, file system, dialogs, log and clock.
  WebServices services_{config_, DefaultFileSystem(), dialogs_, log_, clock_};
};

TEST_F(RaceIndexValuesTest, TheStoredLineFillsTheRunningRegisteredRunners) {
  // The key carries the course, race number and start time that LoadRaceIndexValues uses.
  const IndexValueRace key = IndexValueRaceOf(*race_);
  EXPECT_EQ(key.course, 6);
  EXPECT_EQ(key.race, 11);
  EXPECT_EQ(key.start_hour, 15);
  EXPECT_EQ(key.start_minute, 40);
  // The stored name is year folder, then month, day and course: 03 16 06.
  WriteData("TQV/2024/031606.txt", IndexLine('1', 11, Entries(), 64) + "\r\n");
  TIndexValues values(services_);
  EXPECT_EQ(LoadRaceIndexValues(values, *race_), result::kOk);
  EXPECT_FALSE(values.fetched());  // six days before the race
  EXPECT_EQ(values.race_line()->PercentText(), "64%");
  ExpectValues();
}

TEST_F(RaceIndexValuesTest, AMissingFileIsFetchedFromTheBaseAddress) {
  // The base address is a folder inside the test directory. The fetch reads tqv/newdata1/ plus
  // year, month, day and course.
  config_.DefaultIndexBaseURL = "file://" + dir_.Path("web/");
  testing::WriteFileBytes(dir_.Path("web/tqv/newdata1/2024031606.txt"),
                          IndexLine('2', 11, Entries(), 70) + "\r\n");
  TIndexValues values(services_);
  values.FetchIndexServerAddress();
  EXPECT_EQ(LoadRaceIndexValues(values, *race_), result::kOk);
  EXPECT_TRUE(values.fetched());
  ExpectValues();
  // The fetched line is also stored under TQV, in the same form a stored file would have.
  EXPECT_EQ(ReadData("TQV/2024/031606.txt"), IndexLine('2', 11, Entries(), 70) + "\r\n");

  // The clock moves to the day after the race. The stored line has status '2', and the empty
  // served file shows nothing new was read.
  clock_.Set(DateTime{2024, 3, 17, 9, 0, 0});
  testing::WriteFileBytes(dir_.Path("web/tqv/newdata1/2024031606.txt"), "");
  EXPECT_EQ(LoadRaceIndexValues(values, *race_), result::kOk);  // final values are not fetched again
  EXPECT_FALSE(values.fetched());
  ExpectValues();
}

}  // namespace
}  // namespace turfline
