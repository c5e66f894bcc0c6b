/*
 * Tests the race loader and the combination list built on it. Each test describes a race with
 * RaceSpec and RunnerSpec, turns them into records with the fixture's Make helpers, and hands them
 * to Import. It then calls Load with the same spec, and an expected result code where one is
 * given. The assertions read race_ back: the header, runner slots, frame tallies, which bet types
 * are on sale, and the combination list. The missing-file and wrong-key tests instead call
 * SetRaceKey and the two LoadXInfoFromText readers directly, so they can check each reader's
 * result code on its own.
 */
#include "race/Race.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ResultCodes.h"
#include "race/RaceFixture.h"

namespace turfline::testing {
namespace {

// An empty subclass, so these tests share the fixture's reader, config_, dialogs_ and race_.
class RaceTest : public RaceFixture {};

TEST_F(RaceTest, LoadsHeaderAndRunnersOfACentralRace) {
  RaceSpec s;
  // One race record and 16 runner records built from the default spec, with horse 7 marked as
  // scratched.
  std::vector<std::string> records = RaceAndField(s, 16, {7});
  Import(records);
  Load(s);

  const RaceHeader& h = race_->header;
  // The key is the date, the two-digit course and the two-digit race number: 20240316 + 06 + 11.
  EXPECT_EQ(race_->RaceKey(), "202403160611");
  EXPECT_EQ(h.data_category, '2');
  EXPECT_EQ(h.registered, 16);
  EXPECT_EQ(h.post_time, "1540");
  EXPECT_EQ(h.distance, 1600);
  EXPECT_EQ(h.course_name, CourseName(6));
  EXPECT_EQ(h.race_name, "スプリング");
  EXPECT_EQ(h.weather_text, WeatherName(1));
  EXPECT_EQ(h.going, 2);  // turf track: the turf going
  EXPECT_EQ(h.going_text, GoingName(2));
  EXPECT_EQ(h.going_surface, 1);

  const MemberInfo& r = Runner(2);
  EXPECT_EQ(r.horse_name, "テストホース");
  EXPECT_EQ(r.frame, FrameOfHorse(2, 16));
  EXPECT_EQ(r.registration_number, 2020100002);
  EXPECT_EQ(r.body_weight, 480);
  EXPECT_EQ(r.weight_change, "+4");
  EXPECT_DOUBLE_EQ(r.carried_weight, 55.0);
  EXPECT_EQ(r.jockey_name, "武豊騎");  // the first three characters
  EXPECT_EQ(r.blinkers, "B");
  EXPECT_EQ(r.sex_age, SexAgeText(1, 4));
  EXPECT_EQ(r.finish_position, 0);  // a race card carries no results

  // Horse 7 is scratched: counted in its frame, not among the running.
  EXPECT_EQ(Runner(7).scratch_state, 1);
  // The 16 registered runners minus the scratched horse 7 give 15. The header stores that same
  // count.
  EXPECT_EQ(race_->CountActiveRunners(), 15);
  EXPECT_EQ(h.active_runners, 15);
  // frames is zero-based, so frame n is read at index n - 1. In a field of 16, horses 7 and 8
  // share this frame.
  const FrameTally& frame = h.frames[static_cast<size_t>(FrameOfHorse(7, 16) - 1)];
  EXPECT_EQ(frame.runners, 2);
  EXPECT_EQ(frame.active, 1);
  EXPECT_EQ(frame.horses[0], 7);
  EXPECT_EQ(frame.horses[1], 8);
}

// With horse and frame left at 0, the records are written in name order, but the slots follow the
// order the index returns them in.
TEST_F(RaceTest, RunnersWithoutHorseNumbersTakeTheNextSlots) {
  RaceSpec s;
  s.registered = 3;
  std::vector<std::string> records{MakeRaceRecord(s)};
  const char* names[] = {"アルファ", "ブラボー", "チャーリー"};
  const char* registrations[] = {"2020100003", "2020100001", "2020100002"};
  for (int i = 0; i < 3; ++i) {
    RunnerSpec r;
    r.horse = 0;
    r.frame = 0;
    r.name = names[i];
    r.registration = registrations[i];
    records.push_back(MakeRunnerRecord(s, r));
  }
  Import(records);
  Load(s);
  // The by-race index orders them by registration number, and they fill slots 1, 2, 3 in that order.
  EXPECT_EQ(Runner(1).horse_name, "ブラボー");
  EXPECT_EQ(Runner(2).horse_name, "チャーリー");
  EXPECT_EQ(Runner(3).horse_name, "アルファ");
}

TEST_F(RaceTest, PlaceholderRegistrationGivesWayToANamedRunner) {
  RaceSpec s;
  s.registered = 2;
  RunnerSpec named;
  named.horse = 1;
  // Both records claim horse 1. The named runner's registration sorts first, so it is read first
  // and keeps slot 1. The placeholder's record for the same slot is dropped.
  named.registration = "2009100001";  // the by-race index reads it before the placeholder
  named.name = "ネームド";
  RunnerSpec placeholder_same_slot = named;
  placeholder_same_slot.registration = "2010291001";
  placeholder_same_slot.name = "ミテイ";
  RunnerSpec placeholder_own_slot = placeholder_same_slot;
  placeholder_own_slot.horse = 2;
  placeholder_own_slot.registration = "2012291001";
  Import({MakeRaceRecord(s), MakeRunnerRecord(s, named), MakeRunnerRecord(s, placeholder_same_slot),
          MakeRunnerRecord(s, placeholder_own_slot)});
  Load(s);
  EXPECT_EQ(Runner(1).horse_name, "ネームド");
  EXPECT_EQ(Runner(2).horse_name, "ミテイ");

  // Only an exact match with a listed value counts. An empty string never matches.
  EXPECT_TRUE(race_->IsPlaceholderRegistration("2005291001"));
  EXPECT_FALSE(race_->IsPlaceholderRegistration("2005291002"));
  EXPECT_FALSE(race_->IsPlaceholderRegistration(""));
  // The setting is read at each call, with no reload of race_. Once it is set, the value checked
  // before no longer matches.
  config_.PlaceholderRegistrations = "2030291001";  // the list is a setting
  EXPECT_TRUE(race_->IsPlaceholderRegistration("2030291001"));
  EXPECT_FALSE(race_->IsPlaceholderRegistration("2005291001"));
}

TEST_F(RaceTest, RunnerCountDifferentFromRegisteredFails) {
  RaceSpec s;
  s.registered = 5;
  std::vector<std::string> records = RaceAndField(s, 4);
  Import(records);
  // Five runners are registered but only four records exist, so Load is told to expect kFailed.
  Load(s, result::kFailed);
  EXPECT_EQ(Runner(4).horse_name, "テストホース");  // what was read stays
}

TEST_F(RaceTest, MissingRecordsAndFiles) {
  RaceSpec s;
  // The key is set by hand because nothing has been imported yet, and Load would need the records.
  race_->SetRaceKey("06", 11, *ParseYmd(s.date));
  // No race file yet: an information box and the reader's code.
  EXPECT_EQ(race_->LoadRaceInfoFromText(), result::kNothing);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].text, "レース詳細ファイルがありません");
  // The runner reader also returns kNothing when its file is missing.
  EXPECT_EQ(race_->LoadDenmaInfoFromText(), result::kNothing);

