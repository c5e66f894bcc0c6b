/*
 * Tests the race card frame TfraDenma, started over a database that RaceFixture fills in code: an
 * 18-runner race in which runners 7 and 9 are scratched. Each test drives the card the way a user
 * would, or through the handlers those actions call: model setData ticks, the bet-type and method
 * combos, header and horse-number clicks, keys, navigator buttons and fetch buttons. It then reads
 * the results back through model roles, the navigator's list and totals, the recorded dialogs_ and
 * signal spies. The card, the config_ object and the recorded dialogs are shared by every step of
 * a test, so a change to config_ or to the race data shows only after the next Start, ShowRace,
 * Show or Redraw.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <functional>

#include "betting/Marks.h"
#include "betting/Value.h"
#include "feedgen/FeedImages.h"
#include "foundation/ResultCodes.h"
#include "race/OddsHistory.h"
#include "race/RaceFixture.h"
#include "ui/DenmaModel.h"
#include "ui/FrameBakenNavi.h"
#include "ui/FrameDenma.h"
#include "ui/FrameRaceHeader.h"
#include "ui/FrameSeiseki.h"
#include "ui/OddsChart.h"
#include "ui/QtUserDialogs.h"

namespace turfline::testing {
namespace {

using Col = DenmaModel::Column;

// A race card over a database filled in code: an 18-runner race (runners 7 and 9 scratched) on the
// fixture's day, shown as the race list would hand it over.
class DenmaTest : public RaceFixture {
 protected:
  // Rows are added in horse number order: the race record first, then one record for each of the
  // 18 runners, with 7 and 9 scratched, which leaves 16 running.
  void SetUp() override {
    spec_.registered = 18;
    spec_.date = "20240310";  // the fixture clock's day
    std::vector<std::string> records = {MakeRaceRecord(spec_)};
    for (const std::string& runner : MakeField(spec_, 18, {7, 9}))
      records.push_back(runner);
    Import(records);
    // The 1000x700 size is below the 1280x800 large-display size, so every test starts on the
    // small layout.
    card_.resize(1000, 700);
    // Start comes before the first ShowRace; every card in this file follows that order.
    card_.Start(DenmaServices({*reader_, config_, log_, dialogs_, DefaultFileSystem(), clock_}));
    Show();
  }
  // Shows the fixture race again. This rereads the database and rebuilds the card, so tests call
  // it after an Import or a change to config_.
  void Show() { card_.ShowRace(DenmaRaceKey{spec_.date, "06", "11", spec_.start, spec_.registered}); }
  DenmaModel& model() { return *card_.model(); }
  // Model rows hold one horse each, in number order, scratched runners included, so horse n is row
  // n - 1.
  QVariant Data(int horse, int column, int role = Qt::DisplayRole) {
    return model().data(model().index(horse - 1, column), role);
  }
  QString Text(int horse, int column) { return Data(horse, column).toString(); }
  QColor Foreground(int horse, int column) { return Data(horse, column, Qt::ForegroundRole).value<QColor>(); }
  // Unlike the model rows, runners is indexed by the horse number itself.
  MemberInfo& Runner(int horse) { return card_.card().race().runners[static_cast<size_t>(horse)]; }
  // Returns setData's answer. It is false when the card refuses the tick, for example on a
  // scratched runner or on a pick beyond the method's limit.
  bool Tick(int horse, int column, bool checked = true) {
    return model().setData(model().index(horse - 1, column), checked ? Qt::Checked : Qt::Unchecked,
                           Qt::CheckStateRole);
  }
  // Sets the combo and then runs the card's change handler with the same index, so the card reacts
  // before the next line of the test.
  void ChooseBetType(const char* text) {
    const int index = card_.cboKakeshiki()->findText(QString::fromUtf8(text));
    // A bet type that is not in the combo stops this helper with a failure rather than choosing
    // index -1.
    ASSERT_GE(index, 0) << text;
    card_.cboKakeshiki()->setCurrentIndex(index);
    card_.cboKakeshikiChange(index);
  }
  // Same as ChooseBetType for the method combo. Choosing a method again also clears the ticks,
  // which the key test relies on.
  void ChooseMethod(const char* text) {
    const int index = card_.cboHoshiki()->findText(QString::fromUtf8(text));
    ASSERT_GE(index, 0) << text;
    card_.cboHoshiki()->setCurrentIndex(index);
    card_.cboHoshikiChange(index);
  }

  RaceSpec spec_;
  // Built before SetUp runs; it has no parent and lives as long as the fixture.
  TfraDenma card_{nullptr};
};

TEST_F(DenmaTest, TheModelPassesTheItemModelTesterThroughRacesAndTicks) {
  // In Fatal mode the tester aborts the test on the first breach of the model contract during the
  // tick and the reload that follow.
  QAbstractItemModelTester tester(card_.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(model().rowCount(), 18);
  EXPECT_EQ(model().columnCount(), 22);  // the last two, the value columns, hidden by default
  Tick(1, Col::kColFirst);
  Show();
  EXPECT_EQ(model().headerData(Col::kColName, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("馬　　　名"));
  EXPECT_EQ(model().headerData(Col::kColFirst, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("1着"));
  EXPECT_TRUE(card_.HeaderText().startsWith(QStringLiteral("24/03/10")));
  EXPECT_TRUE(card_.HeaderText().contains(QStringLiteral("18頭立")));
}

// With 18 runners, frames 1 to 6 hold two horses each (1 to 12), and frames 7 and 8 hold three
// each (13 to 15 and 16 to 18). So horse 13 opens a span of three rows and horse 11 a span of two.
TEST_F(DenmaTest, AThreeHorseFrameIsOneMergedCellOverThreeRows) {
  QTableView& grid = *card_.grdDenmaMain();
  const struct {
    int horse;
    int rows;
    const char* number;
  } cases[] = {{1, 2, "1"}, {11, 2, "6"}, {13, 3, "7"}, {16, 3, "8"}};
  for (const auto& c : cases) {
    for (int column : {Col::kColFrameCheck, Col::kColFrame, Col::kColFrame1, Col::kColFrame2})
      EXPECT_EQ(grid.rowSpan(c.horse - 1, column), c.rows) << c.horse << " " << column;
    EXPECT_EQ(Text(c.horse, Col::kColFrame), QString::fromUtf8(c.number)) << c.horse;
  }
  // The frame number only on the frame's first row; other columns are never merged.
  EXPECT_EQ(Text(14, Col::kColFrame), QString());
  EXPECT_EQ(Text(2, Col::kColFrame), QString());
  EXPECT_EQ(grid.rowSpan(12, Col::kColHorse), 1);
  EXPECT_EQ(grid.rowSpan(12, Col::kColFirst), 1);
  // The colour of frame 8 with white text, then the colour of frame 7.
  EXPECT_EQ(Data(16, Col::kColFrame, Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0x00, 0xFF));
  EXPECT_EQ(Foreground(16, Col::kColFrame), QColor(Qt::white));
  EXPECT_EQ(Data(13, Col::kColFrame, Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0x99, 0x00));
  EXPECT_EQ(Data(3, Col::kColName, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
}

TEST_F(DenmaTest, WeightsAndOddsShowTheirTextsAndThresholdColours) {
  // A body weight of 999 stands for a weight that was not measured: the weight cell shows 計量 and
  // the change cell shows 不能.
  Runner(1).body_weight = 999;
  Runner(2).body_weight = 480;
  Runner(2).weight_change = "+12";
  Runner(3).body_weight = 470;
  Runner(3).weight_change = "-4";
  const struct {
    int horse, win;
    const char* text;
    int color_index;
  } odds[] = {{4, 15, "1.5", 0}, {5, 50, "5.0", 1}, {6, 1500, "150.0", 3}};
  // The win values are in tenths: 15 shows as 1.5, 50 as 5.0 and 1500 as 150.0. Each value falls
  // in its own colour band, index 0, 1 and 3 of the configured odds colours.
  for (const auto& o : odds)
    *card_.card().race().Cell(kTansho, o.horse) = {o.win, 0, 0, 1};
  // The race data was changed behind the model, so Redraw is needed before the cells show the new
  // values.
  card_.Redraw();
  EXPECT_EQ(Text(1, Col::kColWeight), QStringLiteral("計量"));
  EXPECT_EQ(Text(1, Col::kColChange), QStringLiteral("不能"));
  EXPECT_EQ(Text(2, Col::kColChange), QStringLiteral("+12"));
  EXPECT_EQ(Foreground(2, Col::kColChange), QtColor(config_.DenmaKyochoColorBataijyu1));
  EXPECT_EQ(Foreground(3, Col::kColChange), QColor(Qt::black));
  for (const auto& o : odds) {
    EXPECT_EQ(Text(o.horse, Col::kColWin), QString::fromUtf8(o.text));
    EXPECT_EQ(Foreground(o.horse, Col::kColWin), QtColor(config_.DenmaKyochoColorOdds[o.color_index]))
        << o.horse;
    EXPECT_EQ(Data(o.horse, Col::kColWin, Qt::TextAlignmentRole).toInt(),
              static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
  }
  // The scratched horse 7 shows 取消 in place of odds.
  EXPECT_EQ(Text(7, Col::kColWin), QStringLiteral("取消"));
  EXPECT_EQ(Data(1, Col::kColName, Qt::FontRole).value<QFont>().bold(), true);
}

TEST_F(DenmaTest, TheValueColumnsShowFairOddsAndTheWinOddsValueOnlyWhenTheSettingSaysSo) {
  // Indexed by horse number, with index 0 unused. Horses 1 to 4 are priced at 2.0, 3.5, 6.0 and
  // 12.0, and horse 5 has no price.
  const int win_odds[] = {0, 20, 35, 60, 120, 0, 0, 0, 0, 0};  // horses 1–4 priced; 7 and 9 scratched
  for (int horse = 1; horse <= 4; ++horse)
    *card_.card().race().Cell(kTansho, horse) = {win_odds[horse], 0, 0, 1};
  card_.Redraw();
  QTableView& grid = *card_.grdDenmaMain();
  for (int column : {Col::kColFairOdds, Col::kColWinEv}) {
    // By default both value columns are hidden and their cells are empty, even for priced horses.
    EXPECT_TRUE(grid.isColumnHidden(column)) << column;
    EXPECT_EQ(Text(1, column), QString()) << column;
  }

  // A mark level of 90 compares with an expected value of 0.9, which is the threshold for bold
  // below.
  config_.ValueColumns = true;
  config_.ValueMarkEv = 90;
  card_.Redraw();
  // A separate value model is prepared from the card's race, odds mode and marks, so the cells are
  // checked against the same calculation.
  TValueModel core;
  ASSERT_TRUE(core.Prepare(card_.card().race(), ValueSettings::FromConfig(config_), card_.card().odds_mode(),
                           &card_.card().marks()));
  const struct {
    int horse;
    bool priced;
  } cases[] = {{1, true}, {2, true}, {4, true}, {5, false}, {7, false}};
  for (const auto& c : cases) {
    const RowValue v = core.ExpectedValueOf({kTansho, c.horse, 0, 0});
    SCOPED_TRACE(c.horse);
    EXPECT_EQ(v.probability > 0, c.priced);
    // Fair odds show with one decimal and the expected value as a whole percentage; an expected
    // value of 0.953 would show as 95. Unpriced or scratched horses show nothing.
    EXPECT_EQ(Text(c.horse, Col::kColFairOdds), c.priced ? QString::number(v.fair_odds, 'f', 1) : QString());
    EXPECT_EQ(Text(c.horse, Col::kColWinEv),
              c.priced ? QString::number(std::lround(v.expected_value * 100)) : QString());
    EXPECT_EQ(Data(c.horse, Col::kColWinEv, Qt::FontRole).value<QFont>().bold(),
              c.priced && v.expected_value >= 0.9);
  }
  // Column widths in the card's large-display rule like the others.
  const struct {
    int width, height;
    int fair, ev;
  } sizes[] = {{1000, 700, 52, 40}, {1280, 800, 78, 60}};
  // The value columns take 52 and 40 pixels on the small layout and 78 and 60 on the large one,
  // which is 1.5 times as wide.
  for (const auto& size : sizes) {
    card_.resize(size.width, size.height);
    card_.ApplyLayout();
    EXPECT_FALSE(grid.isColumnHidden(Col::kColFairOdds));
    EXPECT_EQ(grid.columnWidth(Col::kColFairOdds), size.fair) << size.width;
    EXPECT_EQ(grid.columnWidth(Col::kColWinEv), size.ev) << size.width;
  }
  // The card's refused value extraction focuses the value edit, as the odds edits are focused.
  card_.show();
  card_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&card_));
  ChooseBetType("単勝");
  ASSERT_TRUE(Tick(1, Col::kColFirst));
  auto* edit = card_.findChild<QLineEdit*>(QStringLiteral("edtKitaichi"));
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isVisible());
  card_.grdDenmaMain()->setFocus();
  // Cleared so that only the dialog from this extraction is counted.
  dialogs_.Clear();
  // Odds gone (none on sale yet): the navigator has no probabilities to go by.
  for (int horse = 1; horse <= 4; ++horse)
    card_.card().race().Cell(kTansho, horse)->odds = 0;
  // The navigator takes the zeroed odds now rather than at the next redraw.
  card_.navigator()->RefreshOdds();
  edit->setText(QStringLiteral("100"));
  card_.findChild<QPushButton*>(QStringLiteral("btnKaimeChushutsu"))->click();
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].text, "期待値を求める確率がありません");
  // After the refusal the focus moves from the grid to the value edit.
  EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(DenmaTest, TheOddsHistoryDrawsTheChartAndTheDriftArrows) {
  // The chart stays hidden until a race has stored odds history.
  EXPECT_FALSE(card_.odds_chart()->isVisibleTo(&card_));  // no history yet
  TOddsHistory history(DefaultFileSystem(), reader_->DataPath(""));
  const auto snapshot = [&](const char* time, int32_t first, int32_t second) {
    OddsSnapshot s;
    s.race_key = std::string(spec_.date) + "0611";
    s.time = time;
    s.category = '1';
    s.registered = 18;
    // Every cell starts at 100. Horses 1 and 2 get the given values, and indexes 6 and 8 stand for
    // horses 7 and 9.
    s.cells[kTansho].assign(18, 100);
    s.cells[kTansho][0] = first;
    s.cells[kTansho][1] = second;
    s.cells[kTansho][6] = s.cells[kTansho][8] = 0;  // the scratched runners have none
    return s;
  };
  // Append reports success with a false return, as these asserts take it.
  ASSERT_FALSE(history.Append(snapshot("09:00", 50, 80)));
  ASSERT_FALSE(history.Append(snapshot("09:30", 80, 60)));
  Show();
  EXPECT_TRUE(card_.odds_chart()->isVisibleTo(&card_));
  // One line for each of the 16 running horses; the two scratched horses have none.
  EXPECT_EQ(card_.odds_chart()->lines(), 16);
  EXPECT_EQ(card_.odds_chart()->accessibleName(), QStringLiteral("単勝オッズ推移"));
  // Moved by more than the set 10 %: longer 5.0 → 8.0, shorter 8.0 → 6.0; the others stood still.
  for (int horse : {1, 2, 3})
    *card_.card().race().Cell(kTansho, horse) = {horse * 30, 0, 0, 1};
  card_.Redraw();
  EXPECT_EQ(Text(1, Col::kColWin), QStringLiteral("3.0↑"));
  EXPECT_EQ(Text(2, Col::kColWin), QStringLiteral("6.0↓"));
  EXPECT_EQ(Text(3, Col::kColWin), QStringLiteral("9.0"));
}

TEST_F(DenmaTest, CheckBoxesOnlyWhereTheLayoutPutsThemAndNeverOnAScratchedRunner) {
  // ３連単 ﾌｫｰﾒｰｼｮﾝ: A, B and C; no frame columns.
  EXPECT_EQ(card_.card().selection().bet_type(), kSanrentan);
  const struct {
    int horse, column;
    bool box;
  } cases[] = {{1, Col::kColFirst, true},      {1, Col::kColThird, true},      {7, Col::kColFirst, false},
               {9, Col::kColSecond, false},    {1, Col::kColFrame1, false},    {3, Col::kColName, false},
               {1, Col::kColFrameCheck, true}, {2, Col::kColFrameCheck, false}};
  for (const auto& c : cases) {
    // The frame check cell shows a state on the frame's first row but cannot be ticked by the
    // user; the second row of frame 1 shows none.
    EXPECT_EQ(Data(c.horse, c.column, Qt::CheckStateRole).isValid(), c.box) << c.horse << " " << c.column;
    EXPECT_EQ(model().flags(model().index(c.horse - 1, c.column)).testFlag(Qt::ItemIsUserCheckable),
              c.box && c.column != Col::kColFrameCheck);
  }
  // No box is shown for a scratched runner, and a tick on it is refused.
  EXPECT_FALSE(Tick(7, Col::kColFirst));
  EXPECT_TRUE(card_.grdDenmaMain()->isColumnHidden(Col::kColFrame1));
  ChooseBetType("枠連");
  ChooseMethod("ながし");
  // Under 枠連 ながし the frame columns take the boxes and the horse position columns are hidden.
  EXPECT_TRUE(Data(1, Col::kColFrame1, Qt::CheckStateRole).isValid());
  EXPECT_FALSE(Data(2, Col::kColFrame1, Qt::CheckStateRole).isValid());  // merged with row 1
  EXPECT_FALSE(card_.grdDenmaMain()->isColumnHidden(Col::kColFrame2));
  EXPECT_TRUE(card_.grdDenmaMain()->isColumnHidden(Col::kColFirst));
}

TEST_F(DenmaTest, ATickRegeneratesTheCombinationsAndARefusedTickIsTakenBack) {
  // Counts one emission for each tick that changes the combinations.
  QSignalSpy changed(&card_, &TfraDenma::CombinationsChanged);
  const TRace& race = card_.card().race();
  EXPECT_TRUE(Tick(1, Col::kColFirst));
  EXPECT_TRUE(Tick(2, Col::kColSecond));
  EXPECT_TRUE(Tick(3, Col::kColThird));
  EXPECT_EQ(changed.count(), 3);
  // A, B and C each hold one horse, 1, 2 and 3, which gives the single combination 1-2-3.
  ASSERT_EQ(race.combination_count, 1);
  EXPECT_EQ(race.combinations[0].first, 1);
  EXPECT_EQ(race.combinations[0].third, 3);
  // The B header toggles the whole column (scratched rows and the A and C runners aside under free kinds).
  card_.grdDenmaMainHeaderClick(Col::kColSecond);
  EXPECT_EQ(Data(8, Col::kColSecond, Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(Data(7, Col::kColSecond, Qt::CheckStateRole).isValid(), false);
  // Horse 1 first and horse 3 third, with the second place taken by each of the 14 other running
  // horses: 14 combinations.
  EXPECT_EQ(race.combination_count, 14);  // 16 running, minus horses 1 and 3
  // The navigator lists them; with 均等買い chosen every new list is funded at once, silently.
  card_.findChild<QRadioButton*>(QStringLiteral("radHaibunKinto"))->click();
  ASSERT_EQ(card_.navigator()->list().rows().size(), 14u);
  EXPECT_EQ(card_.navigator()->totals().amount, 1400);
  // The new list is funded at once: 28 rows at 100 yen make 2,800.
  EXPECT_TRUE(Tick(2, Col::kColFirst));
  EXPECT_EQ(card_.navigator()->list().rows().size(), 28u);  // 2 first horses × 14 second ones
  EXPECT_EQ(card_.navigator()->totals().amount, 2800);
  // 馬連 通常 takes two horses; the third is refused with the warning and no new list.
  ChooseBetType("馬連");
  ChooseMethod("通常");
  const int before = changed.count();
  // The bet type and method change, but the ticks and the spy count continue from here.
  EXPECT_TRUE(Tick(1, Col::kColFirst));
  EXPECT_TRUE(Tick(2, Col::kColFirst));
  dialogs_.Clear();
  EXPECT_FALSE(Tick(3, Col::kColFirst));
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].text, "3頭以上は選択できません");
  EXPECT_EQ(Data(3, Col::kColFirst, Qt::CheckStateRole).toInt(), Qt::Unchecked);
  // Only the two accepted ticks emitted; the refused third one added nothing.
  EXPECT_EQ(changed.count(), before + 2);
  EXPECT_EQ(race.combination_count, 1);
  // The horse number toggles the runner in every shown position column.
  ChooseMethod("ﾌｫｰﾒｰｼｮﾝ");
  // Row 4 is horse 5. A click on its number ticks the horse in both shown position columns.
  card_.grdDenmaMainClickCell(model().index(4, Col::kColHorse));
  EXPECT_EQ(Data(5, Col::kColFirst, Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(Data(5, Col::kColSecond, Qt::CheckStateRole).toInt(), Qt::Checked);
}

// Each case ticks horse 1 in A and horses 2 and 3 in B, which makes two combinations. It then
// changes one choice and checks that the navigator rows equal the card's count.
TEST_F(DenmaTest, TheNavigatorHoldsOnlyWhatTheTicksMakeAfterEveryChoice) {
  const TRace& race = card_.card().race();
  const struct {
    const char* type;
    const char* method;
    std::function<void()> change;
    int rows_after;
  } cases[] = {
      {"馬連", "ﾌｫｰﾒｰｼｮﾝ", [&] { ChooseMethod("ボックス"); }, 0},
      {"馬単", "ﾌｫｰﾒｰｼｮﾝ", [&] { ChooseMethod("1着ながし"); }, 0},
      {"馬単", "1着ながし", [&] { card_.findChild<QCheckBox*>(QStringLiteral("chkMulti"))->click(); }, 4},
      {"馬連", "ﾌｫｰﾒｰｼｮﾝ", [&] { ChooseBetType("ワイド"); }, 0},
  };
  for (const auto& c : cases) {
    ChooseBetType(c.type);
    ChooseMethod(c.method);
    // Choosing the type and method again clears the previous case's ticks, so every case starts
    // from two rows.
    ASSERT_TRUE(Tick(1, Col::kColFirst)) << c.type << c.method;
    ASSERT_TRUE(Tick(2, Col::kColSecond)) << c.type << c.method;
    ASSERT_TRUE(Tick(3, Col::kColSecond)) << c.type << c.method;
    ASSERT_EQ(card_.navigator()->list().rows().size(), 2u) << c.type << c.method;
    c.change();
    EXPECT_EQ(card_.navigator()->list().rows().size(), static_cast<size_t>(race.combination_count))
        << c.type << c.method;
    EXPECT_EQ(card_.navigator()->list().rows().size(), static_cast<size_t>(c.rows_after))
        << c.type << c.method;
  }
}

TEST_F(DenmaTest, ARefusedExtractionOrDistributionFocusesTheFieldAtFault) {
  card_.show();
  card_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&card_));
  // Without odds marked as on sale, the total plan would be refused before its total check, and
  // the wrong field would be focused.
  card_.card().race().sale.fill(1);  // odds count as loaded, so 均等払い戻し reaches its total check
  ChooseBetType("単勝");
  ASSERT_TRUE(Tick(1, Col::kColFirst));
  // One ticked horse under 単勝 gives one row, which every refusal below acts on.
  ASSERT_EQ(card_.navigator()->list().rows().size(), 1u);
  const auto edit = [&](const char* name) { return card_.findChild<QLineEdit*>(QString::fromLatin1(name)); };
  const auto press = [&](const char* name) {
    card_.findChild<QPushButton*>(QString::fromLatin1(name))->click();
  };
  const struct {
    const char* what;
    std::function<void()> refuse;
    const char* focused;
  } cases[] = {
      {"odds range",
       [&] {
         card_.findChild<QCheckBox*>(QStringLiteral("chkOddsRange"))->setChecked(true);
         // A lower bound of 10 above an upper bound of 5 is refused at the first edit.
         edit("edtOdds1")->setText(QStringLiteral("10"));
         edit("edtOdds2")->setText(QStringLiteral("5"));
         press("btnKaimeChushutsu");
       },
       "edtOdds1"},
      {"unit price",
       [&] {
         card_.findChild<QRadioButton*>(QStringLiteral("radHaibunKinto"))->click();
         edit("edtHaibunTanka")->setText(QStringLiteral("5"));
         press("btnHaibun");
       },
       "edtHaibunTanka"},
      {"total",
       [&] {
         card_.findChild<QRadioButton*>(QStringLiteral("radHaibunHaraimodoshi"))->click();
         edit("edtHaibunTotalKingaku")->setText(QStringLiteral("50"));
         press("btnHaibun");
       },
       "edtHaibunTotalKingaku"},
      {"target",  // the row has no odds: the plan finds nothing to fund
       [&] {
         card_.findChild<QRadioButton*>(QStringLiteral("radHaibunMokuhyo"))->click();
         edit("edtHaibunMokuhyo")->setText(QStringLiteral("1000"));
         press("btnHaibun");
       },
       "edtHaibunMokuhyo"},
      {"kelly fraction",
       [&] {
         card_.findChild<QRadioButton*>(QStringLiteral("radHaibunKelly"))->click();
         // A Kelly fraction of 0 is refused.
         edit("edtKellyHiritsu")->setText(QStringLiteral("0"));
         press("btnHaibun");
       },
       "edtKellyHiritsu"},
  };
  for (const auto& c : cases) {
    // Focus starts on the grid each time, so a later pass cannot be helped by an earlier one.
    card_.grdDenmaMain()->setFocus();
    dialogs_.Clear();
    c.refuse();
    EXPECT_EQ(dialogs_.shown().size(), 1u) << c.what;
    ASSERT_NE(QApplication::focusWidget(), nullptr) << c.what;
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focused)) << c.what;
  }
}

TEST_F(DenmaTest, ThePlansBesideTheTwoDistributionsAreChosenOnThePanelAndRemembered) {
  card_.card().race().sale.fill(1);
  ChooseBetType("単勝");
  ASSERT_TRUE(Tick(1, Col::kColFirst));
  const auto edit = [&](TfraDenma& card, const char* name) {
    return card.findChild<QLineEdit*>(QString::fromLatin1(name));
  };
  const auto radio = [&](TfraDenma& card, const char* name) {
    return card.findChild<QRadioButton*>(QString::fromLatin1(name));
  };
  // A plan's edit is on only while it is chosen; the minimum is every plan's.
  radio(card_, "radHaibunMokuhyo")->click();
  EXPECT_TRUE(edit(card_, "edtHaibunMokuhyo")->isEnabled());
  EXPECT_FALSE(edit(card_, "edtKellyHiritsu")->isEnabled());
  EXPECT_FALSE(edit(card_, "edtHaibunTanka")->isEnabled());
  EXPECT_FALSE(radio(card_, "radHaibunKinto")->isChecked());
  edit(card_, "edtHaibunMokuhyo")->setText(QStringLiteral("2500"));
  edit(card_, "edtKellyHiritsu")->setText(QStringLiteral("40"));
  edit(card_, "edtHaibunSaitei")->setText(QStringLiteral("300"));
  const DistributionChoice choice = card_.HaibunChoice();
  EXPECT_EQ(choice.mode, DistributionChoice::kTargetProfit);
  EXPECT_EQ(choice.target, 2500);
  EXPECT_EQ(choice.minimum, 300);
  // The Kelly edit holds a percentage, so 40 becomes a fraction of 0.4.
  EXPECT_DOUBLE_EQ(choice.kelly.fraction, 0.4);
  // Applying the distribution stores the plan and the edit texts in config_, where the new cards
  // below read them.
  card_.findChild<QPushButton*>(QStringLiteral("btnHaibun"))->click();

  // The next start shows the plan chosen last, unless the navigator starts from the defaults.
  for (const bool defaults : {false, true}) {
    config_.NaviDefaultHaibunTekiyo = defaults;
    config_.NaviDefaultHaibunType = DistributionChoice::kEqualStake;
    // Each new card is started over the shared config_ and is closed before the next one is built.
    TfraDenma card(nullptr);
    card.Start(DenmaServices({*reader_, config_, log_, dialogs_, DefaultFileSystem(), clock_}));
    EXPECT_EQ(radio(card, "radHaibunMokuhyo")->isChecked(), !defaults);
    EXPECT_EQ(radio(card, "radHaibunKinto")->isChecked(), defaults);
    // The edit texts are restored either way; only the chosen plan and the enabled state follow
    // the defaults setting.
    EXPECT_EQ(edit(card, "edtHaibunMokuhyo")->text(), "2500");
    EXPECT_EQ(edit(card, "edtKellyHiritsu")->text(), "40");
    EXPECT_EQ(edit(card, "edtHaibunSaitei")->text(), "300");
    EXPECT_EQ(edit(card, "edtHaibunMokuhyo")->isEnabled(), !defaults);
    card.Close();
  }
}

TEST_F(DenmaTest, KeysDoWhatTheHeaderAndHorseNumberClicksDo) {
  card_.show();
  card_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&card_));
  QTableView& grid = *card_.grdDenmaMain();
  // The ticks of the five selection columns, row by row ("-" no box, "x" ticked, "." not).
  const auto ticks = [&] {
    std::string marks;
    for (int column : {Col::kColFirst, Col::kColSecond, Col::kColThird, Col::kColFrame1, Col::kColFrame2}) {
      marks += column == Col::kColFirst ? "" : " ";
      for (int horse = 1; horse <= 18; ++horse) {
        const QVariant state = Data(horse, column, Qt::CheckStateRole);
        // An invalid state means no box; otherwise the character is x when checked and a dot when
        // not.
        marks += !state.isValid() ? '-' : state.toInt() == Qt::Checked ? 'x' : '.';
      }
    }
    return marks;
  };
  const struct {
    const char *bet_type, *method;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int header_column;    // the click the key stands for; -1 a horse number (row 5)
    const char* caption;  // the key's action text; nullptr for Space
    int ticked;           // ticks after the key
  } cases[] = {
      // Free columns: every running horse (7 and 9 scratched).
      {"３連単", "ﾌｫｰﾒｰｼｮﾝ", Qt::Key_1, Qt::ControlModifier, Col::kColFirst, "「1着」を全て選択／解除", 16},
      {"３連単", "ﾌｫｰﾒｰｼｮﾝ", Qt::Key_3, Qt::ControlModifier, Col::kColThird, "「3着」を全て選択／解除", 16},
      // A single column's header does nothing.
      {"３連単", "通常", Qt::Key_2, Qt::ControlModifier, Col::kColSecond, "「2着」を全て選択／解除", 0},
      // 枠連: the frames are the only columns, so the first key reaches F1 and the second F2.
      {"枠連", "ボックス", Qt::Key_1, Qt::ControlModifier, Col::kColFrame1, "「枠」を全て選択／解除", 8},
      {"枠連", "ながし", Qt::Key_2, Qt::ControlModifier, Col::kColFrame2, "「相手」を全て選択／解除", 8},
      {"枠連", "ながし", Qt::Key_1, Qt::ControlModifier, Col::kColFrame1, "「軸」を全て選択／解除", 0},
      // No third column under 馬連 ﾌｫｰﾒｰｼｮﾝ: the key is off.
      {"馬連", "ﾌｫｰﾒｰｼｮﾝ", Qt::Key_3, Qt::ControlModifier, Col::kColThird, nullptr, 0},
      // Space on a horse number ticks the runner in both columns.
      {"馬連", "ﾌｫｰﾒｰｼｮﾝ", Qt::Key_Space, Qt::NoModifier, -1, nullptr, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bet_type) + " " + c.method + " " + std::to_string(c.key));
    ChooseBetType(c.bet_type);
    ChooseMethod(c.method);
    const std::string before = ticks();
    // The click result is recorded first; the key pressed later must give exactly the same ticks.
    if (c.header_column >= 0)
      card_.grdDenmaMainHeaderClick(c.header_column);
    else
      card_.grdDenmaMainClickCell(model().index(4, Col::kColHorse));
    const std::string clicked = ticks();
    // Choosing the method again clears the ticks, so the key starts from the same state as the
    // click did.
    ChooseMethod(c.method);  // the ticks cleared again
    ASSERT_EQ(ticks(), before);
    grid.setFocus();
    // The horse number cell of row 4 (horse 5) is current, so Space acts on horse 5 as the click
    // did.
    grid.setCurrentIndex(model().index(4, Col::kColHorse));
    QTest::keyClick(&grid, c.key, c.modifiers);
    EXPECT_EQ(ticks(), clicked);
    EXPECT_EQ(std::count(clicked.begin(), clicked.end(), 'x'), c.ticked);
    if (c.modifiers == Qt::ControlModifier) {
      // Ctrl plus a digit maps to the action actSelectionColumn with that digit. Its visibility
      // and caption show whether the key does anything under the current layout.
      auto* action = card_.findChild<QAction*>(QStringLiteral("actSelectionColumn%1").arg(c.key - Qt::Key_0));
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(action->isVisible(), c.caption != nullptr);
      EXPECT_EQ(action->text(), c.caption != nullptr ? QString::fromUtf8(c.caption) : QString());
    }
  }
  // A second press takes the column back.
  ChooseBetType("３連単");
  ChooseMethod("ﾌｫｰﾒｰｼｮﾝ");
  // Ctrl+2 under 3連単 ﾌｫｰﾒｰｼｮﾝ ticks the 16 running horses, and a second press clears them.
  for (int ticked : {16, 0}) {
    QTest::keyClick(&grid, Qt::Key_2, Qt::ControlModifier);
    const std::string now = ticks();
    EXPECT_EQ(std::count(now.begin(), now.end(), 'x'), ticked);
  }
}

TEST_F(DenmaTest, TheMethodIsKeptWithTheBetTypeForTheNextRaceWhereTheBetTypeOffersIt) {
  // What the user chose on one race opens the next.
  ChooseBetType("馬連");
  ChooseMethod("ボックス");
  // The method is written to config_ as soon as it is chosen, so the next Show opens with it.
  EXPECT_EQ(config_.DenmaHoshiki, "ボックス");
  Show();
  EXPECT_EQ(card_.cboKakeshiki()->currentText(), QStringLiteral("馬連"));
  EXPECT_EQ(card_.cboHoshiki()->currentText(), QStringLiteral("ボックス"));
  // The settings as a restart reads them.
  const struct {
    const char *bet_type, *kept_method, *opened_method;
  } cases[] = {
      {"３連単", "1着ながし", "1着ながし"},
      {"３連複", "ボックス", "ボックス"},
      {"馬連", "1着ながし", "ﾌｫｰﾒｰｼｮﾝ"},  // not a method of 馬連: its default
      {"単勝", "", "通常"},
      {"３連単", "", "ﾌｫｰﾒｰｼｮﾝ"},
  };
  for (const auto& c : cases) {
    config_.DenmaKakeshiki = c.bet_type;
    config_.DenmaHoshiki = c.kept_method;
    // Each case sets the saved bet type and method as a restart would find them, then reopens the
    // race.
    Show();
    EXPECT_EQ(card_.cboKakeshiki()->currentText(), QString::fromUtf8(c.bet_type));
    EXPECT_EQ(card_.cboHoshiki()->currentText(), QString::fromUtf8(c.opened_method)) << c.kept_method;
    // The selection's method equals the combo's item data, so the screen and the combinations
    // agree.
    EXPECT_EQ(card_.card().selection().method(), card_.cboHoshiki()->currentData().toInt());
    EXPECT_EQ(config_.DenmaHoshiki, c.opened_method);  // what is on screen is what is kept
  }
}

TEST_F(DenmaTest, AChosenMarkIsUniqueAndItsRuleTicks) {
  // The marks spy starts after the bet-type change, so it counts only the two mark edits.
  ChooseBetType("馬連");  // ﾌｫｰﾒｰｼｮﾝ: ◎ ticks A and B by the default rules
  QSignalSpy changed(&card_, &TfraDenma::CombinationsChanged);
  DenmaDelegate delegate;
  QWidget parent;
  std::unique_ptr<QWidget> editor(
      delegate.createEditor(&parent, QStyleOptionViewItem(), model().index(4, Col::kColMark)));
  auto* combo = qobject_cast<QComboBox*>(editor.get());
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), kMarkCount);
  combo->setCurrentIndex(kMarkNijumaru);
  // Writes the combo's choice through the delegate, as the end of an edit would.
  delegate.setModelData(combo, &model(), model().index(4, Col::kColMark));
  EXPECT_EQ(Text(5, Col::kColMark), QStringLiteral("◎"));
  EXPECT_TRUE(card_.card().marks_changed());
  // Giving ◎ to horse 2 takes it from horse 5, which falls back to the blank full-width mark.
  model().setData(model().index(1, Col::kColMark), QStringLiteral("◎"), Qt::EditRole);
  EXPECT_EQ(Text(5, Col::kColMark), QStringLiteral("　"));
  EXPECT_EQ(Text(2, Col::kColMark), QStringLiteral("◎"));
  EXPECT_EQ(changed.count(), 2);
  // Horse 5's tick in A follows the selection's rule rather than a fixed expectation.
  EXPECT_EQ(Data(5, Col::kColFirst, Qt::CheckStateRole).toInt(),
            card_.card().selection().Ticked(kColumnA, 5) ? Qt::Checked : Qt::Unchecked);
}

TEST_F(DenmaTest, EqualIndexValuesRankByHorseNumberInTheStatusColour) {
  // Indexed by horse number: horse 1 has 50; horses 2, 3 and 5 have 70; horse 4 has 0.
  const double values[] = {0, 50, 70, 70, 0, 70};
  for (int horse = 1; horse <= 5; ++horse)
    Runner(horse).index_value = values[horse];
  card_.Redraw();
  const struct {
    int horse;
    const char* rank;
  } ranks[] = {{2, "1"}, {3, "2"}, {5, "3"}, {1, "4"}, {7, ""}};
  for (const auto& r : ranks)
    EXPECT_EQ(Text(r.horse, Col::kColRank), QString::fromUtf8(r.rank)) << r.horse;
  EXPECT_EQ(Foreground(2, Col::kColIndex), QColor(Qt::black));  // no line of the race: not final
  EXPECT_TRUE(Data(2, Col::kColIndex, Qt::FontRole).value<QFont>().bold());
  // Today's race without index-value lines shows the first notice.
  EXPECT_EQ(card_.NoticeTexts()[0], QStringLiteral("新TQ値は第1レース発走"));
}

TEST_F(DenmaTest, TheRaceInfoBoxNamesTheIndexPercentageAndIsNeverNarrowerThanItsWidestText) {
  TfraRaceHeader header(nullptr);
  auto* box = header.findChild<QLabel*>(QStringLiteral("lblInfo"));
  ASSERT_NE(box, nullptr);
  const struct {
    const char *info, *percent, *shown;
  } cases[] = {
      {"", "63%", "新TQ 63%"},  // no weather yet: the percentage is not taken for the going
      {"晴 良 ", "", "晴 良"},
      {"小雨 不良 ", "100%", "小雨 不良  新TQ 100%"},
      {" 　 ", "", ""},
  };
  for (const auto& c : cases) {
    HeaderTexts texts;
    texts.info = c.info;
    header.ShowHeader(texts, QString::fromUtf8(c.percent));
    EXPECT_EQ(box->text(), QString::fromUtf8(c.shown)) << c.info;
    EXPECT_EQ(box->isVisibleTo(&header), *c.shown != '\0') << c.info;
    // The box is never narrower than its text plus both frame edges.
    EXPECT_GE(box->minimumWidth(), box->fontMetrics().horizontalAdvance(box->text()) + 2 * box->frameWidth())
        << c.info;
  }
}

TEST_F(DenmaTest, APastRaceHidesTheIndexNotices) {
  // The day after the race makes it a past race, so neither notice line shows.
  clock_.Set(DateTime{2024, 3, 11, 9, 0, 0});
  card_.Redraw();
  EXPECT_EQ(card_.NoticeTexts()[0], QString());
  EXPECT_EQ(card_.NoticeTexts()[1], QString());
}

TEST_F(DenmaTest, TheLargeDisplaySwitchesWithTheCardsSize) {
  const struct {
    int width, height;
    bool large;
    int name_width, row_height, points;
  } sizes[] = {{1280, 800, true, 216, 30, 14},
               {1279, 800, false, 144, 20, 9},
               {1600, 900, true, 216, 30, 14},
               {1280, 799, false, 144, 20, 9}};
  QTableView& grid = *card_.grdDenmaMain();
  // Taken once on the small layout; the large layout must not raise it.
  const int navi_minimum = card_.navigator()->minimumSizeHint().width();
  for (const auto& s : sizes) {
    card_.resize(s.width, s.height);
    card_.ApplyLayout();
    EXPECT_EQ(card_.large_display(), s.large) << s.width << "x" << s.height;
    EXPECT_EQ(grid.columnWidth(Col::kColName), s.name_width);
    EXPECT_EQ(grid.columnWidth(Col::kColMark), s.large ? 57 : 38);
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), s.row_height);
    EXPECT_EQ(Data(1, Col::kColJockey, Qt::FontRole).value<QFont>().pointSize(), s.points);
    EXPECT_EQ(card_.navigator()->large_display(), s.large);  // the navigator's grid follows the card
    // ... asking for the room of its wider columns without raising the window's minimum, which would
    // keep a shrunk window from its new size.
    EXPECT_EQ(card_.navigator()->minimumSizeHint().width(), navi_minimum);
    // On the large layout the navigator asks for more than 100 extra pixels through its size hint
    // alone.
    EXPECT_EQ(card_.navigator()->sizeHint().width() > navi_minimum + 100, s.large);
  }
}

TEST_F(DenmaTest, AHorseNameEndsBeforeTheSexAgeTextWhateverItsLengthAndTheColumnsWidth) {
  QFont bold(QStringLiteral("IPAGothic"));
  bold.setPointSize(9);
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  const struct {
    int column_width;
    const char* name;
    bool squeezed;
  } cases[] = {
      {144, "アイ", false},
      {300, "ヲヲヲヲヲヲヲヲヲ", false},  // the longest name
      {70, "ヲヲヲヲヲヲヲヲヲ", true},
      {70, "キタサンブラック", true},
  };
  for (const auto& c : cases) {
    DenmaDelegate delegate;
    // The delegate lays names out for the given bold font and column width.
    delegate.SetNameLayout(bold, c.column_width);
    const QString name = QString::fromUtf8(c.name);
    // A scale below 1 means the name is drawn narrower to fit.
    const double scale = delegate.NameScale(name, bold);
    EXPECT_EQ(scale < 1, c.squeezed) << c.column_width << " " << c.name;
    // Drawn at its scale, the name leaves a gap before the sex-age text.
    EXPECT_LT(metrics.horizontalAdvance(name) * scale, delegate.sex_age_indent() - 2)
        << c.column_width << " " << c.name;
  }
}

TEST_F(DenmaTest, ThePayoutPanelAfterResultsShowsADeadHeat) {
  // The payout grid is disabled until results arrive.
  EXPECT_FALSE(card_.seiseki()->grdHaito()->isEnabled());
  // Race record kind 7 comes with the payout record imported here.
  spec_.kind = '7';
  Import({MakeRaceRecord(spec_),
          PayoutRecord(spec_, {{1, {"03", "11"}, {1230, 560}},
                               {3, {"00"}, {}},
                               {5, {"0103", "0111", "0311", "0411"}, {400, 500, 600, 700}}})});
  Show();
  TfraSeiseki& strip = *card_.seiseki();
  EXPECT_TRUE(strip.grdHaito()->isEnabled());
  const struct {
    int row, column;
    const char* text;
  } cells[] = {{0, 0, "単勝"},
               {0, 1, "03\n11"},
               {0, 2, "1,230円\n560円"},
               {0, 5, ""},
               {0, 6, "発売なし"},
               {1, 4, "ワイド"},
               {1, 5, "01-03\n01-11\n03-11\n04-11"},
               {1, 12, "３連単"}};
  for (const auto& c : cells)
    EXPECT_EQ(strip.CellText(c.row, c.column), QString::fromUtf8(c.text)) << c.row << " " << c.column;
  EXPECT_EQ(card_.card().seiseki().shown(kWide)[3], "04-11");
  // The wide row holds four lines of pairs, so it is taller than the win row with two.
  EXPECT_GT(strip.grdHaito()->rowHeight(1), strip.grdHaito()->rowHeight(0));
}

TEST_F(DenmaTest, ALocalRaceWithResultsShowsItsPayoutsAndNoFlashData) {
  // Local records carry data kind "A" before and after the race; the payout record tells them apart.
  RaceSpec local = spec_;
  local.course = 44;
  local.kind = 'A';
  local.registered = 8;
  // Eight runners at course 44 replace the fixture race's runners for this key.
  std::vector<std::string> records = RaceAndField(local, local.registered);
  Import(records);
  rf::RecordBuilder scratch("AV");
  // A flash record that sets scratched horse 2 is written where the card looks for flash data of
  // that day and race.
  scratch.SetHeader('1', local.date).SetRace(local.date, 44, 1, 6, 11).SetNumber(rf::av::kHorseNumber, 2);
  ASSERT_TRUE(scratch.ok());
  DefaultFileSystem().CreateDirectories(dir_.Path("Sokuho/20240310"));
  WriteFileBytes(dir_.Path("Sokuho/20240310/AV4411.dat"), scratch.bytes());
  const DenmaRaceKey key{local.date, "44", "11", local.start, local.registered};

  card_.ShowRace(key);
  EXPECT_FALSE(card_.seiseki()->grdHaito()->isEnabled());
  EXPECT_EQ(Runner(2).scratch_state, 1);  // the card before the race takes the flash data

  // With the payout record imported, the same kind A race now counts as run.
  Import({PayoutRecord(local, {{1, {"05"}, {780}}})});
  card_.ShowRace(key);
  EXPECT_TRUE(card_.seiseki()->grdHaito()->isEnabled());
  EXPECT_EQ(card_.seiseki()->CellText(0, 1), QStringLiteral("05"));
  EXPECT_EQ(card_.seiseki()->CellText(0, 2), QStringLiteral("780円"));
  EXPECT_EQ(Runner(2).scratch_state, 0);  // results are in: no flash data over them
}

TEST_F(DenmaTest, TheOddsEditsTakeDigitsOnly) {
  auto* edit = card_.findChild<QLineEdit*>(QStringLiteral("edtOdds1"));
  ASSERT_NE(edit, nullptr);
  edit->clear();
  // Letters, the dot and the minus sign are dropped, so only 1 and 5 remain.
  QTest::keyClicks(edit, QStringLiteral("1a.5-"));
  EXPECT_EQ(edit->text(), QStringLiteral("15"));
  auto* total = card_.findChild<QLineEdit*>(QStringLiteral("edtHaibunTotalKingaku"));
  total->clear();
  QTest::keyClicks(total, QStringLiteral("1234567890"));
  // The total edit keeps the first 8 digits and drops the rest.
  EXPECT_EQ(total->text(), QStringLiteral("12345678"));
}

TEST_F(DenmaTest, TheFetchButtonsReloadTheRaceAndRunSilentlyWhenARaceOpens) {
  std::vector<std::string> calls;
  int odds_result = 0;
  DenmaServices services({*reader_, config_, log_, dialogs_, DefaultFileSystem(), clock_});
  // Both fetches record their calls, with a silent prefix when the card asks for silence, and
  // return the result that the test sets.
  services.fetch_odds = [&](const TRace& race, bool silent) {
    calls.push_back(std::string(silent ? "silent " : "") + "odds " + race.RaceKey());
    return odds_result;
  };
  services.fetch_flash = [&](const TRace&, bool silent) {
    calls.push_back(std::string(silent ? "silent " : "") + "flash");
    return 0;
  };
  TfraDenma card(nullptr);
  card.Start(std::move(services));
  QSignalSpy enabled(&card, &TfraDenma::FetchesEnabled);
  // With no race shown yet, the odds button has nothing to fetch.
  EXPECT_EQ(card.btnOddsGetClick(), result::kNothing);  // no race yet
  // With this setting on, opening a race runs a silent flash fetch and then a silent odds fetch.
  config_.DenmaGetBataijuOdds = true;
  card.ShowRace(DenmaRaceKey{spec_.date, "06", "11", spec_.start, spec_.registered});
  EXPECT_EQ(calls, (std::vector<std::string>{"silent flash", "silent odds 202403100611"}));
  EXPECT_FALSE(enabled.isEmpty());
  EXPECT_TRUE(enabled.last().at(0).toBool());
  calls.clear();
  const struct {
    int result;
    bool odds_button;
  } cases[] = {{0, true}, {-1, true}, {0, false}};
  for (const auto& c : cases) {
    odds_result = c.result;
    *card.card().race().Cell(kTansho, 1) = {77, 0, 0, 1};  // a fetch that worked reloads the stored odds
    EXPECT_EQ(c.odds_button ? card.btnOddsGetClick() : card.btnSokuhoGetClick(), c.result);
    EXPECT_EQ(card.card().race().Cell(kTansho, 1)->odds, c.result == 0 ? 0 : 77) << c.result;
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"odds 202403100611", "odds 202403100611", "flash"}));
  // The information line of ｵｯｽﾞ取得 is the fetch's own; the card adds none.
  EXPECT_FALSE(LogMentions("「オッズ取得」ボタン"));
}

// The boxes keep their texts; what a fetch came to and what to do next goes to the status bar: flash
// data exists on race day only, and an odds fetch says whether it brought odds.
TEST_F(DenmaTest, FetchesSayWhatTheyBroughtAndWhatToDoNext) {
  int fetched = 0;
  bool link = true;
  DenmaServices services({*reader_, config_, log_, dialogs_, DefaultFileSystem(), clock_});
  services.fetch_odds = [&](const TRace&, bool) { return fetched; };
  services.fetch_flash = [&](const TRace&, bool) { return fetched; };
  // has_link tells the card whether the link the fetches need is there.
  services.has_link = [&](const TRace&) { return link; };
  TfraDenma card(nullptr);
  card.Start(std::move(services));
  card.ShowRace(DenmaRaceKey{spec_.date, "06", "11", spec_.start, spec_.registered});
  QSignalSpy status(&card, &TfraDenma::StatusMessage);
  const struct {
    const char* name;
    DateTime now;
    bool odds_button;
    int result;
    const char* message;  // null: nothing for the status bar
    bool link = true;
  } cases[] = {
      {"flash the day before",
       {2024, 3, 9, 15, 0, 0},
       false,
       result::kFailed,
       "速報データは開催日当日にのみ提供されます（このレースの開催日は2024/03/10）"},
      {"flash on race day",
       {2024, 3, 10, 9, 0, 0},
       false,
       result::kFailed,
       "速報データがまだ届いていません。しばらくしてから再度取得してください"},
      {"flash fetched", {2024, 3, 10, 9, 0, 0}, false, result::kOk, "速報データを取得しました"},
      {"another fetch runs", {2024, 3, 10, 9, 0, 0}, false, result::kCancelled, nullptr},
      {"odds fetched, none announced",
       {2024, 3, 10, 9, 0, 0},
       true,
       result::kOk,
       "オッズを取得しました（オッズはまだ発表されていません）"},
      {"odds fetch failed", {2024, 3, 10, 9, 0, 0}, true, result::kFailed, nullptr},
      // The missing link has its own warning; the day is not the matter then.
      {"flash without its link", {2024, 3, 9, 15, 0, 0}, false, result::kFailed, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock_.Set(c.now);
    // Both fetch stubs return the case's result.
    fetched = c.result;
    link = c.link;
    status.clear();
    EXPECT_EQ(c.odds_button ? card.btnOddsGetClick() : card.btnSokuhoGetClick(), c.result);
    if (c.message == nullptr) {
      EXPECT_TRUE(status.isEmpty());
    } else {
      ASSERT_EQ(status.size(), 1);
      EXPECT_EQ(status.first().at(0).toString(), QString::fromUtf8(c.message));
    }
    // Without odds records there is no announcement time to show.
    EXPECT_TRUE(card.lblOddsTime()->isHidden());
  }
  // A fetch the card runs by itself while a race opens says nothing.
  status.clear();
  fetched = result::kFailed;
  // The true argument is the silent mode used when a race opens: even a failure reports nothing.
  card.btnSokuhoGetClick(true);
  card.btnOddsGetClick(true);
  EXPECT_TRUE(status.isEmpty());
}

TEST_F(DenmaTest, TheNavigatorsOddsRefetchFetchesReloadsAndSaysWhatWentWrong) {
  int fetches = 0;
  int odds_result = 0;
  bool link = true;
  DenmaServices services({*reader_, config_, log_, dialogs_, DefaultFileSystem(), clock_});
  services.fetch_odds = [&](const TRace&, bool silent) {
    // The navigator's refetch always asks for silence and then shows its own dialogs.
    EXPECT_TRUE(silent);  // the navigator's own messages only
    ++fetches;
    return odds_result;
  };
  services.has_link = [&](const TRace&) { return link; };
  TfraDenma card(nullptr);
  card.Start(std::move(services));
  card.ShowRace(DenmaRaceKey{spec_.date, "06", "11", spec_.start, spec_.registered});
  const struct {
    char category;
    bool link;
    int result;
    std::vector<std::string> shown;
    int fetched;
  } cases[] = {
      {'4', true, 0, {"すでに確定オッズを表示中です"}, 0},
      {' ', false, 0, {"JV-Linkがインストールされていません"}, 0},
      {' ', true, -1, {"オッズデータを取得できませんでした"}, 1},
      {' ', true, 0, {}, 1},
  };
  for (const auto& c : cases) {
    card.card().race().odds_category = c.category;
    link = c.link;
    odds_result = c.result;
    fetches = 0;
    *card.card().race().Cell(kTansho, 1) = {77, 0, 0, 1};  // a fetch that worked reloads the stored odds
    dialogs_.Clear();
    card.navigator()->findChild<QPushButton*>(QStringLiteral("btnOddsReGet"))->click();
    std::vector<std::string> shown;
    for (const auto& box : dialogs_.shown())
      shown.push_back(box.text);
    EXPECT_EQ(shown, c.shown) << c.result;
    EXPECT_EQ(fetches, c.fetched) << c.result;
    EXPECT_EQ(card.card().race().Cell(kTansho, 1)->odds, c.fetched == 1 && c.result == 0 ? 0 : 77)
        << c.result;
  }
}

TEST_F(DenmaTest, TheCourseThumbnailOpensTheCourseWindowWhileTheMouseIsOnIt) {
  EXPECT_TRUE(card_.header()->imgCourse()->isHidden());  // no picture for the race yet
  // The newest diagram not after the race day (a bitmap under the name the folder search expects).
  WriteFileBytes(dir_.Path("CourseImage/0616001120240101.gif"), feedgen::CourseBitmap(1600, 11));
  WriteFileBytes(dir_.Path("CourseImage/0616001120240401.gif"), "not yet valid");
  Show();
  HoverLabel& thumbnail = *card_.header()->imgCourse();
  EXPECT_FALSE(thumbnail.isHidden());
  // The thumbnail's Entered and Left signals are emitted directly, in place of mouse moves.
  emit thumbnail.Entered();
  // The course window is a child of the card, found after the hover opens it.
  auto* window = card_.findChild<TfrmCourse*>();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(162, 102));  // the picture and a 1-pixel edge
  emit thumbnail.Left();
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace turfline::testing
