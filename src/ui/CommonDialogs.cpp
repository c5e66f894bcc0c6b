/*
 * Builds the program's small shared windows in Qt: a read-only work log with a three-panel status
 * bar, a modal progress dialog, an alarm dialog of buttons, a splash, a version box and the
 * data-link settings dialog. They share no state; each keeps its widgets as members and answers
 * through slots, signals or accessors. ShowProgress resets what an earlier call left, and the
 * splash closes only after both its minimum time and MarkStartupFinished.
 */
#include "ui/CommonDialogs.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/DataLink.h"
#include "ui/QtUserDialogs.h"

namespace turfline {

// ---- TWorkLog

TWorkLog::TWorkLog(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  memLog_ = new QPlainTextEdit(this);
  memLog_->setObjectName(QStringLiteral("memLog"));
  memLog_->setAccessibleName(QStringLiteral("処理ログ"));
  memLog_->setReadOnly(true);
  layout->addWidget(memLog_);
  // The status bar is a child of the log's parent rather than of the log, and the log's layout
  // never holds it, so whoever owns that parent has to place it.
  status_bar_ = new QWidget(parent);
  auto* status = new QHBoxLayout(status_bar_);
  status->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(status_bar_);
    panels_[i]->setObjectName(QStringLiteral("pnlStatus%1").arg(i + 1));
    panels_[i]->setFrameShape(QFrame::StyledPanel);
    // The first panel keeps its natural width, and the other two share the rest.
    status->addWidget(panels_[i], i == 0 ? 0 : 1);
  }
}

void TWorkLog::AddLog(std::string_view line) {
  memLog_->appendPlainText(ToQt(line));
}

void TWorkLog::SetStatus(int panel, std::string_view text) {
  // Panels count from 1; any other number is ignored.
  if (panel >= 1 && panel <= 3)
    panels_[panel - 1]->setText(ToQt(text));
}

// ---- TfrmProgress

