#include "acquisition/SetupFinisher.h"

#include <string>

namespace turfline {

namespace {

// The rebuild flag of a data file's index, by its folder.
bool* RebuildFlag(TConfig& config, const std::string& path) {
  const struct {
    const char* folder;
    bool TConfig::*flag;
  } kFolders[] = {{"/Data/RA/", &TConfig::RAImportFlg},
                  {"/Data/SE/", &TConfig::SEImportFlg},
                  {"/Data/SD/", &TConfig::SDImportFlg},
                  {"/Data/HR/", &TConfig::HRImportFlg},
                  {"/Data/UM/", &TConfig::UMImportFlg}};
  for (const auto& folder : kFolders) {
    if (path.find(folder.folder) != std::string::npos)
      return &(config.*folder.flag);
  }
  return nullptr;
}

}  // namespace

void TSetupFinisher::PrepareSorts() {
  sorter_.ResetSortList();
  sorter_.LoadPendingSorts();
}

void TSetupFinisher::SortAndRebuild(IProgressSink& sink, const ICancelQuery& caller) {
  TConfig& config = reader_.config();
  for (const std::string& path : sorter_.files()) {
    if (bool* flag = RebuildFlag(config, path))
      *flag = true;
  }
  config.SaveSettings();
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