  RaceSpec other = s;
  other.race = 12;
  // Only race 12 is written, so the file exists but has no record under race 11's key.
  Import({MakeRaceRecord(other), MakeField(other, 1)[0]});
  EXPECT_EQ(race_->LoadRaceInfoFromText(), 0);  // the race is missing: logged, header empty
  EXPECT_TRUE(LogMentions("レース詳細該当レコード無し:202403160611"));
  EXPECT_EQ(race_->header.registered, 0);
  // A later race's lines follow the key: no runner is taken, which matches the empty header.
  EXPECT_EQ(race_->LoadDenmaInfoFromText(), 0);
  EXPECT_EQ(Runner(1).horse_name, "");
}

// Runner records are read in runs of neighbouring records; a race whose records lie apart in the file
// (other races' runners between them, or written in reverse) still gets every runner in its slot.
TEST_F(RaceTest, RunnersStoredApartAreReadIntoTheirSlots) {
  // Horses 1 to 3, then 80 records of other races, then horses 4 to 6. Five other races of 16
  // runners each make exactly the 80 records that others holds, so every other-race record is
  // used.
  std::vector<int> far_apart{1, 2, 3};
  far_apart.insert(far_apart.end(), 80, 0);
  far_apart.insert(far_apart.end(), {4, 5, 6});
  const struct {
    const char* date;
    std::vector<int> order;  // horse numbers as written; 0: the next runner of the other races
  } cases[] = {
      {"20240316", {1, 2, 3, 0, 4, 5, 6}},  // a gap
      {"20240317", {6, 5, 4, 3, 2, 1, 0}},  // reversed
      {"20240318", far_apart},              // more records between than one read takes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    RaceSpec s;
    s.date = c.date;
    s.registered = 6;
    std::vector<std::string> others;
    std::vector<std::string> records{MakeRaceRecord(s)};
    // Races 1 to 5 surround race 11, the default, in the imported data.
    for (int race = 1; race <= 5; ++race) {
      RaceSpec other = s;
      other.race = race;
      records.push_back(MakeRaceRecord(other));
      for (std::string& r : MakeField(other, 16))
        others.push_back(r);
    }
    const std::vector<std::string> field = MakeField(s, 6, {4});
    size_t next_other = 0;
    for (int horse : c.order)
      records.push_back(horse == 0 ? others.at(next_other++) : field[static_cast<size_t>(horse - 1)]);
    Import(records);
    Load(s);
    for (int horse = 1; horse <= 6; ++horse) {
      // MakeField numbers registrations as 2020100000 plus the horse number. Each slot therefore
      // shows whether the right record landed there.
      EXPECT_EQ(Runner(horse).registration_number, 2020100000 + horse) << horse;
      EXPECT_EQ(Runner(horse).scratch_state, horse == 4 ? 1 : 0) << horse;
    }
    // Six runners minus the scratched horse 4 leave 5 running, in every ordering.
    EXPECT_EQ(race_->header.active_runners, 5);
  }
}

