/*
 * Builds and drives the index rebuild dialog: the constructor lays out the choice boxes, the work
 * log and the Exec, Stop and Close buttons, and btnExecClick hands the ticked choices to
 * ExecIndexRemake as one job of the shared job host. The dialog is both the progress sink and the
 * cancel query of that run. Reports made on the job's thread are queued through calls_ and flushed
 * after the job returns. stop_ is read through IsCancelled and set by the Stop button or by the
 * job host's cancel hook. running_ refuses a second Exec and keeps reject from closing the window
 * mid-run.
 */
#include "ui/FormIndexRemake.h"

#include <QCheckBox>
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

// Serves both as the window title and as the place name of this dialog's log entries.
constexpr const char* kCaption = "インデックス再作成";

}  // namespace

TfrmIndexRemake::TfrmIndexRemake(TReadStructure& reader, TErrorLog& log, IUserDialogs& dialogs,
                                 QWidget* parent, TJobHost& jobs)
    : QDialog(parent), reader_(reader), log_(log), dialogs_(dialogs), jobs_(jobs), builder_(reader) {
  setObjectName(QStringLiteral("frmIndexRemake"));
  setWindowTitle(QString::fromUtf8(kCaption));
  log_.AddInfo(kCaption, "生成");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("作成対象"), this);
  auto* group_layout = new QHBoxLayout(group);
  chkSetupRACE_ = MakeCheckBox(QStringLiteral("レース情報"), QStringLiteral("chkSetupRACE"), group);
  chkSetupDIFF_ = MakeCheckBox(QStringLiteral("蓄積情報"), QStringLiteral("chkSetupDIFF"), group);
  // These two change nothing; there is no index of their own to rebuild.
  QCheckBox* slop = MakeCheckBox(QStringLiteral("坂路調教"), QStringLiteral("chkSetupSLOP"), group);
  QCheckBox* blod = MakeCheckBox(QStringLiteral("血統情報"), QStringLiteral("chkSetupBLOD"), group);
  // Only the race and diff boxes start ticked, and only those two are read when a run starts.
  chkSetupRACE_->setChecked(true);
  chkSetupDIFF_->setChecked(true);
  for (QCheckBox* box : {chkSetupRACE_, chkSetupDIFF_, slop, blod})
    group_layout->addWidget(box);
  layout->addWidget(group);
  log_view_ = new TWorkLog(this);
  layout->addWidget(log_view_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnExec_ = MakeButton(QStringLiteral("実行(&E)"), QStringLiteral("btnExec"), this);
  btnStop_ = MakeButton(QStringLiteral("中止(&S)"), QStringLiteral("btnStop"), this);
  btnClose_ = MakeButton(QStringLiteral("閉じる(&C)"), QStringLiteral("btnClose"), this);
  for (QPushButton* button : {btnExec_, btnStop_, btnClose_})
    buttons->addWidget(button);
  layout->addLayout(buttons);
  // The log view's own status bar sits under the buttons, so SetStatus panels show at the foot of
  // the window.
  layout->addWidget(log_view_->status_bar());
  setMinimumSize(520, 400);
  connect(btnExec_, &QPushButton::clicked, this, &TfrmIndexRemake::btnExecClick);
  connect(btnStop_, &QPushButton::clicked, this, &TfrmIndexRemake::btnStopClick);
  connect(btnClose_, &QPushButton::clicked, this, &TfrmIndexRemake::btnCloseClick);
}

void TfrmIndexRemake::btnExecClick() {
  // A click during this dialog's run, or while any other job of the program is busy, does nothing.
  if (running_ || jobs_.busy())
    return;
  dialogs_.SetBusyCursor(true);
  btnExec_->setEnabled(false);
  btnClose_->setEnabled(false);
  // Clears a Stop pressed while idle, which would otherwise cancel the new run at once.
  stop_ = false;
  running_ = true;
  IndexRemakeChoices choices;
  choices.race = chkSetupRACE_->isChecked();
  choices.diff = chkSetupDIFF_->isChecked();
  // The lambda holds choices by reference, so choices must stay alive until the job has run.
  const auto run = [this, &choices] {
    last_result_ = ExecIndexRemake(choices, reader_.config(), builder_, *this, *this);
  };
  // The third argument is the host's cancel hook; it sets the same flag the builder polls through
  // IsCancelled.
  jobs_.Run("インデックス再作成", run, [this] { stop_ = true; });
  // Delivers log lines and statuses still queued from the job before the buttons come back.
  calls_.Flush();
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

void TfrmIndexRemake::reject() {
  // Esc and the close button alike: the window stays, and stays modal, while the run pumps messages.
  if (running_)
    return;
  QDialog::reject();
}

// A run on a job's thread reports from there: the lines and the latest status are queued to the window.

void TfrmIndexRemake::AddLog(std::string_view line) {
  // The view is copied into a std::string because the caller's text may be gone by the time the
  // queued call runs.
  calls_.Call(TQueuedCalls::kNoKey, [this, line = std::string(line)] { log_view_->AddLog(line); });
}

void TfrmIndexRemake::SetStatus(int panel, std::string_view text) {
  // Keyed by panel number, where log lines use kNoKey.
  calls_.Call(panel, [this, panel, text = std::string(text)] { log_view_->SetStatus(panel, text); });
}

void TfrmIndexRemake::ProcessMessages() {
  // The window's events run on their own thread while the job rebuilds: nothing to pump here.
}

}  // namespace turfline
