// The day dashboard frame over the generated day of DayDashboardFixture.h at 10:50, when 06 R2 closes next.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "MnemonicCheck.h"
#include "ui/DayDashboard.h"
#include "ui/FrameBakenNavi.h"
#include "ui/FrameDenma.h"
#include "workstation/DayDashboardFixture.h"

namespace turfline::testing {
namespace {

using Model = TDayDashboardModel;

// Each test gets the clock at 10:50 and the day's races, flash data and tickets stored before its
// frame is built, so every frame reads the same stored data.
class DayDashboardWindowTest : public DayDashboardFixture {
 protected:
  DayDashboardWindowTest() {
    clock_.Set({2024, 3, 16, 10, 50, 0});
    StoreDay();
    StoreFlash();
    StoreTickets();
  }
  // Builds a new frame with no parent over the fixture's directory, reader, config, dialogs and
  // clock, and over this fixture's runner_. A test can therefore hold the runner busy and see the
  // frame wait. The caller owns the frame.
  std::unique_ptr<TfraDayDashboard> Frame() {
    return std::make_unique<TfraDayDashboard>(
        DayDashboardServices{dir_.path(), DefaultFileSystem(), *reader_, config_, dialogs_, clock_, runner_},
        nullptr);
  }
  // The race keys of the rows as the table shows them.
  static std::vector<std::string> Shown(const TfraDayDashboard& frame) {
    // The frame's model is read row by row in the table's current order, so after sortByColumn the
    // vector follows the sorted order.
    std::vector<std::string> keys;
    const QAbstractItemModel* model = frame.grdDashboard()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      keys.push_back(model->index(row, 0).data(Model::kKeyRole).toString().toStdString());
    return keys;
  }
  // Finds a race by the key role of column 0 and then reads the requested column of that row.
  static QVariant Data(const TfraDayDashboard& frame, const std::string& key, int column, int role) {
    const QAbstractItemModel* model = frame.grdDashboard()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      if (model->index(row, 0).data(Model::kKeyRole).toString().toStdString() == key)
        return model->index(row, column).data(role);
    }
    // An unknown key gives an invalid QVariant, which Cell turns into an empty string.
    return {};
  }
  static QString Cell(const TfraDayDashboard& frame, const std::string& key, int column,
                      int role = Qt::DisplayRole) {
    return Data(frame, key, column, role).toString();
  }
  static void Select(TfraDayDashboard& frame, const std::string& key) {
    const std::vector<std::string> keys = Shown(frame);
    // Finds the row by its position in Shown, so the selection lands on the row the key has in the
    // current sort order.
    const auto row = static_cast<int>(std::find(keys.begin(), keys.end(), key) - keys.begin());
    frame.grdDashboard()->setCurrentIndex(frame.grdDashboard()->model()->index(row, 0));
  }

