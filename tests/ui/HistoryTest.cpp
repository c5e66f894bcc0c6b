#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTranslator>
#include <QValueAxis>

#include "MnemonicCheck.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "history/HistoryCsv.h"
#include "history/HistoryCurve.h"
#include "history/HistoryFixture.h"
#include "support/LogSearch.h"
#include "ui/FormMain.h"
#include "ui/FormShushiKanri.h"
#include "ui/ProfitChart.h"
#include "ui/QtUserDialogs.h"

namespace turfline::testing {
namespace {

QString Cell(const QTableView* grid, int row, int column) {
  return grid->model()->index(row, column).data().toString();
}

QString Yen(int64_t amount) {
  return QLocale().toString(static_cast<qlonglong>(amount));
}

// The history window over a generated month of votes (November 2026: 30 days, 120 races, the last day
// without payouts).
class HistoryWindowTest : public HistoryFixture {
 protected:
  HistoryWindowTest() { WriteMonthOfVotes(2026, 11); }

  std::unique_ptr<TfrmShushiKanri> Window(IFileSystem& fs = DefaultFileSystem()) {
    auto window = std::make_unique<TfrmShushiKanri>(ShushiKanriServices{
        dir_.path(), fs, config_, log_, dialogs_, *reader_, clock_, [this] { return ToQt(csv_path_); }});
    for (QTableView* grid : {window->grdRace(), window->grdDetail(), window->grdGokei()})
      new QAbstractItemModelTester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal,
                                   window.get());
    return window;
  }
  static void SetDates(TfrmShushiKanri& window, const std::vector<const char*>& fields, bool range) {
    QLineEdit* edits[] = {window.edtYY1(), window.edtMM1(), window.edtDD1(),
                          window.edtYY2(), window.edtMM2(), window.edtDD2()};
    for (size_t i = 0; i < 6; ++i)
      edits[i]->setText(i < fields.size() ? QString::fromUtf8(fields[i]) : QString());
    window.chkKaisaiYMDRange()->setChecked(range);
  }
  // Shows the window and makes it the active one, so that its keys and shortcuts reach it.
  static void Activate(TfrmShushiKanri& window) {
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // The core's own answer for the same period, to hold the window's grids against.
  TVoteHistory Reference(const HistoryPeriod& period) {
    TVoteHistory history = History();
    EXPECT_TRUE(history.Search(period, {}));
    return history;
  }

  std::string csv_path_;
};

TEST_F(HistoryWindowTest, AMonthShowsItsRacesTicketsTotalsAndCurve) {
  auto window = Window();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("投票履歴"));
  // Opening puts today into the first date and shows the 日付 layout.
  EXPECT_EQ(window->edtYY1()->text(), QStringLiteral("2026"));
  EXPECT_EQ(window->edtMM1()->text(), QStringLiteral("12"));
  EXPECT_EQ(window->edtDD1()->text(), QStringLiteral("16"));
  EXPECT_TRUE(window->grpShosai()->isHidden());
  EXPECT_FALSE(window->btnCsv()->isEnabled());

  SetDates(*window, {"2026", "11", ""}, false);
  window->btnKensaku()->click();
  const TVoteHistory reference = Reference({{2026, 11, 1}, {2026, 11, 30}});
  const HistoryTotals& totals = reference.totals();

  const QTableView* races = window->grdRace();
  ASSERT_EQ(races->model()->rowCount(), 120);
  const std::vector<QString> first_race = {
      Cell(races, 0, TShushiRaceModel::kDate), Cell(races, 0, TShushiRaceModel::kCourse),
      Cell(races, 0, TShushiRaceModel::kRace), Cell(races, 0, TShushiRaceModel::kVotes)};
  EXPECT_EQ(first_race, (std::vector<QString>{"2026/11/01", "東京", "1", "2"}));
  EXPECT_EQ(Cell(races, 3, TShushiRaceModel::kCourse), QStringLiteral("大井"));
  int hits = 0;
  for (int row = 0; row < 120; ++row) {
    const RaceBetInfo& race = reference.races()[static_cast<size_t>(row)];
    EXPECT_EQ(Cell(races, row, TShushiRaceModel::kBalance), Yen(race.balance()));
    hits += Cell(races, row, TShushiRaceModel::kHit) == QStringLiteral("有");
  }
  EXPECT_EQ(hits, totals.hit_races);

