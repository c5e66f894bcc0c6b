/*
 * Runs the file sorter and the index builder around the set-up read loop. Recover repeats
 * PrepareSorts and then SortAndRebuild only when an import flag is set or the pending list file
 * still exists.
 */
#include "acquisition/SetupFinisher.h"

namespace turfline {

void TSetupFinisher::PrepareSorts() {
  sorter_.ResetSortList();
  sorter_.LoadPendingSorts();
}

void TSetupFinisher::SortAndRebuild(IProgressSink& sink, const ICancelQuery& caller) {
  // The rebuild flags, the settings and the pending list are all saved before SortAll rewrites any
  // file.
  sorter_.FlagRebuilds();
  reader_.config().SaveSettings();
  sorter_.SavePendingSorts(0);
  sorter_.SortAll(sink, caller, true);
  builder_.RebuildIndexes(sink, caller);
}

void TSetupFinisher::Recover(IProgressSink& sink, const ICancelQuery& caller) {
  const TConfig& config = reader_.config();
  const bool flagged = config.RAImportFlg || config.SEImportFlg || config.SDImportFlg || config.HRImportFlg ||
                       config.UMImportFlg;
  if (!flagged && !reader_.fs().Exists(sorter_.PendingListPath()))
    return;
  PrepareSorts();
  SortAndRebuild(sink, caller);
}

}  // namespace turfline
