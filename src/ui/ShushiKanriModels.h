#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "history/VoteHistory.h"

// The three grids of the vote history window as table models over copies of a search's results:
// races, the tickets of one race and the period's one-row summary. Amounts show thousands separators.
namespace turfline {

class TShushiRaceModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    kDate,
    kCourse,
    kRace,
    kVotes,
    kCombinations,
    kPurchase,
    kHit,
    kPayout,
    kRefund,
    kBalance,
    kColumns
  };

  using QAbstractTableModel::QAbstractTableModel;
  void SetRaces(std::vector<_RaceBetInfo> races);
  const std::vector<_RaceBetInfo>& races() const { return races_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<_RaceBetInfo> races_;
};

class TShushiDetailModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  // kReceipt and the five columns from kBetType on are kept hidden; kKaime's header sorts by them.
  enum Column {
    kReceipt,
    kTime,
    kCourse,
    kRace,
    kKaime,
    kCombinations,
    kUnitPrice,
    kPurchase,
    kHit,
    kPayout,
    kRefund,
    kBalance,
    kBetType,
    kMethod,
    kMask1,
    kMask2,
    kMask3,
    kColumns
  };

  using QAbstractTableModel::QAbstractTableModel;
  void SetTickets(std::vector<_DetailBetInfo> tickets);
  const std::vector<_DetailBetInfo>& tickets() const { return tickets_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // Only kKaime sorts: by bet type, method and masks, reversed for a descending order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  std::vector<_DetailBetInfo> tickets_;
};

class TShushiGokeiModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    kRaces,
    kPurchase,
    kRefund,
    kNetPurchase,
    kPayout,
    kBalance,
    kHitRate,
    kReturnRate,
    kColumns
  };

  using QAbstractTableModel::QAbstractTableModel;
  // Nothing shows the empty row of a search without results.
  void SetTotals(const HistoryTotals* totals);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  bool shown_ = false;
  HistoryTotals totals_;
};

}  // namespace turfline
