#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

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

}  // namespace
}  // namespace turfline::testing
