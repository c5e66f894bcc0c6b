/*
 * Test helpers for building a runner field and a TRace without a database. FieldOf fills a
 * RunnerField directly. MemoryRace owns the temp folder, fixed clock, dialogs, log, config and
 * reader that a TRace needs. Reset must set the field before Generate runs the combination
 * generator into the race's list, which Entries reads back.
 */
#pragma once

#include <memory>
#include <vector>

#include "betting/RaceCombinations.h"
#include "database/ReadStructure.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"
#include "support/TempDir.h"

namespace turfline::testing {

// A field of registered runners with the given ones scratched, frames by the field size.
inline RunnerField FieldOf(int registered, const std::vector<int>& scratched = {}) {
  RunnerField field;
  field.registered = registered;
  for (int h : scratched)
    field.scratched[h] = true;
  return field;
}

// A race object without a database: a field of runners drawn by the usual frame table, every bet type
// on sale, no odds. Reset it for each field; the engine fills its combination list.
class MemoryRace {
 public:
  struct Entry {
    int bet_type, first, second, third;
    friend bool operator==(const Entry&, const Entry&) = default;
    friend auto operator<=>(const Entry&, const Entry&) = default;
  };

  // Members are built in declaration order, so dir_, clock_ and dialogs_ exist before the log,
  // config and reader that take them. Moving those fields below their users would pass unbuilt
  // objects. Filling sale marks every bet type as on sale.
  MemoryRace()
      : clock_(DateTime{2026, 11, 24, 12, 0, 0}),
        log_(dir_.Path("Log"), false, DefaultFileSystem(), clock_, dialogs_),
        config_(dir_.path(), TConfig::Services{DefaultFileSystem(), clock_, dialogs_}),
        reader_(dir_.path(), DefaultFileSystem(), log_, config_),
        race_(std::make_unique<TRace>(reader_, dialogs_)) {
    log_.SetShowDialogs(false);
    race_->sale.fill(1);
  }

  // Every runner's scratch state is cleared first, so a previous Reset leaves nothing behind.
  // Frames are then assigned from the registered count and tallied.
  void Reset(int registered, const std::vector<int>& scratched = {}) {
    race_->header.registered = static_cast<uint8_t>(registered);
    for (MemberInfo& runner : race_->runners)
      runner.scratch_state = 0;
    for (int h : scratched)
      race_->runners[static_cast<size_t>(h)].scratch_state = 1;
    race_->AssignFramesByCount(registered);
    race_->TallyFrames();
  }
  // Turns the flags of runners 1 through registered into the list form of the other overload.
  void Reset(const RunnerField& field) {
    std::vector<int> scratched;
    for (int h = 1; h <= field.registered; ++h) {
      if (field.scratched[h])
        scratched.push_back(h);
    }
    Reset(field.registered, scratched);
  }

  TRace& race() { return *race_; }
  RunnerField field() const { return RunnerFieldOf(*race_); }

  GenerationResult Generate(const PositionFlags& flags, int bet_type, int method, int conversion = 0,
                            bool multi = false) {
    RaceCombinationList list(*race_);
    return GenerateCombinationList(field(), flags, bet_type, method, conversion, multi, list);
  }
  // Only the first combination_count entries of the race's array are live.
  std::vector<Entry> Entries() const {
    std::vector<Entry> entries;
    for (int i = 0; i < race_->combination_count; ++i) {
      const CombinationEntry& e = race_->combinations[static_cast<size_t>(i)];
      entries.push_back({e.bet_type, e.first, e.second, e.third});
    }
    return entries;
  }

 private:
  TempDir dir_;
  FixedClock clock_;
  RecordingUserDialogs dialogs_;
  TErrorLog log_;
  TConfig config_;
  TReadStructure reader_;
  std::unique_ptr<TRace> race_;
};

}  // namespace turfline::testing
