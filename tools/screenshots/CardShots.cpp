// Pictures of the race card: a ３連単 formation with distributed amounts in the navigator, the main
// window at its minimum size and at 1024 × 700, the large display, the payout panel after results and
// the course window.
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTableView>
#include <cstdio>

#include "Shots.h"
#include "betting/Marks.h"
#include "ui/DenmaModel.h"
#include "ui/FormMain.h"
#include "ui/FrameDenma.h"
#include "ui/FrameRaceHeader.h"

namespace {

using turfline::DenmaModel;
using turfline::TfraDenma;

// Shows list lines until `wanted` holds for the race on the card; false when no line qualifies.
bool ShowFirstRace(turfline::TfrmMain& main_window,
                   const std::function<bool(turfline::TDenmaCard&)>& wanted) {
  QListWidget& list = *main_window.race_browse()->ListBoxRace();
  for (int row = 0; row < list.count(); ++row) {
    list.setCurrentRow(row);  // the card follows the current line
    if (main_window.denma()->started() && wanted(main_window.denma()->card()))
      return true;
  }
  return false;
}

void Tick(TfraDenma& card, int horse, int column) {
  DenmaModel& model = *card.model();
  model.setData(model.index(horse - 1, column), Qt::Checked, Qt::CheckStateRole);
}

void RenderRaceCard(ShotContext& context) {
  turfline::TfrmMain& main_window = context.main_window;
  TfraDenma& card = *main_window.denma();
  const auto with_odds = [](turfline::TDenmaCard& shown) {
    return !shown.HasResults() && shown.race().IsBetTypeOnSale(turfline::kSanrentan) &&
           shown.race().Cell(turfline::kTansho, 1)->odds > 0;
  };
  main_window.resize(1260, 780);
  if (!ShowAnyRace(main_window, with_odds)) {
    std::fprintf(stderr, "no race with odds to show on the card\n");
    return;
  }
  // ３連単 ﾌｫｰﾒｰｼｮﾝ, the card's opening choice: 2 × 4 × 6 horses, even payout of 10,000 yen.
  card.findChild<QRadioButton*>(QStringLiteral("radHaibunHaraimodoshi"))->click();
  for (int horse : {1, 2})
    Tick(card, horse, DenmaModel::kColFirst);
  for (int horse : {1, 2, 3, 4})
    Tick(card, horse, DenmaModel::kColSecond);
  for (int horse : {1, 2, 3, 4, 5, 6})
    Tick(card, horse, DenmaModel::kColThird);
  card.model()->setData(card.model()->index(0, DenmaModel::kColMark), QStringLiteral("◎"), Qt::EditRole);
  card.model()->setData(card.model()->index(1, DenmaModel::kColMark), QStringLiteral("○"), Qt::EditRole);
  card.grdDenmaMain()->clearSelection();
  SaveShot(main_window, "race_card_formation");
  // The smallest window, where every control is whole and the grids scroll, and a small screen's.
  main_window.resize(main_window.minimumSize());
  SaveShot(main_window, "main_minimum");
  main_window.resize(1024, 700);
  SaveShot(main_window, "main_1024x700");

  main_window.resize(1700, 1000);
  SaveShot(main_window, "race_card_large");
  main_window.resize(1260, 780);

  if (ShowAnyRace(main_window, [](turfline::TDenmaCard& shown) { return shown.HasResults(); }))
    SaveShot(main_window, "race_card_results");
  else
    std::fprintf(stderr, "no race with results to show on the card\n");

  const auto with_course = [&card](turfline::TDenmaCard&) { return !card.header()->imgCourse()->isHidden(); };
  if (ShowAnyRace(main_window, with_course)) {
    main_window.show();
    card.header()->imgCourse()->Entered();
    if (auto* course = card.findChild<turfline::TfrmCourse*>())
      SaveShot(*course, "course_window");
    card.header()->imgCourse()->Left();
    main_window.hide();
  } else {
    std::fprintf(stderr, "no course picture to show\n");
  }
}

const ShotRegistrar registrar(20, RenderRaceCard);

}  // namespace

bool ShowAnyRace(turfline::TfrmMain& main_window, const std::function<bool(turfline::TDenmaCard&)>& wanted) {
  QComboBox& areas = *main_window.race_browse()->cboDispArea();
  for (int area = 0; area < areas.count(); ++area) {
    areas.setCurrentIndex(area);
    main_window.race_browse()->cboDispAreaChange(area);
    if (ShowFirstRace(main_window, wanted))
      return true;
  }
  return false;
}
