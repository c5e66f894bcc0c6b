/*
 * Implements the runner grid's model and the delegate for its name and mark cells. DenmaModel
 * copies the card's rows on Refresh and answers each role from that copy, while ticks, marks and
 * the selection layout's captions are read live from the card. setData passes check clicks and
 * mark edits to the card, then repaints the check and mark columns through TicksChanged.
 * ValuesChanged and SetDrift refresh only their own column ranges, without a reset. DenmaDelegate
 * draws the name cell in three parts: the name squeezed to fit before an indent, the sex-age text
 * at the indent, then the blinkers mark. SetNameLayout must set that indent for the column width
 * before painting, and the mark column is edited through a combo box that commits as soon as a
 * choice is made.
 */
#include "ui/DenmaModel.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "betting/Marks.h"
#include "ui/QtUserDialogs.h"

namespace turfline {
namespace {

// Indexed by Column, 22 entries. The entries of the five selection columns are never read, because
// headerData takes their captions from the selection layout.
constexpr const char* kHeaders[DenmaModel::kColumnCount] = {
    "枠",   "",       "馬", "1着",  "2着", "3着",  "",     "",     "馬　　　名", "服色",     "騎手",
    "斤量", "調教師", "順", "新TQ", "印",  "単勝", "複勝", "体重", "増減",       "妥当ｵｯｽﾞ", "期待値"};

// Horse names run to nine full-width characters.
constexpr int kLongestHorseName = 9;
// Blank space kept on each side of the name cell.
constexpr int kNameCellPadding = 2;
constexpr int kBlinkersGap = 4;  // between the sex-age text and "B"
constexpr int kNameGap = 4;      // between the name and the sex-age text

}  // namespace

// The low byte is red, the next green, the third blue, and the top byte is dropped. For example,
// 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor QtColor(int bgr) {
  const auto value = static_cast<unsigned>(bgr);
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

DenmaModel::DenmaModel(TDenmaCard& card, QObject* parent) : QAbstractTableModel(parent), card_(card) {
  SetFontPoints(kDenmaFontPoints);
}

// A single reset makes views drop every index. The rows are a copy, so later changes in the card
// show only through ValuesChanged, TicksChanged or another Refresh.
void DenmaModel::Refresh(std::vector<QPixmap> silks, const std::array<FrameColors, 9>& frame_colors,
                         int index_color) {
  beginResetModel();
  rows_ = card_.Rows();
  silks_ = std::move(silks);
  frame_colors_ = frame_colors;
  index_color_ = index_color;
  endResetModel();
}

void DenmaModel::TicksChanged() {
  // With no rows, rowCount() - 1 would be -1 and the index invalid, so nothing is emitted.
  if (rows_.empty())
    return;
  // Columns 0 through kColMark: the frame check, the selection columns and the mark column all lie
  // in this span.
  emit dataChanged(index(0, kColFrameCheck), index(rowCount() - 1, kColMark));
}

void DenmaModel::ValuesChanged() {
  if (rows_.empty())
    return;
  // Only the three value fields are copied over; every other field keeps the value it had at
  // Refresh. The loop stops at the shorter of the two row lists.
  const std::vector<DenmaRow> fresh = card_.Rows();
  for (size_t i = 0; i < rows_.size() && i < fresh.size(); ++i) {
    rows_[i].fair_odds = fresh[i].fair_odds;
    rows_[i].win_ev = fresh[i].win_ev;
    rows_[i].win_ev_marked = fresh[i].win_ev_marked;
  }
  emit dataChanged(index(0, kColFairOdds), index(rowCount() - 1, kColWinEv));
}

void DenmaModel::SetFontPoints(int points) {
  font_ = QFont(QStringLiteral("IPAGothic"));
  font_.setPointSize(points);
  // The bold font is a copy of the regular one, so both always have the same size.
  bold_ = font_;
  bold_.setBold(true);
  if (!rows_.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

int DenmaModel::SelectionColumnOf(int column) {
  switch (column) {
    case kColFirst:
      return kColumnA;
    case kColSecond:
      return kColumnB;
    case kColThird:
      return kColumnC;
    case kColFrame1:
      return kColumnF1;
    case kColFrame2:
      return kColumnF2;
    default:
      return -1;
  }
}

// The drift is indexed by horse number, which is the row plus one, so entry 0 belongs to no row;
// Text checks the bounds before reading.
void DenmaModel::SetDrift(std::vector<OddsDrift> drift) {
  drift_ = std::move(drift);
  if (!rows_.empty())
    emit dataChanged(index(0, kColWin), index(static_cast<int>(rows_.size()) - 1, kColWin));
}

int DenmaModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DenmaModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

bool DenmaModel::HasCheckBox(int column, int row) const {
  const DenmaRow& r = rows_[static_cast<size_t>(row)];
  // True for the first row of each frame. For example, frames 1, 1, 2 make rows 0 and 2 the heads.
  const bool frame_head = row == 0 || rows_[static_cast<size_t>(row - 1)].frame != r.frame;
  if (column == kColFrameCheck)
    return frame_head;
  const int selection = SelectionColumnOf(column);
  // A selection column hidden by the layout has no boxes; the frame columns F1 and F2 have one box
  // per frame, and A, B and C have one per runner that is not scratched.
  if (selection < 0 || !card_.selection().layout().shown[static_cast<size_t>(selection)])
    return false;
  if (selection == kColumnF1 || selection == kColumnF2)
    return frame_head;
  return !r.scratched;
}

QString DenmaModel::Text(int column, const DenmaRow& row) const {
  switch (column) {
    case kColFrame:
      // rows_[horse - 2] is the previous row, since horse = row + 1. Horse 5 compares with
      // rows_[3], the row of horse 4, and only the first runner of a frame shows the frame number.
      return row.horse == 1 || rows_[static_cast<size_t>(row.horse - 2)].frame != row.frame
                 ? QString::number(row.frame)
                 : QString();
    case kColHorse:
      return QString::number(row.horse);
    case kColName:
      return ToQt(row.name);
    case kColJockey:
      return ToQt(row.jockey);
    case kColCarried:
      return ToQt(row.carried);
    case kColTrainer:
      return ToQt(row.trainer);
    case kColRank:
      return ToQt(row.rank);
    case kColIndex:
      return ToQt(row.index_value);
    case kColMark:
      // The card's marks are indexed by horse number.
      return ToQt(MarkText(card_.marks()[static_cast<size_t>(row.horse)]));
    case kColWin: {  // right-aligned: the blanks of "%5.1f" only take room
      const auto horse = static_cast<size_t>(row.horse);
      const OddsDrift drift = horse < drift_.size() ? drift_[horse] : OddsDrift::kNone;
      const QString odds = ToQt(row.win_odds).trimmed();
      if (odds.isEmpty() || drift == OddsDrift::kNone)
        return odds;
      // The arrow goes after the trimmed odds. For example, " 12.3" drifting longer shows "12.3↑";
      // empty odds never get an arrow.
      return odds + (drift == OddsDrift::kLonger ? QStringLiteral("↑") : QStringLiteral("↓"));
    }
    case kColPlace:
      return ToQt(row.place_odds).trimmed();
    case kColWeight:
      return ToQt(row.body_weight);
    case kColChange:
      return ToQt(row.weight_change);
    case kColFairOdds:
      return ToQt(row.fair_odds);
    case kColWinEv:
      return ToQt(row.win_ev);
    default:
      return {};
  }
}

QVariant DenmaModel::Foreground(int column, const DenmaRow& row) const {
  switch (column) {
    case kColFrameCheck:
    case kColFrame:
      // A frame above 8 falls back to entry 0 of the colours.
      return QtColor(frame_colors_[static_cast<size_t>(row.frame <= 8 ? row.frame : 0)].text);
    case kColRank:
    case kColIndex:
      return QtColor(index_color_);
    case kColWin:
      return QtColor(row.win_color);
    case kColPlace:
      return QtColor(row.place_color);
    case kColChange:
      return QtColor(row.weight_change_color);
    default:
      return QColor(Qt::black);
  }
}

QVariant DenmaModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount)
    return {};
  const int column = index.column();
  const DenmaRow& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
      return Text(column, row);
    case kSexAgeRole:
      return column == kColName ? ToQt(row.sex_age) : QVariant();
    case kBlinkersRole:
      return column == kColName ? ToQt(row.blinkers) : QVariant();
    case Qt::DecorationRole:
      // A picture is returned only when one exists for the row and is not null, so missing silks
      // leave the cell empty.
      if (column == kColSilks && static_cast<size_t>(index.row()) < silks_.size() &&
          !silks_[static_cast<size_t>(index.row())].isNull())
        return silks_[static_cast<size_t>(index.row())];
      return {};
    case Qt::CheckStateRole: {
      // An empty value here means the view draws no box at all, which is different from an
      // unchecked one.
      if (!HasCheckBox(column, index.row()))
        return {};
      const int selection = SelectionColumnOf(column);
      const bool ticked = selection >= 0 && card_.selection().Ticked(selection, row.horse);
      return ticked ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::BackgroundRole:
      if (column == kColFrameCheck || column == kColFrame)
        return QtColor(frame_colors_[static_cast<size_t>(row.frame <= 8 ? row.frame : 0)].background);
      return QColor(Qt::white);
    case Qt::ForegroundRole:
      return Foreground(column, row);
    case Qt::FontRole:
      // Bold is used for the name, the index, and an expected value marked as reaching the
      // threshold.
      return column == kColName || column == kColIndex || (column == kColWinEv && row.win_ev_marked) ? bold_
                                                                                                     : font_;
    case Qt::AccessibleDescriptionRole:
      return column == kColWinEv && row.win_ev_marked ? QStringLiteral("期待値が基準以上") : QVariant();
    case Qt::TextAlignmentRole:
      if (column == kColName)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
      // Every column from the win odds on (win, place, weight, change, fair odds, expected value)
      // is right-aligned.
      if (column >= kColWin)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return Qt::AlignCenter;
    default:
      return {};
  }
}

QVariant DenmaModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
    return {};
  if (role == Qt::FontRole)
    return font_;
  if (role != Qt::DisplayRole)
    return {};
  const int selection = SelectionColumnOf(section);
  if (selection >= 0) {
    const SelectionLayout& layout = card_.selection().layout();
    // A selection column shows the layout's caption, or a blank header while the layout hides it.
    return layout.shown[static_cast<size_t>(selection)]
               ? ToQt(layout.captions[static_cast<size_t>(selection)])
               : QString();
  }
  return QString::fromUtf8(kHeaders[section]);
}

