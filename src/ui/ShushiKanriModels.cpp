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

QVariant Alignment(bool number) {
  return static_cast<int>(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
}

QVariant Centred() {
  return static_cast<int>(Qt::AlignCenter);
}

constexpr const char* kRaceCaptions[] = {"日付",         "場名",         "R",    "投票数",
                                         "合計点数",     "合計購入金額", "的中", "合計払戻金額",
                                         "合計返還金額", "合計投票収支"};
constexpr const char* kDetailCaptions[] = {"番号", "時刻",     "場名",  "R",        "買い目",   "点数",
                                           "単価", "購入金額", "的中",  "払戻金額", "返還金額", "投票収支",
                                           "賭式", "方式",     "選択1", "選択2",    "選択3"};
constexpr const char* kGokeiCaptions[] = {"レース数", "購入金額",     "返還金額",      "正味購入金額",
                                          "払戻金額", "収支",         "レース的中率",  "的中/対象",
                                          "回収率",   "未確定レース", "未確定購入金額"};
static_assert(std::size(kRaceCaptions) == TShushiRaceModel::kColumns);
static_assert(std::size(kDetailCaptions) == TShushiDetailModel::kColumns);
static_assert(std::size(kGokeiCaptions) == TShushiGokeiModel::kColumns);

}  // namespace

// ---- Races

TShushiRaceModel::TShushiRaceModel() : TRowsModel(kRaceCaptions) {}

QVariant TShushiRaceModel::Cell(const RaceBetInfo& race, int column, int role) const {
  if (role == Qt::TextAlignmentRole)
    return column == kHit ? Centred() : Alignment(column != kDate && column != kCourse);
  if (role != Qt::DisplayRole)
    return {};
  switch (static_cast<Column>(column)) {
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

// ---- Tickets

TShushiDetailModel::TShushiDetailModel() : TRowsModel(kDetailCaptions) {}

QVariant TShushiDetailModel::Cell(const DetailBetInfo& ticket, int column, int role) const {
  if (role == Qt::TextAlignmentRole)
    return column == kHit ? Centred() : Alignment(column >= kCombinations && column <= kBalance);
  if (role != Qt::DisplayRole)
    return {};
  switch (static_cast<Column>(column)) {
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

void TShushiDetailModel::sort(int column, Qt::SortOrder order) {
  if (column != kKaime)
    return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<DetailBetInfo>& tickets = mutable_rows();
  std::stable_sort(tickets.begin(), tickets.end(), DetailGridOrder);
  if (order == Qt::DescendingOrder)
    std::reverse(tickets.begin(), tickets.end());
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- Summary

TShushiGokeiModel::TShushiGokeiModel() : TRowsModel(kGokeiCaptions) {}

QVariant TShushiGokeiModel::Cell(const HistoryTotals& totals, int column, int role) const {
  if (role == Qt::TextAlignmentRole)
    return Alignment(true);
  if (role != Qt::DisplayRole)
    return {};
  switch (static_cast<Column>(column)) {
    case kRaces:
      return Amount(totals.races);
    case kPurchase:
      return Amount(totals.purchase);
    case kRefund:
      return Amount(totals.refund);
    case kNetPurchase:
      return Amount(totals.purchase - totals.refund);
    case kPayout:
      return Amount(totals.payout);
    case kBalance:
      return Amount(totals.balance());
    case kHitRate:
      return ToQt(totals.HitRateText());
    case kHitBasis:
      return QStringLiteral("%1/%2").arg(Amount(totals.hit_races), Amount(totals.rated_races));
    case kReturnRate:
      return ToQt(totals.ReturnRateText());
    case kOpenRaces:
      return Amount(totals.open_races);
    case kOpenPurchase:
      return Amount(totals.open_purchase);
    case kColumns:
      break;
  }
  return {};
}

QVariant TShushiGokeiModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::ToolTipRole) {
    switch (section) {
      case kHitRate:
      case kHitBasis:
        return QStringLiteral("的中したレース数 / 結果の出たレース数（全額返還のレースを除く）");
      case kPurchase:
      case kRefund:
      case kNetPurchase:
      case kPayout:
      case kBalance:
      case kReturnRate:
        return QStringLiteral("結果の出たレースの合計（未確定のレースを含みません）");
      case kOpenRaces:
      case kOpenPurchase:
        return QStringLiteral("払戻がまだ判定されていないレース（合計と的中率に含みません）");
      default:
        return {};
    }
  }
  return TRowsModel::headerData(section, orientation, role);
}

}  // namespace turfline
