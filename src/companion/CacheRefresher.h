#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Clock.h"
#include "platform/DataLink.h"

// TurflineService: on Saturdays it has the central link download five kinds of stored data of the last
// seven days into its cache, without reading a record; on other days it only checks that the link is
// installed. It reports through its exit code alone: nothing is written or logged by the program.
namespace turfline::companion {

inline constexpr int kExitNormal = 33;
inline constexpr int kExitLinkMissing = 999;

// The kinds refreshed, in this order.
inline constexpr std::string_view kRefreshedDataspecs[] = {"TOKU", "BLOD", "MING", "SLOP", "YSCH"};
inline constexpr int kStatusPollMilliseconds = 500;

struct ServiceEnvironment {
  // A new central link object, or null when the link is not installed.
  std::function<std::unique_ptr<IDataLink>()> create_link;
  const IClock& clock;
  // Blocks for the given milliseconds between status polls.
  std::function<void(int milliseconds)> wait;
  std::string sid;  // the identification string
};

// The refresh: holds the central link for one run of the five downloads.
class TfrmInitJVLink {
 public:
  TfrmInitJVLink(IDataLink& link, ServiceEnvironment& environment);

  // Init, then open-and-wait and close for each refreshed kind from now minus seven days, option 1.
  void Refresh();
  // 0 everything arrived (or the open threw: the link is set up again); -902 nothing new; -905 a fatal
  // link code; -900 otherwise. An exception while polling ends the whole refresh.
  int OpenAndWait(std::string_view dataspec, const std::string& from_time, int option);

 private:
  // 1 still downloading, 0 complete, negative = the link's error or -900 for more files than announced.
  int StatusStep();

  IDataLink& link_;
  ServiceEnvironment& environment_;
  int files_to_read_ = 0;
  int files_to_download_ = 0;
  std::string last_file_timestamp_;
};

// One run of the program: the exit code.
int RunTurflineService(ServiceEnvironment& environment);

}  // namespace turfline::companion
