/*
 * Builds race, runner, odds and payout record bytes from small spec structs, and writes them into
 * a test database. RecordBuilder produces each record with the race key from a RaceSpec: date,
 * course, meeting 1, day 6 and race number. RaceFixture::Import passes the records through
 * TJVTables in one pass, opening output files as their target paths change. Load then runs the
 * card's load steps on race_. Import has to come before Load, and a later Import can add records
 * for LoadAllOdds to read again.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/RecordTables.h"
#include "database/DatabaseFixture.h"
#include "database/RecordFormats.h"
#include "database/SortFileName.h"
#include "foundation/General.h"
#include "race/Race.h"

// A database in a temporary folder that tests fill with race, runner, odds and payout records through
// the central reflector, as an import would, and one TRace reading it.
namespace turfline::testing {

namespace rf = records;

// A race record: registered runners, distance, track, start time; the going and weather codes as texts.
struct RaceSpec {
  // The date is YYYYMMDD and doubles as the race key's date.
  const char* date = "20240316";
  int course = 6;
  int race = 11;
  int registered = 16;
  int distance = 1600;
  int track = 11;  // turf
  // HHMM: "1540" is a 15:40 start.
  const char* start = "1540";
  const char* weather = "1";
  const char* turf_going = "2";
  const char* dirt_going = "3";
  // The data kind written into the record header.
  char kind = '2';
};

inline std::string MakeRaceRecord(const RaceSpec& s) {
  rf::RecordBuilder b("RA");
  // The header's own date is the day before the race.
  b.SetHeader(s.kind, "20240315")
      .SetRace(s.date, s.course, 1, 6, s.race)
      .SetUtf8(rf::ra::kRaceName, "スプリング")
      .SetNumber(rf::ra::kYoungestCondition, 16)
      .SetUtf8(rf::ra::kConditionName, "３歳以上　２勝クラス")
      .SetNumber(rf::ra::kRaceType, 13)
      .SetNumber(rf::ra::kDistance, s.distance)
      .SetNumber(rf::ra::kTrack, s.track)
      .Set(rf::ra::kStartTime, s.start)
      .SetNumber(rf::ra::kRegisteredRunners, s.registered)
      .SetNumber(rf::ra::kStarters, s.registered)
      .Set(rf::ra::kWeather, s.weather)
      .Set(rf::ra::kTurfGoing, s.turf_going)
      .Set(rf::ra::kDirtGoing, s.dirt_going);
  // EXPECT rather than ASSERT, since the function returns a value. A failure is recorded and the
  // bytes are still returned.
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

struct RunnerSpec {
  int horse = 1;
  int frame = 1;
  const char* registration = "2020100001";
  const char* name = "テストホース";
  // A non-zero value marks the runner as scratched. MakeField sets 1 for each listed horse.
  int abnormality = 0;
  const char* breed = "1";
  const char* weight = "480";
  const char* sign = "+";
  const char* change = "004";
  const char* carried = "550";
  const char* jockey = "武豊騎手";  // short name, 4 full-width characters
  char kind = '2';
};

inline std::string MakeRunnerRecord(const RaceSpec& race, const RunnerSpec& s) {
  rf::RecordBuilder b("SE");
  b.SetHeader(s.kind, "20240315")
      .SetRace(race.date, race.course, 1, 6, race.race)
      .SetNumber(rf::se::kBracket, s.frame)
      .SetNumber(rf::se::kHorseNumber, s.horse)
      .Set(rf::se::kRegistrationNumber, s.registration)
      .SetUtf8(rf::se::kHorseName, s.name)
      .Set(rf::se::kSex, "1")
      .Set(rf::se::kBreed, s.breed)
      .Set(rf::se::kCoat, "03")
      .SetNumber(rf::se::kAge, 4)
      .Set(rf::se::kWeightCarried, s.carried)
      .Set(rf::se::kBlinkers, s.horse == 2 ? "1" : "0")
      .SetNumber(rf::se::kJockeyCode, 1234)
      .SetUtf8(rf::se::kJockeyName, s.jockey)
      .Set(rf::se::kHorseWeight, s.weight)
      .Set(rf::se::kWeightChangeSign, s.sign)
      .Set(rf::se::kWeightChange, s.change)
      .SetNumber(rf::se::kAbnormality, s.abnormality);
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

// Runners 1..count drawn by the usual frame table, with distinct registration numbers.
inline std::vector<std::string> MakeField(const RaceSpec& race, int count,
                                          const std::vector<int>& scratched = {}) {
  std::vector<std::string> records;
  for (int horse = 1; horse <= count; ++horse) {
    RunnerSpec s;
    s.horse = horse;
    // Frames come from FrameOfHorse for the whole count, matching AssignFramesByCount in Load.
    s.frame = FrameOfHorse(horse, count);
    // Horse 7 gets "2020100007" and horse 12 gets "2020100012", so no two runners share a number.
    std::string registration = "20201000" + std::string(horse < 10 ? "0" : "") + std::to_string(horse);
    // The pointer is into the local string, which lives only until the end of this iteration.
    // MakeRunnerRecord must use it inside the loop, as it does.
    s.registration = registration.c_str();
    for (int x : scratched)
      s.abnormality = x == horse ? 1 : s.abnormality;
    records.push_back(MakeRunnerRecord(race, s));
  }
  return records;
}

// The race record followed by its field (MakeField).
inline std::vector<std::string> RaceAndField(const RaceSpec& race, int count,
                                             const std::vector<int>& scratched = {}) {
  // The race record comes first, then runners 1 to count.
  std::vector<std::string> records{MakeRaceRecord(race)};
  for (std::string& r : MakeField(race, count, scratched))
    records.push_back(std::move(r));
  return records;
}

class RaceFixture : public DatabaseFixture {
 protected:
  // sorter_ is declared before tables_ and so is built first; tables_ takes it by reference. race_
  // is created in the body from the same reader and dialogs.
  RaceFixture() : sorter_(*reader_, dialogs_), tables_(*reader_, sorter_, dialogs_) {
    race_ = std::make_unique<TRace>(*reader_, dialogs_);
  }

  // One read pass of the central reflector over the records.
  void Import(const std::vector<std::string>& records) {
    // The last opened paths, so a file is closed and opened again only when a record's target
    // changes.
    std::string target, target2;
    for (const std::string& record : records) {
      if (std::string path = tables_.TargetPath(record, 0); path != target) {
        tables_.CloseOutFile();
        tables_.OpenOutFile(record, path);
        target = path;
      }
      // SE records are written to a second file as well, which needs its own target path (index
      // 1).
      if (record.compare(0, 2, "SE") == 0) {
        if (std::string path = tables_.TargetPath(record, 1); path != target2) {
          tables_.CloseOutFile2();
          tables_.OpenOutFile2(record, path);
          target2 = path;
        }
      }
      // On failure the message shows the record's first 30 bytes.
      ASSERT_EQ(tables_.ReflectRecord(record), 0) << record.substr(0, 30);
    }
    // Both files are closed before FinishPass ends the pass.
    tables_.CloseOutFile();
    tables_.CloseOutFile2();
    ASSERT_EQ(tables_.FinishPass(), 0);
  }

  // The race card's load order without the overlay.
  void Load(const RaceSpec& s, int expected_runners_result = 0) {
    const DateTime date = *ParseYmd(s.date);
    // Frames are drawn from the registered count before the key is set and the texts are read.
    race_->AssignFramesByCount(s.registered);
    char course[3];
    // The course is padded to two digits, so 6 becomes "06".
    std::snprintf(course, sizeof course, "%02d", s.course);
    race_->SetRaceKey(course, s.race, date);
    ASSERT_EQ(race_->LoadRaceInfoFromText(), 0);
    ASSERT_EQ(race_->LoadDenmaInfoFromText(), expected_runners_result);
  }

  // runners is indexed by horse number directly, so Runner(1) is horse 1.
  MemberInfo& Runner(int horse) { return race_->runners[static_cast<size_t>(horse)]; }

  TSortFileName sorter_;
  TJVTables tables_;
  std::unique_ptr<TRace> race_;
};

}  // namespace turfline::testing

namespace turfline::testing {

// An odds record of the race: O1 with its three blocks (entry texts run together as the record holds
// them: combination, odds, highest odds where the type has one, popularity), O2–O6 with one block.
struct OddsSpec {
  // Each of the three characters is copied to one sale flag. WithoutWinOddsNothingIsLoaded uses
  // "077" to take win off sale.
  const char* sale = "777";  // 単勝, 複勝, 枠連 sale flags
  const char* place_key = "3";
  char kind = '1';
  // MMDDhhmm. "03161230" gives an odds time of "12:30".
  const char* announced = "03161230";
  // 64-bit, so totals beyond 32 bits survive the round trip.
  int64_t votes = 0;
};

inline std::string MakeO1Record(const RaceSpec& race, const std::vector<std::string>& win,
                                const std::vector<std::string>& place,
                                const std::vector<std::string>& bracket, const OddsSpec& s = {}) {
  rf::RecordBuilder b("O1");
  b.SetHeader(s.kind, "20240316")
      .SetRace(race.date, race.course, 1, 6, race.race)
      .Set(rf::odds::kAnnouncementTime, s.announced)
      .SetNumber(rf::odds::kRegisteredRunners, race.registered)
      .Set(rf::o1::kWinSaleFlag, std::string(1, s.sale[0]))
      .Set(rf::o1::kPlaceSaleFlag, std::string(1, s.sale[1]))
      .Set(rf::o1::kBracketSaleFlag, std::string(1, s.sale[2]))
      .Set(rf::o1::kPlacePayoutKey, s.place_key)
      .SetNumber(rf::o1::kWinVotes, s.votes)
      .SetNumber(rf::o1::kPlaceVotes, s.votes)
      .SetNumber(rf::o1::kBracketVotes, s.votes);
  // Writes the entries in order to positions 0, 1, … of the block. Empty vectors leave the block
  // untouched.
  const auto fill = [&b](const rf::OddsBlock& block, const std::vector<std::string>& entries) {
    for (size_t i = 0; i < entries.size(); ++i)
      b.Set(block.block.Entry(static_cast<int>(i)), entries[i]);
  };
  fill(rf::o1::kWin, win);
  fill(rf::o1::kPlace, place);
  fill(rf::o1::kBracketQuinella, bracket);
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

// type "O2" … "O6".
inline std::string MakeOddsRecord(const char* type, const RaceSpec& race,
                                  const std::vector<std::string>& entries, const OddsSpec& s = {}) {
  // Maps each of O2–O6 to its one block and votes field.
  static const struct {
    const char* type;
    rf::OddsBlock block;
    rf::Field votes;
  } kLayouts[] = {{"O2", rf::o2::kQuinella, rf::o2::kVotes},
                  {"O3", rf::o3::kQuinellaPlace, rf::o3::kVotes},
                  {"O4", rf::o4::kExacta, rf::o4::kVotes},
                  {"O5", rf::o5::kTrio, rf::o5::kVotes},
                  {"O6", rf::o6::kTrifecta, rf::o6::kVotes}};
  rf::RecordBuilder b(type);
  b.SetHeader(s.kind, "20240316")
      .SetRace(race.date, race.course, 1, 6, race.race)
      .Set(rf::odds::kAnnouncementTime, s.announced)
      .SetNumber(rf::odds::kRegisteredRunners, race.registered);
  for (const auto& layout : kLayouts) {
    // Only the matching layout is filled. Any other type leaves a record with just its header,
    // key, time and registered count.
    if (std::string_view(layout.type) != type)
      continue;
    for (size_t i = 0; i < entries.size(); ++i)
      b.Set(layout.block.block.Entry(static_cast<int>(i)), entries[i]);
    b.SetNumber(layout.votes, s.votes);
  }
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

// Zero-padded digits.
inline std::string Digits(int64_t value, int width) {
  std::string text = std::to_string(value);
  // Pads on the left only. Digits(7, 3) gives "007", and a longer value is not cut: Digits(12345,
  // 3) gives "12345".
  return std::string(text.size() < static_cast<size_t>(width) ? static_cast<size_t>(width) - text.size() : 0,
                     '0') +
         text;
}

// A payout record (data kind 5) of the race: per bet type its combinations and amounts in entry order.
struct PayoutSpec {
  int type;
  std::vector<std::string> combinations;
  // May be shorter than combinations. Missing amounts are written as 0, and an empty list writes
  // only the combinations.
  std::vector<int64_t> amounts;
};

inline std::string PayoutRecord(const RaceSpec& race, const std::vector<PayoutSpec>& payouts,
                                int race_in_key = 0) {
  // Indexed by bet type 1–8. Slot 0 is null, so type 0 must not be used.
  static const rf::PayoutBlock* kBlocks[9] = {nullptr,
                                              &rf::hr::kWin,
                                              &rf::hr::kPlace,
                                              &rf::hr::kBracketQuinella,
                                              &rf::hr::kQuinella,
                                              &rf::hr::kQuinellaPlace,
                                              &rf::hr::kExacta,
                                              &rf::hr::kTrio,
                                              &rf::hr::kTrifecta};
  rf::RecordBuilder b("HR");
  // A non-zero race_in_key puts another race number into the key, so a record can stand under a
  // race it does not belong to.
  b.SetHeader('5', "20240316").SetRace(race.date, race.course, 1, 6, race_in_key ? race_in_key : race.race);
  for (const PayoutSpec& p : payouts) {
    const rf::PayoutBlock& block = *kBlocks[p.type];
    for (size_t i = 0; i < p.combinations.size(); ++i) {
      const int at = static_cast<int>(i);
      b.Set(block.block.Part(at, block.combination), p.combinations[i])
          .SetNumber(block.block.Part(at, block.payout), i < p.amounts.size() ? p.amounts[i] : 0)
          .SetNumber(block.block.Part(at, block.popularity), at + 1);
    }
  }
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

}  // namespace turfline::testing
