/*
 * Provides three table models over TRowsModel for the vote history: one row per race, one row per
 * ticket, and the summary totals. Each model gives TRowsModel its column captions and answers Cell
 * with display text and alignment; counts and yen go through YenFigure, and core texts go through
 * ToQt. Only the ticket model sorts, and only by its combination column. The summary model adds
 * header tooltips that say which races each total covers.
 */
#include "ui/ShushiKanriModels.h"

#include <QLocale>
#include <algorithm>

#include "foundation/General.h"
#include "ui/QtUserDialogs.h"

namespace turfline {
namespace {

// Returned as an int, which is the form Qt::TextAlignmentRole values are read in.
QVariant Alignment(bool number) {
  return static_cast<int>(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
}

QVariant Centred() {
  return static_cast<int>(Qt::AlignCenter);
}

// The captions follow each model's Column order; the static_asserts below check the counts only,
// not the order.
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
  // The hit column is centred, date and course are left-aligned, and every other race column is
  // right-aligned as a number.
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
      // Vote and combination counts also go through YenFigure, which gives them thousands
      // separators.
      return YenFigure(race.votes);
    case kCombinations:
      return YenFigure(race.combinations);
    case kPurchase:
      return YenFigure(race.purchase);
    case kHit:
      return race.hit ? QStringLiteral("有") : QString();
    case kPayout:
      return YenFigure(race.payout);
    case kRefund:
      return YenFigure(race.refund);
    case kBalance:
      return YenFigure(race.balance());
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
      return YenFigure(ticket.combinations);
    case kUnitPrice:
      return YenFigure(ticket.unit_price);
    case kPurchase:
      return YenFigure(ticket.purchase);
    case kHit:
      return ToQt(HitMark(ticket));
    case kPayout:
      return YenFigure(ticket.payout);
    case kRefund:
      return YenFigure(ticket.refund);
    case kBalance:
      return YenFigure(ticket.balance());
    case kBetType:
      return ticket.bet_type;
    case kMethod:
      // The method is one character, shown as a one-letter text.
      return QString(QChar::fromLatin1(ticket.method));
    case kMask1:
    case kMask2:
    case kMask3:
      // kMask1 to kMask3 map to masks[0] to masks[2].
      return ToQt(ticket.masks[column - kMask1]);
    case kColumns:
      break;
  }
  return {};
}

void TShushiDetailModel::sort(int column, Qt::SortOrder order) {
  // Clicks on any other column leave the order as it is.
  if (column != kKaime)
    return;
  // These signals bracket the in-place reorder, so views know that only the row order changes.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<DetailBetInfo>& tickets = mutable_rows();
  // A descending sort reverses the whole ascending result, so tickets that compare equal appear in
  // reverse order as well.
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
      return YenFigure(totals.races);
    case kPurchase:
      return YenFigure(totals.purchase);
    case kRefund:
      return YenFigure(totals.refund);
    case kNetPurchase:
      // 10,000 yen bought with 1,000 yen refunded shows 9,000.
      return YenFigure(totals.purchase - totals.refund);
    case kPayout:
      return YenFigure(totals.payout);
    case kBalance:
      return YenFigure(totals.balance());
    case kHitRate:
      return ToQt(totals.HitRateText());
    case kHitBasis:
      // Shown as "hit/rated", for example "3/12".
      return QStringLiteral("%1/%2").arg(YenFigure(totals.hit_races), YenFigure(totals.rated_races));
    case kReturnRate:
      return ToQt(totals.ReturnRateText());
    case kOpenRaces:
      return YenFigure(totals.open_races);
    case kOpenPurchase:
      return YenFigure(totals.open_purchase);
    case kColumns:
      break;
  }
  return {};
}

QVariant TShushiGokeiModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal tooltips are added here; every other section, orientation and role is left to
  // TRowsModel.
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
