/*
 * Replays a betting rule over a range of days against the stored race database and reports what it
 * would have bought, staked and got back. RunBacktest steps from rule.from to rule.to and hands
 * each day to Runner::Day. Day lists and filters the day's races and reads the odds history once
 * to find each race's snapshot before its deadline. For each race it loads the header, runners,
 * payout record and final odds, and switches to the snapshot's odds when the rule asks for them.
 * It then ticks horses through the selection model, sizes the stakes and judges every bet against
 * the payout record. One TRace and the per-day caches are reused across races, so Day must reset
 * them before any race of a new day is read.
 */
#include "backtest/Backtest.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

#include "acquisition/WebText.h"
#include "betting/Marks.h"
#include "betting/RaceCombinations.h"
#include "betting/SelectionModel.h"
#include "betting/Staking.h"
#include "betting/Value.h"
#include "database/ReadStructure.h"
#include "database/RecordFormats.h"
#include "foundation/Config.h"
#include "foundation/ResultCodes.h"
#include "history/CombinationSet.h"
#include "history/HistoryJudge.h"
#include "race/OddsHistory.h"
#include "race/Race.h"
#include "race/VoteDeadline.h"

namespace turfline {
namespace {

namespace rf = records;

// The numbers the vote history's combination sets hold.
constexpr int kJudgedRunners = 18;
// The data kind of a cancelled race.
constexpr char kCancelledKind = '9';

// The odds file (O1–O6) of a bet type.
int OddsFileOf(int bet_type) {
  // Bet types up to kWakuren share file O1; any later type reads file bet_type - 2, so type 5
  // reads O3.
  return bet_type <= kWakuren ? 1 : bet_type - 2;
}

// The bet type a conversion turns the rule's bet type into.
int ConvertedBetType(int bet_type, int conversion) {
  // Conversion 1 turns kTansho and kUmaren into kUmatan, and kFukusho and kWide into kSanrenpuku;
  // any other non-zero conversion turns them into kSanrentan, as it does every other bet type.
  if (conversion == 0)
    return bet_type;
  switch (bet_type) {
    case kTansho:
    case kUmaren:
      return conversion == 1 ? kUmatan : kSanrentan;
    case kFukusho:
    case kWide:
      return conversion == 1 ? kSanrenpuku : kSanrentan;
    default:
      return kSanrentan;
  }
}

bool IsCentralCourse(int course) {
  // Courses 1 to 10 count as central and all others as local; Admits uses this for the racing
  // filter.
  return course >= 1 && course <= 10;
}

// A day's race as its race record gives it.
struct DayRace {
  // Admits reads the course from characters 8 and 9 of the key, and Race reads the race number
  // from characters 10 and 11.
  std::string key;
  std::string start;  // hhmm
};

std::vector<DayRace> RacesOfDay(TReadStructure& reader, const std::string& ymd) {
  std::vector<DayRace> races;
  reader.ListRacesOfDay(ymd);
  // No listed races, or a race file that will not open, gives an empty day that Day then skips.
  if (reader.race_list().empty() || reader.OpenRAFile() != result::kOk)
    return races;
  std::string record;
  for (int64_t number : reader.race_list()) {
    // An unreadable record drops only that race.
    if (reader.ReadRARecord(number, record) != result::kOk)
      continue;
    const rf::RecordView view(record);
    races.push_back({std::string(view.MakeRaceKey().view()), std::string(view.Text(rf::ra::kStartTime))});
  }
  reader.CloseRAFile();
  // Sorting by key puts the day's races in key order, and ReadSnapshots takes the day's history
  // from the first key.
  std::sort(races.begin(), races.end(), [](const DayRace& a, const DayRace& b) { return a.key < b.key; });
  return races;
}

// The odds day files of one day, each read whole once when first asked: a race's record by its key.
class DayOddsFiles {
 public:
  explicit DayOddsFiles(TReadStructure& reader) : reader_(reader) {}

