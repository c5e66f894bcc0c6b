#include "acquisition/RecordTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "database/DatabaseFixture.h"
#include "database/SortFileName.h"
#include "foundation/DateTime.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ResultCodes.h"

namespace turfline::testing {
namespace {

namespace rf = records;

std::string Odds(const char* type, const char* date, int course, int race, const char* created,
                 const char* announced, char kind = '1') {
  rf::RecordBuilder b(type);
  b.SetHeader(kind, created).SetRace(date, course, 1, 1, race).Set(rf::odds::kAnnouncementTime, announced);
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

std::string StartTimeChange(const char* type, const char* date, int course, int race, const char* new_field) {
  rf::RecordBuilder b(type, type == std::string("TC") ? rf::tc::kLength : rf::cc::kLength);
  b.SetHeader('1', "20240316").SetRace(date, course, 1, 1, race).Set({35, 6}, new_field);
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

class RecordTablesTest : public DatabaseFixture {
 protected:
  RecordTablesTest()
      : sorter_(*reader_, dialogs_), jv_(*reader_, sorter_, dialogs_), nv_(*reader_, sorter_, dialogs_) {}

  // One read pass as the import driver runs it: targets switch when they change, closed at the end.
  int Pass(TRecordTables& tables, const std::vector<std::string>& records) {
    std::string target, target2;
    for (const std::string& record : records) {
      if (std::string path = tables.TargetPath(record, 0); path != target) {
        tables.CloseOutFile();
        tables.OpenOutFile(record, path);
        target = path;
      }
      if (record.compare(0, 2, "SE") == 0) {
        if (std::string path = tables.TargetPath(record, 1); path != target2) {
          tables.CloseOutFile2();
          tables.OpenOutFile2(record, path);
          target2 = path;
        }
      }
      EXPECT_THAT(tables.ReflectRecord(record), ::testing::AnyOf(0, result::kNotReflected));
    }
    tables.CloseOutFile();
    tables.CloseOutFile2();
    return tables.FinishPass();
  }

  // The stored race record of a key, or "" when the index does not know it.
  std::string StoredRace(const std::string& key, const char* type = "RA") {
    const bool race = type == std::string("RA");
    const int64_t n = race ? reader_->FindRA(key) : reader_->FindHR(key);
    if (n < 0)
      return "";
    std::string record;
    race ? reader_->OpenRAFile() : reader_->OpenHRFile();
    EXPECT_EQ(race ? reader_->ReadRARecord(n, record) : reader_->ReadHRRecord(n, record), 0);
    race ? reader_->CloseRAFile() : reader_->CloseHRFile();
    return record;
  }

  TSortFileName sorter_;
  TJVTables jv_;
  TNVTables nv_;
};

TEST_F(RecordTablesTest, DataKindAndCreationDateRules) {
  struct Case {
    const char* name;
    bool local;
    const char* type;
    std::vector<std::pair<char, const char*>> deliveries;  // data kind, creation date
    char stored_kind;                                      // '\0': nothing stored
    const char* stored_date;
  };
  const Case cases[] = {
      {"deletion never stored", false, "RA", {{'0', "20240301"}}, '\0', ""},
      {"entries only never stored", false, "RA", {{'1', "20240301"}}, '\0', ""},
      {"card replaced by results", false, "RA", {{'2', "20240301"}, {'5', "20240316"}}, '5', "20240316"},
      {"equal date replaces", false, "RA", {{'2', "20240301"}, {'7', "20240301"}}, '7', "20240301"},
      {"earlier date kept out", false, "RA", {{'5', "20240316"}, {'2', "20240301"}}, '5', "20240316"},
      {"deletion changes nothing", false, "RA", {{'2', "20240301"}, {'0', "20240320"}}, '2', "20240301"},
      {"cancelled race stored", false, "RA", {{'9', "20240301"}}, '9', "20240301"},
      {"A replaces A", false, "RA", {{'A', "20240301"}, {'A', "20240302"}}, 'A', "20240302"},
      {"A never replaces another kind", false, "RA", {{'2', "20240301"}, {'A', "20240302"}}, '2', "20240301"},
      {"local: A replaces another kind", true, "RA", {{'2', "20240301"}, {'A', "20240302"}}, 'A', "20240302"},
      {"payouts of kind 1 stored", false, "HR", {{'1', "20240301"}}, '1', "20240301"},
      {"payouts: A replaces", false, "HR", {{'2', "20240301"}, {'A', "20240302"}}, 'A', "20240302"},
  };
  int race = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ++race;
    std::vector<std::string> records;
    for (const auto& [kind, created] : test.deliveries)
      records.push_back(RaceRecord(test.type, "20240316", 5, race, kind, created));
    // Each delivery in its own pass, and all in one pass, give the same answer.
    for (int one_pass = 0; one_pass < 2; ++one_pass) {
      const int course = one_pass ? 6 : 5;
      std::vector<std::string> at_course;
      for (const std::string& record : records)
        at_course.push_back(
            RaceRecord(test.type, "20240316", course, race, record[2], record.substr(3, 8).c_str()));
      if (one_pass) {
        Pass(test.local ? static_cast<TRecordTables&>(nv_) : jv_, at_course);
      } else {
        for (const std::string& record : at_course)
          Pass(test.local ? static_cast<TRecordTables&>(nv_) : jv_, {record});
      }
      char key[16];
      std::snprintf(key, sizeof key, "20240316%.2d%.2d", course, race);
      const std::string stored = StoredRace(key, test.type);
      if (test.stored_kind == '\0') {
        EXPECT_EQ(stored, "");
      } else {
        ASSERT_EQ(stored.size(), static_cast<size_t>(rf::RecordLength(test.type)));
        EXPECT_EQ(stored[2], test.stored_kind);
        EXPECT_EQ(stored.substr(3, 8), test.stored_date);
      }
    }
  }
}

TEST_F(RecordTablesTest, RunnersGoToBothFilesAndKeepOneLinePerRunner) {
  const std::string undrawn = RunnerRecord("20240316", 5, 11, 0, "2019104567", '2', "20240310");
  const std::string drawn = RunnerRecord("20240316", 5, 11, 5, "2019104567", '2', "20240314");
  Pass(jv_, {undrawn});
  const std::string other = RunnerRecord("20240316", 5, 11, 3, "2020100001", '2', "20240314");
  Pass(jv_, {drawn, other});
  EXPECT_EQ(ReadData("SE/201.DAT"), drawn);
  EXPECT_EQ(ReadData("SE/202.DAT"), other);
  EXPECT_EQ(ReadData("SD/202.DAT"), drawn + other) << "the by-race copies are byte-identical";
  // By horse the new lines go to the delta; the drawn runner's changed line is appended there.
  EXPECT_EQ(ReadData("SE/SE.IDX"), "");
  EXPECT_EQ(ReadData("SE/SEDelta.IDX"),
            "20191045672024031605110020100000000\r\n"
            "20191045672024031605110520100000000\r\n"
            "20201000012024031605110320200000000\r\n");
  EXPECT_EQ(reader_->FindSE("201910456720240316051100"), 0);
  EXPECT_EQ(reader_->FindSE("202010000120240316051103"), 0);
  EXPECT_EQ(reader_->FindSD("20240316051105"
                            "2019104567"),
            0);
  EXPECT_EQ(ReadData("SE/SEMaxRow.IDX"), "20100000001\r\n20200000001\r\n");
}

TEST_F(RecordTablesTest, ManyNewKeysInOnePassMergeIntoSortedIndexes) {
  std::vector<std::string> records;
  for (int day = 10; day < 20; ++day) {
    for (int race = 1; race <= 12; ++race)
      records.push_back(RaceRecord("RA", ("202403" + std::to_string(day)).c_str(), 5, race, '2'));
  }
  std::shuffle(records.begin(), records.end(), std::mt19937(7));
  Pass(jv_, std::vector<std::string>(records.begin(), records.begin() + 60));
  // The second pass repeats half of the first and brings the rest; a key seen twice in a pass gets one line.
  std::vector<std::string> second(records.begin() + 30, records.end());
  second.push_back(records[100]);
  Pass(jv_, second);
  const std::string index = ReadData("RA/RA.IDX");
  ASSERT_EQ(index.size(), 120u * kRaceIndexLine);
  for (size_t i = 1; i < 120; ++i)
    EXPECT_LT(index.substr((i - 1) * 22, 12), index.substr(i * 22, 12));
  for (const std::string& record : records) {
    const std::string key = std::string(rf::RecordView(record).MakeRaceKey().view());
    EXPECT_EQ(StoredRace(key).substr(11, 16), record.substr(11, 16));
  }
  EXPECT_EQ(ReadData("RA/RA.DAT").size(), 120u * rf::ra::kLength);
}

TEST_F(RecordTablesTest, NewKeysAfterTheLastLineAreAppendedInPlace) {
  Pass(jv_, {RaceRecord("RA", "20240316", 5, 1, '2'), RaceRecord("RA", "20240316", 5, 2, '2')});
  // A torn line left by a crash is cut off before the append.
  WriteData("RA/RA.IDX", ReadData("RA/RA.IDX") + "2024031605");
  ASSERT_EQ(reader_->ReopenIndex(IndexKind::kRA), 0);
  Pass(jv_, {RaceRecord("RA", "20240317", 5, 2, '2'), RaceRecord("RA", "20240317", 5, 1, '2')});
  EXPECT_EQ(
      ReadData("RA/RA.IDX"),
      "20240316050100000000\r\n20240316050200000001\r\n20240317050100000003\r\n20240317050200000002\r\n");
  EXPECT_FALSE(DefaultFileSystem().Exists(TemporaryPathFor(Data("RA/RA.IDX"))));
}

TEST_F(RecordTablesTest, MergeAcrossBlocksOfALargeIndex) {
  // 100,000 payout lines with even keys: the merge reads and writes the index in blocks.
  std::string lines;
  char line[32];
  for (int i = 0; i < 100000; ++i) {
    std::snprintf(line, sizeof line, "%.12lld%.8d\r\n", 202403000000LL + 2 * i, i);
    lines += line;
  }
  WriteData("HR/HR.IDX", lines);
  ASSERT_EQ(reader_->ReopenIndex(IndexKind::kHR), 0);
  const struct {
    const char* date;
    int course;
    int race;
  } added[] = {
      {"20240300", 0, 1}, {"20240300", 9, 53}, {"20240300", 9, 55}, {"20240301", 99, 99}, {"20240320", 0, 1}};
  std::vector<std::string> records;
  for (const auto& race : added)
    records.push_back(RaceRecord("HR", race.date, race.course, race.race));
  Pass(jv_, records);
  const std::string index = ReadData("HR/HR.IDX");
  ASSERT_EQ(index.size(), (100000u + 5u) * kRaceIndexLine);
  for (size_t i = 1; i < index.size() / kRaceIndexLine; ++i)
    ASSERT_LT(index.substr((i - 1) * 22, 12), index.substr(i * 22, 12)) << i;
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(reader_->FindHR(rf::RecordView(records[static_cast<size_t>(i)]).MakeRaceKey().view()), i);
  EXPECT_EQ(reader_->FindHR("202403000954"), 477);
}

TEST_F(RecordTablesTest, OddsDayFileStaysSortedWithOneRecordPerRace) {
  const std::string middle = Odds("O1", "20240316", 6, 5, "20240316", "03161000");
  Pass(jv_, {middle});
  const std::string first = Odds("O1", "20240316", 5, 1, "20240316", "03160900");
  const std::string last = Odds("O1", "20240316", 9, 12, "20240316", "03160900");
  const std::string same_time = Odds("O1", "20240316", 6, 5, "20240316", "03161000", '2');
  const std::string earlier_date = Odds("O1", "20240316", 6, 5, "20240315", "03161200", '3');
  const std::string deletion = Odds("O1", "20240316", 6, 5, "20240317", "03161300", '0');
  Pass(jv_, {first, last, same_time, earlier_date, deletion});
  EXPECT_EQ(ReadData("O1/2024/0316.DAT"), first + middle + last);
  const std::string later = Odds("O1", "20240316", 6, 5, "20240316", "03161005", '4');
  Pass(jv_, {later});
  EXPECT_EQ(ReadData("O1/2024/0316.DAT"), first + later + last);
  EXPECT_FALSE(DefaultFileSystem().Exists(TemporaryPathFor(Data("O1/2024/0316.DAT"))));
}

// Day files closed with changes are written at the pass's end: a file the pass opens again keeps what
// it took before, and a pass over more day files than are held at once writes every one.
TEST_F(RecordTablesTest, OddsDayFilesOpenedAgainOrManyInOnePassKeepEveryChange) {
  const std::string first = Odds("O1", "20240316", 5, 1, "20240316", "03160900");
  const std::string quinella = Odds("O2", "20240316", 5, 1, "20240316", "03160900");
  const std::string second = Odds("O1", "20240316", 6, 2, "20240316", "03160900");
  const std::string later_first = Odds("O1", "20240316", 5, 1, "20240316", "03161000", '4');
  EXPECT_EQ(Pass(jv_, {first, quinella, second, quinella, later_first}), 0);
  EXPECT_EQ(ReadData("O1/2024/0316.DAT"), later_first + second);
  EXPECT_EQ(ReadData("O2/2024/0316.DAT"), quinella);

  std::vector<std::string> days;
  DateTime day{2023, 1, 1, 0, 0, 0};
  for (int i = 0; i < 150; ++i, day = AddDays(day, 1)) {
    char date[9];
    std::snprintf(date, sizeof date, "%04d%02d%02d", day.year, day.month, day.day);
    days.push_back(Odds(i % 2 == 0 ? "O3" : "O4", date, 5, 1 + i % 12, date, "01010900"));
  }
  EXPECT_EQ(Pass(jv_, days), 0);
  for (const std::string& record : days) {
    const rf::RecordView view(record);
    const std::string path = std::string(view.Type()) + "/" +
                             std::string(view.Text(rf::common::kDate)).substr(0, 4) + "/" +
                             std::string(view.Text(rf::common::kDate)).substr(4) + ".DAT";
    EXPECT_EQ(ReadData(path), record) << path;
  }
}

TEST_F(RecordTablesTest, StartTimeAndCourseChanges) {
  const std::string card = RaceRecord("RA", "20240316", 5, 1, '2');
  const std::string result = RaceRecord("RA", "20240316", 5, 2, '3');
  Pass(jv_, {card, result});
  const std::string before_card = StoredRace("202403160501");
  Pass(jv_,
       {StartTimeChange("TC", "20240316", 5, 1, "1545  "), StartTimeChange("TC", "20240316", 5, 2, "1550  "),
        StartTimeChange("TC", "20240316", 5, 3, "1555  ")});
  EXPECT_EQ(StoredRace("202403160501").substr(rf::ra::kStartTime.offset, 4), "1545");
  EXPECT_EQ(StoredRace("202403160502"), result) << "kind 3 is not patched";
  // A course change sets distance and track of a card, never the start time.
  Pass(jv_, {StartTimeChange("CC", "20240316", 5, 1, "240024")});
  const std::string changed = StoredRace("202403160501");
  EXPECT_EQ(changed.substr(rf::ra::kDistance.offset, 4), "2400");
  EXPECT_EQ(changed.substr(rf::ra::kTrack.offset, 2), "24");
  EXPECT_EQ(changed.substr(rf::ra::kStartTime.offset, 4), "1545");
  EXPECT_EQ(before_card.size(), changed.size());
  // The local start-time step patches whatever the kind; a local CC joins the real-time list.
  Pass(nv_, {StartTimeChange("TC", "20240316", 5, 2, "1600  "),
             StartTimeChange("CC", "20240316", 5, 2, "1800  ")});
  EXPECT_EQ(StoredRace("202403160502").substr(rf::ra::kStartTime.offset, 4), "1600");
  EXPECT_EQ(nv_.realtime_list().size(), 1u);
  EXPECT_EQ(nv_.realtime_list()[0].size(), static_cast<size_t>(rf::cc::kLength - 2));
}

// Records of stored keys are weighed against their stored records later than they are read: a start-time
// change of the same race in the same pass still patches the record that won, and a pass with more such
// runners than are held at once replaces every one in both files.
TEST_F(RecordTablesTest, StoredKeysWeighedLaterKeepTheOrderOfThePass) {
  Pass(jv_, {RaceRecord("RA", "20240316", 5, 1, '2', "20240301")});
  const std::string newer = RaceRecord("RA", "20240316", 5, 1, '2', "20240310");
  EXPECT_EQ(Pass(jv_, {newer, StartTimeChange("TC", "20240316", 5, 1, "1545  ")}), 0);
  std::string patched = newer;
  patched.replace(rf::ra::kStartTime.offset, rf::ra::kStartTime.length, "1545");
  EXPECT_EQ(StoredRace("202403160501"), patched);

  std::vector<std::string> cards, results;
  for (int race = 1; race <= 12; ++race) {
    for (int horse = 1; horse <= 18; ++horse) {
      for (int course = 1; course <= 20; ++course) {
        char registration[40];  // room for any int, as the compiler cannot see the ranges
        std::snprintf(registration, sizeof registration, "2019%.2d%.2d%.2d", course, race, horse);
        cards.push_back(RunnerRecord("20240317", course, race, horse, registration, '2', "20240310"));
        results.push_back(RunnerRecord("20240317", course, race, horse, registration, '7', "20240317"));
      }
    }
  }
  ASSERT_GT(results.size(), 4096u);
  ASSERT_EQ(Pass(jv_, cards), 0);
  ASSERT_EQ(Pass(jv_, results), 0);
  std::string by_horse = ReadData("SE/201.DAT"), by_race = ReadData("SD/202.DAT");
  ASSERT_EQ(by_horse.size(), results.size() * rf::se::kLength);
  ASSERT_EQ(by_race.size(), results.size() * rf::se::kLength);
  for (size_t at = 0; at < by_horse.size(); at += rf::se::kLength) {
    ASSERT_EQ(by_horse[at + 2], '7') << at / rf::se::kLength;
    ASSERT_EQ(by_race[at + 2], '7') << at / rf::se::kLength;
  }
}

TEST_F(RecordTablesTest, AppendModeAppendsUnsortedAndDropsUndrawnCentralRunners) {
  const std::string later = RaceRecord("RA", "20240317", 5, 1, '2');
  const std::string earlier = RaceRecord("RA", "20240316", 5, 1, '2');
  const std::string undrawn = RunnerRecord("20240316", 5, 1, 0, "2019104567", '2');
  const std::string drawn = RunnerRecord("20240316", 5, 1, 4, "2019100001", '2');
  jv_.SetAppendMode(true);
  Pass(jv_, {later, earlier, undrawn, drawn});
  EXPECT_EQ(ReadData("RA/RA.DAT"), later + earlier);
  EXPECT_EQ(ReadData("SE/201.DAT"), drawn);
  EXPECT_EQ(ReadData("RA/RA.IDX"), "") << "no index step in append mode";
  EXPECT_THAT(sorter_.files(), ::testing::Contains(Data("RA/RA.DAT")));
  nv_.SetAppendMode(true);
  Pass(nv_, {undrawn});
  EXPECT_EQ(ReadData("SE/201.DAT"), drawn + undrawn);
  EXPECT_EQ(ReadData("SD/202.DAT"), drawn + undrawn);
}

TEST_F(RecordTablesTest, RealtimeRecordsAndRefusedRecords) {
  rf::RecordBuilder weight("WH");
  weight.SetHeader('1', "20240316").SetRace("20240316", 5, 1, 1, 3);
  Pass(jv_, {weight.bytes()});
  ASSERT_EQ(jv_.realtime_list().size(), 1u);
  EXPECT_EQ(jv_.realtime_list()[0] + "\r\n", weight.bytes());

  // A registration number that would name a file outside Data/ and a record of the wrong length.
  std::string escaping = RunnerRecord("20240316", 5, 1, 4, "../1234567", '2');
  std::string short_race = RaceRecord("RA", "20240316", 5, 7, '2').substr(0, 600) + "\r\n";
  Pass(jv_, {escaping, short_race});
  EXPECT_TRUE(LogMentions("ClassReadStructure - RecordPath"));
  EXPECT_TRUE(LogMentions("ClassTablesJV - ReflectRAText"));
  EXPECT_EQ(jv_.refused_records(), 2);
  EXPECT_EQ(reader_->FindRA("202403160507"), -1);
  EXPECT_FALSE(DefaultFileSystem().Exists(dir_.Path("Data/1234567")));
  std::vector<DirectoryEntry> entries;
  DefaultFileSystem().List(dir_.path(), entries);
  for (const auto& entry : entries)
    EXPECT_TRUE(entry.name == "Data" || entry.name == "Log" || entry.name == "Turfline.ini") << entry.name;
}

TEST_F(RecordTablesTest, StorageFailuresMakeThePassIncomplete) {
  // A day file that cannot be replaced stays as it was and leaves no temporary file.
  const std::string day_file = "O1/2024/0316.DAT";
  const std::string stored_odds = Odds("O1", "20240316", 5, 1, "20240316", "03160900");
  const std::string later_odds = Odds("O1", "20240316", 5, 1, "20240316", "03161000", '4');
  ASSERT_EQ(Pass(jv_, {stored_odds}), 0);
  const struct {
    FaultInjectingFileSystem::Op op;
    int nth;
    bool odds;
  } cases[] = {{FaultInjectingFileSystem::Op::kWrite, 1, false},   // the record itself
               {FaultInjectingFileSystem::Op::kSync, 1, false},    // the data file before the merge
               {FaultInjectingFileSystem::Op::kRename, 1, false},  // the merged index
               {FaultInjectingFileSystem::Op::kWrite, 2, true},    // the records into the temporary file
               {FaultInjectingFileSystem::Op::kSync, 1, true},     // the temporary file
               {FaultInjectingFileSystem::Op::kRename, 1, true}};  // the temporary file renamed in
  // Each race sorts before the ones stored, so the index is merged through a temporary file.
  int race = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op) + (c.odds ? 10 : 0));
    FaultInjectingFileSystem fault(DefaultFileSystem());
    TReadStructure reader(dir_.path(), fault, log_, config_);
    ASSERT_EQ(reader.OpenAll(), 0);
    TSortFileName sorter(reader, dialogs_);
    TJVTables tables(reader, sorter, dialogs_);
    fault.FailNth(c.op, c.nth);
    const std::string record = c.odds ? later_odds : RaceRecord("RA", "20240316", 5, --race, '2');
    const std::string key(rf::RecordView(record).MakeRaceKey().view());
    EXPECT_EQ(Pass(tables, {record}), result::kCancelled);
    if (c.odds) {
      EXPECT_EQ(ReadData(day_file), stored_odds);
      EXPECT_FALSE(DefaultFileSystem().Exists(TemporaryPathFor(Data(day_file))));
    } else {
      EXPECT_EQ(reader.FindRA(key), -1);
    }
    // The same delivery again, storage healthy: stored and indexed.
    EXPECT_EQ(Pass(tables, {record}), 0);
    if (c.odds) {
      EXPECT_EQ(ReadData(day_file), later_odds);
      WriteData(day_file, stored_odds);
    } else {
      EXPECT_GE(reader.FindRA(key), 0);
    }
    reader.CloseAll();
  }
}

