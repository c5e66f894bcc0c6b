#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "race/Haito.h"

class QTableView;

// The payout strip under the race card (fraSeiseki1 with its grid grdHaito): 15 columns and 2 rows of
// bet-type labels, combinations and payouts, filled from the card's payout table. It only shows what
// the table holds; reading the payout record is the card's work.
namespace turfline {

class SeisekiModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumns = 15;
  static constexpr int kRows = 2;
  using QAbstractTableModel::QAbstractTableModel;

  // The table's cells; null clears them.
  void Show(const TSeisekiTable* table);
  // The bet type shown in a cell's group, 0 for spacers.
  static int BetTypeAt(int row, int column);

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kRows; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::array<std::array<QString, kColumns>, kRows> cells_;
};

class TfraSeiseki final : public QWidget {
  Q_OBJECT
 public:
  explicit TfraSeiseki(QWidget* parent);
  // Results in: the grid enabled and filled; otherwise emptied and disabled.
  void ShowPayouts(const TSeisekiTable& table, bool results);
  void ClearTable();
  void SetScale(bool large);
  QTableView* grdHaito() const { return grdHaito_; }
  QString CellText(int row, int column) const;

 private:
  void FitRows();

  SeisekiModel* model_;
  QTableView* grdHaito_;
  bool large_ = false;
};

}  // namespace turfline