TEST_F(RaceTest, RunnerRecordUnderAnotherKeyFails) {
  RaceSpec s;
  s.registered = 1;
  RaceSpec other = s;
  other.race = 12;
  // Race 11's record is written with a runner of race 12 only, so no runner record matches race
  // 11's key.
  Import({MakeRaceRecord(s), MakeField(other, 1)[0]});
  // An index line of race 11 that points at race 12's runner record.
  const std::string line = std::string("202403160611") + "01" + "2020100001" + "202" + "00000000\r\n";
  std::string index = ReadData("SD/SD.IDX");
  WriteData("SD/SD.IDX", line + index);
  // The index was rewritten on disk, so the reader must reopen it before the new line is seen.
  ASSERT_EQ(reader_->ReopenIndex(IndexKind::kSD), 0);
  race_->SetRaceKey("06", 11, *ParseYmd(s.date));
  ASSERT_EQ(race_->LoadRaceInfoFromText(), 0);
  // The header reads cleanly, but the runner reader follows the bad index line to a record under
  // another key and fails.
  EXPECT_EQ(race_->LoadDenmaInfoFromText(), result::kFailed);
  EXPECT_TRUE(LogMentions("指定した馬毎レース情報が取得できなかった。202403160611"));
}

// Course 83 with track 51 is the Banei case of the test name. The header's going is 0 in every
// case, and the going text comes from the turf and dirt codes.
TEST_F(RaceTest, BaneiMoistureAndHexadecimalWeights) {
  const struct {
    const char* turf;
    const char* dirt;
    const char* text;
  } cases[] = {{"2", "A", "4.2"}, {"0", "0", "　"}, {"1", "0", "1.6"}};
  for (const auto& c : cases) {
    RaceSpec s;
    s.course = 83;
    s.distance = 200;
    s.track = 51;
    s.registered = 1;
    s.turf_going = c.turf;
    s.dirt_going = c.dirt;
    RunnerSpec r;
    r.breed = "A";
    r.weight = "3E8";  // 1000 kg
    r.sign = "-";
    // Hex 00A is 10. With sign "-", the stored change reads "-10".
    r.change = "00A";
    r.carried = "2BC";  // 700 kg
    Import({MakeRaceRecord(s), MakeRunnerRecord(s, r)});
    Load(s);
    EXPECT_EQ(race_->header.going_text, c.text) << c.turf << c.dirt;
    EXPECT_EQ(race_->header.going, 0);
    HeaderTexts texts;
    race_->ComposeHeaderTexts(texts);
    // The composed header text adds a percent sign to the going text.
    EXPECT_EQ(texts.going, std::string(c.text) + "%");
    EXPECT_EQ(Runner(1).body_weight, 1000);
    EXPECT_EQ(Runner(1).weight_change, "-10");
    EXPECT_DOUBLE_EQ(Runner(1).carried_weight, 700);
  }
}

