/*
 * Tests how the real-time flash files change a loaded race card, and how the payout table is
 * filled from payout records. OverlayTest imports a race and its field, loads it, and only then
 * writes flash lines under Sokuho/20240316. It checks what ApplyWeatherFlash and ApplyRunnerFlash
 * leave in the header and the runners. The case table ties data kinds and payout records to
 * HasResults and ResultsAreIn, and shows that the weather flash is ignored once results count.
 * PayoutTest imports HR records and checks the cells, entries and result codes of TSeisekiTable
 * and THaito.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ResultCodes.h"
#include "race/Haito.h"
#include "race/Race.h"
#include "race/RaceFixture.h"

namespace turfline::testing {
namespace {

// A real-time line as the fetch writes it: the record without its CR LF.
std::string Line(rf::RecordBuilder& b) {
  // The builder reports a field it could not set through ok(). The line is still returned, so the
  // test goes on and fails here.
  EXPECT_TRUE(b.ok());
  // Replaces the record's last two bytes with CR LF, so several lines can be joined into one flash
  // file.
  return b.bytes().substr(0, b.bytes().size() - 2) + "\r\n";
}

// Builds a WE line dated 2024-03-16. announced is an MMDDhhmm text such as "03161540". course
// defaults to 6, the course of a default RaceSpec and of the name WE06.dat.
std::string Weather(const char* announced, int kind, int weather, const char* turf, const char* dirt,
                    int course = 6) {
  rf::RecordBuilder b("WE");
  b.SetHeader('1', "20240316")
      .Set(rf::common::kDate, "20240316")
      .SetNumber(rf::common::kCourse, course)
      .Set(rf::we::kAnnouncementTime, announced)
      .SetNumber(rf::we::kChangeKind, kind)
      .SetNumber(rf::we::kWeather, weather)
      .Set(rf::we::kTurfGoing, turf)
      .Set(rf::we::kDirtGoing, dirt);
  return Line(b);
}

class OverlayTest : public RaceFixture {
 protected:
  // Runs the import pass before the card load, so the flash files written afterwards overlay a
  // card that is already in memory.
  void LoadRace(RaceSpec s) {
    std::vector<std::string> records = RaceAndField(s, s.registered);
    Import(records);
    Load(s);
  }
  void WriteFlash(const std::string& name, const std::string& text) {
    // The day folder is created first. File names are a record kind plus the course digits
    // (WE06.dat), or plus course and race digits (AV0611.dat).
    DefaultFileSystem().CreateDirectories(dir_.Path("Sokuho/20240316"));
    WriteFileBytes(dir_.Path("Sokuho/20240316/" + name), text);
  }
};

TEST_F(OverlayTest, WeatherLinesUpToThePostTimeApplyInOrder) {
  // Sorted by the whole line, the lines apply as 03160900 (weather 2, going 2), then 03161540
  // (kind 3, turf going 3). 03161541 falls after the 15:40 post time and is skipped, which leaves
  // weather 2 and going 3.
  RaceSpec s;  // post time 15:40, turf
  LoadRace(s);
  // Sorted by the whole line: the 15:40 going change (kind 3) comes after the 09:00 announcement.
  WriteFlash("WE06.dat", Weather("03161541", 1, 3, "4", "4") + Weather("03161540", 3, 2, "3", "1") +
                             Weather("03160900", 1, 2, "2", "2"));
  // 0 is success here, as for every Apply call in these tests.
  ASSERT_EQ(race_->ApplyWeatherFlash(), 0);
  EXPECT_EQ(race_->header.weather_text, WeatherName(2));  // kind 3 left the weather alone
  EXPECT_EQ(race_->header.going, 3);
  EXPECT_EQ(race_->header.going_text, GoingName(3));
}

TEST_F(OverlayTest, BaneiMoistureFromTheWeatherFile) {
  RaceSpec s;
  // Course 83 with track 51 gives a going text taken from the WE line's going fields, "2" and "A",
  // rather than a going name.
  s.course = 83;
  s.distance = 200;
  s.track = 51;
  s.registered = 2;
  LoadRace(s);
  WriteFlash("WE83.dat", Weather("03160900", 1, 1, "2", "A", 83));
  ASSERT_EQ(race_->ApplyWeatherFlash(), 0);
  EXPECT_EQ(race_->header.going_text, "4.2");
}

// The scratch is one AV line for horse 7. The WH record covers ten horses: horse 1 has change
// "999", horse 2 has sign "-" and change "012", horse 3 has weight "---" and horse 4 has a blank
// change. JC changes horse 3's jockey and carried weight.
TEST_F(OverlayTest, ScratchesWeightsAndJockeyChanges) {
  RaceSpec s;
  s.registered = 10;
  LoadRace(s);
  rf::RecordBuilder av("AV");
  av.SetHeader('2', "20240316").SetRace("20240316", 6, 1, 6, 11).SetNumber(rf::av::kHorseNumber, 7);
  WriteFlash("AV0611.dat", Line(av));
  rf::RecordBuilder wh("WH");
  wh.SetHeader('1', "20240316").SetRace("20240316", 6, 1, 6, 11);
  for (int i = 0; i < 10; ++i) {
    wh.Set(rf::wh::kHorses.Part(i, rf::wh::kWeight), i == 2 ? "---" : "500")
        .Set(rf::wh::kHorses.Part(i, rf::wh::kChangeSign), i == 1 ? "-" : " ")
        .Set(rf::wh::kHorses.Part(i, rf::wh::kChange), i == 0   ? "999"
                                                       : i == 1 ? "012"
                                                                : "   ");
  }
  // Copies the WH record and changes only horse 1's weight. Horse 1 keeps 500 afterwards, which
  // shows that the second line is skipped.
  rf::RecordBuilder later = wh;
  later.Set(rf::wh::kHorses.Part(0, rf::wh::kWeight), "444");
  WriteFlash("WH0611.dat", Line(wh) + Line(later));  // only the first line counts
  rf::RecordBuilder jc("JC");
  jc.SetHeader('1', "20240316")
      .SetRace("20240316", 6, 1, 6, 11)
      .SetNumber(rf::jc::kHorseNumber, 3)
      .Set(rf::jc::kWeightCarriedAfter, "540")
      .SetNumber(rf::jc::kJockeyCodeAfter, 5678)
      .SetUtf8(rf::jc::kJockeyNameAfter, "川田将雅");
  WriteFlash("JC0611.dat", Line(jc));

  // Before the overlay the carried weight is 55.0, from the runner record's "550".
  EXPECT_DOUBLE_EQ(Runner(3).carried_weight, 55.0);
  ASSERT_EQ(race_->ApplyRunnerFlash(), 0);
  EXPECT_EQ(Runner(7).scratch_state, 2);
  // frames is indexed by frame number minus one.
  const FrameTally& frame = race_->header.frames[static_cast<size_t>(FrameOfHorse(7, 10) - 1)];
  EXPECT_EQ(frame.runners, 2);  // horses 7 and 8
  EXPECT_EQ(frame.active, 1);
  // 10 registered less the one scratch gives 9.
  EXPECT_EQ(race_->header.active_runners, 9);
  EXPECT_EQ(Runner(1).body_weight, 500);
  // A change of "999" shows as "---", and a sign "-" with "012" as "-12".
  EXPECT_EQ(Runner(1).weight_change, "---");
  EXPECT_EQ(Runner(2).weight_change, "-12");
  EXPECT_EQ(Runner(3).body_weight, 0);  // not a number
  EXPECT_EQ(Runner(4).weight_change, "初");
  EXPECT_EQ(Runner(3).jockey_code, 5678);
  // The new jockey name is cut to three full-width characters, and "540" becomes 54.0 kg.
  EXPECT_EQ(Runner(3).jockey_name, "川田将");
  EXPECT_DOUBLE_EQ(Runner(3).carried_weight, 54.0);
  EXPECT_EQ(Runner(3).jockey_changed, 1);
  EXPECT_EQ(Runner(4).jockey_changed, 0);
}

TEST_F(OverlayTest, NothingChangesOnceResultsAreIn) {
  RaceSpec s;
  // Kind '5' counts as results, so both Apply calls return 0 but change nothing: the weather keeps
  // the race record's code 1.
  s.kind = '5';
  s.registered = 8;
  LoadRace(s);
  WriteFlash("WE06.dat", Weather("03160900", 1, 3, "4", "4"));
  rf::RecordBuilder av("AV");
  av.SetHeader('1', "20240316").SetRace("20240316", 6, 1, 6, 11).SetNumber(rf::av::kHorseNumber, 2);
  WriteFlash("AV0611.dat", Line(av));
  EXPECT_EQ(race_->ApplyWeatherFlash(), 0);
  EXPECT_EQ(race_->ApplyRunnerFlash(), 0);
  EXPECT_EQ(race_->header.weather_text, WeatherName(1));
  EXPECT_EQ(Runner(2).scratch_state, 0);
}

TEST_F(OverlayTest, ResultsByDataKindOrForLocalLettersByThePayoutRecord) {
  const struct {
    const char* name;
    int course;
    char kind;
    bool payout;
    bool results;        // the flash files no longer apply
    bool results_shown;  // the payout strip shows
  } cases[] = {
      {"central card", 6, '2', false, false, false},
      {"central results", 6, '5', true, true, true},
      {"central cancelled", 6, '9', false, true, false},
      {"local card of kind A", 44, 'A', false, false, false},
      {"local results of kind A", 44, 'A', true, true, true},
      {"local kind 5", 44, '5', false, false, true},
      {"local kind 7", 44, '7', true, true, true},
      {"central letter with a payout record", 6, 'A', true, false, false},
  };
  // Each case uses its own race number (1, 2, …). Their records share the day's files without one
  // race's key matching another's.
  int race = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RaceSpec s;  // a race of its own for each case
    s.course = c.course;
    s.race = ++race;
    s.kind = c.kind;
    s.registered = 8;
    std::vector<std::string> records = RaceAndField(s, s.registered);
    // A single win entry, horse 03 paying 450, is enough for the payout record to count.
    if (c.payout)
      records.push_back(PayoutRecord(s, {{1, {"03"}, {450}}}));
    Import(records);
    Load(s);
    EXPECT_EQ(race_->HasResults(), c.results);
    EXPECT_EQ(race_->ResultsAreIn(), c.results_shown);

    // The course is padded to two digits for the file name, e.g. 6 gives WE06.dat and 44 gives
    // WE44.dat.
    const std::string code = (c.course < 10 ? "0" : "") + std::to_string(c.course);
    WriteFlash("WE" + code + ".dat", Weather("03160900", 1, 3, "4", "4", c.course));
    EXPECT_EQ(race_->ApplyWeatherFlash(), 0);
    // With results the weather stays at the race record's code 1; otherwise the flash's weather 3
    // applies.
    EXPECT_EQ(race_->header.weather_text, WeatherName(c.results ? 1 : 3));
  }
}

// ---- Payouts
// ---- Payouts

class PayoutTest : public RaceFixture {};

// Amounts get thousands separators and 円, and the entries of a type are joined by '\r'. Type 2
// stops at its "00" entry, so 300 for horse 07 is dropped. Type 3 starts with "00" and shows 発売なし.
TEST_F(PayoutTest, CellsOfEveryBetTypeWithDeadHeatsAndUnsoldTypes) {
  RaceSpec s;
  Import(
      {PayoutRecord(s, {{1, {"03", "11"}, {1230, 560}},
                        {2, {"03", "00", "07"}, {150, 0, 300}},
                        {3, {"00"}, {}},
                        {4, {"0311"}, {12345}},
                        {5, {"0311", "0307", "0711"}, {400, 500, 1600}},
                        {6, {"1103"}, {2210}},
                        {7, {"030711"}, {4560}},
                        {8, {"031107", "110307", "030711", "110703"}, {123456, 234567, 345678, 1234567}}})});
  TSeisekiTable table;
  THaito haito;
  table.SetResultRace("06", 11, *ParseYmd(s.date));
  ASSERT_EQ(table.ShowPayouts(haito, *reader_), 0);
  EXPECT_EQ(table.combination_cell(1), "03\r11");
  EXPECT_EQ(table.payout_cell(1), "1,230円\r560円");
  EXPECT_EQ(table.combination_cell(2), "03");  // a zero entry later ends the list
  EXPECT_EQ(table.payout_cell(2), "150円");
  EXPECT_EQ(table.combination_cell(3), "");
  EXPECT_EQ(table.payout_cell(3), "発売なし");
  EXPECT_TRUE(table.not_sold(3));
  EXPECT_EQ(table.combination_cell(4), "03-11");
  EXPECT_EQ(table.payout_cell(4), "12,345円");
  EXPECT_EQ(table.combination_cell(5), "03-11\r03-07\r07-11");
  EXPECT_EQ(table.combination_cell(6), "11>03");
  EXPECT_EQ(table.combination_cell(7), "03-07-11");
  EXPECT_EQ(table.combination_cell(8), "03>11>07\r11>03>07\r03>07>11\r11>07>03");
  EXPECT_EQ(table.payout_cell(8), "123,456円\r234,567円\r345,678円\r1,234,567円");
  // shown() always has seven slots, and the unused ones are empty strings.
  const std::array<std::string, 7> trifecta{"03>11>07", "11>03>07", "03>07>11", "11>07>03", "", "", ""};
  EXPECT_EQ(table.shown(8), trifecta);
  // Type 3 adds no entry and type 2 adds one: 2 + 1 + 1 + 3 + 1 + 1 + 4 = 13.
  ASSERT_EQ(table.entries().size(), 2u + 1 + 1 + 3 + 1 + 1 + 4);
  EXPECT_EQ(table.entries()[0].amount, 1230);
  // PayoutRecord writes each entry's popularity as its position plus one, so the second win entry
  // has 2.
  EXPECT_EQ(table.entries()[1].popularity, 2);
  EXPECT_EQ(TSeisekiTable::Slots(5), 7);
}

TEST_F(PayoutTest, PlaceNotSoldAtTheFirstEntry) {
  RaceSpec s;
  // Place begins with "00", so it is not sold. Type 3 is absent from the record altogether.
  Import({PayoutRecord(s, {{1, {"01"}, {100}}, {2, {"00"}, {}}})});
  TSeisekiTable table;
  THaito haito;
  table.SetResultRace("06", 11, *ParseYmd(s.date));
  ASSERT_EQ(table.ShowPayouts(haito, *reader_), 0);
  EXPECT_EQ(table.payout_cell(2), "発売なし");
  EXPECT_EQ(table.payout_cell(3), "");  // a blank list: nothing shown
}

TEST_F(PayoutTest, MissingRecordAndRecordUnderAnotherKey) {
  RaceSpec s;
  THaito haito;
  std::string buffer;
  const DateTime date = *ParseYmd(s.date);
  // No payout file exists yet, so the result is kNothing.
  EXPECT_EQ(haito.LoadPayout("06", 11, *reader_, buffer, date), result::kNothing);  // no payout file yet
  RaceSpec other = s;
  other.race = 12;
  Import({PayoutRecord(other, {{1, {"01"}, {100}}})});
  // Only race 12 has a record. Race 11 is still kNothing, and the buffer is filled with spaces to
  // the full record length.
  EXPECT_EQ(haito.LoadPayout("06", 11, *reader_, buffer, date), result::kNothing);
  EXPECT_EQ(buffer, std::string(kPayoutRecordLength, ' '));

  // An index line of race 11 pointing at race 12's record.
  WriteData("HR/HR.IDX", "202403160611" + std::string("00000000") + "\r\n" + ReadData("HR/HR.IDX"));
  // The reader must reopen the index to see the line written behind its back.
  ASSERT_EQ(reader_->ReopenIndex(IndexKind::kHR), 0);
  EXPECT_EQ(haito.LoadPayout("06", 11, *reader_, buffer, date), result::kOtherRaceKey);
  TSeisekiTable table;
  table.SetResultRace("06", 11, date);
  // ShowPayouts passes kOtherRaceKey on and fills no cell or entry.
  EXPECT_EQ(table.ShowPayouts(haito, *reader_), result::kOtherRaceKey);
  EXPECT_EQ(table.combination_cell(1), "");
  EXPECT_TRUE(table.entries().empty());
  // Race 12's own key still finds its record.
  EXPECT_EQ(haito.LoadPayout("06", 12, *reader_, buffer, date), 0);
  EXPECT_EQ(buffer.size(), static_cast<size_t>(kPayoutRecordLength));
}

}  // namespace
}  // namespace turfline::testing