Qt::ItemFlags DenmaModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const int column = index.column();
  // kColFrameCheck has a box in data(), but it maps to no selection column, so the user cannot
  // check it here.
  if (SelectionColumnOf(column) >= 0 && HasCheckBox(column, index.row()))
    flags |= Qt::ItemIsUserCheckable;
  if (column == kColMark)
    flags |= Qt::ItemIsEditable;
  return flags;
}

bool DenmaModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount())
    return false;
  const int horse = HorseOfRow(index.row());
  if (role == Qt::CheckStateRole) {
    const int selection = SelectionColumnOf(index.column());
    if (selection < 0 || !HasCheckBox(index.column(), index.row()))
      return false;
    const bool checked = value.toInt() == Qt::Checked;
    const bool accepted = card_.selection().ClickCheckBox(selection, horse, checked);
    // The repaint runs even on refusal, so the view redraws the card's real state and the box just
    // clicked reverts.
    TicksChanged();  // a refused tick is taken back, accepted ones may clear others
    if (accepted)
      emit SelectionChanged();
    return accepted;
  }
  if (role == Qt::EditRole && index.column() == kColMark) {
    const int mark = MarkFromText(FromQt(value.toString()));
    if (mark < 0)
      return false;
    // MarksEdited is emitted before ChooseMark and only for a real change; SelectionChanged
    // follows any valid mark, even an unchanged one.
    if (mark != card_.marks()[static_cast<size_t>(horse)])
      emit MarksEdited();
    card_.ChooseMark(horse, mark);
    TicksChanged();
    emit SelectionChanged();
    return true;
  }
  return false;
}

