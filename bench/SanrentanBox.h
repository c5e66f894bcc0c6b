#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "betting/RaceCombinations.h"
#include "betting/SelectionModel.h"
#include "database/ReadStructure.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"

// The race of the ３連単 box benchmarks: 18 runners with random odds on every ３連単 combination, kept in a
// throwaway program folder, and the race card's selection of the whole field in a box.
namespace turfline::bench {

inline constexpr int kBoxField = 18;

// The median time of rounds runs of work, in microseconds.
template <class Work>
double MedianMicroseconds(int rounds, Work&& work) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work());
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

class SanrentanBox {
 public:
  explicit SanrentanBox(const std::string& folder)
      : log_(folder + "/Log", false, DefaultFileSystem(), clock_, dialogs_),
        config_(folder, TConfig::Services{DefaultFileSystem(), clock_, dialogs_}),
        reader_(folder, DefaultFileSystem(), log_, config_),
        race_(std::make_unique<TRace>(reader_, dialogs_)),
        selection_(dialogs_) {
    log_.SetShowDialogs(false);
    TRace& race = *race_;
    race.header.registered = kBoxField;
    race.AssignFramesByCount(kBoxField);
    race.sale.fill(1);
    std::mt19937 random(42);
    for (int i = 1; i <= kBoxField; ++i)
      for (int j = 1; j <= kBoxField; ++j)
        for (int k = 1; k <= kBoxField; ++k)
          if (OddsCell* cell = race.Cell(kSanrentan, i, j, k))
            cell->odds = 20 + static_cast<int32_t>(random() % 200000);
    race.TallyFrames();
    selection_.SetField(RunnerFieldOf(race));
    selection_.ChangeBetType(kSanrentan);
    selection_.ChangeMethod(kBox);
    selection_.ClickHeader(kColumnA);
  }

  // The tick: the selection copied into the race and its combination list generated.
  void Generate() {
    CopySelectionsToRace(selection_, *race_);
    GenerateCombinationList(*race_, kSanrentan, kBox, 0, false);
  }

  TRace& race() { return *race_; }
  SystemClock& clock() { return clock_; }
  RecordingUserDialogs& dialogs() { return dialogs_; }
  TErrorLog& log() { return log_; }
  TConfig& config() { return config_; }

 private:
  SystemClock clock_;
  RecordingUserDialogs dialogs_;
  TErrorLog log_;
  TConfig config_;
  TReadStructure reader_;
  std::unique_ptr<TRace> race_;
  TSelectionModel selection_;
};

}  // namespace turfline::bench
