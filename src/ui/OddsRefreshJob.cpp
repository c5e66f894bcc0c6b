/*
 * Runs RefreshOdds as a job of the job host; the job body writes its outcome into a shared round,
 * and the completion callback, tied to context, hands that round to done.
 */
#include "ui/OddsRefreshJob.h"

#include <memory>

namespace turfline {

bool StartOddsRefresh(TJobHost& jobs, OddsSnapshotServices services,
                      std::function<TLinkStack*(bool local)> link_of, std::vector<std::string> race_keys,
                      QObject* context, std::function<void(const OddsRefreshRound&)> done) {
  auto round = std::make_shared<OddsRefreshRound>();
  TJobRunner& runner = jobs.runner();
  return jobs.Start(
      kOddsRefreshJob,
      [round, &runner, services, link_of = std::move(link_of), keys = std::move(race_keys)] {
        *round = RefreshOdds(runner, services, link_of, keys);
      },
      context,
      [round, done = std::move(done)] {
        if (done)
          done(*round);
      });
}

}  // namespace turfline
