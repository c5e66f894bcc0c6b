// Side-by-side figures of clicking a race in the race list until the race card (and the navigator beside
// it) is painted, against the bare load of the same race by the race room (measured, never asserted). The
// card runs every step of showing a race; grab() forces the paint. Runs on the offscreen platform.
// usage: card_bench [WORK_DIR [YEARS]]   (the database of race_bench: YEARS of feed, default 10, generated
// and imported into WORK_DIR on the first run and kept)
#include <QApplication>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "database/RecordFormats.h"
#include "race/Race.h"
#include "ui/FrameDenma.h"
#include "ui/QtUserDialogs.h"

namespace {

using namespace turfline;
namespace rf = records;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename Action>
std::vector<double> Time(const std::vector<DenmaRaceKey>& keys, int rounds, Action&& action) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    for (const DenmaRaceKey& key : keys) {
      const auto start = Clock::now();
      action(key);
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ApplyFormatSettings();
  const std::string work = bench::BenchWorkDir(argc, argv);
  const int years = bench::BenchYears(argc, argv);
  if (int code = bench::EnsureBenchDatabase(work, years); code != 0)
    return code;
  bench::Home h(JoinPath(work, "home"));

  // The last generated day's central races, as the race list hands them over.
  h.reader.ListRacesOfDay(FormatYmd(bench::kBenchLastDay));
  std::vector<DenmaRaceKey> keys;
  std::string record;
  h.reader.OpenRAFile();
  for (int64_t number : h.reader.race_list()) {
    if (h.reader.ReadRARecord(number, record) != 0)
      continue;
    const rf::RecordView view(record);
    if (view.NumberOr(rf::common::kCourse, 99) > 10)
      continue;
    const std::string key(view.MakeRaceKey().view());
    keys.push_back({key.substr(0, 8), key.substr(8, 2), key.substr(10, 2),
                    std::string(view.Text(rf::ra::kStartTime)),
                    static_cast<int>(view.NumberOr(rf::ra::kRegisteredRunners, 0))});
  }
  h.reader.CloseRAFile();
  if (keys.empty()) {
    std::fprintf(stderr, "no central race on %s\n", FormatYmd(bench::kBenchLastDay).c_str());
    return 1;
  }

  TfraDenma card(nullptr);
  card.resize(1200, 760);
  card.Start(DenmaServices({h.reader, h.config, h.log, h.dialogs, DefaultFileSystem(), h.clock}));
  card.show();
  QApplication::processEvents();
  qint64 painted = 0;
  const auto click = [&](const DenmaRaceKey& key) {
    card.ShowRace(key);
    painted += card.grab().width();
  };
  auto race = std::make_unique<TRace>(h.reader, h.dialogs);
  const int mode = h.config.DisplayOddsKubun == 1 ? 1 : 0;
  const auto load = [&](const DenmaRaceKey& key) {
    race->SetRaceKey(key.course, std::stoi(key.race_number), *ParseYmd(key.date));
    race->LoadRaceInfoFromText();
    race->AssignFramesByCount(race->header.registered);
    race->LoadDenmaInfoFromText();
    race->ApplyWeatherFlash();
    race->ApplyRunnerFlash();
    race->RefreshOdds(mode);
  };
  Time(keys, 1, click);  // warm: files in the page cache, fonts and pictures loaded
  Time(keys, 1, load);
  const double card_ms = Median(Time(keys, 10, click));
  const double core_ms = Median(Time(keys, 10, load));
  std::printf("races of %s measured: %zu, %d years of data\n", FormatYmd(bench::kBenchLastDay).c_str(),
              keys.size(), years);
  std::printf("click until the card is painted (every show step, grab): median %.3f ms\n", card_ms);
  std::printf("bare core race load (header, runners, flash, odds): median %.3f ms\n", core_ms);
  std::printf("ratio card / core load: %.2f\n", card_ms / core_ms);
  return painted > 0 ? 0 : 1;
}
