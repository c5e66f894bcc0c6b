#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

// One running program per user: the first start holds a lock file and listens on a local socket; a later
// start finds the lock taken, asks the first one to come forward and ends.
namespace turfline {

class TSingleInstance final : public QObject {
  Q_OBJECT
 public:
  // key: names the lock file and the socket (one per user).
  explicit TSingleInstance(const QString& key);
  ~TSingleInstance() override;

  // True for the first instance; false after the running one was asked to come forward.
  bool Acquire();

  // The user's key: the program name and the user's id.
  static QString UserKey();

 signals:
  void ActivationRequested();

 private:
  QString key_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace turfline