// A corrected draw: by race the horse number comes before the registration number, so a runner whose
// number changed must be found among its race's lines and its line moved to its new place, keeping its
// record number; stored again it would be a second runner.
TEST_F(RecordTablesTest, ACorrectedDrawMovesTheRunnersLinesAndAddsNone) {
  const struct {
    const char* name;
    int runners;
    int (*first)(int runner, int runners);
    int (*second)(int runner, int runners);
  } cases[] = {
      {"reversed, then right", 16, [](int i, int n) { return n - i; }, [](int i, int) { return i + 1; }},
      {"undrawn, then drawn backwards", 8, [](int, int) { return 0; }, [](int i, int n) { return n - i; }},
  };
  int race = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++race;
    for (auto* numbering : {c.first, c.second}) {
      std::vector<std::string> records;
      for (int i = 0; i < c.runners; ++i) {
        const std::string registration = std::to_string(2019100000 + race * 100 + i);
        records.push_back(RunnerRecord("20240316", 21, race, numbering(i, c.runners), registration.c_str(),
                                       '2', numbering == c.first ? "20240314" : "20240315"));
      }
      EXPECT_EQ(Pass(nv_, records), 0);
    }
  }
  const std::string index = ReadData("SD/SD.IDX");
  const std::string data = ReadData("SD/202.DAT");
  EXPECT_EQ(index.size(), 24u * 37);
  EXPECT_EQ(data.size(), 24u * rf::se::kLength);
  for (size_t at = 0; at + 37 <= index.size(); at += 37) {
    if (at > 0) {
      EXPECT_LT(index.substr(at - 37, 24), index.substr(at, 24)) << "out of order at line " << at / 37;
    }
    const size_t number = std::stoul(index.substr(at + 27, 8));
    EXPECT_EQ(rf::RecordView(data.substr(number * rf::se::kLength, rf::se::kLength)).MakeByRaceKey().view(),
              index.substr(at, 24));
  }
}

