// The vote history over a year of voting: 3,000 history lines on 100 race days (three races a day, ten
// lines a race, mixed bet types and grouped lines) with a payout record for every race.
//  - the first search, which judges every line and writes every day file back;
//  - a later search, which reads the judged lines as stored;
// side by side with the reference: reading the same files and splitting every line, which is the least
// any search must do. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>

#include "database/ReadStructure.h"
#include "database/RecordFormats.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/Text.h"
#include "foundation/UserDialogs.h"
#include "history/VoteHistory.h"
#include "voting/VoteLog.h"

namespace {

using namespace turfline;
namespace rf = turfline::records;

constexpr int kDays = 100;
constexpr int kRacesPerDay = 3;
constexpr int kLinesPerRace = 10;

std::string Folder() {
  const char* base = std::getenv("TURFLINE_BENCH_DIR");
  return std::string(base ? base : "/tmp/turfline-bench") + "/history";
}

std::string Mask(std::initializer_list<int> numbers) {
  std::string mask(18, '0');
  for (int n : numbers)
    mask[n - 1] = '1';
  return mask;
}

// Writes the day files (unjudged) and the payout file with its index.
void Generate(const std::string& home) {
  std::filesystem::remove_all(home);
  std::mt19937 random(11);
  std::map<std::string, std::string> payouts;
  for (int d = 0; d < kDays; ++d) {
    const DateTime day = AddDays(DateTime{2026, 1, 3}, d * 3);
    const std::string date = FormatYmd(day);
    std::string text;
    for (int r = 1; r <= kRacesPerDay; ++r) {
      rf::RecordBuilder hr("HR");
      hr.SetHeader('2', date).SetRace(date, 5, 1, 1, r).SetNumber(rf::hr::kRegisteredRunners, 16);
      hr.SetNumber(rf::hr::kWin.block.Part(0, rf::hr::kWin.combination), 3)
          .SetNumber(rf::hr::kWin.block.Part(0, rf::hr::kWin.payout), 420)
          .SetNumber(rf::hr::kQuinella.block.Part(0, rf::hr::kQuinella.combination), 307)
          .SetNumber(rf::hr::kQuinella.block.Part(0, rf::hr::kQuinella.payout), 2150)
          .SetNumber(rf::hr::kTrifecta.block.Part(0, rf::hr::kTrifecta.combination), 30705)
          .SetNumber(rf::hr::kTrifecta.block.Part(0, rf::hr::kTrifecta.payout), 48760);
      payouts[std::string(hr.view().MakeRaceKey().view())] = hr.bytes();
      for (int l = 0; l < kLinesPerRace; ++l) {
        const int a = static_cast<int>(random() % 16) + 1;
        std::string bet = "1", method = "0", masks = Mask({a}) + Mask({}) + Mask({});
        if (l % 3 == 1) {
          bet = "4";
          method = "3";
          masks = Mask({a}) + Mask({}) + Mask({1, 2, 7, 9});
        } else if (l % 3 == 2) {
          bet = "8";
          method = "2";
          masks = Mask({3, 5, 7, a}) + Mask({}) + Mask({});
        }
        char race[3];
        std::snprintf(race, sizeof race, "%.2d", r);
        text += JoinCommaText({"XIPATLOG001", date, "0000", "10:00", "00", date, "05", race, bet, method,
                               masks, "0", "00002", "AB1*****", "1"}) +
                "\r\n";
      }
    }
    const std::string path =
        home + "/TohyoLog/" + date.substr(0, 4) + "/" + date.substr(4, 2) + "/skjra" + date + ".txt";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileAtomically(DefaultFileSystem(), path, text);
  }
  std::string data, index;
  int number = 0;
  for (const auto& [key, bytes] : payouts) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.8d", number++);
    data += bytes;
    index += key + digits + "\r\n";
  }
  std::filesystem::create_directories(home + "/Data/HR");
  WriteFileAtomically(DefaultFileSystem(), home + "/Data/HR/HR.DAT", data);
  WriteFileAtomically(DefaultFileSystem(), home + "/Data/HR/HR.IDX", index);
}