  // Shared with every frame from Frame(); tests call Begin and End on it to hold back the frame's
  // reading while a job runs.
  TJobRunner runner_;
};

TEST_F(DayDashboardWindowTest, ShowsTheDayWithTheNextRaceHighlightedAndTheFlags) {
  auto frame = Frame();
  ExpectMnemonicsUnique(*frame);
  // The date picker opens on the clock's day.
  EXPECT_EQ(frame->dtpDay()->date(), QDate(2024, 3, 16));
  EXPECT_EQ(Shown(*frame),
            (std::vector<std::string>{"202403160601", "202403164403", "202403160602", "202403160501"}));
  // The label names the next race to close, its post time and the countdown text worked out from
  // the 10:50 clock.
  EXPECT_EQ(frame->lblNext()->text(), QStringLiteral("次の締切: 中山2R 11:00 締切9分前"));
  // Nothing was selected yet: the next race to close is.
  ASSERT_TRUE(frame->CurrentRace());
  EXPECT_EQ(frame->CurrentRace()->race_number, "02");
  // Only the next race to close is highlighted.
  for (const std::string key : {"202403160601", "202403164403", "202403160602", "202403160501"})
    EXPECT_EQ(Data(*frame, key, Model::kCourse, Qt::BackgroundRole).isValid(), key == "202403160602") << key;
  const struct {
    int column;
    const char* text;
  } cells[] = {{Model::kCourse, "中山"}, {Model::kRace, "2R"},
               {Model::kPost, "11:00"},  {Model::kCountdown, "締切9分前"},
               {Model::kOdds, "10:45"},  {Model::kValue, "3"},
               {Model::kVoted, "1,000"}, {Model::kChanges, "⚠ 騎手変更 2 (川田将), 取消 4"}};
  // Each cell of the next race's row is checked, including the changes column that joins a jockey
  // change and a scratching.
  for (const auto& c : cells)
    EXPECT_EQ(Cell(*frame, "202403160602", c.column), QString::fromUtf8(c.text)) << c.column;
  EXPECT_EQ(Cell(*frame, "202403160601", Model::kProfit), QStringLiteral("+1,000"));
  EXPECT_EQ(Cell(*frame, "202403160601", Model::kResults), QStringLiteral("確定"));
  // The tooltip of the changes cell lists each change next to the tickets it touches.
  const QString tip = Cell(*frame, "202403160602", Model::kChanges, Qt::ToolTipRole);
  EXPECT_TRUE(tip.contains(QStringLiteral("取消 4: 馬連 BOX 1,4,6"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("騎手変更 2 (川田将): 単勝  2"))) << tip.toStdString();
}

TEST_F(DayDashboardWindowTest, SortsByAnyColumn) {
  auto frame = Frame();
  const struct {
    int column;
    Qt::SortOrder order;
    std::vector<std::string> keys;
  } cases[] = {
      {Model::kVoted, Qt::DescendingOrder, {"202403160601", "202403160602", "202403164403", "202403160501"}},
      {Model::kCourse, Qt::AscendingOrder, {"202403160501", "202403160601", "202403160602", "202403164403"}},
      // Races without a profit follow the one with it, in no promised order.
      {Model::kProfit, Qt::DescendingOrder, {"202403160601"}},
      // Numbers sort as numbers: the 3rd race after the 2nd.
      {Model::kRace, Qt::DescendingOrder, {"202403164403", "202403160602", "202403160601", "202403160501"}},
      {Model::kPost, Qt::AscendingOrder, {"202403160601", "202403164403", "202403160602", "202403160501"}},
  };
  // Each sort starts from whatever order the previous case left, so a case compares only the rows
  // that its column orders.
  for (const auto& c : cases) {
    frame->grdDashboard()->sortByColumn(c.column, c.order);
    std::vector<std::string> shown = Shown(*frame);
    // The shown keys are cut to the expected length, so the profit case checks only the first row.
    // That row is 06 R1, the only race with a profit.
    shown.resize(c.keys.size());
    EXPECT_EQ(shown, c.keys) << c.column;
  }
}

TEST_F(DayDashboardWindowTest, KeepsTheSelectedRaceWhenAJobEndsAndWaitsWhileItRuns) {
  auto frame = Frame();
  // Sorted by voted amount, descending, the order is 06 R1, 06 R2, 44 R3, 05 R1, which puts 06 R2
  // on row 1.
  frame->grdDashboard()->sortByColumn(Model::kVoted, Qt::DescendingOrder);
  Select(*frame, "202403160602");
  ASSERT_EQ(frame->grdDashboard()->currentIndex().row(), 1);

  // A vote of 2,000 yen on 05 R1 is logged while a job runs: nothing is read until the job has ended.
  ASSERT_TRUE(runner_.Begin("投票"));
  // The new log line is written while the job holds the runner, so this Refresh has to wait for
  // the job to end.
  WriteFileBytes(dir_.Path("TohyoLog/ipat240316104900.log"), TicketLine(5, 1, 1, '0', {1}, 20));
  frame->Refresh();
  // Runs queued events so that any read the frame might make would happen now; the cell stays
  // empty.
  QCoreApplication::processEvents();
  EXPECT_EQ(Cell(*frame, "202403160501", Model::kVoted), QString());
  // Ending the job releases the deferred read. After the next event pass, 05 R1 shows 2,000.
  runner_.End();
  QCoreApplication::processEvents();
  EXPECT_EQ(Cell(*frame, "202403160501", Model::kVoted), QStringLiteral("2,000"));
  // 05 R1 now leads the order; the selection followed 06 R2 to its new row.
  EXPECT_EQ(Shown(*frame)[0], "202403160501");
  EXPECT_EQ(frame->CurrentRace()->race_number, "02");
  // The 2,000 yen move 05 R1 above 06 R1 and 06 R2, so 06 R2 goes from row 1 to row 2 and stays
  // selected.
  EXPECT_EQ(frame->grdDashboard()->currentIndex().row(), 2);
}

TEST_F(DayDashboardWindowTest, EnterOpensTheSelectedRace) {
  auto frame = Frame();
  // Records each RaceOpened emission with its race key as the first argument.
  QSignalSpy opened(frame.get(), &TfraDayDashboard::RaceOpened);
  Select(*frame, "202403164403");
  // Return and Enter each open the race that is selected at that moment, so two emissions arrive,
  // in that order.
  QTest::keyClick(frame->grdDashboard(), Qt::Key_Return);
  Select(*frame, "202403160602");
  QTest::keyClick(frame->grdDashboard(), Qt::Key_Enter);
  ASSERT_EQ(opened.count(), 2);
  const auto first = opened.at(0).at(0).value<DenmaRaceKey>();
  // The key carries the race's date, course, race number, post time and registered count.
  EXPECT_EQ(first, (DenmaRaceKey{"20240316", "44", "03", "1040", 10}));
  EXPECT_EQ(opened.at(1).at(0).value<DenmaRaceKey>().race_number, "02");
}

TEST_F(DayDashboardWindowTest, TheCardAndTheNavigatorMarkARaceWhoseChangesTouchTheTickets) {
  // A card built and started without the dashboard, over the same stored tickets.
  TfraDenma card(nullptr);
  card.Start(DenmaServices({*reader_, config_, log_, dialogs_, DefaultFileSystem(), clock_}));
  const struct {
    DenmaRaceKey race;
    bool marked;
  } cases[] = {{{"20240316", "06", "02", "1100", 10}, true},
               {{"20240316", "06", "01", "1000", 10}, false},
               {{"20240316", "06", "02", "1100", 10}, true}};
  // The unmarked race comes between the two marked ones, so the marker has to be hidden and then
  // shown again when 06 R2 returns.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.race.race_number);
    card.ShowRace(c.race);
    // The card's own flag label and the navigator's label have to agree in both visibility and
    // tooltip.
    for (const TTicketFlagLabel* marker : {card.ticket_flags(), card.navigator()->lblTicketFlags()}) {
      EXPECT_EQ(!marker->isHidden(), c.marked);
      EXPECT_EQ(marker->toolTip().contains(QStringLiteral("取消 4: 馬連 BOX 1,4,6")), c.marked);
    }
  }
}

}  // namespace
}  // namespace turfline::testing
