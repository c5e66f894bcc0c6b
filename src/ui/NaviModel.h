#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "betting/NaviList.h"
#include "betting/Value.h"
#include "race/OddsHistory.h"

// TNaviModel: the navigator grid grdNavi over the rows of a TNaviList it owns. A new combination set
// resets the model once; the check box and the amount are the editable cells, the amount following the
// manual amount rule (its warning goes through the dialogs). The config gives the odds colours; log and
// config may be null, the dialogs must outlive the model. The value columns after the payout show what the
// value model it keeps says of each row, and the odds at the race's first odds-history snapshot.
namespace turfline {

class TConfig;
class TErrorLog;

class TNaviModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    kSelect,
    kBetType,
    kCombination,
    kOdds,
    kAmount,
    kPayout,
    kProbability,
    kFairOdds,
    kExpectedValue,
    kOddsRange,
    kFirstOdds,
    kColumnCount
  };
  static constexpr int kFirstValueColumn = kProbability;
  static constexpr bool IsValueColumn(int column) {
    return column >= kFirstValueColumn && column < kColumnCount;
  }
  // The amount editor's limit: a positive number of at most six digits.
  static constexpr int kAmountDigits = 6;

  // A column's caption and the widest texts its cells can show (the largest numbers of every bet type),
  // so the grid can be made wide enough for them.
  static std::vector<QString> WidestTexts(int column);

  TNaviModel(TErrorLog* log, TConfig* config, IUserDialogs& dialogs, QObject* parent);

  const TNaviList& list() const { return list_; }
  // Runs an operation on the rows, then tells the views every cell may have changed.
  template <typename Operation>
  decltype(auto) Change(Operation&& operation) {
    const struct Notify {
      TNaviModel* model;
      ~Notify() { model->EveryCellChanged(); }
    } notify{this};
    return operation(list_);
  }
  // A new combination set: one reset.
  void ShowRows(std::vector<NaviRow> rows);
  // The winning combination texts of each bet type (index 1–8); empty lists paint nothing.
  void SetWinning(std::array<std::vector<std::string>, 9> winning);
  bool IsWinning(int row) const;
  void SetHeaderFont(const QFont& font);

  // The value model the value columns price the rows with; Prepare it, then call ValuesChanged.
  TValueModel& value_model() { return value_model_; }
  // How values are shown: the expected value at the odds after the plan's stake or at today's, and the
  // expected value (per yen) from which a row is marked. Then every value cell is repainted.
  void SetValueOptions(bool after_stake, double mark_minimum);
  // The race's first odds snapshot; nullopt: none.
  void SetFirstSnapshot(std::optional<OddsSnapshot> first);
  // The value model was prepared anew.
  void ValuesChanged();
  // The valuation of a row (as TValueModel::ExpectedValueOf gives it) and its expected value as shown.
  RowValue ValueOf(int row) const;
  double ShownExpectedValue(int row) const;
  // One shown expected value per row, in row order, for the extraction.
  std::vector<double> ShownExpectedValues() const;
  // The row's odds at the first snapshot, decimal; 0 when unknown.
  double FirstOdds(int row) const;
  bool IsMarked(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Sorts the rows themselves (the list's order) by a value column; the other columns keep their order.
  void sort(int column, Qt::SortOrder order) override;

 signals:
  void totalsChanged();

 private:
  static QString Text(const NaviRow& row, int column);
  QString ValueText(int row, int column) const;
  // The plan's stake (the ticked rows' amounts) given to the value model.
  void UpdatePlan();
  void EveryCellChanged();

  TConfig* config_;
  IUserDialogs& dialogs_;
  TNaviList list_;
  std::array<std::vector<std::string>, 9> winning_;
  QFont header_font_;
  TValueModel value_model_;
  bool after_stake_ = false;
  double mark_minimum_ = 1;
  std::optional<OddsSnapshot> first_snapshot_;
};

}  // namespace turfline
