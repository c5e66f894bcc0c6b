/*
 * Shows the payouts as a 2-row, 15-column table. The columns form groups of four (bet-type label,
 * combinations, payouts, spacer), and the last group has no spacer. SeisekiModel::Show rebuilds
 * every cell inside a model reset. TfraSeiseki sets the font and column widths for the scale, and
 * FitRows then sizes each row to its tallest cell and fixes the view's height so it never scrolls
 * vertically.
 */
#include "ui/FrameSeiseki.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "betting/DenmaRows.h"
#include "foundation/General.h"
#include "ui/QtUserDialogs.h"

namespace turfline {
namespace {

// Bet types of the four groups: row 0 and row 1.
constexpr int kGroupTypes[2][4] = {{kTansho, kWakuren, kUmaren, kSanrenpuku},
                                   {kFukusho, kWide, kUmatan, kSanrentan}};
// Base pixel widths per column, scaled by ScaledSize; the 4-pixel entries are the spacer columns
// 3, 7 and 11.
constexpr int kBaseWidths[SeisekiModel::kColumns] = {44, 30, 72, 4, 44, 44, 72, 4, 44, 44, 72, 4, 44, 64, 80};

// A '\r' in a cell becomes '\n', which is the line break the view shows and the one FitRows
// counts.
QString Lines(const std::string& cell) {
  QString text = ToQt(cell);
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

int SeisekiModel::BetTypeAt(int row, int column) {
  // Out-of-range cells and spacers give 0. Otherwise column / 4 picks the group; example: row 1,
  // column 9 is group 2, so kUmatan, and column 14 is the payout column of group 3.
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns || column % 4 == 3)
    return 0;
  return kGroupTypes[row][column / 4];
}

void SeisekiModel::Show(const TSeisekiTable* table) {
  beginResetModel();
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int type = BetTypeAt(row, column);
      QString& cell = cells_[static_cast<size_t>(row)][static_cast<size_t>(column)];
      // Spacers stay empty, and label columns always show the bet-type name, so a cleared grid
      // keeps its labels while a null table empties the other cells.
      if (type == 0)
        cell.clear();
      else if (column % 4 == 0)
        cell = ToQt(*BetTypeName(type));
      else if (table == nullptr)
        cell.clear();
      else
        cell = Lines(column % 4 == 1 ? table->combination_cell(type) : table->payout_cell(type));
    }
  }
  endResetModel();
}

QVariant SeisekiModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= kRows || index.column() >= kColumns)
    return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
    return cells_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
  if (role == Qt::TextAlignmentRole)
    return index.column() % 4 == 2 ? QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignCenter);
  if (role == Qt::BackgroundRole && index.column() % 4 == 0)
    return QColor(0xE8, 0xE8, 0xE8);
  return {};
}

TfraSeiseki::TfraSeiseki(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraSeiseki1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  model_ = new SeisekiModel(this);
  grdHaito_ = new QTableView(this);
  grdHaito_->setObjectName(QStringLiteral("grdHaito"));
  grdHaito_->setAccessibleName(QStringLiteral("払戻"));
  grdHaito_->setModel(model_);
  grdHaito_->horizontalHeader()->hide();
  grdHaito_->verticalHeader()->hide();
  grdHaito_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdHaito_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A narrow card scrolls to the last payouts; the bar's room is kept below the rows (FitRows).
  grdHaito_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grdHaito_->setWordWrap(true);
  grdHaito_->setTextElideMode(Qt::ElideNone);
  LeaveGridByTab(*grdHaito_);
  layout->addWidget(grdHaito_);
  // ClearTable also applies the scale, which sets the initial font, column widths and row heights
  // with large_ still false.
  ClearTable();
}

void TfraSeiseki::ClearTable() {
  model_->Show(nullptr);
  SetScale(large_);
}

void TfraSeiseki::ShowPayouts(const TSeisekiTable& table, bool results) {
  // Without results the model keeps only the labels and the grid is disabled.
  grdHaito_->setEnabled(results);
  model_->Show(results ? &table : nullptr);
  FitRows();
}

void TfraSeiseki::SetScale(bool large) {
  large_ = large;
  QFont font(QStringLiteral("IPAGothic"));
  font.setPointSize(ScaledSize(kDenmaFontPoints, large));
  grdHaito_->setFont(font);
  for (int column = 0; column < SeisekiModel::kColumns; ++column)
    grdHaito_->setColumnWidth(column, ScaledSize(kBaseWidths[column], large));
  FitRows();
}

void TfraSeiseki::FitRows() {
  // The rows grow to fit the lines (a dead heat lists several).
  int height = 2;
  for (int row = 0; row < SeisekiModel::kRows; ++row) {
    int lines = 1;
    for (int column = 0; column < SeisekiModel::kColumns; ++column)
      lines = std::max<int>(lines, static_cast<int>(CellText(row, column).count(QLatin1Char('\n'))) + 1);
    // Each extra line adds the scaled row height less 4 pixels. Example: a scaled height of 20 and
    // 3 lines give 60 − 8 = 52.
    const int row_height = ScaledSize(kDenmaRowHeight, large_) * lines - 4 * (lines - 1);
    grdHaito_->setRowHeight(row, row_height);
    height += row_height;
  }
  // The scroll bar's height is always reserved, so the grid's height stays the same whether or not
  // the bar appears.
  grdHaito_->setFixedHeight(height + grdHaito_->horizontalScrollBar()->sizeHint().height());
}

QString TfraSeiseki::CellText(int row, int column) const {
  // Read back through the model, so it matches what the view shows.
  return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

}  // namespace turfline
