#pragma once

#include <QWidget>

#include "betting/NaviList.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

// The distribution group's plans beside 均等買い and 均等払い戻し: 目標利益 with its profit, ケリー with
// its fraction in per cent, the minimum of every bought row, and the release of the rows whose amount
// was typed by hand. The race card puts its radio buttons in one group with the two of THaibun.
namespace turfline {

class TStakePanel final : public QWidget {
  Q_OBJECT
 public:
  explicit TStakePanel(QWidget* parent);

  // The stored choice's target, fraction and minimum, and its radio button when it is one of these plans.
  void ShowSettings(const DistributionChoice& stored);
  // The edit of a chosen plan on, the other off.
  void ShowMode();
  bool ModeChosen() const;
  // The chosen plan (when one of these is chosen), the target, the minimum and the Kelly fraction.
  void ReadInto(DistributionChoice& choice) const;
  // The field a refusal points at; null when none of these.
  QLineEdit* FieldOf(NaviFocus focus) const;

  QRadioButton* radHaibunMokuhyo;
  QRadioButton* radHaibunKelly;
  QLineEdit* edtHaibunMokuhyo;  // profit in yen
  QLineEdit* edtKellyHiritsu;   // per cent of the full Kelly stake
  QLineEdit* edtHaibunSaitei;   // yen per bought row
  QPushButton* btnKoteiKaijo;   // laid out by the card, beside the panel
};

}  // namespace turfline
