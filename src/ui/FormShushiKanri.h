#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "database/ReadStructure.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "history/HistoryJudge.h"
#include "history/VoteHistory.h"
#include "ui/ProfitChart.h"
#include "ui/ShushiKanriModels.h"
#include "workstation/JobRunner.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableView;

// TfrmShushiKanri, "投票履歴": the period and the 詳細 conditions, the race, ticket and summary grids of a
// search, the period's running profit as a curve and its export as CSV. The search itself is
// TVoteHistory's; this window reads the controls and shows the results. REQUIRES: the services outlive
// the window.
namespace turfline {

struct ShushiKanriServices {
  std::string home;  // the program folder
  IFileSystem& fs;
  TConfig& config;
  TErrorLog& log;
  IUserDialogs& dialogs;
  TReadStructure& reader;
  const IClock& clock;
  std::function<QString()> choose_csv_path;  // null: the save dialog; an empty answer cancels
  // The program's jobs: filing the vote logs (on opening, in 検索 and 照合) is one of them, so it never
  // overlaps a vote or an import; 検索 and 照合 are off while another job runs. Null: no other jobs.
  TJobRunner* jobs = nullptr;
};

class TfrmShushiKanri final : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmShushiKanri(ShushiKanriServices services, QWidget* parent = nullptr);
  ~TfrmShushiKanri() override;

  QLineEdit* edtYY1() const { return date_edits_[0]; }
  QLineEdit* edtMM1() const { return date_edits_[1]; }
  QLineEdit* edtDD1() const { return date_edits_[2]; }
  QLineEdit* edtYY2() const { return date_edits_[3]; }
  QLineEdit* edtMM2() const { return date_edits_[4]; }
  QLineEdit* edtDD2() const { return date_edits_[5]; }
  QCheckBox* chkKaisaiYMDRange() const { return chkKaisaiYMDRange_; }
  QRadioButton* rgrKensakuHoho(int index) const;  // 0 日付, 1 詳細
  QGroupBox* grpShosai() const { return grpShosai_; }
  QComboBox* cboTohyoArea() const { return cboTohyoArea_; }
  QComboBox* cboJomei() const { return cboJomei_; }
  QRadioButton* rgrKakeshiki(int index) const;  // 0 すべて, 1 単勝 … 8 ３連単
  QPushButton* btnKensaku() const { return btnKensaku_; }
  QPushButton* btnCsv() const { return btnCsv_; }
  QPushButton* btnShogo() const { return btnShogo_; }
  QTableView* grdRace() const { return grdRace_; }
  QTableView* grdDetail() const { return grdDetail_; }
  QTableView* grdGokei() const { return grdGokei_; }
  const QLineSeries* curve() const { return chart_view_->curve(); }
  QLabel* lblUnfiled() const { return lblUnfiled_; }

 public slots:
  void btnKensakuClick();
  void btnCsvClick();
  // 照合: what the betting service accepted against the history of the period, ticket by ticket.
  void btnShogoClick();
  void chkKaisaiYMDRangeClick();
  void rgrKensakuHohoClick();
  void cboTohyoAreaChange();
  void grdRaceClick(int row);
  void grdDetailHeaderClick(int section);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildSearchArea(QWidget* area);
  void RestoreSettings();
  void ClearResults();
  void ShowCurve();
  // The period of the date fields; nothing after a warning (the focus on the field at fault).
  std::optional<HistoryPeriod> PeriodOfFields();
  void ShowUnfiled();
  // Runs work, which files the vote logs, as one job; false, and work never runs, while another job runs.
  bool RunFiling(const char* name, const std::function<void()>& work);

  ShushiKanriServices services_;
  TDatabasePayouts payouts_;
  std::unique_ptr<IBettingRecord> record_;  // null without a betting service
  TVoteHistory history_;
  TShushiRaceModel race_model_;
  TShushiDetailModel detail_model_;
  TShushiGokeiModel gokei_model_;
  QLineEdit* date_edits_[6] = {};
  QLabel* lblKara_ = nullptr;
  QLabel* lblUnfiled_ = nullptr;
  QCheckBox* chkKaisaiYMDRange_ = nullptr;
  QButtonGroup* rgrKensakuHoho_ = nullptr;
  QGroupBox* grpShosai_ = nullptr;
  QComboBox* cboTohyoArea_ = nullptr;
  QComboBox* cboJomei_ = nullptr;
  QButtonGroup* rgrKakeshiki_ = nullptr;
  QPushButton* btnKensaku_ = nullptr;
  QPushButton* btnCsv_ = nullptr;
  QPushButton* btnShogo_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QTableView* grdRace_ = nullptr;
  QTableView* grdDetail_ = nullptr;
  QTableView* grdGokei_ = nullptr;
  QSplitter* splitter_ = nullptr;
  TProfitChart* chart_view_ = nullptr;
  bool panes_sized_ = false;  // the splitter's panes get their sizes when first shown
  Qt::SortOrder kaime_order_ = Qt::AscendingOrder;
  int busy_subscription_ = 0;
};

}  // namespace turfline
