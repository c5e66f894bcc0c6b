#include "ui/JobHost.h"

#include <QCoreApplication>
#include <QThread>

namespace turfline {

TJobHost::TJobHost(TJobRunner& runner, QObject* parent) : QObject(parent), runner_(runner) {}

TJobHost::~TJobHost() {
  // A job never outlives the services it uses: wait for it, serving the boxes it may still ask for.
  while (thread_ != nullptr && !thread_->wait(QDeadlineTimer(20)))
    QCoreApplication::processEvents();
  delete thread_.data();
  runner_.End();
}

bool TJobHost::Start(std::string name, std::function<void()> work, QObject* context,
                     std::function<void()> done) {
  if (!runner_.Begin(std::move(name)))
    return false;
  QThread* thread = QThread::create(std::move(work));
  thread_ = thread;
  QPointer<QObject> alive(context);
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

void OnWindowThread(const std::function<void()>& f) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(
      app, [&f] { f(); }, Qt::BlockingQueuedConnection);
}

}  // namespace turfline
