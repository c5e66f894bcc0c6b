// Figures of the window thread's stalls while the desktop program runs its long jobs (measured, never
// asserted), on a database of generated years: the import of one new day of both racing kinds through the
// import windows, the index rebuild of the whole database, and the race card's odds fetch. A 10 ms timer
// on the window thread notes each of its ticks; a stall is the time between two ticks. Per job: the time
// from the click to the outcome shown, and the longest stall and the 99th percentile of the gaps over
// every round, apart for the job itself and for the window's own work around it.
// usage: stall_bench [WORK_DIR [YEARS [ROUNDS]]]   (the database is generated into WORK_DIR/home on the
// first run and kept; give race_bench's WORK_DIR to measure on its database, which the day's import then
// extends by one day)
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "BenchDesktop.h"
#include "feedgen/FeedGenerator.h"
#include "ui/FormIndexRemake.h"
#include "ui/QtUserDialogs.h"

namespace {

using namespace turfline;

// The gaps between the ticks of a 10 ms timer on the window thread while a job is started, runs and is
// followed up; a gap that ends while the job runs counts as the job's, the others as the window's own work
// around it (reading the controls before, showing the outcome after: a new race list, the card redrawn).
class StallMeter {
 public:
  // running: whether the job runs now.
  explicit StallMeter(std::function<bool()> running) : running_(std::move(running)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  // The job and its follow-up have ended: the gap until now counts too. Returns the time since Start.
  double Stop() {
    Tick();
    timer_.stop();
    return last_;
  }
  const std::vector<double>& job_gaps() const { return job_gaps_; }
  const std::vector<double>& window_gaps() const { return window_gaps_; }

 private:
  void Tick() {
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    (running_() ? job_gaps_ : window_gaps_).push_back(now - last_);
    last_ = now;
  }

  std::function<bool()> running_;
  QTimer timer_;
  QElapsedTimer clock_;
  double last_ = 0;
  std::vector<double> job_gaps_;
  std::vector<double> window_gaps_;
};

double Percentile99(std::vector<double> gaps) {
  std::sort(gaps.begin(), gaps.end());
  return gaps.empty() ? 0 : gaps[static_cast<size_t>(0.99 * static_cast<double>(gaps.size() - 1))];
}

double Longest(const std::vector<double>& gaps) {
  return gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
}

void Report(const char* job, const StallMeter& meter, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const double longest = Longest(meter.job_gaps());
  std::printf(
      "%s: %zu rounds, median %.1f ms from the click to the outcome shown\n"
      "  while the job ran: longest stall %.1f ms, 99th percentile %.1f ms (%zu ticks)%s\n"
      "  the window's own work around it: longest stall %.1f ms, 99th percentile %.1f ms\n",
      job, times.size(), times[times.size() / 2], longest, Percentile99(meter.job_gaps()),
      meter.job_gaps().size(), longest > 50 ? "  OVER 50 ms" : "", Longest(meter.window_gaps()),
      Percentile99(meter.window_gaps()));
}

// One more racing day of both kinds after the database's last one, with its meeting list and real-time
// odds, generated once.
int EnsureDayFeed(const std::string& feed, const DateTime& day) {
  if (DefaultFileSystem().Exists(JoinPath(feed, "central/manifest.tsv")))
    return 0;
  feedgen::FeedOptions options;
  options.out = feed;
  options.from = day;
  options.days = 1;
  options.seed = 17;
  options.central_every_day = true;
  options.recent_days = 1;
  options.now = DateTime{day.year, day.month, day.day, 9, 0, 0};  // the morning's odds, not yet final
  feedgen::FeedStats stats;
  std::string error;
  if (feedgen::GenerateFeed(DefaultFileSystem(), options, stats, error) != 0) {
    std::fprintf(stderr, "day feed: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ApplyFormatSettings();
  const std::optional<bench::BenchArgs> args = bench::PrepareBenchDatabase(argc, argv);
  if (!args)
    return 1;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  // The links' feed folders are absolute: a relative one is read against the program folder.
  const std::string work = std::filesystem::absolute(args->work).string();
  const std::string home = JoinPath(work, "home");
  const std::string feed = JoinPath(work, "morning_feed");
  const DateTime day = AddDays(bench::kBenchLastDay, 1);
  if (EnsureDayFeed(feed, day) != 0)
    return 1;
  std::string meetings;
  if (ReadWholeFile(DefaultFileSystem(), JoinPath(feed, "web/NAR-VAN/speedKaisaiInfo.txt"), meetings) ||
      WriteFileAtomically(DefaultFileSystem(), JoinPath(home, "Data/SpeedKaisaiInfo.DAT"), meetings)) {
    std::fprintf(stderr, "the day's meeting list cannot be stored\n");
    return 1;
  }
  {
    bench::Home h(home);
    bench::SetUpDesktop(h, feed);
    h.config.SaveSettings();
  }

  FixedClock clock(DateTime{day.year, day.month, day.day, 9, 0, 0});
  RecordingUserDialogs dialogs;
  const bench::Desktop started = bench::StartDesktop(home, clock, dialogs);
  if (!started)
    return 1;
  TfrmMain& window = *started.window;

  const auto busy = [&window] { return window.jobs().busy(); };
  StallMeter import_meter(busy), rebuild_meter(busy), odds_meter(busy);
  std::vector<double> import_times, rebuild_times, odds_times;
  for (int round = 0; round < rounds; ++round) {
    for (TfrmImport* import : {window.CentralImportWindow(), window.LocalImportWindow()}) {
      if (import == nullptr) {
        std::fprintf(stderr, "no data link over %s\n", feed.c_str());
        return 1;
      }
      // Everything the day's feed delivers is new, every round.
      TConfig& config = window.config();
      config.RACE = config.DIFF = config.RACENV = config.DIFFNV = "20000101000000";
      import->show();
      import_meter.Start();
      import->btnExecDownloadClick();
      import_times.push_back(import_meter.Stop());
      import->hide();
    }
  }
  window.actBroadcastConfigChange();
  const int listed = window.race_browse()->ListBoxRace()->count();
  for (int round = 0; round < rounds; ++round) {
    TfrmIndexRemake remake(*window.reader(), *window.log(), dialogs, &window, window.jobs());
    remake.show();
    rebuild_meter.Start();
    remake.btnExecClick();
    rebuild_times.push_back(rebuild_meter.Stop());
  }
  int odds_code = 0;
  for (int round = 0; round < rounds * 3 && !window.denma()->isHidden(); ++round) {
    odds_meter.Start();
    odds_code = window.denma()->btnOddsGetClick();
    odds_times.push_back(odds_meter.Stop());
  }

  // What the window thread itself does when a job begins and ends: every action, the race list and the
  // card are switched off and on again.
  std::vector<double> switches;
  for (int round = 0; round < rounds * 3; ++round) {
    QElapsedTimer timer;
    timer.start();
    window.jobs().runner().Begin("busy");
    QCoreApplication::processEvents();
    window.jobs().runner().End();
    QCoreApplication::processEvents();
    switches.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(switches.begin(), switches.end());

  std::printf("%d years of data, one day imported of both racing kinds (%d races listed after it)\n",
              args->years, listed);
  Report("import of one day (each racing kind a job)", import_meter, import_times);
  Report("index rebuild as a job", rebuild_meter, rebuild_times);
  if (odds_times.empty()) {
    std::printf("odds fetch: no race on the card\n");
    return 1;
  }
  Report("odds fetch of the card, with its redraw", odds_meter, odds_times);
  std::printf("last odds fetch result: %d\n", odds_code);
  std::printf(
      "the busy state switched on and off (the window thread's part of every job): median %.1f ms, "
      "longest %.1f ms\n",
      switches[switches.size() / 2], switches.back());
  return 0;
}
