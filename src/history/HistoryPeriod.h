#pragma once

#include <optional>
#include <string>

#include "foundation/DateTime.h"
#include "foundation/UserDialogs.h"

// The search period of the vote history from its date fields as typed: missing parts of the first date
// are filled low, of the last date high. A field in error gets a warning box and the focus.
namespace turfline {

struct HistoryDateFields {
  std::string year, month, day;
};

enum class HistoryDateField { kNone, kYear1, kMonth1, kDay1, kYear2, kMonth2, kDay2 };

struct HistoryPeriod {
  DateTime start, end;
};

// second is read only when range is set. Nothing after a warning, with focus on the field at fault.
std::optional<HistoryPeriod> HistoryPeriodOf(const HistoryDateFields& first, bool range,
                                             const HistoryDateFields& second, IUserDialogs& dialogs,
                                             HistoryDateField& focus);

}  // namespace turfline