  const QTableView* gokei = window->grdGokei();
  std::vector<QString> summary;
  for (int column = 0; column < TShushiGokeiModel::kColumns; ++column)
    summary.push_back(Cell(gokei, 0, column));
  // The last day's four races wait for their payouts: beside the judged totals, outside the hit rate.
  ASSERT_EQ(totals.open_races, 4);
  EXPECT_EQ(summary,
            (std::vector<QString>{"120", Yen(totals.purchase), Yen(totals.refund),
                                  Yen(totals.purchase - totals.refund), Yen(totals.payout),
                                  Yen(totals.balance()), ToQt(totals.HitRateText()),
                                  QStringLiteral("%1/%2").arg(totals.hit_races).arg(totals.rated_races),
                                  ToQt(totals.ReturnRateText()), "4", Yen(totals.open_purchase)}));
  EXPECT_LE(totals.rated_races, 116);
  EXPECT_GT(totals.open_purchase, 0);
  EXPECT_GT(totals.purchase, 10000);  // thousands separators are in play
  EXPECT_TRUE(summary[1].contains(QLatin1Char(',')));

  // The first race's tickets show at once; another race's on a click.
  const QTableView* detail = window->grdDetail();
  ASSERT_EQ(detail->model()->rowCount(), 2);
  EXPECT_EQ(Cell(detail, 0, TShushiDetailModel::kKaime), QStringLiteral("単勝  3"));
  EXPECT_TRUE(Cell(detail, 1, TShushiDetailModel::kKaime).startsWith(QStringLiteral("馬連 BOX ")));
  EXPECT_EQ(Cell(detail, 1, TShushiDetailModel::kCombinations), QStringLiteral("3"));
  EXPECT_TRUE(detail->isColumnHidden(TShushiDetailModel::kReceipt));
  EXPECT_TRUE(detail->isColumnHidden(TShushiDetailModel::kMask3));
  window->grdRace()->selectRow(119);
  ASSERT_EQ(detail->model()->rowCount(), 1);
  EXPECT_EQ(Cell(detail, 0, TShushiDetailModel::kCourse), QStringLiteral("大井"));
  EXPECT_EQ(Cell(detail, 0, TShushiDetailModel::kHit), QString());  // the last day is not judged yet

  // The 買い目 header turns the tickets' order round and back.
  window->grdRace()->selectRow(0);
  window->grdDetailHeaderClick(TShushiDetailModel::kKaime);
  EXPECT_TRUE(Cell(detail, 0, TShushiDetailModel::kKaime).startsWith(QStringLiteral("馬連")));
  window->grdDetailHeaderClick(TShushiDetailModel::kKaime);
  EXPECT_TRUE(Cell(detail, 0, TShushiDetailModel::kKaime).startsWith(QStringLiteral("単勝")));

  // One point per judged race, ending at the period's balance.
  const std::vector<ProfitPoint> points = RunningProfit(reference.races());
  ASSERT_EQ(window->curve()->count(), 116);
  for (int i = 0; i < window->curve()->count(); ++i) {
    EXPECT_EQ(window->curve()->at(i).x(), i + 1);
    EXPECT_EQ(window->curve()->at(i).y(), static_cast<double>(points[static_cast<size_t>(i)].running));
  }
  EXPECT_EQ(window->curve()->at(115).y(), static_cast<double>(totals.balance()));

