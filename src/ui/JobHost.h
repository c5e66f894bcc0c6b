#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "workstation/JobRunner.h"

class QThread;

// Runs the workstation's jobs off the window thread: the runner's busy state rises on the window thread,
// the work runs on a thread of its own, and its ending (the runner freed, then the caller's done) comes
// back to the window thread, so the window repaints and the countdown ticks while a job runs. Message
// boxes a job asks for are shown on the window thread (OnWindowThread). The runner must outlive the host.
namespace turfline {

class TJobHost final : public QObject {
  Q_OBJECT
 public:
  TJobHost(TJobRunner& runner, QObject* parent);
  ~TJobHost() override;

  TJobRunner& runner() { return runner_; }
  bool busy() const { return runner_.busy(); }

  // Begins the job called name and runs work on its own thread; when it ended, done runs on the window
  // thread unless context was deleted meanwhile. False, and nothing runs, while another job runs.
  bool Start(std::string name, std::function<void()> work, QObject* context, std::function<void()> done);

 private:
  TJobRunner& runner_;
  QPointer<QThread> thread_;
};

// Runs f on the window thread and waits for it; directly when called there (or without an application).
void OnWindowThread(const std::function<void()>& f);

}  // namespace turfline
