#include "ui/FormIndexRemake.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ErrorLog.h"
#include "ui/QtUserDialogs.h"

namespace turfline {

namespace {

constexpr const char* kCaption = "インデックス再作成";

QCheckBox* Check(const QString& caption, const char* name, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setAccessibleName(caption);
  return box;
}

}  // namespace

TfrmIndexRemake::TfrmIndexRemake(TReadStructure& reader, TErrorLog& log, IUserDialogs& dialogs,
                                 QWidget* parent)
    : QDialog(parent), reader_(reader), log_(log), dialogs_(dialogs), builder_(reader) {
  setObjectName(QStringLiteral("frmIndexRemake"));
  setWindowTitle(QString::fromUtf8(kCaption));
  log_.AddInfo(kCaption, "生成");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("作成対象"), this);
  auto* group_layout = new QHBoxLayout(group);
  chkSetupRACE_ = Check(QStringLiteral("レース情報"), "chkSetupRACE", group);
  chkSetupDIFF_ = Check(QStringLiteral("蓄積情報"), "chkSetupDIFF", group);
  // These two change nothing; there is no index of their own to rebuild.
  QCheckBox* slop = Check(QStringLiteral("坂路調教"), "chkSetupSLOP", group);
  QCheckBox* blod = Check(QStringLiteral("血統情報"), "chkSetupBLOD", group);
  chkSetupRACE_->setChecked(true);
  chkSetupDIFF_->setChecked(true);
  for (QCheckBox* box : {chkSetupRACE_, chkSetupDIFF_, slop, blod})
    group_layout->addWidget(box);
  layout->addWidget(group);
  log_view_ = new TWorkLog(this);
  layout->addWidget(log_view_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnExec_ = new QPushButton(QStringLiteral("実行(&E)"), this);
  btnExec_->setObjectName(QStringLiteral("btnExec"));
  btnStop_ = new QPushButton(QStringLiteral("中止(&S)"), this);
  btnStop_->setObjectName(QStringLiteral("btnStop"));
  btnClose_ = new QPushButton(QStringLiteral("閉じる(&C)"), this);
  btnClose_->setObjectName(QStringLiteral("btnClose"));
  for (QPushButton* button : {btnExec_, btnStop_, btnClose_}) {
    button->setAccessibleName(button->text().section(QLatin1Char('('), 0, 0));
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  layout->addWidget(log_view_->status_bar());
  setMinimumSize(520, 400);
  connect(btnExec_, &QPushButton::clicked, this, &TfrmIndexRemake::btnExecClick);
  connect(btnStop_, &QPushButton::clicked, this, &TfrmIndexRemake::btnStopClick);
  connect(btnClose_, &QPushButton::clicked, this, &TfrmIndexRemake::btnCloseClick);
}

void TfrmIndexRemake::btnExecClick() {
  dialogs_.SetBusyCursor(true);
  btnExec_->setEnabled(false);
  btnClose_->setEnabled(false);
  stop_ = false;
  running_ = true;
  ProcessMessages();
  IndexRemakeChoices choices;
  choices.race = chkSetupRACE_->isChecked();
  choices.diff = chkSetupDIFF_->isChecked();
  last_result_ = ExecIndexRemake(choices, reader_.config(), builder_, *this, *this);
  running_ = false;
  stop_ = false;
  btnExec_->setEnabled(true);
  btnClose_->setEnabled(true);
  dialogs_.SetBusyCursor(false);
}

void TfrmIndexRemake::btnStopClick() {
  log_.AddInfo(kCaption, "「キャンセル」ボタン");
  stop_ = true;
}

void TfrmIndexRemake::btnCloseClick() {
  log_.AddInfo(kCaption, "「閉じる」ボタン");
  close();
}

void TfrmIndexRemake::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TfrmIndexRemake::AddLog(std::string_view line) {
  log_view_->AddLog(line);
}

void TfrmIndexRemake::SetStatus(int panel, std::string_view text) {
  log_view_->SetStatus(panel, text);
}

void TfrmIndexRemake::ProcessMessages() {
  QCoreApplication::processEvents();
}

}  // namespace turfline