// A crash after records reached the data files but before their index lines (and the counters) were
// written: the next pass cuts those records off and writes the fresh delivery in their place, so the
// files do not grow with copies that only a rebuild would find (and then prefer).
TEST_F(RecordTablesTest, AnUnindexedTailIsCutBeforeTheNextPass) {
  const std::string race = RaceRecord("RA", "20240316", 5, 1, '2');
  const std::string runner = RunnerRecord("20240316", 5, 1, 1, "2019100001", '2');
  Pass(jv_, {race, runner});
  const std::string orphan_race = RaceRecord("RA", "20240316", 5, 2, '2');
  const std::string orphan = RunnerRecord("20240316", 5, 1, 2, "2019100002", '2');
  const std::string torn = orphan.substr(0, 100);
  WriteData("RA/RA.DAT", race + orphan_race + orphan_race);
  WriteData("SE/201.DAT", runner + orphan + torn);
  WriteData("SD/202.DAT", runner + orphan + orphan + torn);
  WriteData("SE/SEMaxRow.IDX", "20100000001\r\n");
  reader_->CloseAll();
  reader_ = std::make_unique<TReadStructure>(dir_.path(), DefaultFileSystem(), log_, config_);
  ASSERT_EQ(reader_->OpenAll(), 0);
  TSortFileName sorter(*reader_, dialogs_);
  TJVTables tables(*reader_, sorter, dialogs_);
  const std::string next = RunnerRecord("20240316", 5, 1, 3, "2019100003", '2');
  EXPECT_EQ(Pass(tables, {orphan_race, next}), 0);
  EXPECT_EQ(ReadData("RA/RA.DAT"), race + orphan_race);
  EXPECT_EQ(ReadData("SE/201.DAT"), runner + next);
  EXPECT_EQ(ReadData("SD/202.DAT"), runner + next);
  EXPECT_EQ(reader_->FindSE("2019100003"
                            "20240316050103"),
            1);
  EXPECT_EQ(reader_->FindSD("20240316050103"
                            "2019100003"),
            1);
  EXPECT_EQ(reader_->FindRA("202403160502"), 1);
  EXPECT_TRUE(LogMentions("切り詰めました"));

  // An empty index was lost or never written, not left behind by a pass: nothing is cut.
  WriteData("UM/UM.DAT", HorseRecord("2019100001") + HorseRecord("2019100002"));
  Pass(tables, {HorseRecord("2019100003")});
  EXPECT_EQ(ReadData("UM/UM.DAT").size(), 3u * rf::um::kLength);

  // While a rebuild is due the indexes do not name every record yet: nothing is cut.
  config_.RAImportFlg = true;
  WriteData("RA/RA.DAT", race + orphan_race + orphan_race);
  TJVTables flagged(*reader_, sorter, dialogs_);
  Pass(flagged, {RaceRecord("RA", "20240316", 5, 1, '3')});
  EXPECT_EQ(ReadData("RA/RA.DAT").size(), 3u * rf::ra::kLength);
}

