// A backtest over years of central races (measured, never asserted): a ３連複 box of the five favourites,
// 100 yen on each of its ten combinations, run by the backtest room over the generated database, side
// by side with the same rule run through SQLite tables of the same records and a straightforward loop
// (the races of the period in key order, each race's win odds, ３連複 odds and payout record selected by
// key, the box judged against the payout entries and refunds). Both must come to the same bets, stake
// and return; the times and their ratio are printed, with the machine's load.
// usage: backtest_bench [WORK_DIR [YEARS]]   (YEARS of central feed with final odds on every day, default
// 10, generated and imported into WORK_DIR (default build/backtest_bench) on the first run and kept with
// the SQLite tables)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "BenchDatabase.h"
#include "backtest/Backtest.h"
#include "backtest/BacktestReport.h"
#include "database/RecordFormats.h"
#include "feedgen/FeedGenerator.h"

namespace {

using namespace turfline;
namespace rf = records;
using Clock = std::chrono::steady_clock;

struct Totals {
  int64_t races = 0, bets = 0, stake = 0, returned = 0;
};

// The tables the loop reads: race records, win odds (O1), ３連複 odds (O5) and payouts, keyed by race.
class SqliteRaces {
 public:
  explicit SqliteRaces(const std::string& path) : path_(path) {}
  ~SqliteRaces() {
    for (sqlite3_stmt* s : {races_, o1_, o5_, hr_})
      sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  void Load(const std::string& data) {
    const std::string loading = path_ + ".loading";
    std::filesystem::remove(loading);
    sqlite3_open(loading.c_str(), &db_);
    sqlite3_exec(db_, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    for (const char* table : {"ra", "o1", "o5", "hr"}) {
      sqlite3_exec(
          db_, (std::string("CREATE TABLE ") + table + " (k TEXT PRIMARY KEY, r BLOB) WITHOUT ROWID").c_str(),
          nullptr, nullptr, nullptr);
    }
    const auto put = [this](const char* table, const char* type, int length, const std::string& folder) {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db_, (std::string("INSERT OR REPLACE INTO ") + table + " VALUES (?, ?)").c_str(), -1,
                         &s, nullptr);
      bench::ForEachStored(folder, length, [&](std::string_view r) {
        if (r.substr(0, 2) != type)
          return;
        const std::string key(rf::RecordView(r).MakeRaceKey().view());
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 2, r.data(), static_cast<int>(r.size()), SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_reset(s);
      });
      sqlite3_finalize(s);
    };
    put("ra", "RA", rf::ra::kLength, JoinPath(data, "RA"));
    put("o1", "O1", rf::o1::kLength, JoinPath(data, "O1"));
    put("o5", "O5", rf::o5::kLength, JoinPath(data, "O5"));
    put("hr", "HR", rf::hr::kLength, JoinPath(data, "HR"));
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
    std::filesystem::rename(loading, path_);
  }
  void Prepare() {
    sqlite3_open(path_.c_str(), &db_);
    sqlite3_prepare_v2(db_, "SELECT k, r FROM ra WHERE k >= ?1 AND k < ?2 ORDER BY k", -1, &races_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT r FROM o1 WHERE k = ?1", -1, &o1_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT r FROM o5 WHERE k = ?1", -1, &o5_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT r FROM hr WHERE k = ?1", -1, &hr_, nullptr);
  }

  // The rule, race by race.
  Totals Run(const std::string& from, const std::string& to) {
    Totals totals;
    sqlite3_bind_text(races_, 1, from.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(races_, 2, (to + "99").c_str(), -1, SQLITE_TRANSIENT);
    std::string o1, o5, hr;
    while (sqlite3_step(races_) == SQLITE_ROW) {
      const std::string key(reinterpret_cast<const char*>(sqlite3_column_text(races_, 0)));
      const rf::RecordView race(std::string_view(static_cast<const char*>(sqlite3_column_blob(races_, 1)),
                                                 static_cast<size_t>(sqlite3_column_bytes(races_, 1))));
      if (std::stoi(key.substr(8, 2)) > 10 || race.DataKind() == '9')
        continue;
      if (!Select(hr_, key, hr) || !Select(o1_, key, o1) || !Select(o5_, key, o5))
        continue;
      const rf::RecordView win(o1), trio(o5), payouts(hr);
      if (win.DataKind() != '4' && win.DataKind() != '5')
        continue;
      ++totals.races;
      // Horses by win odds, shortest first, ties by number.
      std::vector<std::pair<int64_t, int>> odds;
      for (int i = 0; i < rf::o1::kWin.block.count; ++i) {
        int64_t horse = 0, value = 0;
        if (win.Number(rf::o1::kWin.block.Part(i, rf::o1::kWin.combination), horse) &&
            win.Number(rf::o1::kWin.block.Part(i, rf::o1::kWin.odds), value) && horse > 0 && value > 0)
          odds.push_back({value, static_cast<int>(horse)});
      }
      std::sort(odds.begin(), odds.end());
      std::vector<int> box;
      for (size_t i = 0; i < odds.size() && i < 5; ++i)
        box.push_back(odds[i].second);
      std::sort(box.begin(), box.end());
      const bool refunds = payouts.Text(rf::hr::kRefundByBetType.Entry(7)) == "1";
      for (size_t a = 0; a < box.size(); ++a)
        for (size_t b = a + 1; b < box.size(); ++b)
          for (size_t c = b + 1; c < box.size(); ++c)
            Judge({box[a], box[b], box[c]}, trio, payouts, refunds, totals);
    }
    sqlite3_reset(races_);
    return totals;
  }

 private:
  bool Select(sqlite3_stmt* s, const std::string& key, std::string& record) {
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    if (found)
      record.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    sqlite3_reset(s);
    return found;
  }

  static std::string Numbers(const std::array<int, 3>& n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d%02d", n[0], n[1], n[2]);
    return text;
  }

  // A combination with odds is bought for 100 yen and paid by the payout entries or refunded.
  static void Judge(const std::array<int, 3>& n, const rf::RecordView& trio, const rf::RecordView& payouts,
                    bool refunds, Totals& totals) {
    const std::string numbers = Numbers(n);
    // Odds of all zeros (no money on the combination yet) stand for the highest odds: it is on sale.
    bool priced = false;
    for (int i = 0; i < rf::o5::kTrio.block.count && !priced; ++i) {
      int64_t value = 0;
      priced = trio.Text(trio_part(i, rf::o5::kTrio.combination)) == numbers &&
               trio.Number(trio_part(i, rf::o5::kTrio.odds), value);
    }
    if (!priced)
      return;
    ++totals.bets;
    totals.stake += 100;
    for (int i = 0; i < rf::hr::kTrio.block.count; ++i) {
      int64_t payout = 0;
      if (payouts.Text(rf::hr::kTrio.block.Part(i, rf::hr::kTrio.combination)) == numbers &&
          payouts.Number(rf::hr::kTrio.block.Part(i, rf::hr::kTrio.payout), payout))
        totals.returned += payout;
    }
    if (refunds) {
      for (int horse : n) {
        if (payouts.Text(rf::hr::kRefundedHorses.Entry(horse - 1)) == "1") {
          totals.returned += 100;
          break;
        }
      }
    }
  }
  static rf::Field trio_part(int i, rf::Field relative) { return rf::o5::kTrio.block.Part(i, relative); }

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt *races_ = nullptr, *o1_ = nullptr, *o5_ = nullptr, *hr_ = nullptr;
};

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string work = argc > 1 ? argv[1] : "build/backtest_bench";
  const int years = bench::BenchYears(argc, argv);
  // Central racing only, every day with its final win and ３連複 odds.
  const int code = bench::EnsureBenchDatabase(work, years, [](feedgen::FeedOptions& options) {
    options.local = false;
    options.history_odds = "15";
  });
  if (code != 0)
    return code;
  const DateTime last = bench::kBenchLastDay;
  const DateTime first{last.year - years, 1, 6};
  const std::string from = FormatYmd(first), to = FormatYmd(last);
  const std::string rule_text = R"({"from": ")" + from + R"(", "to": ")" + to +
                                R"(", "racing": "central", "bet_type": "３連複", "method": "ボックス",
    "select": {"favourites": 5}, "stake": {"mode": "flat", "yen": 100}})";
  const RuleParse rule = ParseBacktestRule(rule_text);
  if (!rule.rule) {
    std::fprintf(stderr, "rule: %s\n", rule.error.c_str());
    return 1;
  }