  // Every cached file is dropped, so the next Find reads the new day's paths; this must run before
  // any Find for a day.
  void Day(const std::string& ymd) {
    ymd_ = ymd;
    for (auto& file : files_)
      file.reset();
  }

  std::optional<std::string_view> Find(int odds_type, const std::string& race_key) {
    // The odds type indexes the seven slots directly; Runner asks for types 1 to 6.
    std::optional<File>& file = files_[static_cast<size_t>(odds_type)];
    if (!file) {
      file.emplace();
      const std::string type = "O" + std::to_string(odds_type);
      // The path is O<type>/<yyyy>/<mmdd>.DAT under the data folder, cut from the yyyymmdd date.
      const std::string path =
          reader_.DataPath(type + "/" + ymd_.substr(0, 4) + "/" + ymd_.substr(4, 4) + ".DAT");
      if (reader_.fs().Exists(path)) {
        // The slot is filled before reading, so a missing or unreadable file leaves it empty for
        // the rest of the day and every Find of that type returns nullopt.
        if (std::error_code ec = ReadWholeFile(reader_.fs(), path, file->bytes))
          reader_.log().LogError(result::kFailed, "バックテスト - オッズ読込", path, ec.message());
      }
      const size_t length = static_cast<size_t>(rf::RecordLength(type));
      const std::string_view bytes = file->bytes;
      // Records have a fixed length and a trailing partial record is ignored. The views in by_key
      // point into bytes of the same File and stay valid until Day resets it.
      for (size_t at = 0; at + length <= bytes.size(); at += length) {
        const std::string_view record = bytes.substr(at, length);
        file->by_key.emplace(std::string(rf::RecordView(record).MakeRaceKey().view()), record);
      }
    }
    auto found = file->by_key.find(race_key);
    if (found == file->by_key.end())
      return std::nullopt;
    return found->second;
  }

 private:
  struct File {
    std::string bytes;
    std::unordered_map<std::string, std::string_view> by_key;  // the first record of a race
  };
  TReadStructure& reader_;
  std::string ymd_;
  std::array<std::optional<File>, 7> files_;
};

// "hh:mm" of a moment.
std::string ClockText(const DateTime& moment) {
  char text[8];
  // Taking each field modulo 100 keeps it to two digits, so the text fits the buffer, and the zero
  // padding lets these strings be compared in time order.
  std::snprintf(text, sizeof text, "%02d:%02d", moment.hour % 100, moment.minute % 100);
  return text;
}

// Odds of some bet types kept aside by numbers: the final ones after the tables took a snapshot's, or a
// snapshot's beside the final ones.
class OddsKeep {
 public:
  void Keep(const TRace& race, int bet_type) {
    // Every combination gets an entry, and a combination with no cell is kept as odds 0.
    ForEachOddsCombination(bet_type, race.header.registered, [&](int a, int b, int c) {
      const OddsCell* cell = race.Cell(bet_type, a, b, c);
      cells_[Index(bet_type, a, b, c)] = cell != nullptr ? cell->odds : 0;
    });
  }
  void Keep(const OddsSnapshot& snapshot, int bet_type) {
    const std::vector<int32_t>& cells = snapshot.cells[static_cast<size_t>(bet_type)];
    // Fukusho and wide snapshots hold three numbers per combination, odds then lowest then highest
    // as ApplySnapshot reads them, so only every third value is kept. Combinations past the end of
    // the cells are left out, and Odds gives 0 for them.
    const size_t step = bet_type == kFukusho || bet_type == kWide ? 3 : 1;
    size_t at = 0;
    ForEachOddsCombination(bet_type, snapshot.registered, [&](int a, int b, int c) {
      if (at < cells.size())
        cells_[Index(bet_type, a, b, c)] = cells[at];
      at += step;
    });
  }
  int32_t Odds(int bet_type, int a, int b, int c) const {
    auto found = cells_.find(Index(bet_type, a, b, c));
    return found != cells_.end() ? found->second : 0;
  }
  void Clear() { cells_.clear(); }

