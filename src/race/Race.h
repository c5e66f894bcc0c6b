#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "database/ReadStructure.h"
#include "database/RecordFormats.h"
#include "foundation/DateTime.h"
#include "foundation/UserDialogs.h"

// TRace: the one race in memory: header, 24 runner slots, the eight frames, the odds tables of every bet
// type with their sale flags and totals, payout rates, per-runner composites and shares, the predicted
// odds and the combination list. A single flat block of fixed arrays (about 1 MB: allocate it once, on
// the heap, and refill it for every race). Reads the database through the reader it is given; texts
// are UTF-8. Single-threaded; no function lets an exception out.
namespace turfline {

inline constexpr int kRaceHorses = 24;  // runner slots, horse numbers 1–24
inline constexpr int kRaceFrames = 8;
inline constexpr int kCombinationCapacity = 4896;  // 18 × 17 × 16

// Bet type numbers.
enum BetType : int {
  kTansho = 1,
  kFukusho = 2,
  kWakuren = 3,
  kUmaren = 4,
  kWide = 5,
  kUmatan = 6,
  kSanrenpuku = 7,
  kSanrentan = 8,
};

struct CornerInfo {
  uint8_t corner = 0;
  std::string passing_order;
};

struct FrameTally {
  uint8_t runners = 0;              // runners drawn into the frame
  uint8_t active = 0;               // of them, not scratched
  std::array<uint8_t, 4> horses{};  // horse numbers in horse-number order
};

// Per-runner composite odds, in this order.
enum Composite : int {
  kCompTansho,
  kCompFukusho,
  kCompWakuren,
  kCompUmaren,
  kCompWide,
  kCompUmatanFirst,
  kCompUmatanSecond,
  kCompUmatanEither,
  kCompSanrenpuku,
  kCompSanrentanFirst,
  kCompSanrentanSecond,
  kCompSanrentanThird,
  kCompSanrentanFirstTwo,
  kCompSanrentanAnywhere,
  kCompositeCount
};
// Support shares (per cent), in this order.
enum Share : int {
  kShareTansho,
  kShareUmaren,
  kShareUmatan,
  kShareSanrenpuku,
  kShareSanrentan,
  kShareCombined
};
// Best composite scenarios.
enum Best : int { kBestWins, kBestFirstTwo, kBestFirstThree, kBestSecond, kBestThird, kBestCount };

struct MemberInfo {
  uint8_t scratch_state = 0;  // 0 runs; 1 取消, 2 or 3 除外
  uint8_t abnormality = 0;
  uint8_t frame = 0;
  std::array<uint8_t, 3> position_flags{};  // S1–S3: the runner's selection for positions 1–3
  std::string horse_symbol;
  int64_t registration_number = 0;
  std::string horse_name;
  std::string coat_colour;
  std::string sex;
  int16_t age = 0;
  std::string sex_age;
  std::string blinkers;  // "B" or empty
  uint8_t arrival_order = 0;
  uint8_t finish_position = 0;
  int32_t race_time = 0;
  std::array<std::string, 3> margins;
  uint8_t win_popularity = 0;
  double index_value = 0;
  uint8_t index_rank = 0;
  std::array<double, kCompositeCount> composite{};
  std::array<double, 6> shares{};
  std::array<double, kBestCount> best_value{};
  std::array<uint8_t, kBestCount> best_type{};
  int32_t body_weight = 0;  // kg; 999 (4095 at ban'ei courses): could not be weighed
  std::string weight_change;
  int32_t jockey_code = 0;
  std::string jockey_name;
  uint8_t jockey_changed = 0;
  double carried_weight = 0;  // kg
  int32_t trainer_code = 0;
  std::string trainer_name;
  std::string owner_name;
  std::string silks;
};

struct RaceHeader {
  char data_category = ' ';
  std::string meeting;      // 回, two characters
  std::string meeting_day;  // 日目, two characters
  DateTime date;
  std::string course;  // "01" … "10" central, above local
  uint8_t race_number = 0;
  uint8_t registered = 0;
  uint8_t starters = 0;
  std::string post_time;  // "hhmm"
  uint8_t track = 0;
  int32_t distance = 0;
  std::string course_category;
  std::string grade;
  std::string race_symbol;
  uint8_t going = 0;
  std::string course_name;
  int32_t youngest_condition = 0;
  std::string condition_name;
  std::string race_type;
  std::string race_name;          // short race name, shown
  std::string race_name_working;  // the same, for work
  int32_t edition = 0;
  std::string weather_text;
  std::string going_text;
  uint8_t going_surface = 0;  // 1 turf (jumps too), 2 dirt, 0 other
  uint8_t surface_kind = 0;   // 1 turf, 2 dirt, 3 jump, 4 ban'ei, 0 other
  std::string condition_text;
  std::string race_type_text;
  std::string weight_rule;
  std::array<int32_t, 5> prizes{};
  std::array<int32_t, 25> lap_times{};
  std::array<CornerInfo, 4> corners;
  uint8_t active_runners = 0;
  std::array<uint8_t, kRaceFrames> frame_selection{};  // 0 none, 1 or 2 selected (the race card's)
  std::array<FrameTally, kRaceFrames> frames{};
};

// One odds table cell; odds in tenths (25 = 2.5 times), 0 = no odds.
struct OddsCell {
  int32_t odds = 0;
  int32_t lowest = 0;
  int32_t highest = 0;
  int32_t popularity = 0;
};

// One combination of the list: numbers of 枠連, 馬連, ワイド and ３連複 ascending, 馬単 and ３連単 in
// finishing order, 0 where the bet type has fewer numbers.
struct CombinationEntry {
  uint8_t valid = 1;
  uint8_t bet_type = 0;
  uint8_t first = 0;
  uint8_t second = 0;
  uint8_t third = 0;
  int32_t odds = 0;
  int32_t reserved = 0;
};

// The texts of the race header strip.
struct HeaderTexts {
  std::string date;  // "yy/mm/dd"
  std::string course;
  std::string race_number;
  std::string race_name;
  std::string going;  // going text, "%" appended for ban'ei
  std::string info;   // weather, blank, going, blank
};

// A value per three horse numbers (index 1–24 each).
using HorseCube =
    std::array<std::array<std::array<double, kRaceHorses + 1>, kRaceHorses + 1>, kRaceHorses + 1>;

// The odds maxima that stand for an odds text of all zeros, by bet type (index 1–8).
int32_t OddsMaximum(int bet_type);

class TRace {
 public:
  // REQUIRES: reader outlives the race; its indexes are open when loading.
  TRace(TReadStructure& reader, IUserDialogs& dialogs);
  TRace(const TRace&) = delete;
  TRace& operator=(const TRace&) = delete;

