/*
 * Turns the typed date fields into a search period. Each date is checked field by field, with a
 * warning box and the focus set on the first bad field. Parts left out of the first date are then
 * filled low by PeriodStart and parts of the end date high by PeriodEnd. Without a range, the
 * first date's fields serve as both ends.
 */
#include "history/HistoryPeriod.h"

#include "foundation/General.h"
#include "foundation/Text.h"

namespace turfline {
namespace {

struct ReadDate {
  int year = 0, month = 0, day = 0;
};

// A field counts when it holds a number other than 0; empty and "*" stand for "any".
bool ReadField(const std::string& text, int& value) {
  // "0" fails here: it parses, but zero is not a value and it is neither empty nor "*", so it gets
  // a warning.
  auto number = ParseInteger(text);
  if (number && *number != 0) {
    value = *number;
    return true;
  }
  value = 0;
  return text.empty() || text == "*";
}

// The checks of one date, field by field; false after a warning.
bool CheckDate(const HistoryDateFields& fields, bool second, ReadDate& date, IUserDialogs& dialogs,
               HistoryDateField& focus) {
  auto field = [second](HistoryDateField first) {
    // The second date's fields sit three places after the first's in HistoryDateField, so kYear1
    // becomes kYear2.
    return second ? static_cast<HistoryDateField>(static_cast<int>(first) + 3) : first;
  };
  auto warn = [&](const char* text, HistoryDateField at) {
    dialogs.Show(DialogKind::kWarning, text, DialogButtons::kOk);
    focus = field(at);
    return false;
  };
  // The order of checks decides which field gets the focus: a bad year wins over a bad month, and
  // a month without a year points at the year.
  if (!ReadField(fields.year, date.year))
    return warn("年を正しく指定して下さい", HistoryDateField::kYear1);
  if (!ReadField(fields.month, date.month))
    return warn("月を正しく指定して下さい", HistoryDateField::kMonth1);
  if (date.month != 0 && date.year == 0)
    return warn("月を指定する場合は年の指定も必要です", HistoryDateField::kYear1);
  if (!ReadField(fields.day, date.day))
    return warn("日を正しく指定して下さい", HistoryDateField::kDay1);
  if (date.day != 0 && date.year == 0)
    return warn("日を指定する場合は年の指定も必要です", HistoryDateField::kYear1);
  if (date.day != 0 && date.month == 0)
    return warn("日を指定する場合は月の指定も必要です", HistoryDateField::kMonth1);
  return true;
}

}  // namespace

std::optional<HistoryPeriod> HistoryPeriodOf(const HistoryDateFields& first, bool range,
                                             const HistoryDateFields& second, IUserDialogs& dialogs,
                                             HistoryDateField& focus) {
  focus = HistoryDateField::kNone;
  ReadDate from, to;
  if (!CheckDate(first, false, from, dialogs, focus))
    return std::nullopt;
  // Without a range the end uses the first date, so a year alone, such as 2023, spans from its
  // first day to its last.
  to = from;
  if (range && !CheckDate(second, true, to, dialogs, focus))
    return std::nullopt;
  auto start = PeriodStart(from.year, from.month, from.day);
  auto end = PeriodEnd(to.year, to.month, to.day);
  if (!start || !end) {
    dialogs.Show(DialogKind::kWarning, "日付の値が不正です", DialogButtons::kOk);
    // A bad start points at the first day field. A bad end points at the second day field only
    // when a range was given, since otherwise the end came from the first date.
    focus = !start ? HistoryDateField::kDay1 : range ? HistoryDateField::kDay2 : HistoryDateField::kDay1;
    return std::nullopt;
  }
  return HistoryPeriod{*start, *end};
}

}  // namespace turfline
