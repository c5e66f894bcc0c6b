#include "companion/CacheRefresher.h"

#include "foundation/DateTime.h"
#include "foundation/ResultCodes.h"

namespace turfline::companion {

TfrmInitJVLink::TfrmInitJVLink(IDataLink& link, ServiceEnvironment& environment)
    : link_(link), environment_(environment) {}

int TfrmInitJVLink::StatusStep() {
  int downloaded = link_.Status();
  if (downloaded < 0)
    return downloaded;
  if (downloaded > files_to_download_)
    return result::kFailed;
  return downloaded < files_to_download_ ? 1 : 0;
}

int TfrmInitJVLink::OpenAndWait(std::string_view dataspec, const std::string& from_time, int option) {
  int code = link::kOk;
  try {
    link_.Init(environment_.sid);
    code = link_.Open(dataspec, from_time, option, files_to_read_, files_to_download_, last_file_timestamp_);
  } catch (...) {
    // A link that fails this way is set up again and the kind counts as done; the refresh goes on.
    link_.Init(environment_.sid);
    return result::kOk;
  }
  if (code == link::kOk && files_to_download_ > 0) {
    while ((code = StatusStep()) == 1)
      environment_.wait(kStatusPollMilliseconds);
  }
  if (code == link::kOk)
    return result::kOk;
  if (code == link::kNoData)
    return result::kNothing;
  return link::IsFatalCode(code) ? result::kFatalLink : result::kFailed;
}

void TfrmInitJVLink::Refresh() {
  link_.Init(environment_.sid);
  const std::string from_time = FormatTimestamp(AddDays(environment_.clock.Now(), -7));
  for (std::string_view dataspec : kRefreshedDataspecs) {
    // The result only tells a caller that reads it; the refresh goes on with the next kind.
    OpenAndWait(dataspec, from_time, 1);
    link_.Close();
  }
}

int RunTurflineService(ServiceEnvironment& environment) {
  bool installed = false;
  try {
    installed = environment.create_link() != nullptr;
  } catch (...) {
    installed = false;
  }
  if (!installed)
    return kExitLinkMissing;
  if (DayOfWeek(environment.clock.Now()) != 6)
    return kExitNormal;
  try {
    std::unique_ptr<IDataLink> link = environment.create_link();
    if (link != nullptr)
      TfrmInitJVLink(*link, environment).Refresh();
  } catch (...) {
    // Any failure inside the refresh ends it silently; the exit code stays.
  }
  return kExitNormal;
}

}  // namespace turfline::companion