// Each row gives a date, course and field size, with the place count and on-sale flags expected.
// In these rows, 4 runners give no place payout, 5 to 7 give 2, and 8 or more give 3.
TEST_F(RaceTest, PlaceCountAndSaleWithoutOdds) {
  const struct {
    const char* date;
    int course;
    int registered;
    int place_count;
    bool wakuren, umaren, wide;
  } cases[] = {
      {"20040314", 6, 4, 0, true, false, true}, {"20040314", 6, 5, 2, true, false, true},
      {"20040314", 6, 7, 2, true, false, true}, {"20040314", 6, 8, 3, true, false, true},
      {"20050313", 6, 8, 3, false, true, true}, {"20040314", 6, 9, 3, true, true, true},
      {"20050313", 6, 9, 3, true, true, true},  {"20240316", 83, 10, 3, true, true, false},
  };
  for (const auto& c : cases) {
    RaceSpec s;
    s.date = c.date;
    s.course = c.course;
    s.registered = c.registered;
    std::vector<std::string> records = RaceAndField(s, c.registered);
    Import(records);
    Load(s);
    EXPECT_EQ(race_->place_count, c.place_count) << c.date << " " << c.registered;
    EXPECT_EQ(race_->IsBetTypeOnSale(kWakuren), c.wakuren) << c.date << " " << c.registered;
    EXPECT_EQ(race_->IsBetTypeOnSale(kUmaren), c.umaren) << c.date << " " << c.registered;
    EXPECT_EQ(race_->IsBetTypeOnSale(kWide), c.wide) << c.course;
    EXPECT_TRUE(race_->IsBetTypeOnSale(kSanrentan));
    // A bet type of 9 is outside the known types, so it is never on sale.
    EXPECT_FALSE(race_->IsBetTypeOnSale(9));
  }
}

TEST_F(RaceTest, FrameNumbersOutsideTheEightFramesAreNeverIndexed) {
  RaceSpec s;
  s.registered = 2;
  RunnerSpec a;
  a.horse = 1;
  // Frame 9 lies beyond the eight frames, and frame 0 means none. Neither runner is counted in any
  // frame.
  a.frame = 9;
  RunnerSpec b = a;
  b.horse = 2;
  b.frame = 0;
  b.registration = "2020100002";
  Import({MakeRaceRecord(s), MakeRunnerRecord(s, a), MakeRunnerRecord(s, b)});
  Load(s);
  for (const FrameTally& frame : race_->header.frames)
    EXPECT_EQ(frame.runners, 0);
  // A runner without a valid frame still counts as running.
  EXPECT_EQ(race_->header.active_runners, 2);
  // No frame has runners, so a frame-pair lookup for frame 1 gives 0.
  EXPECT_EQ(race_->RunnerComposite(kWakuren, 1, true, true, false), 0);
  // Beyond the frame table of the foundation (horse numbers above 18) nothing is assigned either.
  race_->AssignFramesByCount(24);
  // AssignFramesByCount writes no frame for horse numbers above 18. Horse 16 still gets frame 8.
  EXPECT_EQ(race_->runners[24].frame, 0);
  EXPECT_EQ(race_->runners[16].frame, 8);
}