// ---- Delegate

void DenmaDelegate::SetNameLayout(const QFont& bold, int column_width) {
  QFont normal = bold;
  normal.setBold(false);
  const QFontMetrics bold_metrics(bold);
  // tail is the widest sex-age text in the regular font, plus the gap, plus "B" in bold.
  const int tail = QFontMetrics(normal).horizontalAdvance(QStringLiteral("牝10")) + kBlinkersGap +
                   bold_metrics.horizontalAdvance('B');
  const int longest_name = bold_metrics.horizontalAdvance(QString(kLongestHorseName, QChar(0x30F2)));
  // The indent is room for the longest name plus a gap, capped so the tail still fits, and never
  // below 0. For example, with a longest name of 150, a tail of 40 and a width of 200, the indent
  // is min(154, 156) = 154; at a width of 180 it is min(154, 136) = 136.
  indent_ = std::max(0, std::min(longest_name + kNameGap, column_width - kNameCellPadding * 2 - tail));
}

double DenmaDelegate::NameScale(const QString& name, const QFont& bold) const {
  const int width = QFontMetrics(bold).horizontalAdvance(name);
  // The room is at least 1 to avoid a zero scale. For example, with room 132 and a name 165 wide,
  // the scale is 0.8.
  const int room = std::max(1, indent_ - kNameGap);
  return width > room ? static_cast<double>(room) / width : 1.0;
}

void DenmaDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  if (index.column() != DenmaModel::kColName) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem plain = option;
  initStyleOption(&plain, index);
  plain.text.clear();
  // The style draws the background and selection with the text cleared, so the three parts below
  // are the only text in the cell.
  QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
  const QRect area = option.rect.adjusted(kNameCellPadding, 0, -kNameCellPadding, 0);
  QFont bold = index.data(Qt::FontRole).value<QFont>();
  QFont normal = bold;
  normal.setBold(false);
  painter->save();
  painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                        : Qt::black);
  painter->setFont(bold);
  const QString name = index.data(Qt::DisplayRole).toString();
  const double scale = NameScale(name, bold);
  painter->save();
  painter->translate(area.left(), 0);
  painter->scale(scale, 1);
  // In scaled coordinates the rectangle is indent / scale wide, so after scaling it covers indent
  // pixels and the name cannot reach the sex-age text.
  painter->drawText(QRect(0, area.top(), static_cast<int>(std::ceil(indent_ / scale)), area.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, name);
  painter->restore();
  painter->setFont(normal);
  const QString sex_age = index.data(DenmaModel::kSexAgeRole).toString();
  painter->drawText(area.adjusted(indent_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, sex_age);
  // The blinkers mark starts one gap after the end of the sex-age text.
  const int after = indent_ + QFontMetrics(normal).horizontalAdvance(sex_age) + kBlinkersGap;
  painter->setFont(bold);
  painter->drawText(area.adjusted(after, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(DenmaModel::kBlinkersRole).toString());
  painter->restore();
}

QWidget* DenmaDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  if (index.column() != DenmaModel::kColMark)
    return QStyledItemDelegate::createEditor(parent, option, index);
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QStringLiteral("cboShirushi"));
  combo->setAccessibleName(QStringLiteral("印"));
  // Items are added in mark order, so a combo index equals the mark number; setEditorData relies
  // on this.
  for (int mark = 0; mark < kMarkCount; ++mark)
    combo->addItem(ToQt(MarkText(mark)));
  // A choice is taken at once, as the grid's drop-down list does.
  connect(combo, &QComboBox::activated, this, [this, combo] {
    // createEditor is const but emitting signals is not, hence the cast.
    auto* self = const_cast<DenmaDelegate*>(this);
    emit self->commitData(combo);
    emit self->closeEditor(combo);
  });
  return combo;
}

void DenmaDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // An unreadable mark text (MarkFromText below 0) selects the first item.
    combo->setCurrentIndex(std::max(0, MarkFromText(FromQt(index.data(Qt::EditRole).toString()))));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void DenmaDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // The chosen text goes to setData, which parses it back with MarkFromText.
    model->setData(index, combo->currentText(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace turfline
