#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <array>
#include <vector>

#include "betting/DenmaCard.h"
#include "race/OddsDrift.h"

// The runner grid grdDenmaMain as a table model over the race card: one row per runner, the 20 columns
// of the card and the two value columns. Texts and colours come from the rows the card built (Refresh), ticks
// and marks from the card itself. A check box click or a mark chosen goes to the card's rules; when the
// combinations must be rebuilt the model says so through SelectionChanged. REQUIRES: the card outlives the
// model.
namespace turfline {

class DenmaModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    kColFrameCheck = 0,
    kColFrame,
    kColHorse,
    kColFirst,   // position column A
    kColSecond,  // B
    kColThird,   // C
    kColFrame1,  // F1, merged over the frame
    kColFrame2,  // F2
    kColName,
    kColSilks,
    kColJockey,
    kColCarried,
    kColTrainer,
    kColRank,
    kColIndex,
    kColMark,
    kColWin,
    kColPlace,
    kColWeight,
    kColChange,
    kColFairOdds,  // value columns, shown by the settings
    kColWinEv,
    kColumnCount
  };
  // The sex-age text of the name cell (drawn at an indent by the delegate) and its blinkers mark.
  static constexpr int kSexAgeRole = Qt::UserRole + 1;
  static constexpr int kBlinkersRole = Qt::UserRole + 2;

  DenmaModel(TDenmaCard& card, QObject* parent);

  // Rows, colours and pictures of the race on the card; one reset.
  void Refresh(std::vector<QPixmap> silks, const std::array<FrameColors, 9>& frame_colors, int index_color);
  // The ticks and marks changed in the card (a rule ran): every check and mark cell repainted.
  void TicksChanged();
  // The value cells read again from the card (its marks changed).
  void ValuesChanged();
  void SetFontPoints(int points);
  // The drift of each runner's win odds (index: horse number): an arrow beside the odds.
  void SetDrift(std::vector<OddsDrift> drift);

  // The selection column (kColumnA … kColumnF2) of a grid column, or -1.
  static int SelectionColumnOf(int column);
  int HorseOfRow(int row) const { return row + 1; }
  const std::vector<DenmaRow>& rows() const { return rows_; }
  const QFont& bold_font() const { return bold_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  // An accepted tick, or a mark: the combinations must be rebuilt.
  void SelectionChanged();
  void MarksEdited();

 private:
  bool HasCheckBox(int column, int row) const;
  QVariant Foreground(int column, const DenmaRow& row) const;
  QString Text(int column, const DenmaRow& row) const;

  TDenmaCard& card_;
  std::vector<DenmaRow> rows_;
  std::vector<OddsDrift> drift_;
  std::vector<QPixmap> silks_;
  std::array<FrameColors, 9> frame_colors_{};
  int index_color_ = 0;
  QFont font_;
  QFont bold_;
};

// Paints the name cell (bold name, the sex-age text at one indent per display, then "B") and edits the marks
// column with a drop-down list of the seven marks.
class DenmaDelegate final : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Sets the sex-age indent for a name column of this width in this bold font: room for the longest
  // name, unless that would push the widest sex-age text and "B" out of the cell.
  void SetNameLayout(const QFont& bold, int column_width);
  int sex_age_indent() const { return indent_; }
  // The horizontal scale the name is drawn with: 1 when it fits before the sex-age text with a gap,
  // less when a long name in a narrow column is squeezed to fit (never clipped or run into it).
  double NameScale(const QString& name, const QFont& bold) const;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  int indent_ = 0;
};

// 0x00BBGGRR as a Qt colour.
QColor QtColor(int bgr);

}  // namespace turfline