TEST_F(RaceTest, AssignFramesByCountGivesRunnersAndFrameSizes) {
  race_->AssignFramesByCount(10);
  // Index 0 is unused. For 10 runners, horses 1 to 6 each have their own frame, horses 7 and 8
  // share frame 7, and horses 9 and 10 share frame 8.
  const int expected_frames[] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 8};
  for (int horse = 1; horse <= 10; ++horse)
    EXPECT_EQ(race_->runners[static_cast<size_t>(horse)].frame, expected_frames[horse]) << horse;
  EXPECT_EQ(race_->header.frames[0].runners, 1);
  EXPECT_EQ(race_->header.frames[7].runners, 2);
}

TEST_F(RaceTest, HeaderTextsOfCentralAndLocalRaces) {
  RaceSpec central;
  std::vector<std::string> records{MakeRaceRecord(central)};
  for (std::string& r : MakeField(central, 16))
    records.push_back(r);
  Import(records);
  Load(central);
  HeaderTexts texts;
  race_->ComposeHeaderTexts(texts);
  // The date is shortened to a two-digit year: 20240316 becomes 24/03/16.
  EXPECT_EQ(texts.date, "24/03/16");
  EXPECT_EQ(texts.course, CourseName(6));
  EXPECT_EQ(texts.race_number, "11");
  EXPECT_EQ(texts.race_name,
            "スプリング ３歳以上　２勝クラス " + RaceTypeName(13) + ConditionName(16) + " 芝1600m  16頭立");
  EXPECT_EQ(texts.info, WeatherName(1) + " " + GoingName(2) + " ");

  // Course 44 with track 24 takes the local form. That form leaves out the race type and condition
  // names and the full-width gap in the class text, and uses the other surface word.
  RaceSpec local = central;
  local.course = 44;
  local.track = 24;
  local.registered = 12;
  records = {MakeRaceRecord(local)};
  for (std::string& r : MakeField(local, 12))
    records.push_back(r);
  Import(records);
  Load(local);
  race_->ComposeHeaderTexts(texts);
  EXPECT_EQ(texts.race_name, "スプリング ３歳以上２勝クラス ダート1600m  12頭立");
  // The static clear empties a HeaderTexts without needing a race.
  TRace::ClearHeaderTexts(texts);
  EXPECT_EQ(texts.race_name, "");
}

// ---- The combination list

class CombinationListTest : public RaceFixture {
 protected:
  void SetUp() override {
    RaceSpec s;
    s.registered = 10;
    std::vector<std::string> records = RaceAndField(s, 10, {4});
    Import(records);
    // Horse 4 is scratched, so frame 4 has no running horse and frame-pair bets on it are invalid.
    Load(s);  // frames of 10: 1 2 3 4 5 6 7-8 9-10 → frame 4 holds only the scratched horse 4
  }
};

