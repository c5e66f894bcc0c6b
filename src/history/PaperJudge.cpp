/*
 * Judges ticket lines through the vote history's own path: a line is turned into vote-log items,
 * counted with the member combination set, and judged by JudgeHistoryLine with the given payout
 * lookup. Deadlines come from a race's recorded post time and are kept per race once found.
 */
#include "history/PaperJudge.h"

#include "betting/TohyoKaime.h"
#include "race/VoteDeadline.h"
#include "voting/VoteLog.h"

namespace turfline {
namespace {

std::vector<std::string> ItemsOf(TicketKind kind, std::string_view line, std::string_view race_date) {
  // Central tickets are read as the central vote log writes them, and other tickets as the other
  // log writes them, with no timestamp.
  if (kind == TicketKind::kCentral)
    return IpatLogItems(line, race_date, DateTime{}, "", 0);
  return RakutenLogItems(line, race_date, DateTime{});
}

bool FitsLayout(TicketKind kind, std::string_view line) {
  return line.size() == (kind == TicketKind::kCentral ? kCentralTicketLength : kLocalTicketLength);
}

}  // namespace

int TPaperJudge::Combinations(TicketKind kind, std::string_view line) {
  // A line of the wrong length for its kind counts as no combinations.
  if (!FitsLayout(kind, line))
    return 0;
  auto items = ItemsOf(kind, line, "");
  const char method = items[9].empty() ? '\0' : items[9][0];
  set_.Build(static_cast<int>(HistoryNumber(items[8])), method, items[10], items[11] == "1");
  return set_.Count();
}

std::optional<int64_t> TPaperJudge::Returned(TicketKind kind, std::string_view line,
                                             std::string_view race_date) {
  if (!FitsLayout(kind, line))
    return std::nullopt;
  auto items = ItemsOf(kind, line, race_date);
  // Judging writes only into the local items, so the ticket line itself is never changed.
  JudgeHistoryLine(items, set_, payouts_);
  if (items[17] != "1")
    return std::nullopt;
  // What comes back is payout plus refund amount, both taken from the judged items.
  return HistoryNumber(items[19]) + HistoryNumber(items[21]);
}

std::optional<DateTime> TPaperJudge::Deadline(std::string_view race_date, std::string_view course,
                                              int race_number) {
  if (races_ == nullptr)
    return std::nullopt;
  // The race number is appended unpadded, so race 1 gives a key ending in "1".
  const std::string key = std::string(race_date) + std::string(course) + std::to_string(race_number);
  auto found = deadlines_.find(key);
  if (found != deadlines_.end())
    return found->second;
  std::optional<DateTime> deadline;
  const auto date = ParseYmd(race_date);
  if (const auto post_time = RecordedPostTime(*races_, race_date, course, race_number); post_time && date)
    deadline = VoteDeadline(*date, *post_time, course);
  // Only deadlines that were found are stored, so a race without a record is read again on the
  // next call.
  if (deadline)  // a race imported later is looked up again
    deadlines_.emplace(key, *deadline);
  return deadline;
}

}  // namespace turfline