 private:
  // This packs the type and three numbers in base 32, so it is unique while each number stays
  // below 32; type 1 with horse 3 gives ((1*32+3)*32+0)*32+0 = 35840.
  static int Index(int bet_type, int a, int b, int c) { return ((bet_type * 32 + a) * 32 + b) * 32 + c; }
  std::unordered_map<int, int32_t> cells_;
};

// The snapshot's odds in the race's tables, in place of the final ones.
void ApplySnapshot(const OddsSnapshot& snapshot, TRace& race) {
  for (int type = kTansho; type <= kSanrentan; ++type) {
    const std::vector<int32_t>& cells = snapshot.cells[static_cast<size_t>(type)];
    const bool range = type == kFukusho || type == kWide;
    size_t at = 0;
    ForEachOddsCombination(type, snapshot.registered, [&](int a, int b, int c) {
      OddsCell* cell = race.Cell(type, a, b, c);
      if (cell == nullptr || at + (range ? 3 : 1) > cells.size())
        return;
      cell->odds = cells[at];
      if (range) {
        cell->lowest = cells[at + 1];
        cell->highest = cells[at + 2];
      }
      at += range ? 3 : 1;
    });
  }
  // The category, time and vote totals are replaced too, so later code treats the snapshot as the
  // current odds.
  race.odds_category = snapshot.category;
  race.odds_time = snapshot.time;
  race.vote_totals = snapshot.vote_totals;
}

// Horses by win odds, shortest first, ties by horse number; runners without odds are left out.
std::vector<int> Favourites(const TRace& race) {
  std::vector<int> horses;
  for (int h = 1; h <= race.header.registered; ++h) {
    // Only running horses with positive win odds take part; win odds are indexed from 0, hence h -
    // 1.
    if (race.runners[static_cast<size_t>(h)].scratch_state == 0 &&
        race.tansho[static_cast<size_t>(h - 1)].odds > 0)
      horses.push_back(h);
  }
  // A stable sort keeps equal odds in horse-number order, so odds 35, 21 and 35 for horses 1 to 3
  // give 2, 1, 3.
  std::stable_sort(horses.begin(), horses.end(), [&](int a, int b) {
    return race.tansho[static_cast<size_t>(a - 1)].odds < race.tansho[static_cast<size_t>(b - 1)].odds;
  });
  return horses;
}

// The stored index values of a meeting day (Data/TQV/<yyyy>/<mmdd><course>.txt), read once per file.
class StoredIndexValues {
 public:
  explicit StoredIndexValues(TReadStructure& reader) : reader_(reader) {}

  // Each running runner's value into the race; false when the race has no stored line.
  bool Load(TRace& race) {
    const std::string key = race.RaceKey();
    // Characters 4 to 9 of the key give the file name, so races of one meeting share a file.
    const std::string path = reader_.DataPath("TQV/" + key.substr(0, 4) + "/" + key.substr(4, 6) + ".txt");
    // A file is read only when the path changes. A failed read leaves no lines for that path, and
    // it is not tried again until another path comes between.
    if (path != path_) {
      path_ = path;
      lines_.clear();
      std::string text;
      // ReadWholeFile returns an error code, so a false value means the text was read.
      if (reader_.fs().Exists(path) && !ReadWholeFile(reader_.fs(), path, text))
        lines_ = IndexLinesOf(text).lines;
    }
    const auto line = FindIndexLine(lines_, race.header.race_number);
    // Every slot up to kRaceHorses is written, with 0 for horses beyond the registered count,
    // scratched horses, or a race with no line, so no value is left over from the previous race.
    for (int h = 1; h <= kRaceHorses; ++h) {
      MemberInfo& runner = race.runners[static_cast<size_t>(h)];
      runner.index_value = line && h <= race.header.registered && runner.scratch_state == 0
                               ? line->ValueOfHorse(h, race.header.registered)
                               : 0;
    }
    return line.has_value();
  }

