#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/ReadStructure.h"
#include "foundation/DateTime.h"

// The countdown to the close of voting on a race: the deadline is the start time on the race date
// minus 1 minute at a central course (codes 01–10) and 2 minutes at a local one. The label it drives
// only informs; voting is never blocked by it.
namespace turfline {

// The moment voting closes; nullopt when the start time is not "hhmm" of a valid time.
std::optional<DateTime> VoteDeadline(const DateTime& race_date, std::string_view post_time,
                                     std::string_view course);

// The start time "hhmm" of a race from its race record (race_date "yyyymmdd"); nothing when the race is
// not in the database.
std::optional<std::string> RecordedPostTime(TReadStructure& reader, std::string_view race_date,
                                            std::string_view course, int race_number);

// What the label shows at one tick. An empty text leaves the label's text as it is.
struct DeadlineLabelState {
  bool visible = false;
  std::string text;
  bool red = false;
};

// The label at `now` plus `millisecond`: hidden on another day than the race's (nothing else changes);
// "締切m分前" while whole minutes remain, "締切s秒前" in the last minute (whole seconds, fractions
// dropped), "投票締切" once the deadline has passed, even by a fraction of a second; red at 10 minutes or
// less, shown only from 30 minutes before. A race without a valid start time keeps the label hidden.
DeadlineLabelState DeadlineLabelAt(const DateTime& now, int millisecond, const DateTime& race_date,
                                   std::string_view post_time, std::string_view course);

}  // namespace turfline
