#pragma once

#include <QDialog>

#include <atomic>
#include "database/MakeIndex.h"

#include "ui/CommonDialogs.h"
#include "ui/JobHost.h"

class QCheckBox;
class QPushButton;

// "インデックス再作成": sets the rebuild flags of the ticked choices and runs the index builder, with a
// log, a status bar and a stop button. The rebuild is one of the program's jobs, on a job's thread; its
// reports are queued to the window. The reader and settings outlive the window.
namespace turfline {

class TfrmIndexRemake final : public QDialog, public IProgressSink, public ICancelQuery {
  Q_OBJECT
 public:
  // jobs: the program's; a run is one of them, on its own thread.
  TfrmIndexRemake(TReadStructure& reader, TErrorLog& log, IUserDialogs& dialogs, QWidget* parent,
                  TJobHost& jobs);

  bool running() const { return running_; }
  int last_result() const { return last_result_; }

  // IProgressSink / ICancelQuery
  void AddLog(std::string_view line) override;
  void SetStatus(int panel, std::string_view text) override;
  void ProcessMessages() override;
  bool IsCancelled() const override { return stop_; }

 public slots:
  void btnExecClick();
  void btnStopClick();
  void btnCloseClick();

 protected:
  // Esc and the close button: refused while a run goes on.
  void reject() override;

 private:
  TReadStructure& reader_;
  TErrorLog& log_;
  IUserDialogs& dialogs_;
  TJobHost& jobs_;
  TMakeIndex builder_;
  std::atomic<bool> stop_ = false;
  bool running_ = false;
  int last_result_ = 0;
  QCheckBox* chkSetupRACE_;
  QCheckBox* chkSetupDIFF_;
  TWorkLog* log_view_;
  QPushButton* btnExec_;
  QPushButton* btnStop_;
  QPushButton* btnClose_;
  TQueuedCalls calls_{this};
};

}  // namespace turfline
