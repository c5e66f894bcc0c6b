// Pictures of the value columns: the race card's fair odds and win expected values, and the navigator's
// probabilities, fair odds, expected values and first-snapshot odds over a 馬連 box sorted by value.
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>

#include "Shots.h"
#include "database/ReadStructure.h"
#include "foundation/Config.h"
#include "foundation/FileSystem.h"
#include "race/OddsHistory.h"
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
  const int source_before = config.ValueWinSource;
  config.ValueColumns = true;
  const auto on_sale = [](TDenmaCard& shown) {
    return !shown.HasResults() && shown.race().IsBetTypeOnSale(kUmaren);
  };
  const auto with_odds = [&](TDenmaCard& shown) {
    return on_sale(shown) && shown.race().Cell(kTansho, 1)->odds > 0;
  };
  main_window.resize(1260, 780);
  if (!ShowAnyRace(main_window, with_odds)) {
    // Without odds the marks give the probabilities: the fair odds show, the expected values stay empty.
    std::fprintf(stderr, "no race with odds: the value columns show the marks' probabilities\n");
    config.ValueWinSource = 3;
    if (!ShowAnyRace(main_window, on_sale)) {
      std::fprintf(stderr, "no race on sale to show the value columns on\n");
      config.ValueColumns = shown_before;
      config.ValueWinSource = source_before;
      return;
    }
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
  const char* const marks[] = {"◎", "○", "▲", "△"};
  for (int horse = 1; horse <= 4; ++horse)
    model.setData(model.index(horse - 1, DenmaModel::kColMark), QString::fromUtf8(marks[horse - 1]),
                  Qt::EditRole);
  for (int horse = 1; horse <= 6; ++horse)
    model.setData(model.index(horse - 1, DenmaModel::kColFirst), Qt::Checked, Qt::CheckStateRole);
  // By probability, then by value: rows without a value (no odds) keep the order of their probability.
  const auto sort = [](TfraBakenNavi& navi) {
    QHeaderView& header = *navi.findChild<QTableView*>(QStringLiteral("grdNavi"))->horizontalHeader();
    for (int column : {TNaviModel::kProbability, TNaviModel::kExpectedValue})
      emit header.sectionClicked(column);
  };
  TfraBakenNavi& navi = *card.navigator();
  sort(navi);
  SaveShot(main_window, "race_card_value_columns");
  navi.show();

  // The navigator of the card's race on its own, wide enough for every column.
  if (main_window.log() != nullptr && main_window.reader() != nullptr) {
    TOddsHistory history(DefaultFileSystem(), main_window.reader()->DataPath(""));
    TfraBakenNavi wide({config, *main_window.log(), context.dialogs, context.clock}, nullptr);
    TDenmaCard& shown = card.card();
    wide.SetValueInputs([&] { return NaviValueInputs{shown.odds_mode(), &shown.marks(), &history}; });
    wide.Start();
    wide.Refresh(shown.race(), 0);
    sort(wide);
    wide.resize(wide.sizeHint().width(), 560);
    SaveShot(wide, "navi_value_columns");
  }

  config.ValueColumns = shown_before;
  config.ValueWinSource = source_before;
  card.Redraw();
  navi.RefreshValues();
}

const ShotRegistrar registrar(27, RenderValueColumns);

}  // namespace