  // Closing keeps the window's size and the detail column widths in the settings.
  window->resize(900, 600);
  window->grdDetail()->setColumnWidth(TShushiDetailModel::kKaime, 250);
  window->close();
  EXPECT_EQ(config_.FormShushiKanriWidth, 900);
  EXPECT_EQ(config_.FormShushiKanriHeight, 600);
  EXPECT_EQ(config_.ColShushiKanriDetailKaime, 250);
  EXPECT_EQ(log_.lines().back().find("[投票履歴] 終了") != std::string::npos, true);
}

TEST_F(HistoryWindowTest, DatesAndDetailConditionsChooseTheRaces) {
  const struct {
    const char* name;
    std::vector<const char*> dates;
    bool range;
    int method;  // 0 日付, 1 詳細
    int area;    // 0 "", 1 中央, 2 地方
    int course;  // a code of the 場名 list, 0 for the empty item
    int bet_type;
    int races;
    const char* message;
  } cases[] = {
      {"one day", {"2026", "11", "5"}, false, 0, 0, 0, 0, 4, nullptr},
      {"the whole history", {"*", "", ""}, false, 0, 0, 0, 0, 120, nullptr},
      {"a range of months", {"2026", "10", "", "2026", "12", ""}, true, 0, 0, 0, 0, 120, nullptr},
      {"a range within the month", {"2026", "11", "29", "2026", "11", "30"}, true, 0, 0, 0, 0, 8, nullptr},
      {"central only", {"2026", "11", ""}, false, 1, 1, 0, 0, 90, nullptr},
      {"local only", {"2026", "11", ""}, false, 1, 2, 0, 0, 30, nullptr},
      {"one course", {"2026", "11", ""}, false, 1, 0, 44, 0, 30, nullptr},
      {"quinella", {"2026", "11", ""}, false, 1, 0, 0, 4, 90, nullptr},
      {"conditions only count in 詳細", {"2026", "11", ""}, false, 0, 2, 0, 4, 120, nullptr},
      {"no votes", {"2025", "", ""}, false, 0, 0, 0, 0, 0, "該当する投票履歴データがありません"},
      {"day without month", {"2026", "", "5"}, false, 0, 0, 0, 0, 0, "日を指定する場合は月の指定も必要です"},
      {"no such day", {"2026", "2", "30"}, false, 0, 0, 0, 0, 0, "日付の値が不正です"},
  };
  auto window = Window();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetDates(*window, c.dates, c.range);
    window->rgrKensakuHoho(c.method)->click();
    EXPECT_EQ(window->grpShosai()->isHidden(), c.method == 0);
    window->cboTohyoArea()->setCurrentIndex(c.area);
    window->cboJomei()->setCurrentIndex(std::max(0, window->cboJomei()->findData(c.course)));
    window->rgrKakeshiki(c.bet_type)->click();
    dialogs_.Clear();
    window->btnKensaku()->click();
    EXPECT_EQ(window->grdRace()->model()->rowCount(), c.races);
    EXPECT_EQ(window->btnCsv()->isEnabled(), c.races > 0);
    EXPECT_EQ(window->btnKensaku()->isEnabled(), true);
    if (c.message != nullptr) {
      ASSERT_EQ(dialogs_.shown().size(), 1u);
      EXPECT_EQ(dialogs_.shown()[0].text, c.message);
      EXPECT_EQ(window->grdGokei()->model()->rowCount(), 0);
      EXPECT_EQ(window->curve()->count(), 0);
    } else {
      EXPECT_TRUE(dialogs_.shown().empty());
    }
  }
  // The course list follows the area and starts on its empty item.
  const struct {
    int area;
    int items;
    const char* second;
  } areas[] = {{0, 26, "札幌"}, {1, 11, "札幌"}, {2, 16, "門別"}};
  for (const auto& a : areas) {
    window->cboJomei()->setCurrentIndex(3);
    window->cboTohyoArea()->setCurrentIndex(a.area == 0 ? 1 : 0);
    window->cboTohyoArea()->setCurrentIndex(a.area);
    EXPECT_EQ(window->cboJomei()->count(), a.items);
    EXPECT_EQ(window->cboJomei()->itemText(1), QString::fromUtf8(a.second));
    EXPECT_EQ(window->cboJomei()->currentIndex(), 0);
  }
  // The second date shows only with 範囲指定.
  window->chkKaisaiYMDRange()->setChecked(false);
  EXPECT_TRUE(window->edtYY2()->isHidden());
  window->chkKaisaiYMDRange()->setChecked(true);
  EXPECT_FALSE(window->edtYY2()->isHidden());
}

TEST_F(HistoryWindowTest, EscClosesTheWindow) {
  auto window = Window();
  SetDates(*window, {"2026", "11", ""}, false);
  window->btnKensaku()->click();
  for (QWidget* focus : {static_cast<QWidget*>(window->edtYY1()), static_cast<QWidget*>(window->grdRace())}) {
    Activate(*window);
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << focus->objectName().toStdString();
  }
  EXPECT_TRUE(LogMentions(log_, "[投票履歴] 終了"));
}

