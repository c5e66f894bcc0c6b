/*
 * Tests TRace's odds tables: entry parsing, loading the day files, payout rates by course and
 * date, composite odds and support shares, and predicted odds. Some tests import records and load
 * the race through the fixture. Field instead builds a race in memory only, where the tables are
 * written directly through Cell(). Predicted and Scenario give the expected predicted odds, and
 * PredictedOddsTest compares every cell of every bet type with them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ResultCodes.h"
#include "race/Race.h"
#include "race/RaceFixture.h"
#include "race/RaceText.h"

namespace turfline::testing {
namespace {

class RaceOddsTest : public RaceFixture {
 protected:
  // A race of `count` runners in memory only (no records), frames drawn, some scratched.
  void Field(int count, const std::vector<int>& scratched, const char* course = "06",
             DateTime date = DateTime{2024, 3, 16}) {
    // TallyFrames runs after the scratch states are set, so frame counts and active runners
    // include the scratches.
    race_->SetRaceKey(course, 11, date);
    race_->AssignFramesByCount(count);
    race_->header.registered = static_cast<uint8_t>(count);
    for (int horse : scratched)
      Runner(horse).scratch_state = 1;
    race_->TallyFrames();
  }
};

TEST_F(RaceOddsTest, StoreOddsEntryParsesEveryBetType) {
  const struct {
    int type;
    const char* entry;
    int a, b, c;
    int tekiyo;
    int odds, lowest, highest, popularity;
  } cases[] = {
      {kTansho, "01000001", 1, 0, 0, 0, 9999, 0, 0, 1},  // all zeros: the maximum
      {kTansho, "01----  ", 1, 0, 0, 0, 0, 0, 0, 0},     // no odds: nothing stored
      {kTansho, "020123  ", 2, 0, 0, 0, 123, 0, 0, 99},  // popularity not a number: 99
      {kTansho, " 1012301", 1, 0, 0, 0, 0, 0, 0, 0},     // a blank first character
      {kFukusho, "030012001705", 3, 0, 0, 0, 12, 12, 17, 0},
      {kFukusho, "030012001705", 3, 0, 0, 1, 14, 12, 17, 0},
      {kFukusho, "030012001705", 3, 0, 0, 2, 17, 12, 17, 0},
      {kFukusho, "040000000001", 4, 0, 0, 0, 9999, 9999, 9999, 0},
      {kWakuren, "120012301", 1, 2, 0, 0, 123, 0, 0, 0},
      {kWakuren, "330045602", 3, 3, 0, 0, 456, 0, 0, 0},
      {kWakuren, "450000003", 4, 5, 0, 0, 99999, 0, 0, 0},
      {kUmaren, "0102000345001", 1, 2, 0, 0, 345, 0, 0, 0},
      {kUmaren, "0517000000001", 5, 17, 0, 0, 999999, 0, 0, 0},
      {kWide, "01030012000200001", 1, 3, 0, 0, 120, 120, 200, 0},
      {kWide, "01030012000201001", 1, 3, 0, 1, 160, 120, 201, 0},
      {kWide, "01030012000200001", 1, 3, 0, 2, 200, 120, 200, 0},
      {kUmatan, "0201001234002", 2, 1, 0, 0, 1234, 0, 0, 0},
      {kSanrenpuku, "010203000000001", 1, 2, 3, 0, 999999, 0, 0, 0},
      {kSanrenpuku, "000203001000001", 2, 3, 24, 0, 0, 0, 0, 0},  // a zero number: ignored
      {kSanrentan, "03020100000000001", 3, 2, 1, 0, 9999999, 0, 0, 0},
      {kSanrentan, "030201123456", 3, 2, 1, 0, 0, 0, 0, 0},  // a short entry: no odds field
      {kSanrentan, "24231800123450001", 24, 23, 18, 0, 12345, 0, 0, 0},
      {kSanrentan, "25231800123450001", 0, 0, 0, 0, 0, 0, 0, 0},  // beyond the tables: ignored
  };
  for (const auto& c : cases) {
    // Cleared before each entry, so a case never sees cells from an earlier one.
    race_->Clear();
    config_.DenmaFukushoTekiyo = c.tekiyo;
    config_.DenmaWideTekiyo = c.tekiyo;
    race_->StoreOddsEntry(c.type, c.entry);
    // Cases with a = 0 only check that storing the entry does not write a cell that is checked
    // here.
    if (c.a == 0)
      continue;
    const OddsCell* cell = race_->Cell(c.type, c.a, c.b, c.c);
    ASSERT_NE(cell, nullptr) << c.entry;
    EXPECT_EQ(cell->odds, c.odds) << c.type << " " << c.entry;
    EXPECT_EQ(cell->lowest, c.lowest) << c.entry;
    EXPECT_EQ(cell->highest, c.highest) << c.entry;
    EXPECT_EQ(cell->popularity, c.popularity) << c.entry;
  }
}

// A loaded block ends as its entries stored one by one would leave the tables: entries as delivered,
// and the ones that are not (numbers out of order, repeated, zero or beyond the tables, odds missing
// or not digits, all-zero odds, a later entry for the same cell).
TEST_F(RaceOddsTest, OddsBlocksLoadAsTheirEntriesStoredOneByOne) {
  RaceSpec s;
  s.registered = 18;
  const struct {
    const char* type;
    int bet_type;
    std::vector<std::string> entries;
  } cases[] = {
      {"O2",
       kUmaren,
       {"0102000222001", "0103000000002", "0201000333003", "0104------004", "0125000444005", "0000000555006",
        "0105 00666007", "01-6000777008", "0118000888009"}},
      {"O4", kUmatan, {"0201000444001", "0202000111002", "0203000000003", "2401000123004", "0124------005"}},
      {"O5",
       kSanrenpuku,
       {"010203000555001", "030204000666002", "010100000777003", "000102000888004", "010218000000005",
        "0102--------006", "161718000999007"}},
      {"O6",
       kSanrentan,
       {"03020100066660001", "03030100011110002", "01021800000000003", "01022500012340004",
        "180102-------0005", "18170100012340006", "0 020300012340007", "03020100077770008"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> records = RaceAndField(s, 18);
    // Every case also has a win entry. Without win odds LoadAllOdds loads nothing, as
    // WithoutWinOddsNothingIsLoaded shows.
    records.push_back(MakeO1Record(s, {"01002501"}, {}, {}));
    records.push_back(MakeOddsRecord(c.type, s, c.entries));
    Import(records);
    Load(s);
    ASSERT_EQ(race_->LoadAllOdds(), 0) << c.type;

    // The reference race is a fresh TRace filled only by StoreOddsEntry in delivery order, so a
    // later entry overwrites an earlier one for the same cell.
    auto expected = std::make_unique<TRace>(*reader_, dialogs_);
    expected->SetRaceKey("06", s.race, DateTime{2024, 3, 16});
    for (const std::string& entry : c.entries)
      expected->StoreOddsEntry(c.bet_type, entry);
    // Compares whole arrays byte by byte, so every field of every cell counts.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    EXPECT_TRUE(same(race_->umaren, expected->umaren)) << c.type;
    EXPECT_TRUE(same(race_->umatan, expected->umatan)) << c.type;
    EXPECT_TRUE(same(race_->sanrenpuku, expected->sanrenpuku)) << c.type;
    EXPECT_TRUE(same(race_->sanrentan, expected->sanrentan)) << c.type;
    // A record handed over whole is stored as the load stores it.
    const std::string record = MakeOddsRecord(c.type, s, c.entries);
    // "O2" gives 2.
    const int odds_type = c.type[1] - '0';
    // The whole record stored at once must give the same ３連単 table and turn the bet type's sale
    // flag on.
    ASSERT_EQ(expected->StoreOddsRecord(odds_type, 0, record), 0) << c.type;
    EXPECT_TRUE(same(race_->sanrentan, expected->sanrentan)) << c.type;
    EXPECT_EQ(expected->sale[static_cast<size_t>(c.bet_type)], 1) << c.type;
    // A record 3 bytes short, or an odds type 7, both give -900.
    EXPECT_EQ(expected->StoreOddsRecord(odds_type, 0, record.substr(0, record.size() - 3)), -900) << c.type;
    EXPECT_EQ(expected->StoreOddsRecord(7, 0, record), -900) << c.type;
    // Removes the type's day file, so the next case's import does not find this record's file.
    std::filesystem::remove(reader_->DataPath(std::string(c.type) + "/2024/0316.DAT"));
  }
  // Spot checks that the comparison has something to compare; the loaded cells go with the race.
  const TRace& loaded = *race_;
  // 7777 comes from the later entry "…0777700 08" for 3>2>1, which overwrote 6666.
  EXPECT_EQ(loaded.Cell(kSanrentan, 3, 2, 1)->odds, 7777);
  EXPECT_EQ(loaded.Cell(kSanrentan, 1, 2, 18)->odds, 9999999);
  EXPECT_EQ(loaded.Cell(kSanrentan, 18, 17, 1)->odds, 1234);
  race_->Clear();
  // loaded is a reference to race_, so the Clear shows through it.
  EXPECT_EQ(loaded.Cell(kSanrentan, 18, 17, 1)->odds, 0);
}

// Emptying the race empties the ３連複 and ３連単 tables wherever they were written: through the
// mutable Cell(), by StoreOddsEntry, by the predicted odds of a large field.
TEST_F(RaceOddsTest, TablesOfThreeNumbersAreEmptiedWhereverTheyWereWritten) {
  const auto empty = [this] {
    for (const auto& plane : race_->sanrentan)
      for (const auto& row : plane)
        for (const OddsCell& cell : row)
          if (cell.odds != 0)
            return false;
    for (const auto& plane : race_->sanrenpuku)
      for (const auto& row : plane)
        for (const OddsCell& cell : row)
          if (cell.odds != 0)
            return false;
    return true;
  };
  const struct {
    const char* name;
    std::function<void()> write;
  } cases[] = {
      {"Cell()",
       [this] {
         // The tables reach horse 24. These cells sit outside every field these tests load.
         race_->Cell(kSanrentan, 24, 23, 22)->odds = 1;
         race_->Cell(kSanrenpuku, 22, 23, 24)->odds = 1;
       }},
      {"StoreOddsEntry",
       [this] {
         race_->StoreOddsEntry(kSanrentan, "24231800123450001");
         race_->StoreOddsEntry(kSanrenpuku, "222324000123001");
       }},
      {"predicted odds",
       [this] {
         Field(18, {});
         // Every bet type is put on sale so ComputePredictedOdds fills the three-number tables for
         // 18 even shares.
         race_->sale.fill(1);
         race_->SetPayoutRates();
         for (int horse = 1; horse <= 18; ++horse)
           Runner(horse).shares[kShareCombined] = 100.0 / 18;
         race_->ComputePredictedOdds();
         EXPECT_GT(race_->Cell(kSanrentan, 18, 17, 16)->odds, 0);
       }},
  };
  for (const auto& c : cases) {
    // Each case writes first, so the check proves Clear itself empties what was written.
    c.write();
    EXPECT_FALSE(empty()) << c.name;
    race_->Clear();
    EXPECT_TRUE(empty()) << c.name;
  }
}

TEST_F(RaceOddsTest, LoadAllOddsReadsTheDayFilesOfTheRace) {
  RaceSpec s;
  s.registered = 10;
  RaceSpec other = s;
  other.race = 10;
  // Horse 6 is scratched. Race 10's records come before this race's in the O1, O2 and O5 files.
  std::vector<std::string> records = RaceAndField(s, 10, {6});
  OddsSpec o;
  o.votes = 12345678901;  // beyond 32 bits
  // Another race of the day comes first in every file; O5 lacks this race.
  records.push_back(MakeO1Record(other, {"01001001"}, {}, {}, o));
  records.push_back(
      MakeO1Record(s, {"01002501", "02----  ", "03000002"}, {"010011001301"}, {"120045601"}, o));
  records.push_back(MakeOddsRecord("O2", other, {"0102000111001"}, o));
  records.push_back(MakeOddsRecord("O2", s, {"0102000222001", "0103000333002"}, o));
  records.push_back(MakeOddsRecord("O3", s, {"01020010000150001"}, o));
  records.push_back(MakeOddsRecord("O4", s, {"0201000444001"}, o));
  records.push_back(MakeOddsRecord("O5", other, {"010203000555001"}, o));
  records.push_back(MakeOddsRecord("O6", s, {"03020100066660001"}, o));
  Import(records);
  Load(s);

  ASSERT_EQ(race_->LoadAllOdds(), 0);
  // "01002501" is horse 1 at 25. "02----  " stores nothing, and an all-zero "03000002" becomes the
  // maximum 9999.
  EXPECT_EQ(race_->Cell(kTansho, 1)->odds, 25);
  EXPECT_EQ(race_->Cell(kTansho, 2)->odds, 0);
  EXPECT_EQ(race_->Cell(kTansho, 3)->odds, 9999);
  EXPECT_EQ(race_->Cell(kFukusho, 1)->odds, 11);
  EXPECT_EQ(race_->Cell(kWakuren, 1, 2)->odds, 456);
  EXPECT_EQ(race_->Cell(kUmaren, 1, 2)->odds, 222);
  EXPECT_EQ(race_->Cell(kUmaren, 1, 3)->odds, 333);
  EXPECT_EQ(race_->Cell(kWide, 1, 2)->odds, 100);
  EXPECT_EQ(race_->Cell(kUmatan, 2, 1)->odds, 444);
  // O5 holds only race 10, so ３連複 has no odds and is not on sale.
  EXPECT_EQ(race_->Cell(kSanrenpuku, 1, 2, 3)->odds, 0);
  EXPECT_EQ(race_->Cell(kSanrentan, 3, 2, 1)->odds, 6666);
  for (int type = kTansho; type <= kSanrentan; ++type)
    EXPECT_EQ(race_->IsBetTypeOnSale(type), type != kSanrenpuku) << type;
  // Vote totals follow the sale: ３連複 has none.
  EXPECT_EQ(race_->vote_totals[kTansho], 12345678901);
  EXPECT_EQ(race_->vote_totals[kSanrentan], 12345678901);
  EXPECT_EQ(race_->vote_totals[kSanrenpuku], 0);
  EXPECT_EQ(race_->odds_category, '1');
  // Taken from the announcement time "03161230".
  EXPECT_EQ(race_->odds_time, "12:30");
  EXPECT_EQ(race_->place_count, 3);
  EXPECT_DOUBLE_EQ(race_->payout_rates[0], 80);

  double odds = 0;
  std::string text;
  // The horses are given as 2, 1, but the text and cell are 01-02. 222 tenths is 22.2.
  ASSERT_TRUE(race_->LookUpOdds(kUmaren, 2, 1, 0, odds, text));
  EXPECT_DOUBLE_EQ(odds, 22.2);
  EXPECT_EQ(text, "01-02");
  ASSERT_TRUE(race_->LookUpOdds(kSanrentan, 3, 2, 1, odds, text));
  EXPECT_DOUBLE_EQ(odds, 666.6);
  EXPECT_EQ(text, "03>02>01");
  // 枠連 text uses single-digit frames.
  ASSERT_TRUE(race_->LookUpOdds(kWakuren, 2, 1, 0, odds, text));
  EXPECT_EQ(text, "1-2");
  // A repeated horse finds no cell, and the failure is logged.
  EXPECT_FALSE(race_->LookUpOdds(kSanrentan, 3, 3, 1, odds, text));
  EXPECT_TRUE(LogMentions("RaceClass - オッズ参照関数"));

  // A reload starts from empty tables, and the place count follows the record's key.
  OddsSpec two = o;
  two.place_key = "2";
  two.announced = "03161300";
  // Only O1 is imported again. Tansho 3's earlier 9999 is gone, so the reload starts from empty
  // tables.
  Import({MakeO1Record(s, {"01003001"}, {}, {}, two)});
  ASSERT_EQ(race_->LoadAllOdds(), 0);
  EXPECT_EQ(race_->Cell(kTansho, 1)->odds, 30);
  EXPECT_EQ(race_->Cell(kTansho, 3)->odds, 0);
  EXPECT_EQ(race_->place_count, 3);  // recomputed from the 10 registered runners
}

// No odds file stays open between loads: a day file replaced by a real-time fetch, its races now at
// other places, gives its new odds at once; a file that cannot be read fails the load with an entry.
TEST_F(RaceOddsTest, EachLoadReadsTheOddsFilesAsTheyAreNow) {
  RaceSpec s;
  s.registered = 10;
  RaceSpec earlier = s;
  earlier.race = 9;
  std::vector<std::string> records = RaceAndField(s, 10);
  records.push_back(MakeO1Record(s, {"01002501"}, {}, {}));
  records.push_back(MakeOddsRecord("O2", s, {"0102000222001"}));
  Import(records);
  Load(s);
  ASSERT_EQ(race_->LoadAllOdds(), 0);
  EXPECT_EQ(race_->Cell(kUmaren, 1, 2)->odds, 222);

  // The O2 day file is rewritten directly, without an import.
  const std::string o2 = reader_->DataPath("O2/2024/0316.DAT");
  const std::string record = MakeOddsRecord("O2", s, {"0102000333001"});
  // The race's record now follows race 9's, at another position in the file.
  WriteFileBytes(o2, MakeOddsRecord("O2", earlier, {"0102000111001"}) + record);
  ASSERT_EQ(race_->LoadAllOdds(), 0);
  EXPECT_EQ(race_->Cell(kUmaren, 1, 2)->odds, 333);

  // A file cut inside the race's record no longer holds the race; a folder cannot be read at all.
  WriteFileBytes(o2, record.substr(0, record.size() / 2));
  ASSERT_EQ(race_->LoadAllOdds(), 0);
  EXPECT_FALSE(race_->IsBetTypeOnSale(kUmaren));
  std::filesystem::remove(o2);
  // A folder where the file should be cannot be read, so the load fails with kFailed and logs the
  // bet type.
  std::filesystem::create_directory(o2);
  EXPECT_EQ(race_->LoadAllOdds(), result::kFailed);
  EXPECT_TRUE(LogMentions("RaceClass - 馬連オッズ読込"));
}

TEST_F(RaceOddsTest, WithoutWinOddsNothingIsLoaded) {
  RaceSpec s;
  s.registered = 8;
  std::vector<std::string> records = RaceAndField(s, 8);
  Import(records);
  Load(s);
  // No O1 file at all gives kNothing.
  EXPECT_EQ(race_->LoadAllOdds(), result::kNothing);  // no odds file at all
  OddsSpec not_sold;
  // The first sale character '0' takes win off sale, and the whole load gives kNothing.
  not_sold.sale = "077";
  Import({MakeO1Record(s, {"01002501"}, {}, {}, not_sold)});
  EXPECT_EQ(race_->LoadAllOdds(), result::kNothing);
  EXPECT_EQ(race_->RefreshOdds(0), result::kNothing);
  EXPECT_EQ(race_->Cell(kTansho, 1)->odds, 0);
}

TEST_F(RaceOddsTest, PayoutRatesRowByRow) {
  // 単勝, 複勝, 枠連, 枠単, 馬連, ワイド, 馬単, ３連複, ３連単
  using Rates = std::array<double, 9>;
  // The rates used before any listed course change, for all nine slots.
  const Rates before{73.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8};
  const struct {
    const char* course;
    DateTime date;
    Rates rates;
  } cases[] = {
      {"06", {2014, 6, 6}, {78.8, 78.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8}},
      {"01", {2014, 6, 7}, {80, 80, 77.5, 73.8, 77.5, 77.5, 75, 75, 72.5}},
      {"10", {2024, 1, 6}, {80, 80, 77.5, 73.8, 77.5, 77.5, 75, 75, 72.5}},
      {"30", {2014, 3, 31}, before},
      {"30", {2014, 4, 1}, {80, 80, 75, 73.8, 75, 80, 75, 70, 70}},
      {"58", {2020, 1, 1}, {80, 80, 75, 73.8, 75, 80, 75, 70, 70}},
      {"33", {2020, 1, 1}, {80, 80, 73.8, 73.8, 75, 73.8, 75, 72.5, 72.5}},
      {"83", {2020, 1, 1}, {80, 80, 73.8, 73.8, 75, 73.8, 75, 72.5, 72.5}},
      {"35", {2020, 1, 1}, {80, 80, 75, 73.8, 75, 75, 75, 72.5, 72.5}},
      {"36", {2020, 1, 1}, {80, 80, 75, 73.8, 75, 75, 75, 72.5, 72.5}},
      {"42", {2020, 1, 1}, {80, 80, 75, 75, 75, 75, 75, 72.5, 72.5}},
      {"43", {2014, 4, 1}, {80, 80, 75, 75, 75, 75, 75, 72.5, 72.5}},
      {"44", {2014, 4, 1}, {75, 75, 75, 75, 75, 75, 75, 75, 75}},
      {"44", {2014, 4, 19}, {75, 75, 75, 75, 75, 75, 75, 75, 75}},
      {"44", {2014, 4, 20}, {80, 80, 75, 75, 75, 75, 75, 72.5, 72.5}},
      {"44", {2014, 3, 31}, before},
      {"45", {2020, 1, 1}, {80, 80, 75, 75, 75, 75, 75, 72.5, 72.5}},
      {"46", {2020, 1, 1}, {80, 80, 75, 75, 75, 75, 75, 72.5, 72.5}},
      {"47", {2020, 1, 1}, {80, 80, 75, 73.8, 75, 75, 75, 72.5, 72.5}},
      {"48", {2020, 1, 1}, {80, 80, 75, 73.8, 75, 75, 75, 72.5, 72.5}},
      {"50", {2014, 4, 1}, {80, 80, 77.5, 73.8, 77.5, 77.5, 75, 75, 72.5}},
      {"50", {2015, 3, 31}, {80, 80, 77.5, 73.8, 77.5, 77.5, 75, 75, 72.5}},
      {"50", {2015, 4, 1}, {80, 80, 75, 73.8, 77.5, 75, 75, 72.5, 72.5}},
      {"54", {2020, 1, 1}, {80, 80, 75, 73.8, 75, 75, 75, 72.5, 72.5}},
      {"55", {2020, 1, 1}, {80, 80, 75, 73.8, 75, 75, 75, 75, 72.5}},
      {"31", {2020, 1, 1}, before},
      {"99", {2020, 1, 1}, before},
  };
  for (const auto& c : cases) {
    // The key has to be set first, because SetPayoutRates chooses by the key's course and date.
    race_->SetRaceKey(c.course, 1, c.date);
    race_->SetPayoutRates();
    for (size_t i = 0; i < 9; ++i)
      EXPECT_DOUBLE_EQ(race_->payout_rates[i], c.rates[i])
          << c.course << " " << FormatYmd(c.date) << " " << i;
  }
}

TEST_F(RaceOddsTest, RunnerCompositesAndShares) {
  // Horse 5 is scratched. Only 単勝, 馬連 and 馬単 are on sale.
  Field(5, {5});
  race_->sale.fill(0);
  race_->sale[kTansho] = race_->sale[kUmaren] = race_->sale[kUmatan] = 1;
  race_->SetPayoutRates();
  const int win[] = {0, 20, 35, 80, 150, 999};
  for (int h = 1; h <= 5; ++h)
    race_->Cell(kTansho, h)->odds = win[h];
  race_->Cell(kUmaren, 1, 2)->odds = 50;
  race_->Cell(kUmaren, 1, 3)->odds = 100;
  race_->Cell(kUmaren, 1, 5)->odds = 70;  // scratched partner: left out by AddCombination
  race_->Cell(kUmatan, 1, 2)->odds = 90;
  race_->Cell(kUmatan, 2, 1)->odds = 120;
  race_->ComputeRunnerComposites();

  const MemberInfo& one = Runner(1);
  // 20 tenths gives 2.0, and the share is rate over composite: 80 / 2.0 = 40.
  EXPECT_DOUBLE_EQ(one.composite[kCompTansho], 2.0);
  EXPECT_DOUBLE_EQ(one.shares[kShareTansho], 80 / 2.0);
  // 馬連 1-2 at 5.0 and 1-3 at 10.0 give 1 / (0.2 + 0.1) ≈ 3.33. The share also halves: 77.5 / 3.33
  // / 2 ≈ 11.6.
  const double umaren = 1 / (10.0 / 50 + 10.0 / 100);
  EXPECT_DOUBLE_EQ(one.composite[kCompUmaren], umaren);
  EXPECT_DOUBLE_EQ(one.shares[kShareUmaren], 77.5 / umaren / 2);
  // Horse 1 leads only in 1>2 (9.0) and follows only in 2>1 (12.0).
  EXPECT_DOUBLE_EQ(one.composite[kCompUmatanFirst], 9.0);  // a single combination: its odds
  EXPECT_DOUBLE_EQ(one.composite[kCompUmatanSecond], 12.0);
  EXPECT_DOUBLE_EQ(one.composite[kCompUmatanEither], 1 / (10.0 / 90 + 10.0 / 120));
  EXPECT_DOUBLE_EQ(one.shares[kShareUmatan], 75 / 9.0);
  // Best of wins: 単勝 2.0 against 馬単 first 9.0 and ３連単 0.
  EXPECT_DOUBLE_EQ(one.best_value[kBestWins], 9.0);
  EXPECT_EQ(one.best_type[kBestWins], kUmatan);

  // Horse 4 has 馬連 odds nowhere: composite 0 and no share, whatever horse 3 had.
  EXPECT_GT(Runner(3).composite[kCompUmaren], 0);
  EXPECT_EQ(Runner(4).composite[kCompUmaren], 0);
  EXPECT_EQ(Runner(4).shares[kShareUmaren], 0);
  EXPECT_EQ(Runner(5).composite[kCompTansho], 0);  // scratched

  // Combined share: weights from the race's totals, or the settings' when asked (local races).
  race_->vote_totals[kTansho] = 100;
  race_->vote_totals[kUmaren] = 300;
  race_->ComputeSupportShares(true);
  const double weighted = (one.shares[kShareTansho] * 100 + one.shares[kShareUmaren] * 300) / 400;
  EXPECT_DOUBLE_EQ(one.shares[kShareCombined], std::round(weighted * 100) / 100);
  race_->ComputeSupportShares(false);
  // Weights from the settings, divided by the sum of all the settings' weights (2470), not by the
  // totals of the bet types on sale.
  const double by_settings =
      (one.shares[kShareTansho] * 50 + one.shares[kShareUmaren] * 170 + one.shares[kShareUmatan] * 250) /
      (50 + 170 + 250 + 400 + 1600);
  EXPECT_DOUBLE_EQ(one.shares[kShareCombined], std::round(by_settings * 100) / 100);

  // Bet type 9 does not exist. The call returns kFailed and shows an error dialog.
  EXPECT_DOUBLE_EQ(race_->RunnerComposite(9, 1, true, false, false), result::kFailed);
  ASSERT_FALSE(dialogs_.shown().empty());
  EXPECT_EQ(dialogs_.shown().back().text, "馬毎期待値算出関数エラー : 不正な賭式指定");
}

// The composites of a load are summed straight from the tables; each must equal, to the last bit, the
// composite of the list RunnerComposite builds for the same runner and positions.
TEST_F(RaceOddsTest, RunnerCompositesEqualTheListOfEveryBetType) {
  const struct {
    int runners;
    std::vector<int> scratched;
    bool win_sold;  // without the 単勝 flag the date rules decide what is on sale
    DateTime date;
  } cases[] = {
      {18, {3, 11, 12}, true, DateTime{2024, 3, 16}},  // frame 6 has no running horse
      {16, {1, 16}, true, DateTime{2024, 3, 16}},
      {7, {2}, false, DateTime{2004, 6, 1}},  // 馬連 not on sale: composites 0
      {24, {24}, true, DateTime{2024, 3, 16}},
  };
  const struct {
    int bet_type;
    Composite composite;
    bool first, second, third;
  } kComposites[] = {
      {kTansho, kCompTansho, true, false, false},
      {kFukusho, kCompFukusho, true, false, false},
      {kWakuren, kCompWakuren, true, true, false},
      {kUmaren, kCompUmaren, true, true, false},
      {kWide, kCompWide, true, true, false},
      {kUmatan, kCompUmatanFirst, true, false, false},
      {kUmatan, kCompUmatanSecond, false, true, false},
      {kUmatan, kCompUmatanEither, true, true, false},
      {kSanrenpuku, kCompSanrenpuku, true, true, true},
      {kSanrentan, kCompSanrentanFirst, true, false, false},
      {kSanrentan, kCompSanrentanSecond, false, true, false},
      {kSanrentan, kCompSanrentanThird, false, false, true},
      {kSanrentan, kCompSanrentanFirstTwo, true, true, false},
      {kSanrentan, kCompSanrentanAnywhere, true, true, true},
  };
  for (const auto& c : cases) {
    Field(c.runners, c.scratched, "06", c.date);
    race_->sale.fill(1);
    // With 単勝 off, what is on sale is decided by the date rules: in 2004, 馬連 is not on sale.
    race_->sale[kTansho] = c.win_sold ? 1 : 0;
    race_->SetPayoutRates();
    // Odds of every shape in every cell: some 0 (left out), some at the maximum, the rest spread.
    uint32_t seed = 12345;
    const auto next = [&seed] {
      // A linear congruential step. Values fall in 0–19999: 0 when divisible by 7, the type's
      // maximum when divisible by 11, otherwise 10 more than the value.
      seed = seed * 1103515245 + 12345;
      return static_cast<int32_t>((seed >> 8) % 20000);
    };
    for (int a = 1; a <= c.runners; ++a) {
      for (int b = 1; b <= c.runners; ++b) {
        for (int t = 1; t <= c.runners; ++t) {
          for (int type = kTansho; type <= kSanrentan; ++type) {
            // Cell() returns null outside a type's shape. Single-horse cells are written again for
            // every b and t, and the last write stays.
            if (OddsCell* cell = race_->Cell(type, a, b, t)) {
              const int32_t value = next();
              cell->odds = value % 7 == 0 ? 0 : value % 11 == 0 ? OddsMaximum(type) : 10 + value;
            }
          }
        }
      }
    }
    // A frame pair without odds and a runner with a single 馬単 combination as first.
    race_->Cell(kWakuren, 1, 2)->odds = 0;
    for (int k = 3; k <= c.runners; ++k)
      race_->Cell(kUmatan, 2, k)->odds = 0;

    const auto check = [&](const char* stage, std::initializer_list<Composite> only) {
      for (int h = 1; h <= c.runners; ++h) {
        if (Runner(h).scratch_state != 0)
          continue;
        for (const auto& k : kComposites) {
          // An empty list checks every composite.
          if (only.size() != 0 && std::find(only.begin(), only.end(), k.composite) == only.end())
            continue;
          const double composite = Runner(h).composite[k.composite];
          if (race_->sale[static_cast<size_t>(k.bet_type)] == 0) {  // not computed at all
            EXPECT_EQ(composite, 0);
            continue;
          }
          // Exact double equality: the composite of a load and of RunnerComposite's list must
          // match to the last bit.
          EXPECT_EQ(composite, race_->RunnerComposite(k.bet_type, h, k.first, k.second, k.third))
              << stage << ": " << c.runners << " runners, horse " << h << ", composite " << k.composite;
        }
      }
    };
    race_->ComputeRunnerComposites();
    // Computing the composites leaves the combination list empty.
    EXPECT_EQ(race_->combination_count, 0);
    check("real", {});
    if (c.runners == 7) {
      EXPECT_EQ(Runner(1).composite[kCompUmaren], 0);
    }

    for (int h = 1; h <= c.runners; ++h)
      Runner(h).shares[kShareCombined] = 100.0 / c.runners;
    // The predicted odds replace every table, so only the three ３連単 composites are checked against
    // them.
    race_->place_count = PlaceCountFor(c.runners);
    race_->ComputePredictedOdds();
    race_->ComputePredictedComposites();
    check("predicted", {kCompSanrentanSecond, kCompSanrentanThird, kCompSanrentanFirstTwo});
  }
}

TEST_F(RaceOddsTest, CompositeOfTheList) {
  Field(6, {});
  race_->sale[kTansho] = 1;
  // An empty list has composite 0.
  race_->ClearCombinationList(24);
  EXPECT_EQ(race_->CompositeOddsOfList(), 0);
  race_->Cell(kTansho, 1)->odds = 40;
  race_->Cell(kTansho, 2)->odds = 0;
  race_->AddCombination(kTansho, 1, 0, 0);
  // 40 tenths gives 4.0. Adding horse 2 with odds 0 changes nothing.
  EXPECT_DOUBLE_EQ(race_->CompositeOddsOfList(), 4.0);
  race_->AddCombination(kTansho, 2, 0, 0);  // no odds: left out of the sum
  EXPECT_DOUBLE_EQ(race_->CompositeOddsOfList(), 1 / (10.0 / 40));
  race_->Cell(kTansho, 3)->odds = 60;
  race_->AddCombination(kTansho, 3, 0, 0);
  // 1 / (0.25 + 0.1667) = 2.4.
  EXPECT_DOUBLE_EQ(race_->CompositeOddsOfList(), 1 / (10.0 / 40 + 10.0 / 60));
  // The last result is kept in list_composite.
  EXPECT_DOUBLE_EQ(race_->list_composite, 1 / (10.0 / 40 + 10.0 / 60));
}

// ---- Predicted odds, checked against the model computed here from its formulas.

int Predicted(double rate, double probability, double floor, int cap) {
  // Below the floor the odds are the cap. Otherwise rate / probability × 10, rounded and capped:
  // rate 80, share 32 gives 25.
  if (probability < floor)
    return cap;
  return static_cast<int>(std::min<double>(cap, std::round(rate / probability * 10)));
}

int Scenario(double numerator, double divisor, double d, int cap) {
  // Rounded, plus 10, clamped to 10…cap. 10 is the smallest odds a scenario can give.
  const double value = std::round(numerator / divisor / d * 10) + 10;
  return static_cast<int>(std::min<double>(cap, std::max(10.0, value)));
}

class PredictedOddsTest : public RaceOddsTest {
 protected:
  static constexpr int kRunners = 16;
  // Combined shares; horses 7 and 12 are scratched, horse 16 lies below every floor.
  static constexpr double kShares[kRunners + 1] = {0,   25.3, 18.1, 12.4, 9.8, 7.5, 6.2, 30,  5.1,
                                                   4.3, 3.6,  2.9,  40,   1.8, 1.2, 0.7, 1e-7};

  void SetUp() override {
    Field(kRunners, {7, 12});
    race_->sale.fill(1);
    race_->SetPayoutRates();
    for (int h = 1; h <= kRunners; ++h)
      Runner(h).shares[kShareCombined] = kShares[h];
  }
  bool Running(int h) const { return h != 7 && h != 12; }
  // Chance, in percent, of i first and j second: s_i × s_j / (100 − s_i). P2 adds both orders, and
  // P3 adds k third from what is left.
  double P(int i, int j) const { return kShares[i] * kShares[j] / (100 - kShares[i]); }
  double P2(int i, int j) const { return P(i, j) + P(j, i); }
  double P3(int i, int j, int k) const { return P(i, j) * kShares[k] / (100 - kShares[i] - kShares[j]); }
  // Slots follow the order listed in PayoutRatesRowByRow: 0 単勝 … 8 ３連単.
  double R(size_t slot) const { return race_->payout_rates[slot]; }
};

TEST_F(PredictedOddsTest, EveryBetTypeMatchesTheModel) {
  for (int place_count : {2, 3}) {
    for (int tekiyo : {0, 1, 2}) {
      race_->place_count = place_count;
      config_.DenmaFukushoTekiyo = tekiyo;
      config_.DenmaWideTekiyo = tekiyo;
      race_->ComputePredictedOdds();
      const auto applied = [tekiyo](int low, int high) {
        // tekiyo 1 rounds the mean up: 12 and 17 give 15.
        return tekiyo == 0 ? low : tekiyo == 2 ? high : (low + high + 1) / 2;
      };
      for (int i = 1; i <= kRunners; ++i) {
        if (!Running(i)) {
          EXPECT_EQ(race_->Cell(kTansho, i)->odds, 0);
          continue;
        }
        EXPECT_EQ(race_->Cell(kTansho, i)->odds, Predicted(R(0), kShares[i], 0.0001, 9999)) << i;
        int low = 1 << 30, high = 0;
        for (int j = 1; j <= kRunners; ++j) {
          if (j == i || !Running(j))
            continue;
          if (place_count == 2) {
            // With two places, each other running horse j gives one scenario. 複勝 lowest and
            // highest are the smallest and largest of them.
            const int v = Scenario(R(1) - kShares[i] - kShares[j], 2, kShares[i], 9999);
            low = std::min(low, v), high = std::max(high, v);
          } else {
            for (int k = 1; k <= kRunners; ++k) {
              if (k == i || k == j || !Running(k))
                continue;
              const int v = Scenario(R(1) - kShares[i] - kShares[j] - kShares[k], 3, kShares[i], 9999);
              low = std::min(low, v), high = std::max(high, v);
            }
          }
        }
        const OddsCell& place = *race_->Cell(kFukusho, i);
        EXPECT_EQ(place.lowest, low) << i;
        EXPECT_EQ(place.highest, high) << i;
        EXPECT_EQ(place.odds, applied(low, high)) << i;
      }
      for (int i = 1; i <= kRunners; ++i) {
        for (int j = 1; j <= kRunners; ++j) {
          if (i == j)
            continue;
          const bool both = Running(i) && Running(j);
          // 馬単 is ordered. A pair with a scratched horse stays 0.
          EXPECT_EQ(race_->Cell(kUmatan, i, j)->odds, both ? Predicted(R(6), P(i, j), 1e-6, 999999) : 0);
          if (i < j) {
            EXPECT_EQ(race_->Cell(kUmaren, i, j)->odds, both ? Predicted(R(4), P2(i, j), 1e-6, 999999) : 0);
            int low = 1 << 30, high = 0;
            for (int k = 1; k <= kRunners && both; ++k) {
              if (k == i || k == j || !Running(k))
                continue;
              const double d = P2(i, j);
              // ワイド takes each third running horse k as a scenario, with the pair's probability as
              // divisor.
              const int v = Scenario(R(5) - d - P2(i, k) - P2(j, k), 3, d, 99999);
              low = std::min(low, v), high = std::max(high, v);
            }
            EXPECT_EQ(race_->Cell(kWide, i, j)->odds, both ? applied(low, high) : 0) << i << "-" << j;
          }
          for (int k = 1; k <= kRunners; ++k) {
            if (k == i || k == j)
              continue;
            const bool all = both && Running(k);
            EXPECT_EQ(race_->Cell(kSanrentan, i, j, k)->odds,
                      all ? Predicted(R(8), P3(i, j, k), 1e-7, 9999999) : 0)
                << i << ">" << j << ">" << k;
            if (i < j && j < k) {
              const double sum =
                  P3(i, j, k) + P3(i, k, j) + P3(j, i, k) + P3(j, k, i) + P3(k, i, j) + P3(k, j, i);
              EXPECT_EQ(race_->Cell(kSanrenpuku, i, j, k)->odds,
                        all ? Predicted(R(7), sum, 1e-6, 999999) : 0);
            }
          }
        }
      }
      for (int f = 1; f <= 8; ++f) {
        for (int g = f; g <= 8; ++g) {
          double sum = 0;
          int pairs = 0;
          for (int i = 1; i <= kRunners; ++i) {
            for (int j = 1; j <= kRunners; ++j) {
              // In a single frame, pairs are counted once (i < j). Across frames i must be in f
              // and j in g. A frame pair with no running pair stays 0.
              const bool in_frames =
                  f == g ? (i < j && FrameOfHorse(i, kRunners) == f && FrameOfHorse(j, kRunners) == f)
                         : (FrameOfHorse(i, kRunners) == f && FrameOfHorse(j, kRunners) == g);
              if (in_frames && Running(i) && Running(j)) {
                sum += P2(i, j);
                ++pairs;
              }
            }
          }
          EXPECT_EQ(race_->Cell(kWakuren, f, g)->odds, pairs ? Predicted(R(2), sum, 1e-5, 99999) : 0)
              << f << "-" << g;
        }
      }
    }
  }
  // The caps were reached: horse 16 lies below every floor.
  EXPECT_EQ(race_->Cell(kTansho, 16)->odds, 9999);
  EXPECT_EQ(race_->Cell(kUmatan, 16, 15)->odds, 999999);
  EXPECT_EQ(race_->Cell(kSanrentan, 16, 15, 14)->odds, 9999999);
  EXPECT_EQ(race_->Cell(kFukusho, 16)->odds, 9999);
}

TEST_F(PredictedOddsTest, DocumentedExampleAndCompositesFromThePredictedTable) {
  // A share of 32 at rate 80 gives 80 / 32 × 10 = 25 tenths, so the best of wins is 単勝 at 2.5.
  Runner(1).shares[kShareCombined] = 32;
  race_->payout_rates[0] = 80;
  race_->place_count = 3;
  race_->ComputePredictedOdds();
  EXPECT_EQ(race_->Cell(kTansho, 1)->odds, 25);
  race_->ComputePredictedComposites();
  const MemberInfo& one = Runner(1);
  EXPECT_DOUBLE_EQ(one.best_value[kBestWins], 2.5);
  EXPECT_EQ(one.best_type[kBestWins], kTansho);
  EXPECT_DOUBLE_EQ(one.best_value[kBestFirstThree], race_->Cell(kFukusho, 1)->odds / 10.0);
  EXPECT_DOUBLE_EQ(one.best_value[kBestThird], race_->RunnerComposite(kSanrentan, 1, false, false, true));
  EXPECT_GT(one.best_value[kBestThird], 0);
}

TEST_F(PredictedOddsTest, SharesAtOrAboveAHundredPerCentReachTheCapInsteadOfOverflowing) {
  // At 100 or more, 100 − share is zero or negative, so the probabilities are infinite or
  // negative. The affected cells must hit the cap and none may turn negative.
  Runner(1).shares[kShareCombined] = 100;
  Runner(2).shares[kShareCombined] = 120;
  race_->place_count = 3;
  race_->ComputePredictedOdds();
  EXPECT_EQ(race_->Cell(kTansho, 1)->odds, Predicted(R(0), 100, 0.0001, 9999));
  EXPECT_EQ(race_->Cell(kUmatan, 1, 3)->odds, 999999);
  EXPECT_EQ(race_->Cell(kUmatan, 2, 3)->odds, 999999);
  EXPECT_EQ(race_->Cell(kSanrentan, 3, 1, 4)->odds, 9999999);  // 100 − p3 − p1 is negative
  EXPECT_EQ(race_->Cell(kSanrentan, 1, 3, 4)->odds, 9999999);
  for (int i = 1; i <= kRunners; ++i) {
    for (int j = 1; j <= kRunners; ++j) {
      for (int k = 1; k <= kRunners; ++k) {
        if (const OddsCell* cell = race_->Cell(kSanrentan, i, j, k)) {
          EXPECT_GE(cell->odds, 0);
        }
      }
    }
  }
  // Scenario clamps at 10, so 複勝 stays at least 1.0 even here.
  EXPECT_GE(race_->Cell(kFukusho, 1)->odds, 10);
}

}  // namespace
}  // namespace turfline::testing
