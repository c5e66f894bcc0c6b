/*
 * Takes a backtest rule as JSON text, parses it when 実行 is pressed, and runs the backtest as a job
 * on the workstation's job host with a database reader of the job's own. Progress reaches the bar
 * through queued calls, and 中止 only asks the job runner to stop. When the job ends, its completion
 * callback stores the shared outcome and ShowResults fills the grid with overall, per-course,
 * per-year and per-bet-type totals, draws the running profit and writes the summary line.
 * SetRunning keeps the editor and buttons in step with a run, and closeEvent reads the run
 * button's state to tell whether a run is going.
 */
#include "ui/FormBacktest.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "backtest/BacktestReport.h"
#include "database/ReadStructure.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "ui/CsvExport.h"
#include "ui/QtUserDialogs.h"

namespace turfline {
namespace {

// The place name given to the log, the job host and the CSV export.
constexpr const char* kPlace = "バックテスト";

// A rule to start from: the five favourites of every central race of a year in a ３連複 box.
constexpr const char* kStarterRule = R"({
  "from": "20240101",
  "to": "20241231",
  "racing": "central",
  "bet_type": "３連複",
  "method": "ボックス",
  "select": {"favourites": 5},
  "stake": {"mode": "flat", "yen": 100}
})";

// Column indices of the results grid; kColumns (8) sizes both the table and the cells array built
// per row.
enum Column { kKind, kRaces, kBets, kStake, kReturn, kProfit, kRecovery, kHitRate, kColumns };

// Formats a ratio as a percentage with one decimal, e.g. 0.853 gives "85.3%".
QString Percent(double ratio) {
  return QString::number(ratio * 100, 'f', 1) + QStringLiteral("%");
}

}  // namespace

