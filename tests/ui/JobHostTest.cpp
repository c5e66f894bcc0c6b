#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "JobWait.h"
#include "ui/JobHost.h"
#include "ui/QtUserDialogs.h"

namespace turfline::testing {
namespace {

TEST(JobHostTest, AJobRunsOffTheWindowThreadAndAsksItsBoxesThere) {
  TJobRunner runner;
  TJobHost host(runner, nullptr);
  QtUserDialogs dialogs;
  // Answers the box as a user would, noting the thread it lives on.
  QThread* box_thread = nullptr;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box_thread = box->thread();
      box->button(QMessageBox::Yes)->click();
    }
  });
  user.start(10);
  QThread* job_thread = nullptr;
  DialogAnswer answer = DialogAnswer::kCancel;
  bool ended_on_window_thread = false;
  ASSERT_TRUE(host.Start(
      "投票",
      [&] {
        job_thread = QThread::currentThread();
        answer = dialogs.Show(DialogKind::kConfirmation, "よろしいですか？", DialogButtons::kYesNo);
      },
      &host, [&] { ended_on_window_thread = QThread::currentThread() == qApp->thread() && !runner.busy(); }));
  EXPECT_TRUE(host.busy());
  // One job at a time.
  bool second_ran = false;
  EXPECT_FALSE(host.Start("投票", [&] { second_ran = true; }, &host, {}));
  WaitForJobs(host);
  EXPECT_FALSE(second_ran);
  EXPECT_NE(job_thread, qApp->thread());
  EXPECT_EQ(box_thread, qApp->thread());
  EXPECT_EQ(answer, DialogAnswer::kYes);
  EXPECT_TRUE(ended_on_window_thread);
}

TEST(JobHostTest, RunReturnsWhenItsJobEndedAndTheWindowThreadTicksMeanwhile) {
  TJobRunner runner;
  TJobHost host(runner, nullptr);
  // The job waits until a timer of the window thread has ticked three times; on the window thread it
  // would wait for nothing and give up.
  std::atomic<bool> opened = false;
  int ticks = 0;
  QTimer counter;
  QObject::connect(&counter, &QTimer::timeout, [&] {
    if (++ticks == 3)
      opened = true;
  });
  counter.start(10);
  bool elsewhere = false;
  bool waited_for_the_timer = false;
  ASSERT_TRUE(host.Run("待機", [&] {
    elsewhere = QThread::currentThread() != qApp->thread();
    for (int i = 0; i < 20000 && !opened; ++i)
      QThread::msleep(1);
    waited_for_the_timer = opened;
  }));
  counter.stop();
  EXPECT_TRUE(elsewhere);
  EXPECT_TRUE(waited_for_the_timer);
  EXPECT_FALSE(host.busy());
  // A job that throws frees the runner and the caller hears of it.
  EXPECT_THROW(host.Run("失敗", [] { throw std::runtime_error("壊れた"); }), std::runtime_error);
  EXPECT_FALSE(host.busy());
  // Refused while another job runs; the work never starts.
  ASSERT_TRUE(runner.Begin("投票"));
  bool ran = false;
  EXPECT_FALSE(host.Run("待機", [&] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(runner.job(), "投票");
  runner.End();
}

TEST(JobHostTest, ReportsFromAJobArriveInOrderWithOnlyTheLatestOfEachKey) {
  QObject window;
  TQueuedCalls calls(&window);
  std::vector<std::string> shown;
  constexpr int kLines = 1000;
  std::thread job([&] {
    for (int i = 0; i < kLines; ++i) {
      calls.Call(TQueuedCalls::kNoKey, [&shown, i] { shown.push_back("line " + std::to_string(i)); });
      calls.Call(1, [&shown, i] { shown.push_back("count " + std::to_string(i)); });
    }
    calls.Call(2, [&shown] { shown.push_back("cleared"); });
  });
  job.join();
  EXPECT_TRUE(shown.empty());  // shown by the window's thread only
  QCoreApplication::processEvents();
  std::vector<std::string> expected;
  for (int i = 0; i < kLines; ++i)
    expected.push_back("line " + std::to_string(i));
  expected.push_back("count " + std::to_string(kLines - 1));
  expected.push_back("cleared");
  EXPECT_EQ(shown, expected);
  // On the window's thread a report is shown at once, after those still waiting.
  std::thread late([&] { calls.Call(TQueuedCalls::kNoKey, [&shown] { shown.push_back("waiting"); }); });
  late.join();
  calls.Call(1, [&shown] { shown.push_back("now"); });
  EXPECT_EQ(std::vector<std::string>(shown.end() - 2, shown.end()),
            (std::vector<std::string>{"waiting", "now"}));
}

}  // namespace
}  // namespace turfline::testing
