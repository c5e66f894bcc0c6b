#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <mutex>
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

  // Begins the job called name, runs work on its own thread and returns when it ended, serving the window
  // thread's events meanwhile (repaints, timers, the boxes the job asks for, the stop button): for callers
  // that need the outcome before they go on. The busy state refuses every other action during the wait.
  // on_cancel passes the runner's cancel request on to the job. An exception of work is thrown here again.
  // False, and nothing runs, while another job runs. REQUIRES: called on the window thread.
  bool Run(std::string name, const std::function<void()>& work, std::function<void()> on_cancel = {});

 private:
  TJobRunner& runner_;
  QPointer<QThread> thread_;
};

// Runs f on the window thread and waits for it; directly when called there (or without an application).
void OnWindowThread(const std::function<void()>& f);

// A window's reports from a job's thread, queued to the window's thread and shown in the order they were
// made. A report under a key replaces the one under the same key that is still waiting (the latest count,
// bar or status is all the window needs), so a job that reports every record never floods the window's
// queue; reports without a key (log lines) all arrive. Called on the window's own thread, a report is
// shown at once, after the ones still waiting.
class TQueuedCalls {
 public:
  explicit TQueuedCalls(QObject* window) : window_(window) {}

  static constexpr int kNoKey = -1;
  void Call(int key, std::function<void()> report);
  // Shows what is waiting. REQUIRES: called on the window's thread.
  void Flush();
  // Whether the caller runs on the window's thread.
  bool OnWindowThread() const;

 private:
  using Entry = std::pair<int, std::function<void()>>;
  QObject* window_;
  std::mutex mutex_;
  std::list<Entry> waiting_;
  std::map<int, std::list<Entry>::iterator> keyed_;
  bool flush_posted_ = false;
};

}  // namespace turfline
