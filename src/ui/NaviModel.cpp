/*
 * Table model of the betting navigator's rows, with eleven columns. The row data (bet type,
 * combination, odds, tick, amount, payout) lives in list_, and probability, fair odds, expected
 * value, odds range and first odds are computed per row through value_model_. Every change to the
 * rows, ticks or amounts calls UpdatePlan so value_model_ holds the ticked amounts before values
 * are read, and is then followed by dataChanged and totalsChanged. The winning combinations and
 * the first snapshot only colour or fill single columns. sort reorders rows by value columns only
 * and keeps persistent indexes pointing at the same rows.
 */
#include "ui/NaviModel.h"

#include <QColor>
#include <QLocale>
#include <algorithm>
#include <numeric>

#include "foundation/Config.h"
#include "foundation/General.h"
#include "race/Race.h"
#include "race/SnapshotOdds.h"
#include "ui/QtUserDialogs.h"

namespace turfline {

namespace {

// #FF6464: the combination cell of a winning row.
const QColor kWinningColour(0xFF, 0x64, 0x64);

// The config colour holds red in the low byte and blue in the third byte. Example: 0x0000FF gives
// (255,0,0).
QColor FromBgr(int bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A pale green behind the expected value of a row at the marking level or above.
const QColor kMarkedColour(0xC8, 0xF0, 0xC8);
// A pale yellow behind an amount typed by hand, which every distribution keeps.
const QColor kFixedColour(0xFF, 0xF0, 0xA0);
// Fair odds beyond this are shown as no more than that: only the order of the long shots matters.
constexpr double kLargestFairOdds = 999999.9;
// Expected values per 100 yen likewise (the highest odds at certainty).
constexpr double kLargestExpectedValue = 99999990;

constexpr const char* kCaptions[TNaviModel::kColumnCount] = {
    "選択", "賭式", "買い目", "ｵｯｽﾞ", "購入額", "払戻額", "確率", "妥当ｵｯｽﾞ", "期待値", "ｵｯｽﾞ幅", "初回ｵｯｽﾞ"};

QString Decimal(double value) {
  return value > 0 ? QString::number(value, 'f', 1) : QString();
}

// Empty when CombinationText gives no text.
std::string RowText(const NaviRow& row) {
  return CombinationText(row.bet_type, row.first, row.second, row.third).value_or("");
}

}  // namespace

QString TNaviModel::Text(const NaviRow& row, int column) {
  // Only the row's own columns are handled here; value columns go through ValueText, and the
  // selection column gives an empty text.
  switch (column) {
    case kBetType:
      return ToQt(BetTypePaddedName(row.bet_type).value_or(""));
    case kCombination:
      return ToQt(RowText(row));
    case kOdds:
      return row.odds > 0 ? QString::number(row.odds, 'f', 1) : QString();
    case kAmount:  // with thousands separators, as the totals show them
      return YenFigure(row.amount);
    case kPayout:
      return YenFigure(row.payout);
    default:
      return {};
  }
}

QString TNaviModel::ValueText(int row, int column) const {
  const RowValue v = ValueOf(row);
  switch (column) {
    case kProbability:
      // A fraction is shown as a percentage: 0.1234 gives "12.34%".
      return v.probability > 0 ? QString::number(v.probability * 100, 'f', 2) + QLatin1Char('%') : QString();
    case kFairOdds:
      return Decimal(std::min(v.fair_odds, kLargestFairOdds));
    case kExpectedValue:
      // The shown expected value is per unit and is shown per 100 yen: 1.25 gives "125.0". Both
      // probability and odds are needed.
      return v.probability > 0 && v.odds > 0 ? QString::number(ShownExpectedValue(row) * 100, 'f', 1)
                                             : QString();
    case kOddsRange:
      // Shown only when the high end is above the odds. Example: 5.2 and 6.0 give "5.2-6.0".
      return v.odds_high > v.odds ? Decimal(v.odds) + QStringLiteral("-") + Decimal(v.odds_high) : QString();
    case kFirstOdds:
      return Decimal(FirstOdds(row));
    default:
      return {};
  }
}

std::vector<QString> TNaviModel::WidestTexts(int column) {
  std::vector<QString> texts;
  // The header caption plus the longest texts the column can hold; a column out of range gives an
  // empty list.
  if (column < 0 || column >= kColumnCount)
    return texts;
  texts.push_back(QString::fromUtf8(kCaptions[column]));
  if (IsValueColumn(column)) {
    // Odds and expected values at their limits.
    const QString odds = Decimal(kLargestFairOdds);
    texts.push_back(column == kProbability     ? QStringLiteral("100.00%")
                    : column == kOddsRange     ? odds + QStringLiteral("-") + odds
                    : column == kExpectedValue ? Decimal(kLargestExpectedValue)
                                               : odds);
    return texts;
  }
  // Relies on the bet types kTansho to kSanrentan being contiguous numbers.
  for (int bet_type = kTansho; bet_type <= kSanrentan; ++bet_type) {
    // Two-digit horse numbers and frame 8; odds, amounts (the distribution's total edit holds eight
    // digits) and payouts at their limits.
    NaviRow row;
    row.bet_type = bet_type;
    // Bracket quinella gets frames 7 and 8; every other bet type gets the two-digit horses 18, 17
    // and 16.
    row.first = bet_type == kWakuren ? 7 : 18;
    row.second = bet_type == kWakuren ? 8 : 17;
    row.third = 16;
    row.odds = 999999.9;
    row.amount = 99999900;
    row.payout = 99999999;
    texts.push_back(Text(row, column));
  }
  return texts;
}

TNaviModel::TNaviModel(TErrorLog* log, TConfig* config, IUserDialogs& dialogs, QObject* parent)
    : QAbstractTableModel(parent), config_(config), dialogs_(dialogs), list_(log, config) {}

void TNaviModel::ShowRows(std::vector<NaviRow> rows) {
  beginResetModel();
  list_.Show(std::move(rows));
  // The plan is updated inside the reset, so views reading after endResetModel see values for the
  // new rows.
  UpdatePlan();
  endResetModel();
  emit totalsChanged();
}

void TNaviModel::SetWinning(std::array<std::vector<std::string>, 9> winning) {
  winning_ = std::move(winning);
  // Only the combination column's background depends on the winning texts.
  if (rowCount() > 0)
    emit dataChanged(index(0, kCombination), index(rowCount() - 1, kCombination), {Qt::BackgroundRole});
}

bool TNaviModel::IsWinning(int row) const {
  if (row < 0 || row >= rowCount())
    return false;
  const NaviRow& navi = list_.rows()[static_cast<size_t>(row)];
  // winning_ is indexed by bet type 1 to 8, and its slot 0 is never read.
  if (navi.bet_type < 1 || navi.bet_type > 8)
    return false;
  const auto& texts = winning_[static_cast<size_t>(navi.bet_type)];
  if (texts.empty())
    return false;
  const std::string text = RowText(navi);
  // An exact match with the CombinationText of the row.
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

void TNaviModel::SetHeaderFont(const QFont& font) {
  header_font_ = font;
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

void TNaviModel::SetValueOptions(bool after_stake, double mark_minimum) {
  after_stake_ = after_stake;
  mark_minimum_ = mark_minimum;
  // ValuesChanged updates the plan and repaints every value column, from kFirstValueColumn to the
  // last.
  ValuesChanged();
}

void TNaviModel::SetFirstSnapshot(std::optional<OddsSnapshot> first) {
  first_snapshot_ = std::move(first);
  if (rowCount() > 0)
    emit dataChanged(index(0, kFirstOdds), index(rowCount() - 1, kFirstOdds));
}

void TNaviModel::ValuesChanged() {
  UpdatePlan();
  if (rowCount() > 0)
    emit dataChanged(index(0, kFirstValueColumn), index(rowCount() - 1, kColumnCount - 1));
}

RowValue TNaviModel::ValueOf(int row) const {
  if (row < 0 || row >= rowCount())
    return {};
  // A copy, so an unticked row's amount is zeroed for pricing without changing the list.
  NaviRow priced = list_.rows()[static_cast<size_t>(row)];
  if (!priced.ticked)
    priced.amount = 0;  // not bought: its stake never joins the pool
  return value_model_.ExpectedValueOf(priced);
}

double TNaviModel::ShownExpectedValue(int row) const {
  const RowValue v = ValueOf(row);
  return after_stake_ ? v.expected_value_after : v.expected_value;
}

std::vector<double> TNaviModel::ShownExpectedValues() const {
  std::vector<double> values;
  values.reserve(list_.rows().size());
  for (int row = 0; row < rowCount(); ++row)
    values.push_back(ShownExpectedValue(row));
  return values;
}

double TNaviModel::FirstOdds(int row) const {
  if (!first_snapshot_ || row < 0 || row >= rowCount())
    return 0;
  const NaviRow& r = list_.rows()[static_cast<size_t>(row)];
  // SnapshotOdds is divided by 10, so 52 shows as 5.2; 0 when no first snapshot is set or the row
  // is out of range.
  return SnapshotOdds(*first_snapshot_, r.bet_type, r.first, r.second, r.third) / 10.0;
}

bool TNaviModel::IsMarked(int row) const {
  const RowValue v = ValueOf(row);
  // Both a probability and odds are needed, so a row without a price is never marked, even when
  // mark_minimum_ is zero or less.
  return v.probability > 0 && v.odds > 0 && ShownExpectedValue(row) >= mark_minimum_;
}

void TNaviModel::UpdatePlan() {
  // Only what is ticked is bought: the other rows' amounts never reach the pool.
  std::vector<NaviRow> plan = list_.rows();
  for (NaviRow& row : plan) {
    if (!row.ticked)
      row.amount = 0;
  }
  value_model_.SetPlan(plan);
}

void TNaviModel::sort(int column, Qt::SortOrder order) {
  // Non-value columns, and lists of fewer than two rows, are left as they are.
  if (!IsValueColumn(column) || rowCount() < 2)
    return;
  std::vector<double> keys;
  keys.reserve(list_.rows().size());
  for (int row = 0; row < rowCount(); ++row) {
    const RowValue v = ValueOf(row);
    // The odds range column sorts by its high end.
    keys.push_back(column == kProbability     ? v.probability
                   : column == kFairOdds      ? v.fair_odds
                   : column == kExpectedValue ? ShownExpectedValue(row)
                   : column == kOddsRange     ? v.odds_high
                                              : FirstOdds(row));
  }
  std::vector<size_t> by(keys.size());
  std::iota(by.begin(), by.end(), size_t{0});
  // Rows without a value stay last either way; equal values keep their order.
  std::stable_sort(by.begin(), by.end(), [&](size_t a, size_t b) {
    // A key of zero or less goes last in both orders. Example: ascending keys {0, 3, 1} give the
    // order 1, 3, 0, so by = [2, 1, 0].
    if ((keys[a] > 0) != (keys[b] > 0))
      return keys[a] > 0;
    return order == Qt::AscendingOrder ? keys[a] < keys[b] : keys[a] > keys[b];
  });
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  // The inverse of by: by[i] is the old row placed at new row i, so new_row maps each old row to
  // its new position.
  std::vector<int> new_row(by.size());
  for (size_t i = 0; i < by.size(); ++i)
    new_row[by[i]] = static_cast<int>(i);
  list_.Reorder(by);
  QModelIndexList after;
  for (const QModelIndex& old : before)
    after.push_back(index(new_row[static_cast<size_t>(old.row())], old.column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TNaviModel::EveryCellChanged() {
  UpdatePlan();
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
  emit totalsChanged();
}

int TNaviModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.rows().size());
}

int TNaviModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TNaviModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const NaviRow& row = list_.rows()[static_cast<size_t>(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::CheckStateRole:
      return column == kSelect ? QVariant(row.ticked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::DisplayRole:
      if (IsValueColumn(column))
        return ValueText(index.row(), column);
      return column == kSelect ? QVariant() : QVariant(Text(row, column));
    case Qt::FontRole:
      // A marked row is shown in bold in every column, using a bold copy of the header font.
      if (IsMarked(index.row())) {
        QFont bold = header_font_;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::AccessibleDescriptionRole:
      if (column == kAmount && row.fixed)
        return QStringLiteral("固定金額");
      return IsMarked(index.row()) ? QStringLiteral("期待値が基準以上") : QVariant();
    case Qt::ToolTipRole:
      return column == kAmount && row.fixed ? QStringLiteral("固定金額（固定解除で配分に戻る）") : QVariant();
    case Qt::EditRole:
      // Editing gets the plain number without thousands separators.
      return column == kAmount ? QVariant(QString::number(row.amount)) : QVariant();
    case Qt::TextAlignmentRole:
      // The columns after the combination are right-aligned, and the first three are centred.
      return QVariant::fromValue(column > kCombination ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
    case Qt::ForegroundRole:
      if (column == kOdds && config_ != nullptr && row.odds > 0)
        return FromBgr(config_->OddsEmphasisColor(row.odds));
      return {};
    case Qt::BackgroundRole:
      if (column == kExpectedValue && IsMarked(index.row()))
        return kMarkedColour;
      if (column == kAmount && row.fixed)
        return kFixedColour;
      return column == kCombination && IsWinning(index.row()) ? QVariant(kWinningColour) : QVariant();
    default:
      return {};
  }
}

bool TNaviModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount())
    return false;
  const auto row = static_cast<size_t>(index.row());
  if (index.column() == kSelect && role == Qt::CheckStateRole) {
    // Ticking changes the plan. When values are shown after stake, every value column is repainted
    // because the stakes in the pool change; otherwise only the check box is repainted.
    list_.SetTicked(row, value.value<Qt::CheckState>() == Qt::Checked);
    UpdatePlan();
    emit dataChanged(index, index, {Qt::CheckStateRole});
    if (after_stake_)
      ValuesChanged();
    emit totalsChanged();
    return true;
  }
  if (index.column() != kAmount || role != Qt::EditRole)
    return false;
  bool number = false;
  // Text that is not a whole number is refused, and so is any amount SetManualAmount rejects; in
  // both cases nothing changes.
  const qlonglong amount = value.toString().trimmed().toLongLong(&number);
  if (!number || !list_.SetManualAmount(row, amount, dialogs_))
    return false;
  // Repaints from the amount through the payout column, since the payout follows the amount.
  emit dataChanged(index, this->index(index.row(), kPayout));
  if (after_stake_)
    ValuesChanged();
  emit totalsChanged();
  return true;
}

Qt::ItemFlags TNaviModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  // Only the selection column is checkable and only the amount column is editable.
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == kSelect)
    flags |= Qt::ItemIsUserCheckable;
  if (index.column() == kAmount)
    flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant TNaviModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
    return QString::fromUtf8(kCaptions[section]);
  // The header font applies to every section.
  if (orientation == Qt::Horizontal && role == Qt::FontRole)
    return header_font_;
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace turfline