  // ---- Race and runners
  void Clear();
  void SetRaceKey(std::string_view course, int race_number, const DateTime& date);
  void AssignFramesByCount(int count);
  int LoadRaceInfoFromText();
  int LoadDenmaInfoFromText();
  void TallyFrames();
  int CountActiveRunners() const;
  bool IsBetTypeOnSale(int bet_type) const;
  bool IsPlaceholderRegistration(std::string_view registration_number) const;
  void ComposeHeaderTexts(HeaderTexts& texts) const;
  static void ClearHeaderTexts(HeaderTexts& texts);
  // "yyyymmdd" + course + race number "%.2d".
  std::string RaceKey() const;
  bool IsLocal() const;

  // ---- Odds (real and predicted)
  int LoadOddsO1(int part);
  int LoadOddsO2();
  int LoadOddsO3();
  int LoadOddsO4();
  int LoadOddsO5();
  int LoadOddsO6();
  // entry: the fields of one odds entry run together (see the loaders). Ignored when malformed.
  void StoreOddsEntry(int bet_type, std::string_view entry);
  int LoadAllOdds();
  // What the loaders do with the race's record of odds file odds_type (1–6; part as LoadOddsO1 takes
  // it) once found, for a caller that reads a day file once for all its races. REQUIRES: the record is
  // this race's. 0, or -900 for a short record or a type out of range.
  int StoreOddsRecord(int odds_type, int part, std::string_view record);
  // mode 0 real, 1 predicted: central or local by the course code.
  int RefreshOdds(int mode);
  void SetPayoutRates();
  // Also kept in list_composite.
  double CompositeOddsOfList();
  // positions: first, second, third. -900 (after the error box) for a bet type without runner odds.
  double RunnerComposite(int bet_type, int horse, bool first, bool second, bool third);
  void ComputeRunnerComposites();
  void ComputeSupportShares(bool use_race_totals);
  void ComputePredictedOdds();
  void ComputePredictedComposites();
  // The decimal odds (cell ÷ 10) and the combination text; false after a failure.
  bool LookUpOdds(int bet_type, int first, int second, int third, double& odds, std::string& text);
  // The cell of a combination (numbers as LookUpOdds takes them), or null outside the tables.
  OddsCell* Cell(int bet_type, int first, int second = 0, int third = 0);
  const OddsCell* Cell(int bet_type, int first, int second = 0, int third = 0) const;