// At the window's default size (no size stored yet) every caption, button and grid column shows whole:
// no text elided or clipped, no column beyond a grid's right edge.
TEST_F(HistoryWindowTest, AtItsDefaultSizeEveryControlIsWhole) {
  auto window = Window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(window->size(), QSize(1000, 680));
  SetDates(*window, {"2026", "11", ""}, false);
  window->btnKensaku()->click();
  // Both layouts of the search area: 日付, and 詳細 with its conditions.
  for (int method : {1, 0}) {
    window->rgrKensakuHoho(method)->click();
    QCoreApplication::processEvents();
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      if (!widget->isVisible() || !(qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)))
        continue;
      EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << FromQt(widget->objectName()) << method;
      EXPECT_GE(widget->height(), widget->minimumSizeHint().height())
          << FromQt(widget->objectName()) << method;
    }
  }
  for (QTableView* grid : {window->grdRace(), window->grdDetail(), window->grdGokei()}) {
    SCOPED_TRACE(FromQt(grid->objectName()));
    const int cell_room = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    const int header_room = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid);
    const QAbstractItemModel& model = *grid->model();
    for (int column = 0; column < model.columnCount(); ++column) {
      if (grid->isColumnHidden(column))
        continue;
      const int width = grid->columnWidth(column);
      const QString caption = model.headerData(column, Qt::Horizontal).toString();
      EXPECT_LE(grid->columnViewportPosition(column) + width, grid->viewport()->width()) << FromQt(caption);
      EXPECT_LE(grid->horizontalHeader()->fontMetrics().horizontalAdvance(caption) + header_room, width)
          << FromQt(caption);
      for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_LE(grid->fontMetrics().horizontalAdvance(Cell(grid, row, column)) + cell_room, width)
            << FromQt(Cell(grid, row, column));
    }
  }
  // The race pane keeps its stored height from one opening to the next.
  window->close();
  const int stored = config_.ShushiKanriRaceHeight;
  window = Window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->close();
  EXPECT_EQ(config_.ShushiKanriRaceHeight, stored);
}

// The running profit's axes tick at whole races and whole yen, so no two labels read alike, and leave
// room round every point; with no judged race the axes go and the title says why.
TEST_F(HistoryWindowTest, TheCurvesAxesShowWholeDistinctTicksAndEveryPointWhole) {
  const struct {
    const char* name;
    std::vector<int64_t> running;
  } cases[] = {
      {"no race", {}},
      {"one race won", {2400}},
      {"one race lost", {-1000}},
      {"one race even", {0}},
      {"a season", {-500, -1200, 3000, 2800, 2600, 15000, 14000, 13500, 12900, 40200, 39000, 38800}},
      {"a losing season", {-500, 1200, 900, -4000, -9000, -15000, -21000, -26000, -31060}},
  };
  TProfitChart chart;
  chart.resize(600, 240);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chart.ShowRunning(c.running);
    QCoreApplication::processEvents();
    const bool empty = c.running.empty();
    EXPECT_EQ(chart.axis_x()->isVisible(), !empty);
    EXPECT_EQ(chart.axis_y()->isVisible(), !empty);
    EXPECT_EQ(chart.chart()->title().contains(QStringLiteral("ありません")), empty);
    if (empty)
      continue;
    for (const QValueAxis* axis : {chart.axis_x(), chart.axis_y()}) {
      // Dynamic ticks fall on the anchor's multiples; fixed ones cut the range evenly.
      const bool dynamic = axis->tickType() == QValueAxis::TicksDynamic;
      const double step =
          dynamic ? axis->tickInterval() : (axis->max() - axis->min()) / (axis->tickCount() - 1);
      EXPECT_GE(step, 1);
      EXPECT_EQ(step, std::floor(step));
      std::vector<QString> labels;
      const double first =
          dynamic ? std::ceil((axis->min() - axis->tickAnchor()) / step) * step + axis->tickAnchor()
                  : axis->min();
      for (double tick = first; tick <= axis->max() + step / 2; tick += step)
        labels.push_back(QString::number(tick, 'f', 0));
      EXPECT_GE(labels.size(), axis == chart.axis_x() ? 1u : 2u);
      EXPECT_LE(labels.size(), 9u);
      EXPECT_EQ(std::set<QString>(labels.begin(), labels.end()).size(), labels.size());
    }
    // Every point, its marker whole, inside the plot.
    const qreal radius = chart.curve()->markerSize() / 2 + 1;
    const QRectF inner = chart.chart()->plotArea().adjusted(radius, radius, -radius, -radius);
    for (const QPointF& point : chart.curve()->points())
      EXPECT_TRUE(
          inner.contains(chart.chart()->mapToPosition(point, const_cast<QLineSeries*>(chart.curve()))))
          << point.x() << " " << point.y();
  }
}