TfrmProgress::TfrmProgress(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmProgress"));
  setWindowTitle(QStringLiteral("処理中"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  lblMessage_ = new QLabel(this);
  lblMessage2_ = new QLabel(this);
  barProgress_ = new QProgressBar(this);
  barProgress_->setAccessibleName(QStringLiteral("進捗"));
  btnCancel_ = MakeButton(QStringLiteral("キャンセル"), QStringLiteral("btnCancel"), this);
  layout->addWidget(lblMessage_);
  layout->addWidget(lblMessage2_);
  layout->addWidget(barProgress_);
  layout->addWidget(btnCancel_, 0, Qt::AlignHCenter);
  setMinimumWidth(320);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);
  timCursor_.setInterval(500);
  connect(&timCursor_, &QTimer::timeout, this, &TfrmProgress::timCursorTimer);
}

void TfrmProgress::ShowProgress(const QString& message, bool bar, bool cancel) {
  // Each call clears an earlier cancel and the second message, and it restarts the bar at 0.
  cancelled_ = false;
  lblMessage_->setText(message);
  lblMessage_->setAccessibleName(message);
  lblMessage2_->hide();
  barProgress_->setValue(0);
  barProgress_->setVisible(bar);
  btnCancel_->setVisible(cancel);
  // The message alone sits lower in the window than above a bar or a button.
  QMargins margins = layout()->contentsMargins();
  margins.setTop(bar || cancel ? 28 : 52);
  layout()->setContentsMargins(margins);
  // The cursor timer runs only while a cancel button is shown.
  if (cancel)
    timCursor_.start();
  else
    timCursor_.stop();
  show();
  raise();
  // Processing events lets the dialog paint even if the caller then works without going back to
  // the event loop.
  QCoreApplication::processEvents();
}

void TfrmProgress::SetPosition(int maximum, int position) {
  barProgress_->setMaximum(maximum);
  barProgress_->setValue(position);
}

QString TfrmProgress::message() const {
  return lblMessage_->text();
}

void TfrmProgress::timCursorTimer() {
  // Each tick shows the arrow over the dialog and the wait cursor anywhere else.
  const Qt::CursorShape shape = frameGeometry().contains(QCursor::pos()) ? Qt::ArrowCursor : Qt::WaitCursor;
  // Only one override is pushed; later ticks change it and hideEvent restores it, which keeps the
  // application's cursor stack balanced.
  if (cursor_overridden_) {
    QApplication::changeOverrideCursor(QCursor(shape));
  } else {
    QApplication::setOverrideCursor(QCursor(shape));
    cursor_overridden_ = true;
  }
}

void TfrmProgress::hideEvent(QHideEvent* event) {
  // Stopping the timer first means no tick can push a new override after the restore.
  timCursor_.stop();
  if (cursor_overridden_) {
    QApplication::restoreOverrideCursor();
    cursor_overridden_ = false;
  }
  QDialog::hideEvent(event);
}

// ---- TfrmAlarm

TfrmAlarm::TfrmAlarm(const AlarmDialog& dialog, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAlarm"));
  setWindowTitle(ToQt(dialog.title));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(ToQt(dialog.text), this);
  text->setObjectName(QStringLiteral("lblMessage"));
  text->setWordWrap(true);
  layout->addWidget(text);
  if (!dialog.note.empty()) {
    auto* note = new QLabel(ToQt(dialog.note), this);
    note->setObjectName(QStringLiteral("lblNote"));
    layout->addWidget(note);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (size_t i = 0; i < dialog.buttons.size(); ++i) {
    auto* button = MakeButton(ToQt(dialog.buttons[i]), QStringLiteral("btnAlarm%1").arg(i + 1), this);
    const int index = static_cast<int>(i);
    // A click stores the button's zero-based index in pressed_ and accepts the dialog.
    connect(button, &QPushButton::clicked, this, [this, index] {
      pressed_ = index;
      accept();
    });
    buttons->addWidget(button);
    // The agreeing button is the last one and the default.
    button->setDefault(i + 1 == dialog.buttons.size());
  }
  layout->addLayout(buttons);
  // A width of 0 or less gives 360.
  setMinimumWidth(dialog.width > 0 ? dialog.width : 360);
}

// ---- TfrmSplash

TfrmSplash::TfrmSplash(QWidget* parent, int minimum_ms)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Other parts of the program look for a splash by this name to report their progress.
  setObjectName(QStringLiteral("frmSplash"));
  // Closing deletes the splash, so nothing may use it after Finished.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(360, 254);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x3d));
  colours.setColor(QPalette::WindowText, Qt::white);
  setPalette(colours);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Turfline"), this);
  QFont big = title->font();
  big.setPointSize(28);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);
  auto* version = new QLabel(QString::fromLatin1(kProgramVersionText), this);
  version->setObjectName(QStringLiteral("lblVersion"));
  version->setAlignment(Qt::AlignCenter);
  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName(QStringLiteral("lblStatus"));
  layout->addStretch();
  layout->addWidget(title);
  layout->addWidget(version);
  layout->addStretch();
  layout->addWidget(lblStatus_);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  minimum_.setSingleShot(true);
  // The splash closes on whichever comes last: this minimum time or MarkStartupFinished.
  connect(&minimum_, &QTimer::timeout, this, [this] {
    timer_fired_ = true;
    CloseWhenDone();
  });
  minimum_.start(minimum_ms);
}

void TfrmSplash::SetStatus(const QString& text) {
  lblStatus_->setText(text);
  // Repainting at once shows the status even while startup work keeps the event loop busy.
  lblStatus_->repaint();
}

QString TfrmSplash::status() const {
  return lblStatus_->text();
}

void TfrmSplash::MarkStartupFinished() {
  startup_finished_ = true;
  CloseWhenDone();
}