 private:
  TReadStructure& reader_;
  std::string path_;
  std::vector<std::string> lines_;
};

IndexMarkSettings MarkSettingsOf(const TConfig& config) {
  IndexMarkSettings settings;
  for (size_t i = 0; i < settings.triangles_by_running.size(); ++i)
    settings.triangles_by_running[i] = config.TQVToShirushi[i];
  settings.cut_off = config.TQVDispShisusaCheck;
  settings.cut_off_text = config.TQVDispShisusaNum;
  return settings;
}

// One Runner serves a whole backtest: it reuses one TRace and the day caches, and adds counts,
// bets and drift to the shared outcome.
class Runner {
 public:
  Runner(TReadStructure& reader, IUserDialogs& dialogs, const BacktestRule& rule, BacktestOutcome& out)
      : reader_(reader),
        rule_(rule),
        out_(out),
        race_(std::make_unique<TRace>(reader, dialogs)),
        payouts_(reader),
        history_(reader.fs(), reader.DataPath("")),
        index_values_(reader),
        odds_files_(reader),
        selection_(dialogs),
        result_type_(ConvertedBetType(rule.bet_type, rule.conversion)) {
    // The value settings come from the program's config, but the probability source is always the
    // rule's.
    value_settings_ = ValueSettings::FromConfig(reader.config());
    value_settings_.source = static_cast<WinSource>(rule.source);
  }

  // One day's races; false when the run was cancelled.
  bool Day(const DateTime& day, const BacktestProgress& progress) {
    // Cancellation is checked before each day and before each race; false makes RunBacktest report
    // kCancelled.
    if (progress.cancelled && progress.cancelled())
      return false;
    const std::string ymd = FormatYmd(day);
    std::vector<DayRace> races = RacesOfDay(reader_, ymd);
    // The course filters run on keys alone, so races they drop are never read.
    races.erase(std::remove_if(races.begin(), races.end(), [&](const DayRace& r) { return !Admits(r.key); }),
                races.end());
    if (races.empty())
      return true;
    // The odds cache is pointed at this day before snapshots or races are read.
    odds_files_.Day(ymd);
    ReadSnapshots(day, races);
    for (const DayRace& race : races) {
      if (progress.cancelled && progress.cancelled())
        return false;
      Race(day, race);
    }
    return true;
  }

 private:
  // The course filters, before the race is read.
  bool Admits(const std::string& key) const {
    // std::stoi throws on a key without digits here, and RunBacktest turns that into a failed run.
    const int course = std::stoi(key.substr(8, 2));
    if (rule_.racing == Racing::kCentral && !IsCentralCourse(course))
      return false;
    if (rule_.racing == Racing::kLocal && IsCentralCourse(course))
      return false;
    // An empty course list admits every course the racing filter allows.
    return rule_.courses.empty() ||
           std::find(rule_.courses.begin(), rule_.courses.end(), course) != rule_.courses.end();
  }

  // The last snapshot of each race before its deadline, from one read of the day's odds history.
  void ReadSnapshots(const DateTime& day, const std::vector<DayRace>& races) {
    before_deadline_.clear();
    std::map<std::string, std::string> deadlines;
    for (const DayRace& race : races) {
      // Races whose deadline cannot be worked out get none, so their snapshots are ignored.
      if (auto deadline = VoteDeadline(day, race.start, race.key.substr(8, 2)))
        deadlines[race.key] = ClockText(*deadline);
    }
    // Each qualifying snapshot overwrites the previous one for its race, so the last one delivered
    // is kept. The strict comparison excludes a snapshot taken at the deadline minute itself.
    history_.ReadDay(races.front().key, [&](const OddsSnapshot& snapshot) {
      auto deadline = deadlines.find(snapshot.race_key);
      if (deadline != deadlines.end() && snapshot.time < deadline->second)
        before_deadline_[snapshot.race_key] = {snapshot, deadline->second};
    });
  }

