/*
 * Drives the backtest window as a user would: a JSON rule is typed in, and Run starts a job on the
 * job runner. Once the jobs have finished, the result grid, the profit curve, the summary and the
 * CSV export are checked against the day StoreWinDay stores. A rule with an unknown field must be
 * named in a warning, and no job may start.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include "JobWait.h"
#include "MnemonicCheck.h"
#include "backtest/BacktestFixture.h"
#include "ui/FormBacktest.h"
#include "ui/QtUserDialogs.h"

namespace turfline::testing {
namespace {

// One day, flat 100 yen per bet on bet type 1. The expected rows show two races: one lost, one
// returning 250.
constexpr const char* kWinRule = R"({"from": "20240316", "to": "20240316", "bet_type": 1, "method": 0,
  "select": {"favourites": 1}, "stake": {"mode": "flat", "yen": 100}})";

class BacktestWindowTest : public BacktestFixture {
 protected:
  // The CSV path callback reads csv_path_ only when the export asks for it, so the test can set
  // the path after building the window.
  std::unique_ptr<TfrmBacktest> Window() {
    return std::make_unique<TfrmBacktest>(BacktestServices{dir_.path(), DefaultFileSystem(), config_, log_,
                                                           dialogs_, host_,
                                                           [this] { return ToQt(csv_path_); }});
  }
  static QString Cell(const QTableWidget* grid, int row, int column) {
    return grid->item(row, column)->text();
  }

  TJobRunner runner_;
  TJobHost host_{runner_, nullptr};
  std::string csv_path_;
};

TEST_F(BacktestWindowTest, RunAsAJobShowsTheTablesAndTheCurveAndExportsEveryBet) {
  StoreWinDay();
  auto window = Window();
  ExpectMnemonicsUnique(*window);
  EXPECT_FALSE(window->btnCsv()->isEnabled());
  window->edtRule()->setPlainText(QString::fromUtf8(kWinRule));
  window->btnRun()->click();
  // Right after the click the job is still running, so Run is disabled and Cancel enabled until
  // WaitForJobs returns.
  EXPECT_TRUE(runner_.busy());
  EXPECT_FALSE(window->btnRun()->isEnabled());
  EXPECT_TRUE(window->btnCancel()->isEnabled());
  WaitForJobs(host_);
  QCoreApplication::processEvents();  // the last progress step
  EXPECT_TRUE(window->btnRun()->isEnabled());
  EXPECT_EQ(window->pbrProgress()->value(), window->pbrProgress()->maximum());

  // The whole, the two courses, the year and the bet type.
  const QTableWidget* grid = window->grdResults();
  const struct {
    const char* kind;
    const char* races;
    const char* stake;
    const char* returned;
    const char* profit;
  } rows[] = {{"全体", "2", "200", "250", "50"},
              {"東京", "1", "100", "0", "-100"},
              {"中山", "1", "100", "250", "150"},
              {"2024年", "2", "200", "250", "50"},
              {"単勝", "2", "200", "250", "50"}};
  ASSERT_EQ(grid->rowCount(), static_cast<int>(std::size(rows)));
  // Columns checked are 0 kind, 1 races, 3 stake, 4 returned and 5 profit; column 2 is not
  // compared.
  for (int r = 0; r < grid->rowCount(); ++r) {
    SCOPED_TRACE(rows[r].kind);
    EXPECT_EQ(Cell(grid, r, 0), QString::fromUtf8(rows[r].kind));
    EXPECT_EQ(Cell(grid, r, 1), QString::fromUtf8(rows[r].races));
    EXPECT_EQ(Cell(grid, r, 3), QString::fromUtf8(rows[r].stake));
    EXPECT_EQ(Cell(grid, r, 4), QString::fromUtf8(rows[r].returned));
    EXPECT_EQ(Cell(grid, r, 5), QString::fromUtf8(rows[r].profit));
  }
  // 250 returned on 200 staked gives 125.0%.
  EXPECT_EQ(Cell(grid, 0, 6), QStringLiteral("125.0%"));
  EXPECT_EQ(Cell(grid, 0, 7), QStringLiteral("50.0%"));
  // One point per bet, in order: -100 after the lost Tokyo bet, then +150 brings the total to 50.
  // The fall from 0 to -100 is the 100-yen drawdown in the summary.
  ASSERT_EQ(window->curve()->count(), 2);
  EXPECT_EQ(window->curve()->at(0).y(), -100);
  EXPECT_EQ(window->curve()->at(1).y(), 50);
  EXPECT_TRUE(window->lblSummary()->text().contains(QStringLiteral("最大ドローダウン 100円")));

  csv_path_ = dir_.Path("bets.csv");
  ASSERT_TRUE(window->btnCsv()->isEnabled());
  window->btnCsv()->click();
  const std::string csv = ReadFileBytes(csv_path_);
  // Three newlines fit a header line plus one line for each of the two bets.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].kind, DialogKind::kInformation);
  EXPECT_EQ(dialogs_.shown()[0].text, "CSVファイルを保存しました\r\n" + csv_path_);
}

// The rule is rejected before any job is queued, so the runner stays idle and Run stays enabled.
// The only dialog is the warning naming the field.
TEST_F(BacktestWindowTest, ARuleThatCannotBeReadIsNamedAndNothingRuns) {
  auto window = Window();
  window->edtRule()->setPlainText(QStringLiteral(R"({"from": "20240316", "colour": "red"})"));
  window->btnRun()->click();
  EXPECT_FALSE(runner_.busy());
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].kind, DialogKind::kWarning);
  EXPECT_EQ(dialogs_.shown()[0].text, R"(rule field "colour": unknown field)");
  EXPECT_TRUE(window->btnRun()->isEnabled());
}

}  // namespace
}  // namespace turfline::testing
