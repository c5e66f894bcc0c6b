#include "ui/ShushiKanriModels.h"

#include <QLocale>
#include <algorithm>

#include "foundation/General.h"
#include "ui/QtUserDialogs.h"

namespace turfline {
namespace {

// "%.0n": thousands separated, no decimals.
QString Amount(int64_t yen) {
  return QLocale().toString(static_cast<qlonglong>(yen));
}

QVariant Header(int section, Qt::Orientation orientation, int role, const char* const* captions, int count) {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= count)
    return {};
  return QString::fromUtf8(captions[section]);
}

QVariant Alignment(bool number) {
  return static_cast<int>(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
}

QVariant Centred() {
  return static_cast<int>(Qt::AlignCenter);
}

bool ValidIndex(const QModelIndex& index, size_t rows, int columns) {
  return index.isValid() && index.row() >= 0 && static_cast<size_t>(index.row()) < rows &&
         index.column() >= 0 && index.column() < columns;
}

constexpr const char* kRaceCaptions[] = {"日付",         "場名",         "R",    "投票数",
                                         "合計点数",     "合計購入金額", "的中", "合計払戻金額",
                                         "合計返還金額", "合計投票収支"};
constexpr const char* kDetailCaptions[] = {"番号", "時刻",     "場名",  "R",        "買い目",   "点数",
                                           "単価", "購入金額", "的中",  "払戻金額", "返還金額", "投票収支",
                                           "賭式", "方式",     "選択1", "選択2",    "選択3"};
constexpr const char* kGokeiCaptions[] = {"レース数", "購入金額", "返還金額",     "正味購入金額",
                                          "払戻金額", "収支",     "レース的中率", "回収率"};
static_assert(std::size(kRaceCaptions) == TShushiRaceModel::kColumns);
static_assert(std::size(kDetailCaptions) == TShushiDetailModel::kColumns);
static_assert(std::size(kGokeiCaptions) == TShushiGokeiModel::kColumns);

}  // namespace

// ---- Races

void TShushiRaceModel::SetRaces(std::vector<_RaceBetInfo> races) {
  beginResetModel();
  races_ = std::move(races);
  endResetModel();
}

int TShushiRaceModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(races_.size());
}

int TShushiRaceModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TShushiRaceModel::data(const QModelIndex& index, int role) const {
  if (!ValidIndex(index, races_.size(), kColumns))
    return {};
  const _RaceBetInfo& race = races_[static_cast<size_t>(index.row())];
  const auto column = static_cast<Column>(index.column());
  if (role == Qt::TextAlignmentRole)
    return column == kHit ? Centred() : Alignment(column != kDate && column != kCourse);
  if (role != Qt::DisplayRole)
    return {};
  switch (column) {
    case kDate:
      return ToQt(HistoryDateText(race.race_date));
    case kCourse:
      return ToQt(CourseName(Code(race.course)));
    case kRace:
      return race.race_number;
    case kVotes:
      return Amount(race.votes);
    case kCombinations:
      return Amount(race.combinations);
    case kPurchase:
      return Amount(race.purchase);
    case kHit:
      return race.hit ? QStringLiteral("有") : QString();
    case kPayout:
      return Amount(race.payout);
    case kRefund:
      return Amount(race.refund);
    case kBalance:
      return Amount(race.balance());
    case kColumns:
      break;
  }
  return {};
}

QVariant TShushiRaceModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return Header(section, orientation, role, kRaceCaptions, kColumns);
}

// ---- Tickets

void TShushiDetailModel::SetTickets(std::vector<_DetailBetInfo> tickets) {
  beginResetModel();
  tickets_ = std::move(tickets);
  endResetModel();
}

int TShushiDetailModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(tickets_.size());
}

int TShushiDetailModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TShushiDetailModel::data(const QModelIndex& index, int role) const {
  if (!ValidIndex(index, tickets_.size(), kColumns))
    return {};
  const _DetailBetInfo& ticket = tickets_[static_cast<size_t>(index.row())];
  const auto column = static_cast<Column>(index.column());
  if (role == Qt::TextAlignmentRole)
    return column == kHit ? Centred() : Alignment(column >= kCombinations && column <= kBalance);
  if (role != Qt::DisplayRole)
    return {};
  switch (column) {
    case kReceipt:
      return ToQt(ticket.receipt_number);
    case kTime:
      return ToQt(ticket.vote_time);
    case kCourse:
      return ToQt(CourseName(Code(ticket.course)));
    case kRace:
      return ticket.race_number;
    case kKaime:
      return ToQt(TicketText(ticket));
    case kCombinations:
      return Amount(ticket.combinations);
    case kUnitPrice:
      return Amount(ticket.unit_price);
    case kPurchase:
      return Amount(ticket.purchase);
    case kHit:
      return ToQt(HitMark(ticket));
    case kPayout:
      return Amount(ticket.payout);
    case kRefund:
      return Amount(ticket.refund);
    case kBalance:
      return Amount(ticket.balance());
    case kBetType:
      return ticket.bet_type;
    case kMethod:
      return QString(QChar::fromLatin1(ticket.method));
    case kMask1:
    case kMask2:
    case kMask3:
      return ToQt(ticket.masks[column - kMask1]);
    case kColumns:
      break;
  }
  return {};
}

QVariant TShushiDetailModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return Header(section, orientation, role, kDetailCaptions, kColumns);
}

void TShushiDetailModel::sort(int column, Qt::SortOrder order) {
  if (column != kKaime)
    return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::stable_sort(tickets_.begin(), tickets_.end(), DetailGridOrder);
  if (order == Qt::DescendingOrder)
    std::reverse(tickets_.begin(), tickets_.end());
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- Summary

void TShushiGokeiModel::SetTotals(const HistoryTotals* totals) {
  beginResetModel();
  shown_ = totals != nullptr;
  totals_ = shown_ ? *totals : HistoryTotals{};
  endResetModel();
}

int TShushiGokeiModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 1;
}

int TShushiGokeiModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TShushiGokeiModel::data(const QModelIndex& index, int role) const {
  if (!ValidIndex(index, 1, kColumns))
    return {};
  if (role == Qt::TextAlignmentRole)
    return Alignment(true);
  if (role != Qt::DisplayRole || !shown_)
    return {};
  switch (static_cast<Column>(index.column())) {
    case kRaces:
      return Amount(totals_.races);
    case kPurchase:
      return Amount(totals_.purchase);
    case kRefund:
      return Amount(totals_.refund);
    case kNetPurchase:
      return Amount(totals_.purchase - totals_.refund);
    case kPayout:
      return Amount(totals_.payout);
    case kBalance:
      return Amount(totals_.balance());
    case kHitRate:
      return ToQt(totals_.HitRateText());
    case kReturnRate:
      return ToQt(totals_.ReturnRateText());
    case kColumns:
      break;
  }
  return {};
}

QVariant TShushiGokeiModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return Header(section, orientation, role, kGokeiCaptions, kColumns);
}

}  // namespace turfline
