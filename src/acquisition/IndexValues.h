#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/WebClient.h"
#include "acquisition/WebText.h"
#include "foundation/DateTime.h"

// The index values (新TQ値) of the race card: the base address of the index-value files (address list or
// default setting), the per-course day files Data/TQV/<yyyy>/<mmdd><course>.txt and their download when
// a race's values are missing or may still change before its deadline. Paths are made from the race's
// numbers only, never from fetched text. Single-threaded.
namespace turfline {

// The race whose values are wanted, as the race card knows it.
struct IndexValueRace {
  DateTime date;  // the race day
  int course = 0;
  int race = 0;
  int start_hour = 0;  // the stored start time
  int start_minute = 0;
};

// The betting deadline the download rule uses: the start minus one minute for courses 1–10, minus two
// otherwise.
DateTime IndexValueDeadline(const IndexValueRace& race);

class TIndexValues {
 public:
  explicit TIndexValues(WebServices services);

  // Start-up: the first line of the address list (AddressListURL + "URL.txt", through Temp/URL.txt),
  // or the setting DefaultIndexBaseURL when none arrived or it is not an http, https or file address.
  void FetchIndexServerAddress();
  const std::string& base_address() const { return base_address_; }

  // Takes the race's line from the stored file and downloads the day's file when there is none, the
  // race has no line, or its values are not final and the deadline is 25 minutes away or less (or
  // passed). 0 when the race has a line afterwards, -902 when not.
  int LoadIndexValues(const IndexValueRace& race);
  // Fetches base address + "tqv/newdata1/" + yyyy + mmdd + course + ".txt" into the index lines and the
  // stored file. 0; -902 for an empty body, a web page or no line of the layout (nothing stored); -900
  // when the fetch, the arguments or storing failed.
  int DownloadIndexValues(std::string_view year, std::string_view month_day, std::string_view course);

  const std::vector<std::string>& lines() const { return lines_; }
  // The race's line after LoadIndexValues.
  const std::optional<IndexValueLine>& race_line() const { return race_line_; }
  // Whether LoadIndexValues took the race's line from a download.
  bool fetched() const { return fetched_; }
  std::string StoredPath(std::string_view year, std::string_view month_day, std::string_view course) const;

 private:
  WebServices services_;
  std::string base_address_;
  std::vector<std::string> lines_;
  std::optional<IndexValueLine> race_line_;
  bool fetched_ = false;
};

}  // namespace turfline
