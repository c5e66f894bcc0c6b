#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "workstation/JobRunner.h"

namespace turfline::testing {
namespace {

TEST(JobRunnerTest, OneJobAtATimeAndObserversHearEachChange) {
  TJobRunner runner;
  std::vector<bool> heard;
  const int id = runner.Subscribe([&](bool busy) { heard.push_back(busy); });
  ASSERT_TRUE(runner.Begin("import"));
  EXPECT_TRUE(runner.busy());
  EXPECT_EQ(runner.job(), "import");
  // A second job is refused and leaves the first one's state alone.
  EXPECT_FALSE(runner.Begin("rebuild"));
  bool ran = false;
  EXPECT_FALSE(runner.Run("vote", [&] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(runner.job(), "import");
  runner.End();
  EXPECT_FALSE(runner.busy());
  EXPECT_TRUE(runner.job().empty());
  // A nested attempt inside a running job is refused too.
  bool nested = true;
  EXPECT_TRUE(runner.Run("vote", [&] { nested = runner.Begin("vote"); }));
  EXPECT_FALSE(nested);
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));
  runner.Unsubscribe(id);
  ASSERT_TRUE(runner.Begin("fetch"));
  EXPECT_EQ(heard.size(), 4u);
}

TEST(JobRunnerTest, AThrowingJobFreesTheRunner) {
  TJobRunner runner;
  EXPECT_THROW(runner.Run("import", [] { throw std::runtime_error("disk"); }), std::runtime_error);
  EXPECT_FALSE(runner.busy());
  EXPECT_TRUE(runner.Begin("import"));
}

TEST(JobRunnerTest, ACancelRequestReachesOnlyTheRunningJob) {
  TJobRunner runner;
  runner.RequestCancel();
  EXPECT_FALSE(runner.cancel_requested());
  bool seen = false;
  runner.Run("import", [&] {
    runner.RequestCancel();
    seen = runner.cancel_requested();
  });
  EXPECT_TRUE(seen);
  // The next job starts without the old request, and its own stop hears a request.
  int stops = 0;
  ASSERT_TRUE(runner.Begin("rebuild", [&] { ++stops; }));
  EXPECT_FALSE(runner.cancel_requested());
  runner.RequestCancel();
  EXPECT_EQ(stops, 1);
  runner.End();
  runner.RequestCancel();
  EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace turfline::testing
