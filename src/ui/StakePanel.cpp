/*
 * Builds the distribution panel's two plan radio buttons, three digit edits and release button,
 * and moves a DistributionChoice between them. ShowSettings fills the edits, checks a radio button
 * and then calls ShowMode, which enables only the chosen plan's edit. ReadInto works the other way
 * and leaves the mode alone when neither radio button here is checked. The Kelly fraction is held
 * as a ratio but edited as a whole per cent.
 */
#include "ui/StakePanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "ui/QtUserDialogs.h"

namespace turfline {

TStakePanel::TStakePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlStake"));
  radHaibunMokuhyo = MakeRadio(QStringLiteral("目標利益(&I)"), QStringLiteral("radHaibunMokuhyo"), this);
  radHaibunKelly = MakeRadio(QStringLiteral("ケリー(&X)"), QStringLiteral("radHaibunKelly"), this);
  edtHaibunMokuhyo = MakeDigitsEdit(QStringLiteral("edtHaibunMokuhyo"), QStringLiteral("目標利益"), 8, this);
  edtKellyHiritsu = MakeDigitsEdit(QStringLiteral("edtKellyHiritsu"), QStringLiteral("ケリー比率"), 3, this);
  edtHaibunSaitei = MakeDigitsEdit(QStringLiteral("edtHaibunSaitei"), QStringLiteral("最低金額"), 6, this);
  auto* minimum = new QLabel(QStringLiteral("最低金額(&1)："), this);
  minimum->setBuddy(edtHaibunSaitei);
  btnKoteiKaijo = MakeButton(QStringLiteral("固定解除(&2)"), QStringLiteral("btnKoteiKaijo"), this);
  btnKoteiKaijo->setToolTip(QStringLiteral("手入力で固定した金額をすべて配分に戻す"));

  // Three short rows under THaibun's two; the card places the release button beside them.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(radHaibunMokuhyo, 0, 0);
  layout->addWidget(edtHaibunMokuhyo, 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("円"), this), 0, 2);
  layout->addWidget(radHaibunKelly, 1, 0);
  layout->addWidget(edtKellyHiritsu, 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2);
  layout->addWidget(minimum, 2, 0);
  layout->addWidget(edtHaibunSaitei, 2, 1);
  layout->addWidget(new QLabel(QStringLiteral("円"), this), 2, 2);
  // The tab chain runs down the grid, each radio button then its edit. The release button is not
  // part of this chain.
  setTabOrder(radHaibunMokuhyo, edtHaibunMokuhyo);
  setTabOrder(edtHaibunMokuhyo, radHaibunKelly);
  setTabOrder(radHaibunKelly, edtKellyHiritsu);
  setTabOrder(edtKellyHiritsu, edtHaibunSaitei);
}

void TStakePanel::ShowSettings(const DistributionChoice& stored) {
  edtHaibunMokuhyo->setText(QString::number(stored.target));
  // The stored ratio becomes a per cent: 0.25 shows as 25. lround rounds halves away from zero, so
  // 0.125 becomes 12.5 and shows as 13.
  edtKellyHiritsu->setText(QString::number(std::lround(stored.kelly.fraction * 100)));
  edtHaibunSaitei->setText(QString::number(stored.minimum));
  // Any other mode, such as the two plans of THaibun, leaves both radio buttons here as they were.
  if (stored.mode == DistributionChoice::kTargetProfit)
    radHaibunMokuhyo->setChecked(true);
  else if (stored.mode == DistributionChoice::kKelly)
    radHaibunKelly->setChecked(true);
  ShowMode();
}

void TStakePanel::ShowMode() {
  edtHaibunMokuhyo->setEnabled(radHaibunMokuhyo->isChecked());
  edtKellyHiritsu->setEnabled(radHaibunKelly->isChecked());
}

bool TStakePanel::ModeChosen() const {
  return radHaibunMokuhyo->isChecked() || radHaibunKelly->isChecked();
}

void TStakePanel::ReadInto(DistributionChoice& choice) const {
  // When neither radio button is checked, choice.mode keeps its value, but the target, minimum and
  // fraction are still overwritten.
  if (radHaibunMokuhyo->isChecked())
    choice.mode = DistributionChoice::kTargetProfit;
  else if (radHaibunKelly->isChecked())
    choice.mode = DistributionChoice::kKelly;
  choice.target = NumberIn(edtHaibunMokuhyo);
  choice.minimum = NumberIn(edtHaibunSaitei);
  // The division is done in double, so an entry of 5 gives 0.05 and 25 gives 0.25.
  choice.kelly.fraction = static_cast<double>(NumberIn(edtKellyHiritsu)) / 100;
}

QLineEdit* TStakePanel::FieldOf(NaviFocus focus) const {
  switch (focus) {
    case NaviFocus::kTarget:
      return edtHaibunMokuhyo;
    case NaviFocus::kKellyFraction:
      return edtKellyHiritsu;
    // The minimum field is never returned here. Any other focus gives null, and the caller must
    // check for it.
    default:
      return nullptr;
  }
}

}  // namespace turfline
