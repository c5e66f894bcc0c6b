/*
 * Builds the account group box with five right-aligned value rows and a balance button, fills the
 * rows from AccountPanelValues and reads them back by index.
 */
#include "ui/AccountPanel.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "ui/QtUserDialogs.h"
#include "voting/NaviVote.h"

namespace turfline {

TAccountPanel::TAccountPanel(QWidget* parent) : QGroupBox(QStringLiteral("投票口座情報"), parent) {
  setObjectName(QStringLiteral("grpAccount"));
  auto* layout = new QFormLayout(this);
  const char* const captions[] = {"開始残高：", "本日投資額：", "本日払戻額：", "購入限度額：",
                                  "購入可能件数："};
  for (size_t i = 0; i < lblValues_.size(); ++i) {
    lblValues_[i] = new QLabel(this);
    lblValues_[i]->setObjectName(QStringLiteral("lblAccount%1").arg(i + 1));
    lblValues_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The accessible name drops the caption's last character, its colon.
    lblValues_[i]->setAccessibleName(QString::fromUtf8(captions[i]).chopped(1));
    layout->addRow(QString::fromUtf8(captions[i]), lblValues_[i]);
  }
  btnZandaka_ = MakeButton(QStringLiteral("口座残高取得(&G)"), QStringLiteral("btnZandaka"), this);
  layout->addRow(btnZandaka_);
}

void TAccountPanel::ShowValues(const AccountPanelValues& values) {
  setTitle(ToQt(values.caption));
  // This order must match captions so that each figure lands in its own row.
  const int64_t shown[] = {values.start_balance, values.purchased_today, values.paid_today,
                           values.purchase_limit, values.purchasable_count};
  for (size_t i = 0; i < lblValues_.size(); ++i)
    lblValues_[i]->setText(YenFigure(shown[i]));
}

QString TAccountPanel::Value(int index) const {
  // An index outside 0 to 4 gives an empty string.
  return index >= 0 && index < static_cast<int>(lblValues_.size())
             ? lblValues_[static_cast<size_t>(index)]->text()
             : QString();
}

}  // namespace turfline
