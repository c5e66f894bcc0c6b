#include "database/ReadStructure.h"

#include <map>
#include <random>

#include "DatabaseFixture.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ResultCodes.h"

namespace turfline::testing {
namespace {

class ReadStructureTest : public DatabaseFixture {};

TEST_F(ReadStructureTest, SetIndexRAAddsNewRacesInKeyOrderAndKeepsKnownOnes) {
  EXPECT_EQ(reader_->SetIndexRA(RaceRecord("RA", "20240310", 6, 11)), 1);
  EXPECT_EQ(reader_->SetIndexRA(RaceRecord("RA", "20240310", 6, 12)), 1);
  const std::string before = ReadData("RA/RA.IDX");
  EXPECT_EQ(before, Line("202403100611", 0) + Line("202403100612", 1));

  // Known race (another delivery, other meeting/day): nothing changes.
  records::RecordBuilder again("RA");
  again.SetHeader('7', "20240311").SetRace("20240310", 6, 2, 4, 11);
  EXPECT_EQ(reader_->SetIndexRA(again.bytes()), 2);
  EXPECT_EQ(ReadData("RA/RA.IDX"), before);

  // A key below every other goes to the top and moves the rest down by one line.
  EXPECT_EQ(reader_->SetIndexRA(RaceRecord("RA", "20240309", 6, 1)), 1);
  EXPECT_EQ(ReadData("RA/RA.IDX"), Line("202403090601", 2) + before);
  EXPECT_EQ(reader_->FindRA("202403100612"), 1);
  EXPECT_EQ(reader_->FindRA("202403090601"), 2);
  EXPECT_EQ(reader_->FindRA("202403090602"), -1);

  // Data kinds that are never indexed.
  EXPECT_EQ(reader_->SetIndexRA(RaceRecord("RA", "20240301", 6, 1, '0')), 0);
  EXPECT_EQ(reader_->SetIndexRA(RaceRecord("RA", "20240301", 6, 1, '1')), 0);
  EXPECT_EQ(reader_->SetIndexHR(RaceRecord("HR", "20240301", 6, 1, '0')), 0);
  EXPECT_EQ(reader_->SetIndexHR(RaceRecord("HR", "20240301", 6, 1, '1')), 1);
  EXPECT_EQ(reader_->FindHR("202403010601"), 0);
}

// The by-horse delta answers as if its lines were in SE.IDX, whatever a crash left in it.
TEST_F(ReadStructureTest, ByHorseDeltaAnswersAsIfItsLinesWereInTheIndex) {
  WriteData("SE/SE.IDX", Line("201910000120240310061101201", 0) + Line("201910000520240310061105201", 4));
  WriteData("SE/SEDelta.IDX",
            Line("201910000120240310061101201", 0) +         // left by a merge: SE.IDX has it
                Line("201910000320240310061100201", 2) +     // drawn later: the next line of the runner wins
                "20191000042024031006110420100000003\n\n" +  // damaged: no CR LF
                Line("201910000320240310061103201", 2) + Line("201910000220240310061102201", 1) +
                "2019100006202403100611");  // torn last line
  reader_->ReopenIndex(IndexKind::kSE);
  const struct {
    const char* key;
    int64_t number;
  } lookups[] = {{"201910000120240310061101", 0}, {"201910000220240310061199", 1},
                 {"201910000320240310061103", 2}, {"201910000420240310061104", -1},
                 {"201910000520240310061105", 4}, {"201910000620240310061106", -1}};
  for (const auto& lookup : lookups)
    EXPECT_EQ(reader_->FindSE(lookup.key), lookup.number) << lookup.key;
  EXPECT_EQ(reader_->DeltaLines(IndexKind::kSE),
            (std::vector<std::string>{Line("201910000220240310061102201", 1),
                                      Line("201910000320240310061103201", 2)}));

  // A delta runner drawn again: the changed line is appended after the cut-off torn line; the index stays.
  const std::string index = ReadData("SE/SE.IDX");
  const std::string delta = ReadData("SE/SEDelta.IDX");
  EXPECT_EQ(reader_->SetIndexSE(RunnerRecord("20240310", 6, 11, 7, "2019100002")), 2);
  EXPECT_EQ(reader_->SetIndexSE(RunnerRecord("20240310", 6, 11, 3, "2019100003")), 2);  // unchanged
  EXPECT_EQ(ReadData("SE/SE.IDX"), index);
  EXPECT_EQ(ReadData("SE/SEDelta.IDX"),
            delta.substr(0, delta.size() - 22) + Line("201910000220240310061107201", 1));
  reader_->ReopenIndex(IndexKind::kSE);
  EXPECT_EQ(reader_->FindSE("201910000220240310061107"), 1);
  EXPECT_EQ(reader_->DeltaLines(IndexKind::kSE).front(), Line("201910000220240310061107201", 1));
  // A new runner still goes into SE.IDX; the delta is then emptied on request.
  EXPECT_EQ(reader_->SetIndexSE(RunnerRecord("20240310", 6, 11, 8, "2019100008")), 1);
  EXPECT_EQ(reader_->ClearDelta(IndexKind::kSE), 0);
  EXPECT_EQ(ReadData("SE/SEDelta.IDX"), "");
  EXPECT_EQ(reader_->FindSE("201910000220240310061107"), -1);
  EXPECT_EQ(reader_->FindSE("201910000820240310061108"), 0);
}

// The horse-master delta: lookups and new record numbers count its lines as if they were in UM.IDX.
TEST_F(ReadStructureTest, HorseDeltaAnswersAsIfItsLinesWereInTheIndex) {
  WriteData("UM/UM.DAT", std::string(4 * records::um::kLength, ' '));
  WriteData("UM/UM.IDX", "201910000100000000\r\n201910000500000001\r\n");
  WriteData("UM/UMDelta.IDX", std::string("201910000500000001\r\n") +  // left by a merge: UM.IDX has it
                                  "201910000300000002\r\n" + "2019100004000000\n\n\r\n" +  // damaged
                                  "201910000200000003\r\n" + "20191000");                  // torn
  reader_->ReopenIndex(IndexKind::kUM);
  const struct {
    const char* registration;
    int64_t number;
  } lookups[] = {{"2019100001", 0},  {"2019100002", 3}, {"2019100003", 2},
                 {"2019100004", -1}, {"2019100005", 1}, {"2019100006", -1}};
  for (const auto& lookup : lookups)
    EXPECT_EQ(reader_->FindUM(lookup.registration), lookup.number) << lookup.registration;
  EXPECT_EQ(reader_->DeltaLines(IndexKind::kUM),
            (std::vector<std::string>{"201910000200000003\r\n", "201910000300000002\r\n"}));
  EXPECT_EQ(reader_->delta_size(IndexKind::kUM), 2);
  // A delta horse is known; a new one gets the number after every line of the index and the delta.
  EXPECT_EQ(reader_->SetIndexUM(HorseRecord("2019100003")), 2);
  EXPECT_EQ(reader_->SetIndexUM(HorseRecord("2019100004")), 1);
  EXPECT_EQ(reader_->FindUM("2019100004"), 4);
  // Appended lines cut the torn one off and count at once.
  EXPECT_EQ(reader_->AppendDelta(IndexKind::kUM, "201910000700000005\r\n"), 0);
  EXPECT_EQ(reader_->FindUM("2019100007"), 5);
  reader_->ReopenIndex(IndexKind::kUM);
  EXPECT_EQ(reader_->FindUM("2019100007"), 5);
  EXPECT_EQ(reader_->FindUM("2019100002"), 3);
}

TEST_F(ReadStructureTest, SetIndexSERewritesTheHorseNumberInPlaceOnceDrawn) {
  EXPECT_EQ(reader_->SetIndexSE(RunnerRecord("20240310", 6, 11, 0, "2019104567")), 1);
  EXPECT_EQ(reader_->SetIndexSE(RunnerRecord("20240310", 6, 11, 0, "2019104999")), 1);
  EXPECT_EQ(ReadData("SE/SE.IDX"),
            Line("201910456720240310061100201", 0) + Line("201910499920240310061100201", 1));

  EXPECT_EQ(reader_->SetIndexSE(RunnerRecord("20240310", 6, 11, 5, "2019104567")), 2);
  EXPECT_EQ(ReadData("SE/SE.IDX"),
            Line("201910456720240310061105201", 0) + Line("201910499920240310061100201", 1));
  EXPECT_EQ(reader_->FindSE("201910456720240310061105"), 0);
  EXPECT_EQ(reader_->FindSE("201910456720240310061199"), 0);  // the horse number need not match
  EXPECT_EQ(reader_->FindSE("201910456720240310061205"), -1);

  // The by-race index keeps its own counters per decade file.
  EXPECT_EQ(reader_->SetIndexSD(RunnerRecord("20240310", 6, 11, 0, "2019104567")), 1);
  EXPECT_EQ(reader_->SetIndexSD(RunnerRecord("20240310", 6, 11, 3, "2019104567")), 2);
  EXPECT_EQ(ReadData("SD/SD.IDX"), Line("202403100611032019104567202", 0));
  EXPECT_EQ(reader_->FindSD("202403100611002019104567"), 0);
  EXPECT_EQ(reader_->se_counters().counters(), (std::map<std::string, int64_t>{{"201", 2}}));
  EXPECT_EQ(reader_->sd_counters().counters(), (std::map<std::string, int64_t>{{"202", 1}}));
}

// A failed insert (disk full on the write that grows the index, or on the one that moves its lines)
// leaves the index as it was and hands out no record number: the next new runner gets the number its
// record will have. With the clean-up failing too, the reader still reads the file as it is.
TEST_F(ReadStructureTest, AFailedInsertLeavesTheIndexAndTheCounterAsTheyWere) {
  const struct {
    int nth_write;
    bool sticky;  // the clean-up fails as well
    bool same_bytes;
  } cases[] = {{1, false, true}, {2, false, true}, {2, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nth_write << c.sticky);
    faults_.Reset();
    reader_->CloseAll();
    DefaultFileSystem().RemoveTree(Data(""));
    ASSERT_EQ(reader_->OpenAll(), 0);
    for (const char* registration : {"2019100002", "2019100004", "2019100006"})
      ASSERT_EQ(reader_->SetIndexSE(RunnerRecord("20240310", 6, 11, 1, registration)), 1);
    const std::string before = ReadData("SE/SE.IDX");

    faults_.FailNth(FaultInjectingFileSystem::Op::kWrite, c.nth_write, ENOSPC, c.sticky);
    EXPECT_EQ(reader_->SetIndexSE(RunnerRecord("20240310", 6, 11, 1, "2019100001")), result::kFailed);
    if (c.same_bytes) {
      EXPECT_EQ(ReadData("SE/SE.IDX"), before);
    }
    faults_.Reset();
    EXPECT_EQ(reader_->FindSE("201910000120240310061101"), -1);
    EXPECT_EQ(reader_->SetIndexSE(RunnerRecord("20240310", 6, 11, 1, "2019100003")), 1);
    const struct {
      const char* key;
      int64_t number;
    } lookups[] = {{"201910000220240310061101", 0},
                   {"201910000320240310061101", 3},
                   {"201910000420240310061101", 1},
                   {"201910000620240310061101", 2}};
    for (const auto& lookup : lookups)
      EXPECT_EQ(reader_->FindSE(lookup.key), lookup.number) << lookup.key;
    EXPECT_EQ(reader_->se_counters().counters().at("201"), 4);
  }
}

// An insert whose move and clean-up both fail leaves its index's last line twice. The copy is not a line:
// a race's record number is the index's line count, and a key must never be there twice.
TEST_F(ReadStructureTest, ALastLineLeftTwiceByAFailedInsertIsNotCounted) {
  for (int race : {2, 4, 6})
    ASSERT_EQ(reader_->SetIndexRA(RaceRecord("RA", "20240310", 6, race)), 1);
  faults_.FailNth(FaultInjectingFileSystem::Op::kWrite, 2, ENOSPC, true);
  EXPECT_EQ(reader_->SetIndexRA(RaceRecord("RA", "20240310", 6, 1)), result::kFailed);
  faults_.Reset();
  EXPECT_EQ(ReadData("RA/RA.IDX").size(), 4u * 22) << "the clean-up could not cut the copy";
  for (bool reopen : {false, true}) {
    if (reopen) {
      // As a restart finds it: the copy is in the file.
      WriteData("RA/RA.IDX", ReadData("RA/RA.IDX") + ReadData("RA/RA.IDX").substr(3 * 22, 22));
      reader_->ReopenIndex(IndexKind::kRA);
    }
    SCOPED_TRACE(reopen ? "reopened" : "as left");
    const int race = reopen ? 5 : 3;
    ASSERT_EQ(reader_->SetIndexRA(RaceRecord("RA", "20240310", 6, race)), 1);
    EXPECT_EQ(reader_->FindRA("2024031006" + std::string(race == 3 ? "03" : "05")), reopen ? 4 : 3);
  }
  EXPECT_EQ(ReadData("RA/RA.IDX"), Line("202403100602", 0) + Line("202403100603", 3) +
                                       Line("202403100604", 1) + Line("202403100605", 4) +
                                       Line("202403100606", 2));
}

TEST_F(ReadStructureTest, CountersStartAtZeroAndSurviveASaveAndLoad) {
  EXPECT_EQ(reader_->NextSERecordNumber("200"), 0);
  EXPECT_EQ(reader_->NextSERecordNumber("200"), 1);
  EXPECT_EQ(reader_->NextSERecordNumber("199"), 0);
  EXPECT_EQ(reader_->SaveSEMaxRow(), 0);
  EXPECT_EQ(ReadData("SE/SEMaxRow.IDX"), "19900000001\r\n20000000002\r\n");
  // A line whose stem is not digits would name a file outside the folder's pattern: it is not taken.
  WriteData("SE/SEMaxRow.IDX", "20000000002\r\n../00000001\r\n");
  EXPECT_EQ(reader_->LoadSEMaxRow(), 0);
  EXPECT_EQ(reader_->NextSERecordNumber("200"), 2);
  EXPECT_EQ(reader_->se_counters().counters().size(), 1u);
}

// Lookups and insertions interleaved against std::map, over sizes that take the search through its
// cached first levels and its final block read; inserts must not leave a stale line behind.
TEST_F(ReadStructureTest, LookupsAgreeWithAnOrderedMapWhileTheIndexGrows) {
  std::mt19937 random(11);
  std::map<std::string, int64_t> expected;
  auto key_of = [](int n) {
    char key[16];
    std::snprintf(key, sizeof key, "2%03d%04d%02d%02d", n % 1000, 101 + n % 1200, 1 + n % 10, 1 + n % 12);
    return std::string(key, 12);
  };
  for (int i = 0; i < 6000; ++i) {
    const int n = static_cast<int>(random() % 100000);
    const std::string key = key_of(n);
    records::RecordBuilder b("HR");
    b.SetHeader('7', "20240101").Set(records::common::kDate, key.substr(0, 8));
    b.Set(records::common::kCourse, key.substr(8, 2)).Set(records::common::kRaceNumber, key.substr(10, 2));
    const bool known = expected.count(key) > 0;
    ASSERT_EQ(reader_->SetIndexHR(b.bytes()), known ? 2 : 1);
    if (!known)
      expected.emplace(key, static_cast<int64_t>(expected.size()));
    const std::string probe = key_of(static_cast<int>(random() % 100000));
    auto it = expected.find(probe);
    ASSERT_EQ(reader_->FindHR(probe), it == expected.end() ? -1 : it->second) << probe;
  }
  std::string want;
  for (const auto& [key, number] : expected)
    want += Line(key, static_cast<int>(number));
  EXPECT_EQ(ReadData("HR/HR.IDX"), want);
}

TEST_F(ReadStructureTest, FirstSDLineOfARaceAndRunnersInRaceOrder) {
  for (int horse : {3, 1, 2})
    reader_->SetIndexSD(
        RunnerRecord("20240310", 6, 11, horse, ("20191000" + std::to_string(horse) + "0").c_str()));
  reader_->SetIndexSD(RunnerRecord("20240310", 6, 12, 1, "2019200001"));
  EXPECT_EQ(reader_->FindFirstSDLine("202403100611000000000000"), 0);
  EXPECT_EQ(reader_->FindFirstSDLine("202403100612000000000000"), 3);
  EXPECT_EQ(reader_->FindFirstSDLine("202403100610000000000000"), 0);   // no runners: where they would be
  EXPECT_EQ(reader_->FindFirstSDLine("202403100611022019100020"), -1);  // an exact key
  std::string line;
  ASSERT_TRUE(reader_->ReadSDIndexLine(1, line));
  EXPECT_EQ(line, Line("202403100611022019100020202", 2));
  EXPECT_FALSE(reader_->ReadSDIndexLine(4, line));
}

TEST_F(ReadStructureTest, ListRacesOfDayGivesTheDaysRecordNumbersLastRaceFirst) {
  reader_->SetIndexRA(RaceRecord("RA", "20240310", 6, 1));   // 0
  reader_->SetIndexRA(RaceRecord("RA", "20240309", 6, 1));   // 1
  reader_->SetIndexRA(RaceRecord("RA", "20240310", 5, 12));  // 2
  reader_->SetIndexRA(RaceRecord("RA", "20240310", 6, 2));   // 3
  reader_->SetIndexRA(RaceRecord("RA", "20240311", 6, 1));   // 4
  EXPECT_EQ(reader_->ListRacesOfDay("20240310"), 0);
  EXPECT_EQ(reader_->race_list(), (std::vector<int64_t>{3, 0, 2}));
  EXPECT_EQ(reader_->ListRacesOfDay("20240312"), 0);
  EXPECT_TRUE(reader_->race_list().empty());

  // A line whose record number is damaged is left out of the list and logged.
  WriteData("RA/RA.IDX", Line("202403100501", 0) + "2024031005020000X001\r\n" + Line("202403100503", 2));
  reader_->ReopenIndex(IndexKind::kRA);
  EXPECT_EQ(reader_->ListRacesOfDay("20240310"), 0);
  EXPECT_EQ(reader_->race_list(), (std::vector<int64_t>{2, 0}));
  EXPECT_TRUE(LogMentions("ClassReadStructure - ListRacesOfDay"));
}

TEST_F(ReadStructureTest, RecordFilesAnswerMissingAndShortReads) {
  EXPECT_EQ(reader_->OpenRAFile(), result::kNothing);
  EXPECT_EQ(reader_->OpenSDFile("202"), result::kNothing);
  std::string buffer;
  EXPECT_EQ(reader_->ReadSDRecord(0, buffer), result::kNothing);
  const std::string runner = RunnerRecord("20240310", 6, 11, 1, "2019100001");
  WriteData("SD/202.DAT", runner + runner.substr(0, 100));
  EXPECT_EQ(reader_->OpenSDFile("2024"), 0);
  EXPECT_EQ(reader_->ReadSDRecord(0, buffer), 0);
  EXPECT_EQ(buffer, runner);
  EXPECT_EQ(reader_->ReadSDRecord(1, buffer), result::kNothing);  // partial record
  EXPECT_EQ(reader_->OpenSEFile("../"), result::kFailed);
  EXPECT_EQ(reader_->CloseSDFile(), 0);

  // Several records at once: the whole ones up to the end of the file.
  const std::string second = RunnerRecord("20240310", 6, 11, 2, "2019100002");
  WriteData("SD/202.DAT", runner + second + runner.substr(0, 100));
  EXPECT_EQ(reader_->ReadSDRecords(0, 2, buffer), result::kNothing);  // not open
  ASSERT_EQ(reader_->OpenSDFile("202"), 0);
  const struct {
    int64_t first;
    int count;
    int answer;
    std::string bytes;
  } reads[] = {
      {0, 2, 2, runner + second},
      {0, 9, 2, runner + second},
      {1, 1, 1, second},
      {2, 3, 0, ""},  // only a partial record left
      {-1, 1, result::kNothing, ""},
  };
  for (const auto& r : reads) {
    buffer = "left over";
    EXPECT_EQ(reader_->ReadSDRecords(r.first, r.count, buffer), r.answer) << r.first << " " << r.count;
    if (r.answer >= 0) {
      EXPECT_EQ(buffer, r.bytes) << r.first << " " << r.count;
    }
  }
  EXPECT_EQ(reader_->CloseSDFile(), 0);
  WriteData("SD/202.DAT", runner + runner.substr(0, 100));
  ASSERT_EQ(reader_->OpenSDFile("202"), 0);

  // Another file of the kind while one is open: refused, the open one stays; the same one: kept.
  const std::string other = RunnerRecord("20140310", 6, 11, 1, "2011100001");
  WriteData("SD/201.DAT", other);
  EXPECT_EQ(reader_->OpenSDFile("201"), result::kFailed);
  EXPECT_EQ(reader_->OpenSDFile("202"), 0);
  EXPECT_EQ(reader_->ReadSDRecord(0, buffer), 0);
  EXPECT_EQ(buffer, runner);
  EXPECT_EQ(reader_->CloseSDFile(), 0);
  EXPECT_EQ(reader_->OpenSDFile("201"), 0);
  EXPECT_EQ(reader_->ReadSDRecord(0, buffer), 0);
  EXPECT_EQ(buffer, other);
}

TEST_F(ReadStructureTest, RecordPathByTypeAndRefusedPathFields) {
  const std::string runner = RunnerRecord("20240310", 6, 11, 1, "2019100001");
  records::RecordBuilder bad_runner("SE");
  bad_runner.SetHeader('7', "20240101")
      .SetRace("20240310", 6, 1, 1, 11)
      .Set(records::se::kRegistrationNumber, "../1000001");
  records::RecordBuilder bad_odds("O1");
  bad_odds.SetHeader('7', "20240101").Set(records::common::kDate, "2024/../");
  const struct {
    std::string record;
    int which;
    std::string path;  // relative to Data/; empty = none
  } cases[] = {
      {RaceRecord("RA", "20240310", 6, 11), 0, "RA/RA.DAT"},
      {RaceRecord("TC", "20240310", 6, 11), 0, "RA/RA.DAT"},
      {RaceRecord("CC", "20240310", 6, 11), 0, "RA/RA.DAT"},
      {RaceRecord("HR", "20240310", 6, 11), 0, "HR/HR.DAT"},
      {HorseRecord("2019100001"), 0, "UM/UM.DAT"},
      {runner, 0, "SE/201.DAT"},
      {runner, 1, "SD/202.DAT"},
      {RaceRecord("O1", "20140315", 6, 11), 0, "O1/2014/0315.DAT"},
      {RaceRecord("O6", "20140315", 6, 11), 0, "O6/2014/0315.DAT"},
      {RaceRecord("WE", "20140315", 6, 11), 0, ""},
      {bad_runner.bytes(), 0, ""},
      {bad_odds.bytes(), 0, ""},
      {"SE", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record.substr(0, 40));
    EXPECT_EQ(reader_->RecordPath(c.record, c.which), c.path.empty() ? "" : Data(c.path));
  }
  EXPECT_TRUE(LogMentions("ファイル名の項目が数字ではありません"));
  EXPECT_EQ(reader_->SetIndexSE(bad_runner.bytes()), result::kFailed);
}

TEST_F(ReadStructureTest, HorseMasterIndex) {
  EXPECT_EQ(reader_->SetIndexUM(HorseRecord("2019100002")), 1);
  EXPECT_EQ(reader_->SetIndexUM(HorseRecord("2019100001")), 1);
  EXPECT_EQ(reader_->SetIndexUM(HorseRecord("2019100002", '2')), 2);
  EXPECT_EQ(reader_->SetIndexUM(HorseRecord("2019100003", '0')), 0);
  EXPECT_EQ(ReadData("UM/UM.IDX"), "201910000100000001\r\n201910000200000000\r\n");
  EXPECT_EQ(reader_->FindUM("2019100001"), 1);
  EXPECT_EQ(reader_->FindUM("2019100003"), -1);
}

TEST_F(ReadStructureTest, AFailedIndexStepIsLoggedWithTheRecord) {
  reader_->CloseRAIndex();
  const std::string record = RaceRecord("RA", "20240310", 6, 11);
  EXPECT_EQ(reader_->SetIndexRA(record), result::kFailed);
  EXPECT_TRUE(LogMentions("FormMain - SetIndexRA"));
  EXPECT_TRUE(LogMentions(record.substr(0, 40)));
  EXPECT_EQ(reader_->FindRA("202403100611"), -1);
}

}  // namespace
}  // namespace turfline::testing
