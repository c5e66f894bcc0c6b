/*
 * Tests StartOddsRefresh running on a TJobRunner and TJobHost pair over an empty program folder. A
 * round is refused while another job holds the runner, and it is also refused while another round
 * is running. An accepted round fetches each race off the window thread. It reports the finished
 * round on the window thread once the runner is idle, and it stops after the current race when
 * cancellation is requested.
 */
#include "ui/OddsRefreshJob.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <atomic>
#include <string>
#include <vector>

#include "JobWait.h"
#include "support/EmptyProgramFolder.h"

namespace turfline::testing {
namespace {

const std::vector<std::string> kRaces = {"202403090602", "202403090603", "202403094402"};

class OddsRefreshJobTest : public ::testing::Test {
 protected:
  // The tests use this opened reader through Services(), so OpenAll must succeed first.
  void SetUp() override { ASSERT_EQ(folder_.reader.OpenAll(), 0); }
  OddsSnapshotServices Services() { return {folder_.reader, folder_.dialogs, DefaultFileSystem()}; }

  EmptyProgramFolder folder_{DateTime{2024, 3, 9, 10, 0, 0}};
  TJobRunner runner_;
  TJobHost host_{runner_, nullptr};
};

TEST_F(OddsRefreshJobTest, ARoundRunsAsAJobOffTheWindowThreadAndIsSkippedWhileAnotherRuns) {
  std::atomic<int> asked = 0;
  std::atomic<bool> asked_on_window_thread = false;
  // Counts how many times it is asked and records whether any call ran on the window thread; three
  // races give asked == 3.
  const auto link_of = [&](bool) -> TLinkStack* {
    ++asked;
    if (QThread::currentThread() == qApp->thread())
      asked_on_window_thread = true;
    return nullptr;
  };
  int done = 0;
  const auto count_done = [&](const OddsRefreshRound&) { ++done; };

  // With another job holding the runner, the start is refused and that job is left in place.
  // processEvents flushes queued work, so asked and done staying 0 shows nothing was scheduled.
  ASSERT_TRUE(runner_.Begin("import"));
  EXPECT_FALSE(StartOddsRefresh(host_, Services(), link_of, kRaces, &host_, count_done));
  EXPECT_EQ(runner_.job(), "import");
  runner_.End();
  QCoreApplication::processEvents();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(done, 0);

  std::vector<std::string> refreshed;
  bool done_on_window_thread = false;
  ASSERT_TRUE(
      StartOddsRefresh(host_, Services(), link_of, kRaces, &host_, [&](const OddsRefreshRound& round) {
        for (const RefreshedRace& race : round.races)
          refreshed.push_back(race.race_key);
        // Checked inside the callback: it must run on the window thread after the runner is
        // released.
        done_on_window_thread = QThread::currentThread() == qApp->thread() && !runner_.busy();
      }));
  EXPECT_EQ(runner_.job(), kOddsRefreshJob);
  // One job at a time: a second round meanwhile is skipped.
  EXPECT_FALSE(StartOddsRefresh(host_, Services(), link_of, kRaces, &host_, count_done));
  WaitForJobs(host_);
  EXPECT_EQ(refreshed, kRaces);
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(asked_on_window_thread);
  EXPECT_TRUE(done_on_window_thread);
  // count_done belonged only to refused starts, so it must never fire.
  EXPECT_EQ(done, 0);
}

TEST_F(OddsRefreshJobTest, EscDuringARoundEndsItAfterTheRaceBeingFetched) {
  // The first race's fetch is under way when the user asks the job to stop.
  std::atomic<bool> fetching = false, released = false;
  // Blocks until released so that the cancel request lands while the first race is mid-fetch.
  const auto link_of = [&](bool) -> TLinkStack* {
    fetching = true;
    while (!released)
      QThread::msleep(1);
    return nullptr;
  };
  std::vector<std::string> refreshed;
  ASSERT_TRUE(
      StartOddsRefresh(host_, Services(), link_of, kRaces, &host_, [&](const OddsRefreshRound& round) {
        for (const RefreshedRace& race : round.races)
          refreshed.push_back(race.race_key);
      }));
  while (!fetching)
    QThread::msleep(1);
  // Cancel is requested before release, so the round ends after the first race, reporting only
  // kRaces[0].
  runner_.RequestCancel();
  released = true;
  WaitForJobs(host_);
  EXPECT_EQ(refreshed, std::vector<std::string>{kRaces[0]});
  EXPECT_FALSE(runner_.busy());
}

}  // namespace
}  // namespace turfline::testing