TfrmBacktest::TfrmBacktest(BacktestServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(std::move(services)) {
  setObjectName(QStringLiteral("frmBacktest"));
  setWindowTitle(QStringLiteral("バックテスト"));
  resize(1100, 720);
  auto* layout = new QVBoxLayout(this);

  edtRule_ = new QPlainTextEdit(this);
  edtRule_->setObjectName(QStringLiteral("edtRule"));
  edtRule_->setAccessibleName(QStringLiteral("ルール"));
  // The editor opens with a rule that parses, so the first 実行 can run without any typing.
  edtRule_->setPlainText(QString::fromUtf8(kStarterRule));
  edtRule_->setTabChangesFocus(true);

  grdResults_ = new QTableWidget(0, kColumns, this);
  grdResults_->setObjectName(QStringLiteral("grdResults"));
  grdResults_->setHorizontalHeaderLabels({QStringLiteral("区分"), QStringLiteral("レース数"),
                                          QStringLiteral("点数"), QStringLiteral("購入金額"),
                                          QStringLiteral("払戻金額"), QStringLiteral("収支"),
                                          QStringLiteral("回収率"), QStringLiteral("的中率")});
  grdResults_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdResults_->verticalHeader()->hide();
  grdResults_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

  // The running profit, one point per race bought.
  chart_ = new TProfitChart(this);
  chart_->setObjectName(QStringLiteral("chtBacktest"));

  auto* top = new QSplitter(Qt::Horizontal, this);
  top->addWidget(edtRule_);
  top->addWidget(chart_);
  top->setSizes({400, 700});
  auto* parts = new QSplitter(Qt::Vertical, this);
  parts->addWidget(top);
  parts->addWidget(grdResults_);
  layout->addWidget(parts, 1);

  lblSummary_ = new QLabel(this);
  lblSummary_->setObjectName(QStringLiteral("lblSummary"));
  lblNote_ = new QLabel(this);
  lblNote_->setObjectName(QStringLiteral("lblNote"));
  lblNote_->setWordWrap(true);
  layout->addWidget(lblSummary_);
  layout->addWidget(lblNote_);

  auto* buttons = new QHBoxLayout;
  pbrProgress_ = new QProgressBar(this);
  pbrProgress_->setObjectName(QStringLiteral("pbrProgress"));
  // A range of 0 to 1 at value 0 shows an empty bar until the job's first report sets the real
  // range.
  pbrProgress_->setRange(0, 1);
  pbrProgress_->setValue(0);
  btnRun_ = new QPushButton(QStringLiteral("実行(&R)"), this);
  btnRun_->setObjectName(QStringLiteral("btnRun"));
  btnCancel_ = new QPushButton(QStringLiteral("中止(&C)"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  btnCsv_ = new QPushButton(QStringLiteral("CSV出力(&E)"), this);
  btnCsv_->setObjectName(QStringLiteral("btnCsv"));
  buttons->addWidget(pbrProgress_, 1);
  buttons->addWidget(btnRun_);
  buttons->addWidget(btnCancel_);
  buttons->addWidget(btnCsv_);
  layout->addLayout(buttons);
  connect(btnRun_, &QPushButton::clicked, this, &TfrmBacktest::btnRunClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmBacktest::btnCancelClick);
  connect(btnCsv_, &QPushButton::clicked, this, &TfrmBacktest::btnCsvClick);
  // With no outcome yet, this leaves 中止 and CSV disabled and only 実行 usable.
  SetRunning(false);
}

// The single place where the controls follow a run: closeEvent treats a disabled 実行 as "running",
// so each start and end must pass through here. CSV is enabled only when idle and the last outcome
// holds at least one bet.
void TfrmBacktest::SetRunning(bool running) {
  btnRun_->setEnabled(!running);
  edtRule_->setReadOnly(running);
  btnCancel_->setEnabled(running);
  btnCsv_->setEnabled(!running && outcome_ && !outcome_->bets.empty());
}

void TfrmBacktest::btnRunClick() {
  // On a parse failure the rule is empty and its error is shown; rule_ and outcome_ keep the
  // previous run's values.
  const RuleParse parse = ParseBacktestRule(FromQt(edtRule_->toPlainText()));
  if (!parse.rule) {
    services_.dialogs.Show(DialogKind::kWarning, parse.error, DialogButtons::kOk);
    edtRule_->setFocus();
    return;
  }
  services_.log.AddInfo(kPlace, "「実行」ボタン");
  // ShowResults builds the note under the grid from rule_.
  rule_ = parse.rule;
  // A fresh outcome for each run, filled by the job and handed to outcome_ only in the completion
  // callback, so CSV export keeps the previous run's bets until then.
  auto outcome = std::make_shared<BacktestOutcome>();
  const BacktestRule rule = *parse.rule;
  // The guarded pointer becomes null if the bar is destroyed, which the queued update checks
  // before touching it.
  QPointer<QProgressBar> bar = pbrProgress_;
  TJobRunner& runner = services_.jobs.runner();
  // The job reads the database through a reader of its own: nothing on the window thread shares it.
  auto work = [services = services_, rule, outcome, bar, &runner] {
    TReadStructure reader(services.home, services.fs, services.log, services.config);
    // If the indexes cannot be opened, the outcome carries kFailed and a message, and ShowResults
    // reports it as an error.
    if (reader.OpenAll() != result::kOk) {
      outcome->code = result::kFailed;
      outcome->message = "cannot open the indexes under " + reader.DataPath("");
      return;
    }
    BacktestProgress progress;
    // Called on the job's thread; the update is posted to the bar's thread with a queued call, and
    // the 64-bit counts are narrowed to the bar's int range.
    progress.report = [bar](int64_t done, int64_t total) {
      QMetaObject::invokeMethod(
          bar,
          [bar, done, total] {
            if (bar) {
              bar->setRange(0, static_cast<int>(total));
              bar->setValue(static_cast<int>(done));
            }
          },
          Qt::QueuedConnection);
    };
    // RunBacktest polls this to learn of a 中止 request.
    progress.cancelled = [&runner] { return runner.cancel_requested(); };
    *outcome = RunBacktest(reader, services.dialogs, rule, progress);
    reader.CloseAll();
  };
  // If Start returns false, the controls stay idle and nothing about this run is recorded.
  if (!services_.jobs.Start(kPlace, work, this, [this, outcome] {
        outcome_ = outcome;
        ShowResults();
        SetRunning(false);
      }))
    return;
  // The bar restarts empty for the new run before the first report arrives.
  pbrProgress_->setValue(0);
  SetRunning(true);
}

void TfrmBacktest::btnCancelClick() {
  // Only a request: the job ends on its own, and its completion callback restores the controls.
  services_.jobs.runner().RequestCancel();
}

void TfrmBacktest::ShowResults() {
  // ShowResults is called only from the completion callback, after outcome_ has been set.
  const BacktestOutcome& out = *outcome_;
  // A cancelled run is not an error: its partial totals are shown, marked "（中止）" in the summary.
  if (out.code != result::kOk && out.code != result::kCancelled)
    services_.dialogs.Show(DialogKind::kError, "バックテストを実行できませんでした\r\n" + out.message,
                           DialogButtons::kOk);
  const BacktestSummary summary = Summarise(out);
  grdResults_->setRowCount(0);
  const auto add = [this](const QString& kind, const BacktestTotals& t) {
    const int row = grdResults_->rowCount();
    grdResults_->insertRow(row);
    const QString cells[kColumns] = {kind,
                                     YenFigure(t.races),
                                     YenFigure(t.bets),
                                     YenFigure(t.stake),
                                     YenFigure(t.returned),
                                     YenFigure(t.profit()),
                                     Percent(t.stake > 0 ? static_cast<double>(t.returned) / t.stake : 0),
                                     Percent(t.hit_rate())};
    for (int column = 0; column < kColumns; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      if (column != kKind)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grdResults_->setItem(row, column, item);
    }
  };
  add(QStringLiteral("全体"), summary.all);
  // Each course row's key is turned into a course name through its code.
  for (const BacktestTotals& t : summary.by_course)
    add(ToQt(CourseName(Code(t.key))), t);
  for (const BacktestTotals& t : summary.by_year)
    add(ToQt(t.key + "年"), t);
  for (const BacktestTotals& t : summary.by_bet_type)
    add(ToQt(BetTypeName(std::stoi(t.key)).value_or(t.key)), t);

  // Each equity point's running profit becomes one point of the curve.
  std::vector<int64_t> running;
  for (const EquityPoint& point : summary.equity)
    running.push_back(point.running);
  chart_->ShowRunning(running);

  // Races, total skips, largest drawdown in yen and longest losing run, with "（中止）" appended only
  // for a cancelled run.
  lblSummary_->setText(QStringLiteral("対象レース %1　除外 %2　最大ドローダウン %3円　最長連敗 %4レース%5")
                           .arg(YenFigure(out.races), YenFigure(out.skips.Total()),
                                YenFigure(summary.max_drawdown), YenFigure(summary.longest_losing_run),
                                out.code == result::kCancelled ? QStringLiteral("　（中止）") : QString()));
  // The note is left empty until a rule has been parsed.
  lblNote_->setText(rule_ ? ToQt(BacktestNote(*rule_)) : QString());
}

void TfrmBacktest::btnCsvClick() {
  // The same condition under which SetRunning enables the button.
  if (!outcome_ || outcome_->bets.empty())
    return;
  ExportCsv(
      this,
      CsvExport{services_.home, "バックテスト.csv", kPlace, services_.fs, services_.log, services_.dialogs,
                services_.choose_csv_path},
      [this](IFileSystem& fs, const std::string& path) { return WriteBacktestCsv(fs, path, *outcome_); });
}

// A running backtest is asked to stop first; the window closes once it has.
void TfrmBacktest::closeEvent(QCloseEvent* event) {
  // 実行 is disabled exactly while a job runs. The close is ignored and a cancel is requested; once
  // the completion callback has called SetRunning(false), a later close goes through.
  if (!btnRun_->isEnabled()) {
    services_.jobs.runner().RequestCancel();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace turfline