// Unordered types (frame pair, runner pair, trio) need ascending numbers. Ordered types need
// distinct numbers. A scratched horse, 0, a number above 10, or type 9 makes the combination
// invalid.
TEST_F(CombinationListTest, IsValidCombinationByBetType) {
  const struct {
    int type, a, b, c;
    bool valid;
  } cases[] = {
      {kTansho, 1, 0, 0, true},      {kTansho, 4, 0, 0, false},    {kTansho, 11, 0, 0, false},
      {kTansho, 0, 0, 0, false},     {kFukusho, 10, 0, 0, true},   {kWakuren, 1, 2, 0, true},
      {kWakuren, 2, 1, 0, false},    {kWakuren, 1, 4, 0, false},   {kWakuren, 7, 7, 0, true},
      {kWakuren, 6, 6, 0, false},    {kWakuren, 1, 9, 0, false},   {kUmaren, 1, 2, 0, true},
      {kUmaren, 2, 1, 0, false},     {kUmaren, 0, 2, 0, false},    {kUmaren, 3, 4, 0, false},
      {kWide, 9, 10, 0, true},       {kUmatan, 2, 1, 0, true},     {kUmatan, 2, 2, 0, false},
      {kUmatan, 4, 1, 0, false},     {kSanrenpuku, 1, 2, 3, true}, {kSanrenpuku, 1, 3, 2, false},
      {kSanrenpuku, 1, 2, 4, false}, {kSanrentan, 3, 1, 2, true},  {kSanrentan, 3, 1, 3, false},
      {kSanrentan, 3, 1, 11, false}, {kSanrentan, 0, 1, 2, false}, {9, 1, 2, 3, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(race_->IsValidCombination(c.type, c.a, c.b, c.c), c.valid)
        << c.type << ":" << c.a << c.b << c.c;
}

TEST_F(CombinationListTest, AddCombinationSortsUnorderedTypesAndTakesTheOdds) {
  // The odds are set before the list is cleared. Clearing the list leaves these odds in place, so
  // AddCombination can still copy them into each entry.
  race_->Cell(kUmaren, 2, 5)->odds = 123;
  race_->Cell(kSanrenpuku, 1, 5, 9)->odds = 4567;
  race_->Cell(kSanrentan, 9, 5, 1)->odds = 89012;
  race_->ClearCombinationList(kCombinationCapacity);
  // The runner pair 5-2 is stored as 2-5 and finds the odds set at cell 2,5. The trio is sorted
  // the same way, while the ordered triple keeps 9-5-1.
  EXPECT_TRUE(race_->AddCombination(kUmaren, 5, 2, 0));
  EXPECT_TRUE(race_->AddCombination(kSanrenpuku, 9, 1, 5));
  EXPECT_TRUE(race_->AddCombination(kSanrentan, 9, 5, 1));
  EXPECT_FALSE(race_->AddCombination(kUmaren, 4, 2, 0));  // a scratched runner
  ASSERT_EQ(race_->combination_count, 3);
  const CombinationEntry& a = race_->combinations[0];
  EXPECT_EQ(std::vector<int>({a.valid, a.bet_type, a.first, a.second, a.third, a.odds}),
            std::vector<int>({1, kUmaren, 2, 5, 0, 123}));
  const CombinationEntry& b = race_->combinations[1];
  EXPECT_EQ(std::vector<int>({b.first, b.second, b.third, b.odds}), std::vector<int>({1, 5, 9, 4567}));
  const CombinationEntry& c = race_->combinations[2];
  EXPECT_EQ(std::vector<int>({c.first, c.second, c.third, c.odds}), std::vector<int>({9, 5, 1, 89012}));

  // Clearing with 24 resets the count and each entry's odds, but an entry's valid flag stays 1.
  race_->ClearCombinationList(24);
  EXPECT_EQ(race_->combination_count, 0);
  EXPECT_EQ(race_->combinations[2].odds, 0);
  EXPECT_EQ(race_->combinations[2].valid, 1);
}

TEST_F(CombinationListTest, AddCombinationStopsAtCapacity) {
  race_->ClearCombinationList(kCombinationCapacity);
  int added = 0;
  // Each round offers 504 valid ordered triples: nine running horses taken three at a time, all
  // distinct, 9 × 8 × 7. The other triples repeat a horse or use the scratched horse 4.
  for (int round = 0; round < 10; ++round) {
    for (int i = 1; i <= 10; ++i) {
      for (int j = 1; j <= 10; ++j) {
        for (int k = 1; k <= 10; ++k)
          added += race_->AddCombination(kSanrentan, i, j, k) ? 1 : 0;
      }
    }
  }
  // The adds that succeed stop exactly at capacity. One more valid triple after that is refused,
  // and the count does not change.
  EXPECT_EQ(added, kCombinationCapacity);
  EXPECT_FALSE(race_->AddCombination(kSanrentan, 1, 2, 3));
  EXPECT_EQ(race_->combination_count, kCombinationCapacity);
}

}  // namespace
}  // namespace turfline::testing
