#pragma once

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include "acquisition/Startup.h"
#include "foundation/Config.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The small windows of the main program: the progress window "処理中", the alarm dialogs, the splash,
// the version dialog and the settings dialog of our data links. Each is owned by the window that shows it.
namespace turfline {

inline constexpr const char* kProgramVersionText = "Ver.1.1.3";

// The log memo and the three-panel status bar of the windows that run long work (import, rebuild).
class TWorkLog final : public QWidget {
  Q_OBJECT
 public:
  explicit TWorkLog(QWidget* parent);
  QPlainTextEdit* memo() const { return memLog_; }
  // The status bar; it is laid out by the window that shows it.
  QWidget* status_bar() const { return status_bar_; }
  void AddLog(std::string_view line);
  void SetStatus(int panel, std::string_view text);  // 1–3, others ignored

 private:
  QPlainTextEdit* memLog_;
  QWidget* status_bar_;
  QLabel* panels_[3];
};

// "処理中": a message, an optional bar and an optional cancel button that sets the cancel flag. While the
// button shows, the cursor is the arrow inside the window and the hourglass elsewhere, so the button can
// be found while the work runs.
class TfrmProgress final : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmProgress(QWidget* parent);
  void ShowProgress(const QString& message, bool bar, bool cancel);
  void SetPosition(int maximum, int position);
  bool cancelled() const { return cancelled_; }
  QString message() const;

 protected:
  void hideEvent(QHideEvent* event) override;

 private slots:
  void btnCancelClick() { cancelled_ = true; }
  void timCursorTimer();

 private:
  QLabel* lblMessage_;
  QLabel* lblMessage2_;
  QProgressBar* barProgress_;
  QPushButton* btnCancel_;
  QTimer timCursor_;
  bool cursor_overridden_ = false;
  bool cancelled_ = false;
};

// The two- and three-button alarm dialog; exec() answers the index of the pressed button, -1 when closed.
class TfrmAlarm final : public QDialog {
  Q_OBJECT
 public:
  TfrmAlarm(const AlarmDialog& dialog, QWidget* parent);
  int pressed() const { return pressed_; }

 private:
  int pressed_ = -1;
};

// The splash: shown at least two seconds, closed once the start-up is finished as well.
class TfrmSplash final : public QWidget {
  Q_OBJECT
 public:
  TfrmSplash(QWidget* parent, int minimum_ms);
  void SetStatus(const QString& text);
  QString status() const;
  // The start-up is done; the splash closes now or when its minimum time is over.
  void MarkStartupFinished();

 signals:
  void Finished();

 private:
  void CloseWhenDone();

  QLabel* lblStatus_;
  QTimer minimum_;
  bool startup_finished_ = false;
  bool timer_fired_ = false;
};

// "バージョン情報".
class TfrmAbout final : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent);
};

// The settings dialog of one data link: its version and storage folder, and the feed folder it serves,
// which the user chooses here (empty: the link is not installed). OK writes the settings file.
class TfrmLinkSettings final : public QDialog {
  Q_OBJECT
 public:
  TfrmLinkSettings(TConfig& config, bool local, QWidget* parent);

 private slots:
  void btnBrowseClick();
  void btnOKClick();

 private:
  TConfig& config_;
  bool local_;
  QLineEdit* edtFeedFolder_;
};

}  // namespace turfline