// A period of races that all wait for their payouts: no curve yet, the open races counted beside the
// (empty) totals.
TEST_F(HistoryWindowTest, APeriodOfOpenRacesShowsThemBesideEmptyTotals) {
  auto window = Window();
  SetDates(*window, {"2026", "11", "30"}, false);
  window->btnKensaku()->click();
  ASSERT_EQ(window->grdRace()->model()->rowCount(), 4);
  const QTableView* gokei = window->grdGokei();
  EXPECT_EQ(Cell(gokei, 0, TShushiGokeiModel::kPurchase), QStringLiteral("0"));
  EXPECT_EQ(Cell(gokei, 0, TShushiGokeiModel::kHitBasis), QStringLiteral("0/0"));
  EXPECT_EQ(Cell(gokei, 0, TShushiGokeiModel::kOpenRaces), QStringLiteral("4"));
  int64_t cost = 0;
  const TVoteHistory reference = Reference({{2026, 11, 30}, {2026, 11, 30}});
  for (const RaceBetInfo& race : reference.races())
    cost += race.purchase;
  EXPECT_EQ(Cell(gokei, 0, TShushiGokeiModel::kOpenPurchase), Yen(cost));
  EXPECT_EQ(window->curve()->count(), 0);
  EXPECT_TRUE(gokei->model()
                  ->headerData(TShushiGokeiModel::kHitBasis, Qt::Horizontal, Qt::ToolTipRole)
                  .toString()
                  .contains(QStringLiteral("結果の出たレース")));
}

// Qt's own dialogs and buttons speak Japanese like the program, where the translation files are installed.
TEST(QtTranslationsTest, QtsOwnButtonsSpeakJapanese) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFile::exists(folder + QStringLiteral("/qtbase_ja.qm")))
    GTEST_SKIP() << "no qtbase_ja.qm in " << FromQt(folder);
  QTranslator* translator = LoadQtTranslations();
  ASSERT_NE(translator, nullptr);
  QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
  EXPECT_NE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Save"));
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

TEST_F(HistoryWindowTest, NoTwoMnemonicsShareALetter) {
  ExpectMnemonicsUnique(*Window());
}

TEST_F(HistoryWindowTest, TheDateFieldsWorkFromTheKeyboard) {
  auto window = Window();
  Activate(*window);
  SetDates(*window, {"2026", "", "5"}, false);
  window->btnKensaku()->click();
  EXPECT_TRUE(window->edtMM1()->hasFocus());
  SetDates(*window, {"2026", "11", "", "2026", "1x", ""}, true);
  window->btnKensaku()->click();
  EXPECT_TRUE(window->edtMM2()->hasFocus());
  // Enter in a date field searches.
  SetDates(*window, {"2026", "11", "30"}, false);
  QTest::keyClick(window->edtDD1(), Qt::Key_Return);
  EXPECT_EQ(window->grdRace()->model()->rowCount(), 4);
}

TEST_F(HistoryWindowTest, CsvExportWritesTheSearchSafely) {
  FaultInjectingFileSystem faulty(DefaultFileSystem());
  auto window = Window(faulty);
  SetDates(*window, {"2026", "11", ""}, false);
  window->btnKensaku()->click();
  csv_path_ = dir_.Path("november.csv");
  window->btnCsv()->click();
  const std::string written = ReadFileBytes(csv_path_);
  EXPECT_EQ(written, HistoryCsvText(Reference({{2026, 11, 1}, {2026, 11, 30}})));
  EXPECT_TRUE(written.starts_with("\xEF\xBB\xBF日付,場名,R,"));
  // A save says where the file went.
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].kind, DialogKind::kInformation);
  EXPECT_EQ(dialogs_.shown()[0].text, "CSVファイルを保存しました\r\n" + csv_path_);

  // Cancelling the file choice writes nothing; a failed write keeps the old file and says so.
  dialogs_.Clear();
  csv_path_.clear();
  window->btnCsv()->click();
  EXPECT_TRUE(dialogs_.shown().empty());
  csv_path_ = dir_.Path("november.csv");
  faulty.FailNth(FaultInjectingFileSystem::Op::kSync, 1, ENOSPC);
  window->btnCsv()->click();
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].kind, DialogKind::kError);
  EXPECT_TRUE(dialogs_.shown()[0].text.starts_with("CSVファイルを保存できませんでした\r\n" + csv_path_));
  EXPECT_EQ(ReadFileBytes(csv_path_), written);
  EXPECT_FALSE(DefaultFileSystem().Exists(TemporaryPathFor(csv_path_)));
}