  // ---- Combination list
  // Empties the list. Entries past the count are always in their reset state, so only the entries in
  // use are reset, whatever capacity the caller needs.
  void ClearCombinationList(int capacity);
  bool IsValidCombination(int bet_type, int first, int second, int third) const;
  bool AddCombination(int bet_type, int first, int second, int third);

  // ---- Real-time overlay (the flash files of the race's day under Sokuho/<yyyymmdd>/). Both do
  // nothing for a race with results (HasResults); 0, or -999 after a failure (logged).
  int ApplyWeatherFlash();
  int ApplyRunnerFlash();

  // ---- Results. Local records carry the letter "A" for cards and results alike, so a local race with
  // a letter is known to have results by its payout record in the database (the payout index is open).
  // HasResults: the flash files no longer apply: central data kind "3" or above, local "7" or above.
  bool HasResults() const;
  // ResultsAreIn: the payout strip shows: data kind above "2" and not "9".
  bool ResultsAreIn() const;

  // ---- State (read by the race card, the navigator and the betting room)
  RaceHeader header;
  std::array<MemberInfo, kRaceHorses + 1> runners;  // slot = horse number; slot 0 unused
  std::array<uint8_t, 9> sale{};                    // by bet type 1–8
  std::array<int64_t, 9> vote_totals{};             // by bet type 1–8
  char odds_category = ' ';                         // "4", "5": final odds
  std::string odds_time;                            // "hh:mm"
  int place_count = -1;                             // 複勝 places: -1 unknown, 0, 2, 3
  // 単勝, 複勝, 枠連, 枠単, 馬連, ワイド, 馬単, ３連複, ３連単 (per cent).
  std::array<double, 9> payout_rates{};
  double list_composite = 0;
  std::array<CombinationEntry, kCombinationCapacity> combinations;
  int combination_count = 0;

  // Tables; write them through the mutable Cell() only, never by hand: a load empties the ３連複 and
  // ３連単 tables only as far as they were written since they were last emptied.
  std::array<OddsCell, kRaceHorses> tansho;
  std::array<OddsCell, kRaceHorses> fukusho;
  std::array<std::array<OddsCell, kRaceFrames>, kRaceFrames> wakuren;
  std::array<std::array<OddsCell, kRaceHorses - 1>, kRaceHorses - 1> umaren;
  std::array<std::array<OddsCell, kRaceHorses - 1>, kRaceHorses - 1> wide;
  std::array<std::array<OddsCell, kRaceHorses>, kRaceHorses> umatan;
  std::array<std::array<std::array<OddsCell, kRaceHorses - 2>, kRaceHorses - 2>, kRaceHorses - 2> sanrenpuku;
  std::array<std::array<std::array<OddsCell, kRaceHorses>, kRaceHorses>, kRaceHorses> sanrentan;

  TReadStructure& reader() { return reader_; }

 private:
  // The detail lines of an error entry: date, course and race.
  std::string RaceDetails() const;
  void FillRunner(const records::RecordView& view, MemberInfo& runner) const;
  // Empties the odds tables and what goes with them.
  void ClearOdds();
  void ClearOddsTables();
  template <class Race>
  static auto CellOf(Race& race, int bet_type, int first, int second, int third) -> decltype(&race.tansho[0]);
  // An odds block of 馬連, 馬単, ３連複 or ３連単 of the odds record stored entry by entry without a
  // call per entry; false (nothing stored) for another bet type or a record too short for it.
  bool StoreOddsBlockAsDelivered(int bet_type, std::string_view record);
  bool IsRunning(int horse) const;
  int LoadOddsFile(int odds_type, int part);
  // Reads the race's record of the odds day file odds_path_ into record_: 1, 0 when the file or the
  // race is not there, -1 (error set) when the file cannot be read. The day's odds files list the same
  // races in the same order, so the record is first looked for where the race was in the file read
  // before (odds_position_). Keeps no file open between reads.
  int FindOddsRecord(int length, std::error_code& error);
  void RecomputePlaceCount();
  std::string RealtimePath(std::string_view type, bool with_race) const;
  // A local race whose data kind is a letter and whose payout record is in the database.
  bool IsLocalWithPayout() const;

  TReadStructure& reader_;
  IUserDialogs& dialogs_;
  std::string record_;      // read buffer, kept between loads
  std::string whole_file_;  // a small odds file read whole, kept between loads
  std::string line_;
  const std::string data_folder_;  // the reader's Data/ with its slash
  std::string odds_path_;          // the odds file being read
  int64_t odds_position_ = -1;     // the record number of the race in the last odds file read
  // The highest horse number written into the ３連複 and ３連単 tables since they were emptied.
  int trio_extent_ = kRaceHorses;
  HorseCube scratch_{};  // working space of the predicted odds and the composites
};

}  // namespace turfline