void TfrmSplash::CloseWhenDone() {
  // Both flags are needed; whichever event comes first only records itself.
  if (!startup_finished_ || !timer_fired_)
    return;
  // Finished is emitted before close, while the splash still exists.
  emit Finished();
  close();
}

// ---- TfrmAbout

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("バージョン情報"));
  auto* layout = new QVBoxLayout(this);
  auto* picture = new QLabel(QStringLiteral("Turfline"), this);
  QFont big = picture->font();
  big.setPointSize(20);
  big.setBold(true);
  picture->setFont(big);
  picture->setAlignment(Qt::AlignCenter);
  layout->addWidget(picture);
  auto* version = new QLabel(QString::fromLatin1(kProgramVersionText), this);
  version->setAlignment(Qt::AlignCenter);
  layout->addWidget(version);
  auto* ok = MakeButton(QStringLiteral("OK"), QStringLiteral("btnOK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

// ---- TfrmLinkSettings

TfrmLinkSettings::TfrmLinkSettings(TConfig& config, bool local, QWidget* parent)
    : QDialog(parent), config_(config), local_(local) {
  setObjectName(local ? QStringLiteral("frmNVLinkSettings") : QStringLiteral("frmJVLinkSettings"));
  setWindowTitle(local ? QStringLiteral("UmaConnの設定") : QStringLiteral("JV-Linkの設定"));
  // The local flag picks the link's settings and, further down, which feed folder of config is
  // edited.
  const DataLinkSettings settings = local ? LocalLinkSettings(config) : CentralLinkSettings(config);
  auto* layout = new QFormLayout(this);
  auto* version = new QLabel(ToQt(DottedLinkVersion(settings.version)), this);
  version->setObjectName(QStringLiteral("lblVersion"));
  layout->addRow(QStringLiteral("バージョン："), version);
  auto* storage = new QLabel(ToQt(settings.storage_folder), this);
  storage->setObjectName(QStringLiteral("lblStorageFolder"));
  storage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addRow(QStringLiteral("保存場所："), storage);
  edtFeedFolder_ = new QLineEdit(ToQt(local ? config.LocalFeedFolder : config.CentralFeedFolder), this);
  edtFeedFolder_->setObjectName(QStringLiteral("edtFeedFolder"));
  edtFeedFolder_->setAccessibleName(QStringLiteral("データの提供元フォルダ"));
  auto* browse = MakeButton(QStringLiteral("参照(&B)..."), QStringLiteral("btnBrowse"), this);
  auto* row = new QHBoxLayout;
  row->addWidget(edtFeedFolder_);
  row->addWidget(browse);
  auto* label = new QLabel(QStringLiteral("提供元フォルダ(&F)："), this);
  label->setBuddy(edtFeedFolder_);
  layout->addRow(label, row);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = MakeButton(QStringLiteral("OK"), QStringLiteral("btnOK"), this);
  auto* cancel = MakeButton(QStringLiteral("キャンセル"), QStringLiteral("btnCancel"), this);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  layout->addRow(buttons);
  setMinimumWidth(480);
  connect(browse, &QPushButton::clicked, this, &TfrmLinkSettings::btnBrowseClick);
  connect(ok, &QPushButton::clicked, this, &TfrmLinkSettings::btnOKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLinkSettings::btnBrowseClick() {
  const QString folder = QFileDialog::getExistingDirectory(this, windowTitle(), edtFeedFolder_->text());
  // A cancelled folder choice returns empty and leaves the text as it was.
  if (!folder.isEmpty())
    edtFeedFolder_->setText(folder);
}

void TfrmLinkSettings::btnOKClick() {
  (local_ ? config_.LocalFeedFolder : config_.CentralFeedFolder) = FromQt(edtFeedFolder_->text().trimmed());
  // The trimmed folder has just been stored in the field that local_ chose, and saving writes the
  // settings out before the dialog accepts.
  config_.SaveSettings();
  accept();
}

}  // namespace turfline