// A set-up import appends at a record boundary: a torn last record left by a crash or a full disk is cut
// off first (and logged), or every record after it would be shifted.
TEST_F(RecordTablesTest, SetupAppendsAfterCuttingATornLastRecord) {
  const std::string first = RunnerRecord("20240316", 5, 1, 1, "2019100001", '2');
  const std::string torn =
      RunnerRecord("20240316", 5, 1, 2, "2019100002", '2').substr(0, 1000 - rf::se::kLength);
  WriteData("SD/202.DAT", first + torn);
  const std::string second = RunnerRecord("20240316", 5, 1, 3, "2019100003", '2');
  const std::string third = RunnerRecord("20240316", 5, 2, 1, "2019100004", '2');
  jv_.SetAppendMode(true);
  EXPECT_EQ(Pass(jv_, {second, third}), 0);
  EXPECT_EQ(ReadData("SD/202.DAT"), first + second + third);
  EXPECT_TRUE(LogMentions("切り詰めました"));
}

// A record is refused as a whole when any key field is not digits: it would be stored in one of a runner's
// files and refused by the other, or make an index line that loading skips (and so be stored again by
// every import). Refused records are counted.
TEST_F(RecordTablesTest, RecordsWithKeyFieldsThatAreNotDigitsAreStoredNowhere) {
  std::string bad_year = RunnerRecord("20240316", 5, 1, 1, "2019100001", '2');
  bad_year.replace(rf::common::kYear.offset, 4, "2X24");
  std::string bad_date = RaceRecord("RA", "20240316", 5, 1, '2');
  bad_date.replace(rf::common::kMonthDay.offset, 4, "XX02");
  const struct {
    const char* name;
    std::string record;
  } cases[] = {
      {"registration stem", RunnerRecord("20240316", 5, 1, 1, "ABC1000001", '2')},
      {"line feed in a registration number", RunnerRecord("20240316", 5, 1, 1, "2019\n00001", '2')},
      {"year stem", bad_year},
      {"race date", bad_date},
      {"horse master", HorseRecord("20191000A1", '1')},
  };
  for (bool append : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (append ? " (append)" : ""));
      TJVTables tables(*reader_, sorter_, dialogs_);
      tables.SetAppendMode(append);
      for (int run = 0; run < 2; ++run)
        Pass(tables, {c.record});
      EXPECT_EQ(tables.refused_records(), 2);
      for (const char* file :
           {"SE/ABC.DAT", "SE/201.DAT", "SD/202.DAT", "SD/2X2.DAT", "RA/RA.DAT", "UM/UM.DAT"})
        EXPECT_EQ(ReadData(file), "") << file;
      for (const char* index : {"RA/RA.IDX", "SD/SD.IDX", "UM/UM.IDX", "UM/UMDelta.IDX", "SE/SEDelta.IDX"})
        EXPECT_EQ(ReadData(index), "") << index;
    }
  }
}