  void Race(const DateTime& day, const DayRace& day_race) {
    TRace& race = *race_;
    const std::string& key = day_race.key;
    race.SetRaceKey(key.substr(8, 2), std::stoi(key.substr(10, 2)), day);
    if (race.LoadRaceInfoFromText() != result::kOk)
      return;
    const RaceHeader& h = race.header;
    // Races failing the distance, track or condition filters are dropped without being counted as
    // skips.
    if ((rule_.distance && !rule_.distance->Holds(h.distance)) ||
        (!rule_.tracks.empty() &&
         std::find(rule_.tracks.begin(), rule_.tracks.end(), h.surface_kind) == rule_.tracks.end()) ||
        (rule_.condition && !rule_.condition->Holds(h.youngest_condition)))
      return;
    // The judge's combination sets hold 18 numbers, so larger fields cannot be settled and are
    // counted as large_field.
    if (h.registered > kJudgedRunners) {
      ++out_.skips.large_field;
      return;
    }
    race.AssignFramesByCount(h.registered);
    if (race.LoadDenmaInfoFromText() != result::kOk)
      return;
    if (rule_.field && !rule_.field->Holds(race.CountActiveRunners()))
      return;
    const auto payout = payouts_.Find(key);
    // A cancelled race and a race without a payout record are both counted as no_payouts.
    if (h.data_category == kCancelledKind || !payout) {
      ++out_.skips.no_payouts;
      return;
    }
    // Final odds are needed even when the rule runs on snapshot odds, because bets are settled at
    // final odds and drift compares against them.
    if (!LoadFinalOdds(key)) {
      ++out_.skips.no_final_odds;
      return;
    }
    const auto snapshot = before_deadline_.find(key);
    const bool has_snapshot = snapshot != before_deadline_.end();
    if (rule_.odds == RuleOdds::kPreDeadline && !has_snapshot) {
      ++out_.skips.no_pre_deadline;
      return;
    }
    // Index values are needed for mark rules, and for the index source when an EV floor or Kelly
    // staking asks for probabilities.
    const bool needs_index = rule_.marks || (rule_.source == ProbabilitySource::kIndex && NeedsValues());
    if (needs_index && !index_values_.Load(race)) {
      ++out_.skips.no_index_values;
      return;
    }
    final_.Clear();
    before_.Clear();
    std::optional<BacktestDrift> drift;
    if (has_snapshot) {
      // The final odds are kept aside before ApplySnapshot overwrites the tables: win odds for
      // drift, the result type's odds for the bets.
      final_.Keep(race, kTansho);
      final_.Keep(race, result_type_);
      before_.Keep(snapshot->second.snapshot, result_type_);
      drift = DriftOf(snapshot->second.snapshot, snapshot->second.deadline);
      if (rule_.odds == RuleOdds::kPreDeadline) {
        ApplySnapshot(snapshot->second.snapshot, race);
        // Support shares are recomputed from the snapshot's vote totals so that probabilities
        // follow the odds the rule runs on.
        if (rule_.source == ProbabilitySource::kShares)
          race.ComputeSupportShares(!race.IsLocal());
      }
    }
    // Runners are revived only after the odds are chosen, so which horses count depends on the
    // odds the rule runs on.
    RunnersAtTheDeadline();
    // A race is counted here once it reaches buying, even if no bet is placed in the end.
    ++out_.races;
    Buy(*payout, has_snapshot, drift);
    if (drift)
      out_.drift.push_back(*drift);
  }

  // A runner scratched after voting opened still has win odds in the odds the rule runs on: a bettor
  // at the deadline could buy it, and the payouts refund it.
  void RunnersAtTheDeadline() {
    TRace& race = *race_;
    for (int h = 1; h <= race.header.registered; ++h) {
      MemberInfo& runner = race.runners[static_cast<size_t>(h)];
      // A scratched horse with win odds 0 stays out, while one still showing odds, say 123, is
      // treated as running.
      if (runner.scratch_state != 0 && race.tansho[static_cast<size_t>(h - 1)].odds > 0)
        runner.scratch_state = 0;
    }
    // The frames are tallied again because the running states may have changed.
    race.TallyFrames();
  }

