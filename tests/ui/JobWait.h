#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include "ui/JobHost.h"

namespace turfline::testing {

// Waits, serving the window's events (the boxes a job asks for among them), until the host's job ended.
inline void WaitForJobs(const TJobHost& host) {
  while (host.busy())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace turfline::testing
