#include "workstation/JobRunner.h"

#include <exception>

namespace turfline {

bool TJobRunner::Begin(std::string name, std::function<void()> on_cancel) {
  if (busy_)
    return false;
  busy_ = true;
  job_ = std::move(name);
  cancel_ = false;
  on_cancel_ = std::move(on_cancel);
  Notify();
  return true;
}

void TJobRunner::End() {
  if (!busy_)
    return;
  busy_ = false;
  job_.clear();
  cancel_ = false;
  on_cancel_ = {};
  Notify();
}

bool TJobRunner::Run(std::string name, const std::function<void()>& work) {
  if (!Begin(std::move(name)))
    return false;
  // The busy state must fall even when the work throws; its caller reports the failure.
  try {
    work();
  } catch (...) {
    End();
    throw;
  }
  End();
  return true;
}

void TJobRunner::RequestCancel() {
  if (!busy_)
    return;
  cancel_ = true;
  if (on_cancel_)
    on_cancel_();
}

int TJobRunner::Subscribe(Observer observer) {
  const int id = ++next_id_;
  observers_.emplace(id, std::move(observer));
  return id;
}

void TJobRunner::Unsubscribe(int id) {
  observers_.erase(id);
}

void TJobRunner::Notify() {
  // An observer may unsubscribe itself while it is told.
  const std::map<int, Observer> observers = observers_;
  for (const auto& [id, observer] : observers)
    observer(busy_);
}

}  // namespace turfline