  // Both the EV floor and Kelly staking need each row's probability from the value model.
  bool NeedsValues() const { return rule_.ev_min || rule_.stake == StakeMode::kKelly; }

  // The win odds and the odds files of the bought bet type; true when they are final.
  bool LoadFinalOdds(const std::string& key) {
    TRace& race = *race_;
    const auto win = odds_files_.Find(1, key);
    // Win odds must be stored and of category '4' or '5'; anything else fails the race as
    // no_final_odds.
    if (!win || race.StoreOddsRecord(1, 0, *win) != result::kOk ||
        (race.odds_category != '4' && race.odds_category != '5'))
      return false;
    // Support shares need every odds file; otherwise only the bought type's file is loaded.
    const bool shares = rule_.source == ProbabilitySource::kShares && NeedsValues();
    for (int file = 2; file <= 6; ++file) {
      if (!shares && file != OddsFileOf(result_type_))
        continue;
      const auto record = odds_files_.Find(file, key);
      // A file with no record for the race is passed over here, while a record that fails to store
      // rejects the race.
      if (record && race.StoreOddsRecord(file, 0, *record) != result::kOk)
        return false;
    }
    if (result_type_ > kWakuren && race.sale[static_cast<size_t>(result_type_)] == 0)
      return false;  // the file holds no record of the race
    // Payout rates are set only after every needed file has been stored.
    race.SetPayoutRates();
    if (shares)
      race.ComputeSupportShares(!race.IsLocal());
    return true;
  }

  BacktestDrift DriftOf(const OddsSnapshot& snapshot, const std::string& deadline) const {
    BacktestDrift drift;
    drift.race_key = snapshot.race_key;
    drift.snapshot_time = snapshot.time;
    drift.deadline = deadline;
    const std::vector<int32_t>& win = snapshot.cells[kTansho];
    double sum = 0;
    int count = 0;
    // The drift is the mean relative change of win odds from the snapshot to the final odds, over
    // running horses that have both; odds of 40 then 50 give 0.25.
    for (int h = 1; h <= race_->header.registered && static_cast<size_t>(h) <= win.size(); ++h) {
      const int32_t before = win[static_cast<size_t>(h - 1)], after = final_.Odds(kTansho, h, 0, 0);
      if (race_->runners[static_cast<size_t>(h)].scratch_state != 0 || before <= 0 || after <= 0)
        continue;
      sum += static_cast<double>(after) / before - 1;
      ++count;
    }
    // With no horse that has both odds, the change is 0.
    drift.win_change = count > 0 ? sum / count : 0;
    return drift;
  }