// One search over the whole period; returns the number of tickets found.
size_t Search(const std::string& home) {
  FixedClock clock(DateTime{2026, 12, 31, 12, 0, 0});
  RecordingUserDialogs dialogs;
  TErrorLog log(home + "/Log", false, DefaultFileSystem(), clock, dialogs);
  TConfig config(home, TConfig::Services{DefaultFileSystem(), clock, dialogs});
  TReadStructure reader(home, DefaultFileSystem(), log, config);
  TDatabasePayouts payouts(reader);
  TVoteHistory history(home, DefaultFileSystem(), log, dialogs, payouts);
  history.Search({{1986, 1, 1}, {2099, 12, 31}}, {});
  return history.details().size();
}

// The reference: read every day file and split its lines.
size_t ReadAndSplit(const std::string& home) {
  size_t items = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home + "/TohyoLog")) {
    if (!entry.is_regular_file())
      continue;
    std::string text;
    ReadWholeFile(DefaultFileSystem(), entry.path().string(), text);
    ForEachLine(text, [&](std::string_view line) { items += SplitCommaText(line).size(); });
  }
  return items;
}

// Wall and CPU seconds of a piece of work: on a shared machine the wall time also holds the time the
// process waited for a core, the CPU time does not.
struct Spent {
  double wall = 0, cpu = 0;
};
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
Spent Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = CpuNow();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), CpuNow() - cpu};
}

void BM_FirstSearchJudgesEverything(benchmark::State& state) {
  const std::string home = Folder();
  for (auto _ : state) {
    state.PauseTiming();
    Generate(home);
    state.ResumeTiming();
    benchmark::DoNotOptimize(Search(home));
  }
}
BENCHMARK(BM_FirstSearchJudgesEverything)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LaterSearchReadsJudgedLines(benchmark::State& state) {
  const std::string home = Folder();
  Generate(home);
  Search(home);
  for (auto _ : state)
    benchmark::DoNotOptimize(Search(home));
}
BENCHMARK(BM_LaterSearchReadsJudgedLines)->Unit(benchmark::kMillisecond);

void BM_ReferenceReadAndSplit(benchmark::State& state) {
  const std::string home = Folder();
  Generate(home);
  Search(home);
  for (auto _ : state)
    benchmark::DoNotOptimize(ReadAndSplit(home));
}
BENCHMARK(BM_ReferenceReadAndSplit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The ratios, each side timed alone on the same judged files.
  const std::string home = Folder();
  Generate(home);
  const Spent first = Seconds([&] { Search(home); });
  Spent later{1e9, 1e9}, reference{1e9, 1e9};
  for (int i = 0; i < 5; ++i) {
    const Spent l = Seconds([&] { Search(home); }), r = Seconds([&] { ReadAndSplit(home); });
    later = {std::min(later.wall, l.wall), std::min(later.cpu, l.cpu)};
    reference = {std::min(reference.wall, r.wall), std::min(reference.cpu, r.cpu)};
  }
  std::printf("history of %d lines: first search %.1f ms, later search %.1f ms, read-and-split %.1f ms\n",
              kDays * kRacesPerDay * kLinesPerRace, first.wall * 1e3, later.wall * 1e3, reference.wall * 1e3);
  std::printf("ratio later search / read-and-split: %.2f; first search / read-and-split: %.2f\n",
              later.wall / reference.wall, first.wall / reference.wall);
  std::printf("CPU time: first search %.1f ms, later search %.1f ms, read-and-split %.1f ms; ratio %.2f\n",
              first.cpu * 1e3, later.cpu * 1e3, reference.cpu * 1e3, later.cpu / reference.cpu);
  benchmark::Shutdown();
  return 0;
}
