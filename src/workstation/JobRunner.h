#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>

// The workstation's long work (imports, rebuilds, cache deletion, fetches, vote sending, log filing)
// runs as jobs, one at a time. The runner keeps the one busy state that every window action asks before
// it starts anything, tells its observers when that state changes and carries the job's cancel request.
// Begin, End and the observers belong to one thread (the desktop's window thread); the work itself may
// run anywhere and polls cancel_requested().
namespace turfline {

class TJobRunner {
 public:
  using Observer = std::function<void(bool busy)>;

  // Starts the job called name; false, and nothing changes, while another job runs. on_cancel, when
  // given, passes a cancel request on to a job that has a stop of its own.
  bool Begin(std::string name, std::function<void()> on_cancel = {});
  // The job ended (finished, failed or cancelled): the runner is free again.
  void End();
  // Runs work on the caller's thread as one job; false, and work never runs, while another job runs.
  bool Run(std::string name, const std::function<void()>& work);

  bool busy() const { return busy_; }
  // The name of the running job; empty when idle.
  const std::string& job() const { return job_; }

  // Asks the running job to stop at its next safe point; nothing when idle. Jobs that must run to their
  // end (a vote) simply ignore it.
  void RequestCancel();
  bool cancel_requested() const { return cancel_.load(); }

  // observer hears every change of the busy state; the id unsubscribes it.
  int Subscribe(Observer observer);
  void Unsubscribe(int id);

 private:
  void Notify();

  bool busy_ = false;
  std::string job_;
  std::atomic<bool> cancel_{false};
  std::function<void()> on_cancel_;
  std::map<int, Observer> observers_;
  int next_id_ = 0;
};

}  // namespace turfline