  // The rule's ticks for the race, through the race card's selection rules.
  PositionFlags Ticks() {
    TRace& race = *race_;
    const RunnerField field = RunnerFieldOf(race);
    selection_.SetField(field);
    // The field, bet type, method, conversion and multi are set before any tick, since they decide
    // which columns are shown.
    selection_.ChangeBetType(rule_.bet_type);
    selection_.ChangeMethod(rule_.method);
    selection_.SetConversion(rule_.conversion);
    selection_.ClickMulti(rule_.multi);
    std::array<std::vector<int>, 3> horses;
    if (rule_.favourites) {
      const std::vector<int> order = Favourites(race);
      // Position k takes the first n favourites for the rule's n at k, so counts 1, 3 and 5 give
      // the top 1, 3 and 5 horses; a short list gives every priced horse.
      for (size_t k = 0; k < 3; ++k)
        horses[k].assign(order.begin(),
                         order.begin() + std::min<size_t>(order.size(), (*rule_.favourites)[k]));
    } else if (rule_.marks) {
      // The values are indexed by horse number, and slot 0 stays 0.
      std::array<double, kMaxRunners + 1> values{};
      for (int h = 1; h <= kMaxRunners; ++h)
        values[static_cast<size_t>(h)] = race.runners[static_cast<size_t>(h)].index_value;
      RaceMarks marks{};
      MarksFromIndexValues(field, values, MarkSettingsOf(reader_.config()), marks);
      for (size_t k = 0; k < 3; ++k) {
        for (int h = 1; h <= field.registered; ++h) {
          const auto& wanted = (*rule_.marks)[k];
          // A running horse joins a position when its mark is one of the marks the rule wants
          // there.
          if (field.IsRunning(h) &&
              std::find(wanted.begin(), wanted.end(), marks[static_cast<size_t>(h)]) != wanted.end())
            horses[k].push_back(h);
        }
      }
    } else {
      // Without favourites or marks, every running horse goes into all three positions.
      for (int h = 1; h <= field.registered; ++h) {
        if (field.IsRunning(h))
          for (auto& column : horses)
            column.push_back(h);
      }
    }
    // The shown columns from the left take the rule's positions in turn (frames for 枠連).
    const SelectionLayout& layout = selection_.layout();
    size_t position = 0;
    // Hidden columns are skipped and at most three positions are placed, so a bet type with one
    // shown column uses only the first list.
    for (int column = 0; column < kSelectionColumns && position < 3; ++column) {
      if (!layout.shown[static_cast<size_t>(column)])
        continue;
      for (int h : horses[position])
        selection_.SetTick(column, h, true);
      ++position;
    }
    selection_.RemoveConflictingTicks();
    return selection_.CopySelectionsToRace();
  }

  void Buy(std::string_view hr_record, bool has_snapshot, std::optional<BacktestDrift>& drift) {
    TRace& race = *race_;
    const PositionFlags flags = Ticks();
    RaceCombinationList list(race);
    GenerateCombinationList(RunnerFieldOf(race), flags, rule_.bet_type, rule_.method,
                            selection_.ConversionCode(), selection_.multi(), list);
    std::vector<NaviRow> rows = NaviRowsFromRace(race);
    std::vector<StakeRow> stakes;
    stakes.reserve(rows.size());
    TValueModel model;
    // The model is prepared only when probabilities are needed; if Prepare fails, an EV floor
    // drops every row.
    const bool valued = NeedsValues() && model.Prepare(race, value_settings_, 0);
    std::vector<NaviRow> kept;
    for (const NaviRow& row : rows) {
      const RowValue value = valued ? model.ExpectedValueOf(row) : RowValue{};
      if (rule_.ev_min && (!valued || value.expected_value < *rule_.ev_min))
        continue;
      kept.push_back(row);
      // When the rows are not valued, their probability is the default one in RowValue.
      stakes.push_back(StakeRow{row.odds, value.probability, true, std::nullopt});
    }
    if (kept.empty())
      return;
    const StakePlan plan = Plan(stakes);
    // When the plan fails, nothing is bought, but the race stays counted in out_.races.
    if (plan.code != 0)
      return;
    BacktestRace bought{std::string(race.RaceKey())};
    double change = 0;
    int changed = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
      const int64_t amount = plan.amounts[i];
      // The plan's amounts line up with kept, and rows given no amount are skipped.
      if (amount <= 0)
        continue;
      const NaviRow& row = kept[i];
      BacktestBet bet{
          bought.race_key, row.bet_type, row.first, row.second, row.third, row.odds, 0, amount, 0, 0};
      if (has_snapshot) {
        // The row's odds are the snapshot's when the rule ran on them; both were kept aside.
        const double final_odds = final_.Odds(row.bet_type, row.first, row.second, row.third) / 10.0;
        const double pre_odds = before_.Odds(row.bet_type, row.first, row.second, row.third) / 10.0;
        // Odds are kept in tenths, so a stored 123 becomes 12.3. The bet is settled at final odds,
        // and the snapshot's odds are recorded beside them.
        bet.odds = final_odds;
        bet.pre_odds = pre_odds;
        if (final_odds > 0 && pre_odds > 0) {
          change += final_odds / pre_odds - 1;
          ++changed;
        }
      }
      Judge(bet, hr_record);
      bought.bets += 1;
      bought.stake += bet.amount;
      bought.returned += bet.payout + bet.refund;
      bought.refunded += bet.refund;
      // A race counts as a hit when any of its bets paid out.
      bought.hit = bought.hit || bet.payout > 0;
      out_.bets.push_back(std::move(bet));
    }
    if (drift && changed > 0) {
      // This is the mean relative odds change over bets that had both snapshot and final odds.
      drift->bets_change = change / changed;
      drift->bets = changed;
    }
    if (bought.bets > 0)
      out_.bought.push_back(std::move(bought));
  }

