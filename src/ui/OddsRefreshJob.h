#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "ui/JobHost.h"
#include "workstation/OddsRefresh.h"

// The desktop's automatic odds refresh: a round runs as a job of the job host, off the window thread, so
// the window repaints and Esc or closing the window reach it; the race being fetched when it is told to stop
// is still appended to the history.
namespace turfline {

// Starts the round of race_keys (see RefreshOdds); when it ended, done gets its outcome on the window
// thread unless context was deleted meanwhile. False, and nothing runs, while another job runs: the round is
// skipped, not queued. REQUIRES: services and the links outlive the round.
bool StartOddsRefresh(TJobHost& jobs, OddsSnapshotServices services,
                      std::function<TLinkStack*(bool local)> link_of, std::vector<std::string> race_keys,
                      QObject* context, std::function<void(const OddsRefreshRound&)> done);

}  // namespace turfline
