#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backtest/Backtest.h"
#include "backtest/BacktestRule.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"
#include "ui/JobHost.h"
#include "ui/ProfitChart.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// TfrmBacktest, "バックテスト": the rule as JSON text, its run as a job of the workstation with progress
// and cancel, the results per course, year and bet type, the running profit as a curve and every bet as
// CSV. The rule and the run are the backtest room's; this window reads the text and shows the results.
// REQUIRES: the services outlive the window.
namespace turfline {

struct BacktestServices {
  std::string home;  // the program folder
  IFileSystem& fs;
  TConfig& config;
  TErrorLog& log;
  IUserDialogs& dialogs;
  TJobHost& jobs;
  std::function<QString()> choose_csv_path;  // null: the save dialog; an empty answer cancels
};

class TfrmBacktest final : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmBacktest(BacktestServices services, QWidget* parent = nullptr);

  QPlainTextEdit* edtRule() const { return edtRule_; }
  QPushButton* btnRun() const { return btnRun_; }
  QPushButton* btnCancel() const { return btnCancel_; }
  QPushButton* btnCsv() const { return btnCsv_; }
  QProgressBar* pbrProgress() const { return pbrProgress_; }
  QTableWidget* grdResults() const { return grdResults_; }
  QLabel* lblSummary() const { return lblSummary_; }
  const QLineSeries* curve() const { return chart_->curve(); }

 public slots:
  void btnRunClick();
  void btnCancelClick();
  void btnCsvClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowResults();
  void SetRunning(bool running);

  BacktestServices services_;
  std::optional<BacktestRule> rule_;
  std::shared_ptr<BacktestOutcome> outcome_;  // the last run's; shared with the job while it runs
  QPlainTextEdit* edtRule_ = nullptr;
  QPushButton* btnRun_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  QPushButton* btnCsv_ = nullptr;
  QProgressBar* pbrProgress_ = nullptr;
  QTableWidget* grdResults_ = nullptr;
  QLabel* lblSummary_ = nullptr;
  QLabel* lblNote_ = nullptr;
  TProfitChart* chart_ = nullptr;
};

}  // namespace turfline
