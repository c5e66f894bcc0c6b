/*
 * Hosts workstation jobs on threads of their own. Start and Run each open the runner's busy state,
 * create one QThread for the work and call runner_.End once that thread has finished; thread_
 * tracks the running thread so the destructor can wait for it. OnWindowThread moves a call to the
 * window thread and blocks until it is done. TQueuedCalls queues reports to the window thread, and
 * a newer report under a key replaces the waiting one.
 */
#include "ui/JobHost.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>

namespace turfline {

namespace {

// Waits for a job's thread to end, serving the boxes it may still ask for.
void WaitServingBoxes(QThread* thread) {
  // Waits in 20 ms slices and serves events between them, so a job blocked in OnWindowThread's
  // blocking queued call can finish instead of deadlocking the wait. A null thread returns at
  // once.
  while (thread != nullptr && !thread->wait(QDeadlineTimer(20)))
    QCoreApplication::processEvents();
}

}  // namespace

TJobHost::TJobHost(TJobRunner& runner, QObject* parent) : QObject(parent), runner_(runner) {}

TJobHost::~TJobHost() {
  // A job never outlives the services it uses.
  WaitServingBoxes(thread_.data());
  delete thread_.data();
  // End is called even when no job was running.
  runner_.End();
}

bool TJobHost::Start(std::string name, std::function<void()> work, QObject* context,
                     std::function<void()> done) {
  if (!runner_.Begin(std::move(name)))
    return false;
  QThread* thread = QThread::create(std::move(work));
  thread_ = thread;
  QPointer<QObject> alive(context);
  // The QPointer becomes null if context is deleted, which skips done. The thread is deleted
  // later, through the event loop, because it is the sender of this signal.
  connect(thread, &QThread::finished, this, [this, thread, alive, done = std::move(done)] {
    thread->deleteLater();
    thread_.clear();
    runner_.End();
    if (alive != nullptr && done)
      done();
  });
  thread->start();
  return true;
}

bool TJobHost::Run(std::string name, const std::function<void()>& work, std::function<void()> on_cancel) {
  if (!runner_.Begin(std::move(name), std::move(on_cancel)))
    return false;
  std::exception_ptr failure;
  // Capturing work and failure by reference holds, because Run does not return before the thread
  // has ended.
  QThread* thread = QThread::create([&work, &failure] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  thread_ = thread;
  QEventLoop loop;
  connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
  thread->start();
  loop.exec();
  // The loop also ends when the application quits: the job still ends before its services go.
  WaitServingBoxes(thread);
  delete thread;
  thread_.clear();
  runner_.End();
  // Thrown only after End, so the runner is already free for the next job.
  if (failure)
    std::rethrow_exception(failure);
  return true;
}

void OnWindowThread(const std::function<void()>& f) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(
      app, [&f] { f(); }, Qt::BlockingQueuedConnection);
}

bool TQueuedCalls::OnWindowThread() const {
  return QThread::currentThread() == window_->thread();
}

void TQueuedCalls::Call(int key, std::function<void()> report) {
  if (OnWindowThread()) {
    // Waiting reports are shown first so the order in which reports were made is kept.
    Flush();
    report();
    return;
  }
  const std::lock_guard lock(mutex_);
  if (key != kNoKey) {
    // The older report under the same key is removed, and the new one goes to the end, so a
    // replaced report takes the latest position in the order.
    if (const auto found = keyed_.find(key); found != keyed_.end())
      waiting_.erase(found->second);
    keyed_[key] = waiting_.insert(waiting_.end(), Entry{key, std::move(report)});
  } else {
    waiting_.emplace_back(kNoKey, std::move(report));
  }
  // Only one Flush is posted for each batch; Flush clears the flag under the mutex, so a later
  // report posts a new one.
  if (!flush_posted_) {
    flush_posted_ = true;
    // Dropped with the window when it goes first.
    QMetaObject::invokeMethod(
        window_, [this] { Flush(); }, Qt::QueuedConnection);
  }
}

void TQueuedCalls::Flush() {
  std::list<Entry> due;
  {
    const std::lock_guard lock(mutex_);
    // The queue is taken under the lock and run outside it, so a report can call Call again
    // without blocking on the mutex.
    due.swap(waiting_);
    keyed_.clear();
    flush_posted_ = false;
  }
  for (const Entry& entry : due)
    entry.second();
}

}  // namespace turfline
