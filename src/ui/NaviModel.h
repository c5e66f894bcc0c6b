#pragma once

#include <QAbstractTableModel>
#include <array>
#include <string>
#include <vector>

#include "betting/NaviList.h"

// TNaviModel: the navigator grid grdNavi over the rows of a TNaviList it owns. A new combination set
// resets the model once; the check box and the amount are the editable cells, the amount following the
// manual amount rule (its warning goes through the dialogs). The config gives the odds colours; log and
// config may be null, the dialogs must outlive the model.
namespace turfline {

class TConfig;
class TErrorLog;

class TNaviModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kSelect, kBetType, kCombination, kOdds, kAmount, kPayout, kColumnCount };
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

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  void totalsChanged();

 private:
  static QString Text(const NaviRow& row, int column);
  void EveryCellChanged();

  TConfig* config_;
  IUserDialogs& dialogs_;
  TNaviList list_;
  std::array<std::vector<std::string>, 9> winning_;
};

}  // namespace turfline
