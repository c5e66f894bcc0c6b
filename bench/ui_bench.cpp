// Figures of the desktop program's start (measured, never asserted): from creating the main window to a
// usable window with the race list of a day, on an offline start with the stored meeting list and a
// database of generated years (the splash's minimum time aside), and the redraw of the list when the area
// combo or the order changes. Side by side: the day's list built by the race-list room (meeting lines in
// order, area filter, race record of each line through the race index) against the same list read from
// SQLite (a table of the meeting lines joined to a table of the race records, ordered in SQL).
// usage: ui_bench [WORK_DIR [YEARS]]   (the database is generated into WORK_DIR/home on the first run and
// kept; race_bench shares it)
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "BenchDesktop.h"
#include "database/RaceList.h"
#include "database/RecordFormats.h"
#include "foundation/General.h"
#include "ui/FormMain.h"
#include "ui/QtUserDialogs.h"

namespace {

using namespace turfline;
namespace rf = records;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Milliseconds(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The list line of a race record as the race list shows it.
std::string ListText(std::string_view line, std::string_view record) {
  const rf::RecordView race(record);
  return CourseName(Code(line.substr(8, 2))) + std::string(line.substr(10, 2)) + "R  " +
         std::to_string(race.NumberOr(rf::ra::kStartHour, 0)) + ":" +
         std::string(race.Text(rf::ra::kStartMinute));
}

// The meeting lines and every race record in SQLite; the day's list in the "時刻" order by one query.
class SqliteList {
 public:
  SqliteList(const std::string& path, const std::vector<std::string>& lines, const std::string& data) {
    std::filesystem::remove(path);
    sqlite3_open(path.c_str(), &db_);
    Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    Exec("CREATE TABLE meeting (line TEXT PRIMARY KEY) WITHOUT ROWID");
    Exec("CREATE TABLE ra (k TEXT PRIMARY KEY, r BLOB) WITHOUT ROWID");
    Exec("BEGIN");
    Insert("INSERT INTO meeting VALUES (?1)", lines);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO ra VALUES (?1, ?2)", -1, &put, nullptr);
    bench::ForEachStored(JoinPath(data, "RA"), rf::ra::kLength, [&](std::string_view r) {
      const std::string key(rf::RecordView(r).MakeRaceKey().view());
      sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(put, 2, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
      sqlite3_step(put);
      sqlite3_reset(put);
    });
    sqlite3_finalize(put);
    Exec("COMMIT");
    sqlite3_prepare_v2(db_,
                       "SELECT m.line, r.r FROM meeting m JOIN ra r ON r.k = substr(m.line, 1, 12) "
                       "WHERE substr(m.line, 1, 8) = ?1 AND substr(r.r, 3, 1) NOT IN ('B', '9', '0') "
                       "ORDER BY substr(m.line, 1, 8), substr(m.line, 13, 4), substr(m.line, 9, 2), "
                       "substr(m.line, 11, 2)",
                       -1, &list_, nullptr);
  }
  ~SqliteList() {
    sqlite3_finalize(list_);
    sqlite3_close(db_);
  }
  std::vector<std::string> DayList(const std::string& date) {
    std::vector<std::string> texts;
    sqlite3_bind_text(list_, 1, date.data(), static_cast<int>(date.size()), SQLITE_STATIC);
    while (sqlite3_step(list_) == SQLITE_ROW) {
      const std::string_view line(reinterpret_cast<const char*>(sqlite3_column_text(list_, 0)),
                                  static_cast<size_t>(sqlite3_column_bytes(list_, 0)));
      const std::string_view record(static_cast<const char*>(sqlite3_column_blob(list_, 1)),
                                    static_cast<size_t>(sqlite3_column_bytes(list_, 1)));
      texts.push_back(ListText(line, record));
    }
    sqlite3_reset(list_);
    return texts;
  }

 private:
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  void Insert(const char* sql, const std::vector<std::string>& values) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
    for (const std::string& value : values) {
      sqlite3_bind_text(s, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* list_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ApplyFormatSettings();
  const std::optional<bench::BenchArgs> args = bench::PrepareBenchDatabase(argc, argv);
  if (!args)
    return 1;
  const std::string& work = args->work;
  const int years = args->years;
  const std::string home = JoinPath(work, "home");
  // "Today" is the day before the last generated one, so both today's and tomorrow's lists have races.
  const DateTime today = AddDays(bench::kBenchLastDay, -1);
  std::vector<std::string> lines;
  {
    bench::Home h(home);
    for (const DateTime& day : {today, bench::kBenchLastDay}) {
      for (std::string& line : PastMeetingLines(h.reader, day))
        lines.push_back(std::move(line));
    }
    bench::SetUpDesktop(h, JoinPath(work, "feed"));
    h.config.SortRaceBrowseIndex = 1;
    h.config.SaveSettings();
  }
  std::string stored;
  for (const std::string& line : lines)
    stored += line + "\r\n";
  WriteFileAtomically(DefaultFileSystem(), JoinPath(home, "Data/SpeedKaisaiInfo.DAT"), stored);

  FixedClock clock(DateTime{today.year, today.month, today.day, 9, 0, 0});
  RecordingUserDialogs dialogs;
  std::vector<double> starts, own_work, area_switches, order_switches;
  int listed = 0;
  for (int round = 0; round < 7; ++round) {
    QElapsedTimer timer;
    timer.start();
    const bench::Desktop window = bench::StartDesktop(home, clock, dialogs);
    if (!window)
      return 1;
    starts.push_back(Milliseconds(timer));
    own_work.push_back(window->startup_seconds() * 1000);
    TfraRaceBrowse& browse = *window->race_browse();
    listed = browse.ListBoxRace()->count();
    for (int i = 0; i < browse.cboDispArea()->count(); ++i) {
      timer.start();
      browse.cboDispAreaChange(i);
      QCoreApplication::processEvents();
      area_switches.push_back(Milliseconds(timer));
    }
    const QList<QRadioButton*> orders = browse.findChildren<QRadioButton*>();
    for (int i = 0; i < 4; ++i) {
      timer.start();
      orders[i % 2]->click();
      QCoreApplication::processEvents();
      order_switches.push_back(Milliseconds(timer));
    }
  }

  // The day's list alone: the race-list room against SQLite.
  std::vector<double> ours, theirs;
  size_t our_lines = 0, their_lines = 0;
  {
    bench::Home h(home);
    for (int round = 0; round < 20; ++round) {
      QElapsedTimer timer;
      timer.start();
      std::vector<std::string> sorted = lines;
      SortMeetingLines(sorted, 1);
      our_lines = BuildRaceList(h.reader, sorted, "中央・地方", today).size();
      ours.push_back(Milliseconds(timer));
    }
  }
  SqliteList sqlite(JoinPath(work, "meetings.sqlite"), lines, JoinPath(home, "Data"));
  for (int round = 0; round < 20; ++round) {
    QElapsedTimer timer;
    timer.start();
    their_lines = sqlite.DayList(FormatYmd(today)).size();
    theirs.push_back(Milliseconds(timer));
  }

  std::printf("%d years of data; today %s: %zu meeting lines, %d races listed at start\n", years,
              FormatYmd(today).c_str(), lines.size(), listed);
  std::printf(
      "start to a usable main window: median %.1f ms (our own work before the splash is told: %.1f ms)\n",
      Median(starts), Median(own_work));
  std::printf("redraw on an area change: median %.2f ms, max %.2f ms\n", Median(area_switches),
              *std::max_element(area_switches.begin(), area_switches.end()));
  std::printf("redraw on an order change: median %.2f ms, max %.2f ms\n", Median(order_switches),
              *std::max_element(order_switches.begin(), order_switches.end()));
  std::printf(
      "the day's list (%zu lines): race-list room median %.3f ms; SQLite (%zu lines) median %.3f ms\n",
      our_lines, Median(ours), their_lines, Median(theirs));
  std::printf("ratio ours / SQLite: %.2f\n", Median(ours) / Median(theirs));
  return our_lines == their_lines ? 0 : 1;
}
