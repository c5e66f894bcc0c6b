/*
 * Allows one running copy per key. Acquire takes a lock file named after the key in the runtime
 * folder, or the temp folder when there is none. If it gets the lock, it listens on a local socket
 * of the same name. If the lock is held elsewhere, it connects to that socket, writes a short
 * message and returns false. Each connection the listener accepts raises ActivationRequested once.
 */
#include "ui/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace turfline {

TSingleInstance::TSingleInstance(const QString& key) : key_(key) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::UserKey() {
  return QStringLiteral("turfline-%1").arg(getuid());
}

bool TSingleInstance::Acquire() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty())
    folder = QDir::tempPath();
  lock_ = std::make_unique<QLockFile>(folder + QLatin1Char('/') + key_ + QStringLiteral(".lock"));
  // A lock left by a crashed instance is taken over.
  if (!lock_->tryLock(0)) {
    QLocalSocket socket;
    socket.connectToServer(key_);
    if (socket.waitForConnected(1000)) {
      socket.write("activate");
      socket.waitForBytesWritten(1000);
    }
    lock_.reset();
    return false;
  }
  server_ = std::make_unique<QLocalServer>();
  // Only this user may knock; a socket left by a crashed instance is replaced.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(key_);
  server_->listen(key_);
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    // Drains every pending connection and never reads the peer's message. Each peer deletes itself
    // once it disconnects.
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      emit ActivationRequested();
    }
  });
  return true;
}

}  // namespace turfline