// A held write that fails in the middle of a pass (more than the held limit, on a full disk) loses its
// records: the pass keeps none of its index lines, even when the later writes and the closing sync work,
// and it names the system error.
TEST_F(RecordTablesTest, AFailedWriteDropsThePassIndexLines) {
  WriteData("RA/RA.DAT", "");
  std::vector<std::string> races;
  for (int day = 0; races.size() * rf::ra::kLength < (5u << 20); ++day) {
    char date[32];
    std::snprintf(date, sizeof date, "2024%.2d%.2d", 1 + day / 28, 1 + day % 28);
    for (int race = 1; race <= 12; ++race)
      races.push_back(RaceRecord("RA", date, 5, race, '2'));
  }
  faults_.FailNth(FaultInjectingFileSystem::Op::kWrite, 1, ENOSPC);
  EXPECT_EQ(Pass(jv_, races), result::kCancelled);
  EXPECT_THAT(jv_.storage_error(), ::testing::HasSubstr("No space left on device"));
  const std::string index = ReadData("RA/RA.IDX");
  const std::string data = ReadData("RA/RA.DAT");
  for (size_t at = 0; at + 22 <= index.size(); at += 22) {
    const size_t number = std::stoul(index.substr(at + 12, 8));
    ASSERT_LE((number + 1) * rf::ra::kLength, data.size()) << index.substr(at, 20);
    EXPECT_EQ(rf::RecordView(data.substr(number * rf::ra::kLength, rf::ra::kLength)).MakeRaceKey().view(),
              index.substr(at, 12));
  }
  // Delivered again on a healthy disk: everything is stored once, the failed pass's records cut off.
  EXPECT_EQ(Pass(jv_, races), 0);
  EXPECT_EQ(ReadData("RA/RA.IDX").size(), races.size() * 22);
  EXPECT_EQ(ReadData("RA/RA.DAT").size(), races.size() * rf::ra::kLength);
}

}  // namespace
}  // namespace turfline::testing