  bench::Home home(JoinPath(work, "home"));
  std::printf("load before: %s\n", LoadAverage().c_str());
  auto start = Clock::now();
  std::clock_t cpu = std::clock();
  const BacktestOutcome outcome = RunBacktest(home.reader, home.dialogs, *rule.rule);
  const double ours = std::chrono::duration<double>(Clock::now() - start).count();
  const double ours_cpu = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
  const BacktestSummary summary = Summarise(outcome);

  const std::string sqlite_path = JoinPath(work, "backtest.sqlite");
  SqliteRaces sqlite(sqlite_path);
  if (!std::filesystem::exists(sqlite_path)) {
    start = Clock::now();
    sqlite.Load(JoinPath(JoinPath(work, "home"), "Data"));
    std::printf("SQLite tables loaded in %.1f s\n",
                std::chrono::duration<double>(Clock::now() - start).count());
  }
  sqlite.Prepare();
  start = Clock::now();
  cpu = std::clock();
  const Totals plain = sqlite.Run(from, to);
  const double theirs = std::chrono::duration<double>(Clock::now() - start).count();
  const double theirs_cpu = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;

  std::printf("%d years of central races %s-%s: ３連複 box of the five favourites, 100 yen each\n", years,
              from.c_str(), to.c_str());
  std::printf("%-22s %8s %9s %12s %12s %9s %9s\n", "", "races", "bets", "stake", "return", "seconds",
              "CPU s");
  std::printf("%-22s %8lld %9lld %12lld %12lld %9.2f %9.2f\n", "backtest room",
              static_cast<long long>(outcome.races), static_cast<long long>(summary.all.bets),
              static_cast<long long>(summary.all.stake), static_cast<long long>(summary.all.returned), ours,
              ours_cpu);
  std::printf("%-22s %8lld %9lld %12lld %12lld %9.2f %9.2f\n", "SQLite + plain loop",
              static_cast<long long>(plain.races), static_cast<long long>(plain.bets),
              static_cast<long long>(plain.stake), static_cast<long long>(plain.returned), theirs,
              theirs_cpu);
  std::printf("skipped %lld; ratio ours / SQLite %.2f (CPU time %.2f); same bets, stake and return: %s\n",
              static_cast<long long>(outcome.skips.Total()), ours / theirs, ours_cpu / theirs_cpu,
              plain.bets == summary.all.bets && plain.stake == summary.all.stake &&
                      plain.returned == summary.all.returned
                  ? "yes"
                  : "NO");
  std::printf("load after: %s\n", LoadAverage().c_str());
  return outcome.code == 0 ? 0 : 1;
}