  StakePlan Plan(std::span<const StakeRow> rows) const {
    switch (rule_.stake) {
      case StakeMode::kFlat:
        return PlanEqualStake(rows, rule_.yen, 0, rule_.yen);
      case StakeMode::kPayout:
        return PlanEqualPayout(rows, rule_.total, rule_.minimum);
      case StakeMode::kTarget:
        return PlanTargetProfit(rows, rule_.profit, rule_.minimum);
      case StakeMode::kKelly:
        return PlanKelly(rows, KellySettings{rule_.fraction, rule_.bankroll, rule_.row_cap, rule_.race_cap},
                         rule_.minimum);
    }
    return {};
  }

  // The bet as a ticket of one combination (通常), judged as the vote history judges its lines.
  void Judge(BacktestBet& bet, std::string_view hr_record) {
    // There are three 18-character masks, one per position, and horse n at position k sets
    // character k*18+n-1, so a 3-7 bet sets characters 2 and 24. A number outside 1 to 18, such as
    // 0 for an unused third place, leaves that position empty.
    std::string masks(54, '0');
    const int numbers[3] = {bet.first, bet.second, bet.third};
    for (size_t k = 0; k < 3; ++k) {
      if (numbers[k] >= 1 && numbers[k] <= kJudgedRunners)
        masks[k * 18 + static_cast<size_t>(numbers[k]) - 1] = '1';
    }
    set_.Build(bet.bet_type, '0', masks, false);
    // The amount is judged in hundreds, so a stake of 300 counts as 3.
    const Judgement judged = JudgeCombinations(set_, bet.bet_type, bet.amount / 100, hr_record);
    bet.payout = judged.payout;
    bet.refund = judged.refund_amount;
  }

  struct Before {
    OddsSnapshot snapshot;
    std::string deadline;
  };

  TReadStructure& reader_;
  const BacktestRule& rule_;
  BacktestOutcome& out_;
  std::unique_ptr<TRace> race_;
  TDatabasePayouts payouts_;
  TOddsHistory history_;
  StoredIndexValues index_values_;
  DayOddsFiles odds_files_;
  TSelectionModel selection_;
  TCombinationSet set_;
  ValueSettings value_settings_;
  OddsKeep final_, before_;
  std::map<std::string, Before> before_deadline_;
  // This is fixed at construction from the rule's bet type and conversion.
  const int result_type_;
};

}  // namespace

BacktestOutcome RunBacktest(TReadStructure& reader, IUserDialogs& dialogs, const BacktestRule& rule,
                            const BacktestProgress& progress) {
  BacktestOutcome out;
  try {
    Runner runner(reader, dialogs, rule, out);
    // The day count includes both ends, so a range whose start equals its end gives 1.
    const int64_t total = SecondsBetween(rule.from, rule.to) / 86400 + 1;
    int64_t done = 0;
    for (DateTime day = rule.from; day <= rule.to; day = AddDays(day, 1)) {
      if (!runner.Day(day, progress)) {
        out.code = result::kCancelled;
        out.message = "cancelled";
        return out;
      }
      // Progress is reported after each finished day, as days done out of the total.
      if (progress.report)
        progress.report(++done, total);
    }
  } catch (const std::exception& e) {
    out.code = result::kFailed;
    out.message = e.what();
  }
  return out;
}

}  // namespace turfline