TEST_F(HistoryWindowTest, TheMainWindowsActionOpensOneWindowOnItsDatabase) {
  {
    RecordingUserDialogs quiet;
    TConfig settings(dir_.path(), TConfig::Services{DefaultFileSystem(), clock_, quiet});
    settings.SetupKubunJRA = 1;
    settings.SetupKubunNAR = 1;
    ASSERT_TRUE(settings.SaveSettings());
  }
  WorkstationServices services{dir_.path(), DefaultFileSystem(), clock_, dialogs_};
  services.is_connected = [] { return false; };  // whatever the machine's network, no link checks
  TWorkstation workstation(services);
  MainWindowOptions options;
  options.splash_minimum_ms = 0;
  TfrmMain main_window(workstation, options);
  ASSERT_EQ(main_window.FormCreate(), 0);
  QAction* action = main_window.action("actShushiKanriShow");
  ASSERT_TRUE(action->isEnabled());
  action->trigger();
  QPointer<TfrmShushiKanri> window = main_window.history_window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  action->trigger();
  EXPECT_EQ(main_window.history_window(), window.data());
  const auto& lines = main_window.log()->lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.find("[メインフォーム] 「投票履歴」起動") != std::string::npos;
                          }),
            2);

  SetDates(*window, {"2026", "11", ""}, false);
  window->btnKensaku()->click();
  EXPECT_EQ(window->grdRace()->model()->rowCount(), 120);
  // Closing frees the window; the next request opens a new one.
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(window);
  action->trigger();
  EXPECT_NE(main_window.history_window(), nullptr);
}

// The status line says how many log lines wait unfiled, from the window's opening on, and is hidden
// while none do. A damaged progress record beside them does not stop the window from opening.
TEST_F(HistoryWindowTest, TheStatusLineCountsTheUnfiledLines) {
  auto window = Window();
  EXPECT_TRUE(window->lblUnfiled()->isHidden());
  std::vector<std::string> items = SplitCommaText(HistoryLine("20261116", 5, 1, 1, 3, 0, 0, 1));
  items[5] = "2026111";
  const std::string seven_digits = JoinCommaText(items);  // filed under a repaired date
  items[5] = "2026-11-16";
  const std::string malformed = JoinCommaText(items);
  WriteFileBytes(dir_.Path("TohyoLog/ipat261116100000.log"),
                 malformed + "\r\n" + seven_digits + "\r\n" + malformed + "\r\n");
  WriteFileBytes(dir_.Path("TohyoLog/convert.progress"),
                 "ipat261116100000.log\t99999999999999999999999\t2026/11/skjra20261116.txt\t0\n");
  window = Window();
  EXPECT_FALSE(window->lblUnfiled()->isHidden());
  EXPECT_TRUE(window->lblUnfiled()->text().contains(QStringLiteral(": 2 行")))
      << FromQt(window->lblUnfiled()->text());
  EXPECT_TRUE(LogMentions(log_, "変換の記録が壊れています"));
  window->btnKensakuClick();
  EXPECT_TRUE(window->lblUnfiled()->text().contains(QStringLiteral(": 2 行")));
}

}  // namespace
}  // namespace turfline::testing

namespace turfline::testing {
namespace {

// 照合 is reached from the keyboard, and compares the service's record with the period's history: the
// sandbox never accepted the month's generated votes, so every one is filed but never accepted.
// Without a betting service 照合 says where to set one up.
TEST_F(HistoryWindowTest, ReconcileWithoutABettingServiceSaysWhereToSetItUp) {
  config_.SandboxFolder.clear();
  auto window = Window();
  SetDates(*window, {"2026", "11"}, false);
  dialogs_.Clear();
  window->btnShogo()->click();
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].kind, DialogKind::kWarning);
  EXPECT_EQ(dialogs_.shown()[0].text, kNoBettingService);
  EXPECT_NE(dialogs_.shown()[0].text.find("[Platform] SandboxFolder"), std::string::npos);
}

TEST_F(HistoryWindowTest, TheReconcileButtonComparesTheServicesRecordWithThePeriod) {
  auto window = Window();
  QPushButton* button = window->btnShogo();
  EXPECT_EQ(button->text(), QStringLiteral("照合(&R)"));
  EXPECT_EQ(button->accessibleName(), QStringLiteral("照合"));
  EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0);
  SetDates(*window, {"2026", "11"}, false);
  dialogs_.Clear();
  button->setFocus();
  QTest::keyClick(button, Qt::Key_Space);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].kind, DialogKind::kWarning);
  const std::string table = dialogs_.shown()[0].text;
  EXPECT_NE(table.find("受付 0円"), std::string::npos) << table;
  EXPECT_NE(table.find("一致しません"), std::string::npos) << table;
  EXPECT_NE(table.find("受付なし"), std::string::npos) << table;
}

}  // namespace
}  // namespace turfline::testing
