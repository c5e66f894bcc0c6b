#pragma once

#include <QDialog>
#include <memory>

#include "ui/CommonDialogs.h"
#include "ui/JobHost.h"
#include "workstation/Links.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The stored-data import windows over TImportDriver: the central TfrmJVLink and the local TfrmNVLink. The
// window shows the workstation's stack of its link (TLinkStack) and reports the driver's progress in its
// log, bars, counters and status panels. Besides importing it serves the start-up link check, the link's
// storage folder and error texts, and the link's real-time fetches. A run is one of the program's jobs, on
// a job's thread: its reports are queued to the window, which repaints and takes 中止 meanwhile. The
// reader, settings and log outlive the window.
namespace turfline {

struct ImportWindowServices {
  TConfig& config;
  TErrorLog& log;
  IUserDialogs& dialogs;
  IFileSystem& fs;
  TReadStructure& reader;
  // The program's jobs: a run is one, on its own thread, refused while another runs.
  TJobHost& jobs;
};

class TfrmImport : public QDialog, public IImportSink {
  Q_OBJECT
 public:
  // The window shows the kind's stack and takes its reports through relay while it exists.
  TfrmImport(bool local, TLinkStack& stack, TImportSinkRelay& relay, ImportWindowServices services,
             QWidget* parent);
  ~TfrmImport() override;

  TImportDriver& driver() { return stack_->driver(); }
  TRealtimeFetch& realtime() { return stack_->fetch(); }
  // The reflector's report of each record (the start-up splash); an empty function ends it.
  void SetSplashHook(std::function<void(std::string_view)> hook) {
    stack_->tables().SetSplashHook(std::move(hook));
  }
  bool running() const { return running_; }
  // The controls as the driver takes them.
  ImportChoices Choices() const;

  // IImportSink
  void AddLog(std::string_view line) override;
  void SetStatus(int panel, std::string_view text) override;
  void SetTotalCount(int64_t count) override;
  void SetCurrentCount(int64_t count) override;
  void ProcessMessages() override;
  void SetDownloadBar(int64_t maximum, int64_t position) override;
  void SetReadBar(int64_t maximum, int64_t position) override;
  void ClearCounts() override;
  void Sleep(int milliseconds) override;

 signals:
  // After every run, whatever its outcome ("設定変更の即時反映").
  void ImportFinished();

 public slots:
  void btnExecDownloadClick();
  void btnStopClick();
  void btnCloseClick();
  void rgrShoriKubunClick();

 protected:
  // Esc and the close button: refused while a run goes on; otherwise the closing step, then hidden.
  void reject() override;

 private:
  void BuildControls();
  void ShowChoices(const ImportChoices& choices);
  // Puts the focus on the control of a refused choice.
  void FocusRefused(const RefusedChoice& refused);

  bool local_;
  ImportWindowServices services_;
  TLinkStack* stack_ = nullptr;
  TImportSinkRelay& relay_;
  bool running_ = false;
  // 中止 during a run on a job's thread; the run takes it at its next pause for messages.
  std::atomic<bool> stop_ = false;
  TQueuedCalls calls_{this};

  QTabWidget* tabs_;
  QRadioButton* kinds_[3];
  QLabel* txtShoriKubun_;
  QGroupBox* grpSabun_;
  QGroupBox* grpKobetsuSettei_;
  QGroupBox* grpSetup_;
  QCheckBox* kobetsu_[kBoxCount];
  QLineEdit* kobetsu_date_[kBoxCount];
  QLineEdit* kobetsu_time_[kBoxCount];
  QCheckBox* setup_[4];
  QLineEdit* edtStartYear_;
  QLineEdit* edtStartMonth_;
  QCheckBox* chkOptionSetup_;
  QCheckBox* chkNotGetOdds_;
  TWorkLog* log_view_;
  QProgressBar* barDL_;
  QProgressBar* barRead_;
  QLineEdit* txtTotalReadCount_;
  QLineEdit* txtReadingCount_;
  QPushButton* btnExecDownload_;
  QPushButton* btnStop_;
  QPushButton* btnClose_;
};

class TfrmJVLink final : public TfrmImport {
  Q_OBJECT
 public:
  TfrmJVLink(TLinkStack& stack, TImportSinkRelay& relay, ImportWindowServices services, QWidget* parent)
      : TfrmImport(false, stack, relay, services, parent) {}
};

class TfrmNVLink final : public TfrmImport {
  Q_OBJECT
 public:
  TfrmNVLink(TLinkStack& stack, TImportSinkRelay& relay, ImportWindowServices services, QWidget* parent)
      : TfrmImport(true, stack, relay, services, parent) {}
};

}  // namespace turfline
