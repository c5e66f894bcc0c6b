// The size of the odds history of one race day of both racings: 3 central meetings and 4 local meetings
// of 12 races, each race's odds as the feed generator delivers them before its start (RaceModel's
// morning field: flatter early, a fading opinion, growing pools), a snapshot every 2 minutes appended
// through the history store. Prints the day file's size for the last 30 minutes before each start and
// for the generator's whole morning (240 minutes), against the budget of 5 MB per day.
// odds_history_bench [FOLDER]: the scratch folder (default /tmp/turfline-odds-history-bench).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "feedgen/RaceModel.h"
#include "foundation/FileSystem.h"
#include "race/OddsHistory.h"

namespace {

using namespace turfline;

constexpr int kRacesPerMeeting = 12;
constexpr int kCentralMeetings = 3, kLocalMeetings = 4;
constexpr std::array<double, 9> kPayback{0, 0.8, 0.8, 0.775, 0.775, 0.775, 0.75, 0.75, 0.725};

struct BenchRace {
  std::string key;
  feedgen::RaceField field;
  int64_t vote_scale = 0;
};

std::vector<BenchRace> Day() {
  std::vector<BenchRace> races;
  feedgen::Random random(20240309);
  for (int meeting = 0; meeting < kCentralMeetings + kLocalMeetings; ++meeting) {
    const bool central = meeting < kCentralMeetings;
    const int course = central ? 5 + meeting : 42 + meeting;
    for (int number = 1; number <= kRacesPerMeeting; ++number) {
      BenchRace race;
      char key[13];
      std::snprintf(key, sizeof key, "20240309%02d%02d", course, number);
      race.key = key;
      race.field.runners = central ? random.Uniform(12, 18) : random.Uniform(8, 12);
      for (int h = 1; h <= race.field.runners; ++h) {
        race.field.strength[static_cast<size_t>(h)] = std::exp(0.9 * random.Normal());
        race.field.frame[static_cast<size_t>(h)] = 1 + (h - 1) * 8 / race.field.runners;
      }
      race.vote_scale = central ? random.Uniform(2000, 40000) * 100LL : random.Uniform(50, 3000) * 100LL;
      races.push_back(race);
    }
  }
  return races;
}

// The generator's odds laid out as a snapshot's cells.
OddsSnapshot SnapshotOf(const BenchRace& race, const feedgen::RaceOdds& odds, int minute) {
  OddsSnapshot s;
  s.race_key = race.key;
  char time[6];
  std::snprintf(time, sizeof time, "%02d:%02d", 9 + minute / 60 % 12, minute % 60);
  s.time = time;
  s.category = '1';
  s.registered = race.field.runners;
  for (int type = kTansho; type <= kSanrentan; ++type) {
    std::vector<const feedgen::OddsEntry*> at(25 * 25 * 25, nullptr);
    for (const feedgen::OddsEntry& e : odds.by_type[static_cast<size_t>(type)])
      at[static_cast<size_t>((e.combination.first * 25 + e.combination.second) * 25 + e.combination.third)] =
          &e;
    s.vote_totals[static_cast<size_t>(type)] = odds.votes[static_cast<size_t>(type)];
    std::vector<int32_t>& cells = s.cells[static_cast<size_t>(type)];
    ForEachOddsCombination(type, s.registered, [&](int a, int b, int c) {
      const feedgen::OddsEntry* e = at[static_cast<size_t>((a * 25 + b) * 25 + c)];
      const int value = e != nullptr ? e->odds : 0;
      cells.push_back(value);
      if (type == kFukusho || type == kWide) {
        cells.push_back(value);
        cells.push_back(e != nullptr ? e->odds_high : 0);
      }
    });
  }
  return s;
}

uint64_t DaySize(const std::vector<BenchRace>& races, int window_minutes, const std::string& folder) {
  IFileSystem& fs = DefaultFileSystem();
  fs.RemoveTree(folder);
  TOddsHistory history(fs, folder);
  size_t snapshots = 0;
  for (const BenchRace& race : races) {
    for (int before = window_minutes; before >= 0; before -= 2) {
      const feedgen::RaceOdds odds = feedgen::ComputeOdds(
          feedgen::MorningField(race.field, before, std::hash<std::string>()(race.key)), kPayback,
          std::max<int64_t>(100, static_cast<int64_t>(race.vote_scale * feedgen::PoolShareBefore(before))),
          true);
      if (history.Append(SnapshotOf(race, odds, 600 - before))) {
        std::fprintf(stderr, "cannot append to %s\n", history.DayPath(race.key).c_str());
        return 0;
      }
      ++snapshots;
    }
  }
  uint64_t size = 0;
  fs.FileSize(history.DayPath(races.front().key), size);
  std::printf("window %3d minutes: %zu races, %zu snapshots, %.2f MB (%.1f KB per snapshot)\n",
              window_minutes, races.size(), snapshots, size / 1e6,
              size / 1e3 / static_cast<double>(snapshots));
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<BenchRace> races = Day();
  // A folder on a memory file system (e.g. /dev/shm/...) spares the disk the syncs.
  const std::string folder = argc > 1 ? argv[1] : "/tmp/turfline-odds-history-bench";
  const uint64_t last_half_hour = DaySize(races, 30, folder);
  const uint64_t morning = DaySize(races, 240, folder);
  DefaultFileSystem().RemoveTree(folder);
  std::printf("budget 5 MB per race day: last 30 minutes %s, whole morning %s\n",
              last_half_hour <= 5'000'000 ? "within" : "over", morning <= 5'000'000 ? "within" : "over");
  return last_half_hour > 0 && morning > 0 ? 0 : 1;
}
