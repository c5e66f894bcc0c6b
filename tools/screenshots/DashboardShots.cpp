// The day dashboard at 13:00 of the program folder's day, with a few tickets of the user's and a scratch
// over one of them, and the backtest window after a run of a favourite rule with its curve.
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "Shots.h"
#include "database/RecordFormats.h"
#include "foundation/Clock.h"
#include "foundation/FileSystem.h"
#include "ui/DayDashboard.h"
#include "ui/FormBacktest.h"
#include "ui/FormMain.h"

namespace {

using turfline::DashboardRace;
using turfline::DateTime;

// A vote-log line of `units` × 100 yen on one horse to win.
std::string WinLine(const DashboardRace& race, int horse, int units) {
  std::string mask(54, '0');
  mask[static_cast<size_t>(horse - 1)] = '1';
  char tail[32];
  std::snprintf(tail, sizeof tail, ",0,%05d,DEM*****,1\r\n", units);
  return "XIPATLOG001," + race.race_key.substr(0, 8) + ",0000,09:30,00," + race.race_key.substr(0, 8) + "," +
         race.course + "," + race.race_key.substr(10, 2) + ",1,0," + mask + tail;
}

void RenderDashboard(ShotContext& context) {
  turfline::TfrmMain& main_window = context.main_window;
  QTemporaryDir folder;
  if (main_window.reader() == nullptr || !folder.isValid())
    return;
  const DateTime today = context.clock.Now();
  turfline::FixedClock midday(DateTime{today.year, today.month, today.day, 13, 0, 0});
  const std::string home = folder.path().toStdString();
  turfline::DayDashboardServices services{
      home,   turfline::DefaultFileSystem(), *main_window.reader(), main_window.config(), context.dialogs,
      midday, main_window.jobs().runner()};
  // The user's tickets: a race run this morning, the next race to close and two of the afternoon; the
  // favourite's horse number of each from the race itself is not needed, horses 1 to 3 will do.
  const turfline::DayDashboard board = turfline::BuildDayDashboard(
      {home, *main_window.reader(), context.dialogs, turfline::DefaultFileSystem(), main_window.config()},
      midday.Now(), midday.Now());
  if (board.races.empty() || board.next_to_close < 0)
    return;
  std::string lines;
  const size_t next = static_cast<size_t>(board.next_to_close);
  for (size_t i : {next > 2 ? next - 3 : 0, next > 0 ? next - 1 : 0, next, next + 2, next + 5}) {
    if (i >= board.races.size())
      continue;
    for (int horse = 1; horse <= 3; ++horse)
      lines += WinLine(board.races[i], horse, 2 + horse);
  }
  turfline::DefaultFileSystem().CreateDirectories(home + "/TohyoLog");
  turfline::WriteFileAtomically(turfline::DefaultFileSystem(), home + "/TohyoLog/ipat000000093000.log",
                                lines);

  // Horse 2 of the second afternoon race with tickets is scratched after they were bought.
  if (next + 2 < board.races.size()) {
    const DashboardRace& race = board.races[next + 2];
    const std::string date = race.race_key.substr(0, 8);
    turfline::records::RecordBuilder av("AV");
    av.SetHeader('1', date)
        .SetRace(date, std::stoi(race.course), 1, 1, race.race_number)
        .SetNumber(turfline::records::av::kHorseNumber, 2);
    const std::string flash = main_window.reader()->program_folder() + "/Sokuho/" + date;
    turfline::DefaultFileSystem().CreateDirectories(flash);
    turfline::WriteFileAtomically(turfline::DefaultFileSystem(),
                                  flash + "/AV" + race.race_key.substr(8, 4) + ".dat", av.bytes());
  }
  turfline::TfraDayDashboard frame(services, nullptr);
  frame.resize(1100, 560);
  frame.grdDashboard()->selectRow(static_cast<int>(next) + 2);
  SaveShot(frame, "day_dashboard");
}

void RenderBacktest(ShotContext& context) {
  turfline::TfrmMain& main_window = context.main_window;
  if (main_window.reader() == nullptr)
    return;
  const DateTime today = context.clock.Now();
  const DateTime from = turfline::AddDays(today, -7);
  main_window.actBacktestShow();
  turfline::TfrmBacktest* window = main_window.backtest_window();
  if (window == nullptr)
    return;
  window->edtRule()->setPlainText(QString::fromStdString(
      R"({"from": ")" + turfline::FormatYmd(from) + R"(", "to": ")" + turfline::FormatYmd(today) +
      R"(", "racing": "both", "bet_type": "単勝", "method": 0, "select": {"favourites": 1}, "stake": {"mode": "flat", "yen": 100}})"));
  window->btnRun()->click();
  while (main_window.jobs().runner().busy())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QCoreApplication::processEvents();
  window->resize(1100, 720);
  SaveShot(*window, "backtest_window");
  window->close();
}

const ShotRegistrar dashboard(60, RenderDashboard);
const ShotRegistrar backtest(61, RenderBacktest);

}  // namespace
