// Pictures of the vote history window. The demo votes once, too little for a curve, so the pass files a
// day of generated votes on every race of the demo's meeting list that has its payouts, into a program
// folder of its own, and reads the payouts from the demo's database.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Shots.h"
#include "acquisition/MeetingList.h"
#include "betting/TohyoKaime.h"
#include "foundation/FileSystem.h"
#include "foundation/General.h"
#include "foundation/Text.h"
#include "history/HistoryJudge.h"
#include "ui/FormMain.h"
#include "ui/FormShushiKanri.h"
#include "ui/QtUserDialogs.h"
#include "voting/VoteLog.h"

namespace {

using turfline::JoinPath;

// A history line for a ticket of the race; a grouped line when masks are given.
std::string VoteLine(const turfline::TicketRace& race, int bet_type, int horse, int units, char method,
                     const std::string& masks, const turfline::DateTime& now) {
  std::string ticket = turfline::CentralTicket(race, bet_type, horse, 0, 0, units);
  ticket[9] = method;
  if (!masks.empty())
    ticket.replace(11, 54, masks);
  return turfline::JoinCommaText(turfline::IpatLogItems(ticket, race.date, now, "DEMO0000", 1));
}

std::string Box(std::initializer_list<int> horses) {
  std::string mask(54, '0');
  for (int horse : horses)
    mask[static_cast<size_t>(horse - 1)] = '1';
  return mask;
}

// Votes on every race of the meeting list whose payouts are stored; returns the number of races.
int FileDemoVotes(turfline::TfrmMain& main_window, const std::string& folder, const turfline::DateTime& now) {
  turfline::IFileSystem& fs = turfline::DefaultFileSystem();
  if (main_window.reader() == nullptr || main_window.meeting_list() == nullptr)
    return 0;
  const std::vector<std::string>& meeting = main_window.meeting_list()->lines();
  turfline::TDatabasePayouts payouts(*main_window.reader());
  std::map<std::string, std::string> days;  // day file → its lines
  int races = 0;
  for (const std::string& line : meeting) {
    if (line.size() < 18 || !payouts.Find(line.substr(0, 12)))
      continue;
    const int runners = std::max(5, std::min(16, turfline::ParseInteger(line.substr(16, 2)).value_or(10)));
    const turfline::TicketRace race{line.substr(0, 8), line.substr(8, 2), std::stoi(line.substr(10, 2))};
    const int k = races++;
    const int favourite = k % runners + 1;
    std::string& day = days[(race.IsLocal() ? "sknar" : "skjra") + race.date + ".txt"];
    day += VoteLine(race, 1, favourite, 1 + k % 5, '0', "", now) + "\r\n";
    day +=
        VoteLine(
            race, 4, 0, 2, '2',
            Box({favourite, favourite % runners + 1, (favourite + 2) % runners + 1, (k * 3) % runners + 1}),
            now) +
        "\r\n";
    if (k % 3 == 0)
      day += VoteLine(race, 2, (k * 5) % runners + 1, 5, '0', "", now) + "\r\n";
  }
  for (const auto& [name, text] : days) {
    const std::string path =
        JoinPath(folder, "TohyoLog/" + name.substr(5, 4) + "/" + name.substr(9, 2) + "/" + name);
    fs.CreateDirectories(path.substr(0, path.rfind('/')));
    turfline::WriteFileAtomically(fs, path, text);
  }
  return races;
}

void RenderHistoryWindow(ShotContext& context) {
  turfline::TfrmMain& main_window = context.main_window;
  QTemporaryDir folder;
  const turfline::DateTime now = context.clock.Now();
  if (main_window.reader() == nullptr || !folder.isValid() ||
      FileDemoVotes(main_window, folder.path().toStdString(), now) == 0)
    return;
  turfline::TfrmShushiKanri window(turfline::ShushiKanriServices{folder.path().toStdString(),
                                                                 turfline::DefaultFileSystem(),
                                                                 main_window.config(),
                                                                 *main_window.log(),
                                                                 context.dialogs,
                                                                 *main_window.reader(),
                                                                 context.clock,
                                                                 {}},
                                   &main_window);
  // At its default size (no size stored): every control whole. The whole history: the demo's races of today
  // and any earlier day.
  for (QLineEdit* edit : {window.edtYY1(), window.edtMM1(), window.edtDD1()})
    edit->clear();
  window.btnKensaku()->click();
  window.grdRace()->selectRow(0);
  SaveShot(window, "history_window");
  window.rgrKensakuHoho(1)->click();
  window.rgrKakeshiki(4)->click();
  window.btnKensaku()->click();
  SaveShot(window, "history_window_detail");
}

const ShotRegistrar registrar(40, RenderHistoryWindow);

}  // namespace
