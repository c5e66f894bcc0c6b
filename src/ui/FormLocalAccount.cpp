/*
 * Shows a note, the local account panel filled from the config and a close button. The panel's
 * balance button asks the vote desk for a fresh balance, and the panel is filled again from the
 * config only when that query returns 0.
 */
#include "ui/FormLocalAccount.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/AccountPanel.h"
#include "ui/QtUserDialogs.h"
#include "voting/NaviVote.h"

namespace turfline {

TfrmLocalAccount::TfrmLocalAccount(TConfig& config, TVoteDesk& desk, QWidget* parent)
    : QDialog(parent), config_(config), desk_(desk) {
  setObjectName(QStringLiteral("frmLocalAccount"));
  setWindowTitle(QStringLiteral("楽天アカウント"));
  auto* note =
      new QLabel(QStringLiteral("地方競馬の投票口座は投票サービス（サンドボックス）がこのパソコンで管理して"
                                "います。\nアカウントとパスワードの入力は要りません。"),
                 this);
  note->setWordWrap(true);
  panel_ = new TAccountPanel(this);
  auto* close = MakeButton(QStringLiteral("閉じる(&C)"), QStringLiteral("btnClose"), this);
  close->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addWidget(panel_);
  layout->addLayout(buttons);
  connect(panel_->btnZandaka(), &QPushButton::clicked, this, &TfrmLocalAccount::btnZandakaClick);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // The first values come from the config as it stands, before any balance query.
  panel_->ShowValues(AccountPanelOf(config_, true));
}

void TfrmLocalAccount::btnZandakaClick() {
  // Any result other than 0 leaves the panel showing its earlier values.
  if (desk_.QueryBalance(true) == 0)
    panel_->ShowValues(AccountPanelOf(config_, true));
}

}  // namespace turfline
