#include "ui/NaviModel.h"

#include <QColor>
#include <QLocale>

#include "foundation/Config.h"
#include "foundation/General.h"
#include "race/Race.h"
#include "ui/QtUserDialogs.h"

namespace turfline {

namespace {

// #FF6464: the combination cell of a winning row.
const QColor kWinningColour(0xFF, 0x64, 0x64);

QColor FromBgr(int bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

constexpr const char* kCaptions[TNaviModel::kColumnCount] = {"選択", "賭式",   "買い目",
                                                             "ｵｯｽﾞ", "購入額", "払戻額"};

std::string RowText(const NaviRow& row) {
  return CombinationText(row.bet_type, row.first, row.second, row.third).value_or("");
}

}  // namespace

QString TNaviModel::Text(const NaviRow& row, int column) {
  switch (column) {
    case kBetType:
      return ToQt(BetTypePaddedName(row.bet_type).value_or(""));
    case kCombination:
      return ToQt(RowText(row));
    case kOdds:
      return row.odds > 0 ? QString::number(row.odds, 'f', 1) : QString();
    case kAmount:
      return QString::number(row.amount);
    case kPayout:
      return QString::number(row.payout);
    default:
      return {};
  }
}

std::vector<QString> TNaviModel::WidestTexts(int column) {
  std::vector<QString> texts;
  if (column < 0 || column >= kColumnCount)
    return texts;
  texts.push_back(QString::fromUtf8(kCaptions[column]));
  for (int bet_type = kTansho; bet_type <= kSanrentan; ++bet_type) {
    // Two-digit horse numbers and frame 8; odds, amounts (the distribution's total edit holds eight
    // digits) and payouts at their limits.
    NaviRow row;
    row.bet_type = bet_type;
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
  endResetModel();
  emit totalsChanged();
}

void TNaviModel::SetWinning(std::array<std::vector<std::string>, 9> winning) {
  winning_ = std::move(winning);
  if (rowCount() > 0)
    emit dataChanged(index(0, kCombination), index(rowCount() - 1, kCombination), {Qt::BackgroundRole});
}

bool TNaviModel::IsWinning(int row) const {
  if (row < 0 || row >= rowCount())
    return false;
  const NaviRow& navi = list_.rows()[static_cast<size_t>(row)];
  if (navi.bet_type < 1 || navi.bet_type > 8)
    return false;
  const auto& texts = winning_[static_cast<size_t>(navi.bet_type)];
  if (texts.empty())
    return false;
  const std::string text = RowText(navi);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

void TNaviModel::EveryCellChanged() {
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
      return column == kSelect ? QVariant() : QVariant(Text(row, column));
    case Qt::EditRole:
      return column == kAmount ? QVariant(QString::number(row.amount)) : QVariant();
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(column > kCombination ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
    case Qt::ForegroundRole:
      if (column == kOdds && config_ != nullptr && row.odds > 0)
        return FromBgr(config_->OddsEmphasisColor(row.odds));
      return {};
    case Qt::BackgroundRole:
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
    list_.SetTicked(row, value.value<Qt::CheckState>() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit totalsChanged();
    return true;
  }
  if (index.column() != kAmount || role != Qt::EditRole)
    return false;
  bool number = false;
  const qlonglong amount = value.toString().trimmed().toLongLong(&number);
  if (!number || !list_.SetManualAmount(row, amount, dialogs_))
    return false;
  emit dataChanged(index, this->index(index.row(), kPayout));
  emit totalsChanged();
  return true;
}

Qt::ItemFlags TNaviModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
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
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace turfline
