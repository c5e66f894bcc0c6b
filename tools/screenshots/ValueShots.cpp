// Pictures of the value columns: the race card's fair odds and win expected values, and the navigator's
// probabilities, fair odds, expected values and first-snapshot odds over a 馬連 box sorted by value.
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>

#include "Shots.h"
#include "foundation/Config.h"
#include "ui/DenmaModel.h"
#include "ui/FormMain.h"
#include "ui/FrameBakenNavi.h"
#include "ui/FrameDenma.h"
#include "ui/NaviModel.h"

namespace {

using namespace turfline;

void RenderValueColumns(ShotContext& context) {
  TfrmMain& main_window = context.main_window;
  TfraDenma& card = *main_window.denma();
  TConfig& config = main_window.config();
  const bool shown_before = config.ValueColumns;
  config.ValueColumns = true;
  const auto with_odds = [](TDenmaCard& shown) {
    return !shown.HasResults() && shown.race().IsBetTypeOnSale(kUmaren) &&
           shown.race().Cell(kTansho, 1)->odds > 0;
  };
  main_window.resize(1260, 780);
  if (!ShowAnyRace(main_window, with_odds)) {
    std::fprintf(stderr, "no race with odds to show the value columns on\n");
    config.ValueColumns = shown_before;
    return;
  }
  QComboBox& types = *card.cboKakeshiki();
  types.setCurrentIndex(types.findData(kUmaren));
  card.cboKakeshikiChange(types.currentIndex());
  QComboBox& methods = *card.cboHoshiki();
  if (const int box = methods.findData(kBox); box >= 0) {
    methods.setCurrentIndex(box);
    card.cboHoshikiChange(box);
  }
  DenmaModel& model = *card.model();
  for (int horse = 1; horse <= 6; ++horse)
    model.setData(model.index(horse - 1, DenmaModel::kColFirst), Qt::Checked, Qt::CheckStateRole);
  TfraBakenNavi& navi = *card.navigator();
  QHeaderView& header = *navi.findChild<QTableView*>(QStringLiteral("grdNavi"))->horizontalHeader();
  emit header.sectionClicked(TNaviModel::kExpectedValue);
  SaveShot(main_window, "race_card_value_columns");
  SaveShot(navi, "navi_value_columns");
  navi.show();

  config.ValueColumns = shown_before;
  card.Redraw();
  navi.RefreshValues();
}

const ShotRegistrar registrar(27, RenderValueColumns);

}  // namespace
