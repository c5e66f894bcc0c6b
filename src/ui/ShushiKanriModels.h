#pragma once

#include <QAbstractTableModel>
#include <span>
#include <vector>

#include "history/VoteHistory.h"

// The three grids of the vote history window as table models over copies of a search's results:
// races, the tickets of one race and the period's summary row. Amounts show thousands separators.
namespace turfline {

// A grid of fixed captions over a vector of rows; a subclass says what a cell shows.
template <class Row>
class TRowsModel : public QAbstractTableModel {
 public:
  // REQUIRES: captions outlive the model.
  explicit TRowsModel(std::span<const char* const> captions) : captions_(captions) {}

  void SetRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  const std::vector<Row>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
      return {};
    return QString::fromUtf8(captions_[static_cast<size_t>(section)]);
  }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
      return {};
    return Cell(rows_[static_cast<size_t>(index.row())], index.column(), role);
  }

 protected:
  virtual QVariant Cell(const Row& row, int column, int role) const = 0;
  std::vector<Row>& mutable_rows() { return rows_; }

 private:
  std::span<const char* const> captions_;
  std::vector<Row> rows_;
};

class TShushiRaceModel final : public TRowsModel<RaceBetInfo> {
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
  TShushiRaceModel();

 protected:
  QVariant Cell(const RaceBetInfo& race, int column, int role) const override;
};

class TShushiDetailModel final : public TRowsModel<DetailBetInfo> {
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
  TShushiDetailModel();
  // Only kKaime sorts: by bet type, method and masks, reversed for a descending order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 protected:
  QVariant Cell(const DetailBetInfo& ticket, int column, int role) const override;
};

// One row while a search has results, none otherwise. Beside the judged races' totals: the hit rate's
// counts ("hits/rated races") and the races still waiting for a result, with what they cost.
class TShushiGokeiModel final : public TRowsModel<HistoryTotals> {
 public:
  enum Column {
    kRaces,
    kPurchase,
    kRefund,
    kNetPurchase,
    kPayout,
    kBalance,
    kHitRate,
    kHitBasis,
    kReturnRate,
    kOpenRaces,
    kOpenPurchase,
    kColumns
  };
  TShushiGokeiModel();
  // The captions' tooltips say what the hit rate and the open columns count.
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 protected:
  QVariant Cell(const HistoryTotals& totals, int column, int role) const override;
};

}  // namespace turfline
