/*
 * Compares, for each ticket key within a period, the copies the betting service accepted with the
 * copies filed in the history day files and those kept in other places. Vote logs are settled and
 * filed first. Accepted tickets and kept lines then go through one entry_of step that creates each
 * entry once with its ticket text and yen per copy. Totals in yen are added up from the entries,
 * and ReconcileTable prints the entries that do not agree.
 */
#include "history/Reconcile.h"

#include <cstdio>

#include "foundation/General.h"
#include "history/CombinationSet.h"
#include "history/HistoryJudge.h"
#include "history/VoteHistory.h"
#include "voting/VoteLog.h"

namespace turfline {
namespace {

std::string_view PlaceText(LinePlace place) {
  switch (place) {
    case LinePlace::kHistory:
      return "投票履歴";
    case LinePlace::kVoteLog:
      return "投票ログ";
    case LinePlace::kUnfiled:
      return "unfiled.txt";
    case LinePlace::kPending:
      return "保留記録";
    case LinePlace::kRecovery:
      return "回復記録";
  }
  // Reached only for a value outside the listed places.
  return "";
}

}  // namespace

int64_t ReconcileEntry::not_accepted() const {
  int64_t waiting_total = 0;
  for (const auto& [place, copies] : waiting)
    waiting_total += copies;
  // The first term counts filed copies beyond those accepted; the second counts waiting copies
  // beyond those still owed. For example, accepted 2, filed 1 and waiting 2 give 0 + (2 - 1) = 1.
  return std::max<int64_t>(filed - accepted, 0) + std::max<int64_t>(waiting_total - not_filed(), 0);
}

int64_t ReconcileEntry::lost() const {
  int64_t waiting_total = 0;
  for (const auto& [place, copies] : waiting)
    waiting_total += copies;
  // For example, accepted 3, filed 1 and waiting 1 give not_filed 2, so 1 copy is lost.
  return std::max<int64_t>(not_filed() - waiting_total, 0);
}

int Reconcile(const std::string& program_folder, IFileSystem& fs, TErrorLog& log, IBettingRecord& record,
              const HistoryPeriod& period, ReconcileReport& report) {
  // The report is cleared first, so a failed call leaves it empty.
  report = {};
  std::vector<AcceptedTicket> accepted;
  // The accepted tickets are fetched before the vote logs are filed; if the service cannot answer,
  // the call returns with nothing filed.
  if (int code = record.AcceptedTickets(accepted))
    return code;
  const std::string folder = JoinPath(program_folder, "TohyoLog");
  // Filing moves settled lines into the day files before they are counted as filed.
  SettleAndFileVoteLogs(folder, fs, log, &record);

  const std::string from = FormatYmd(period.start), to = FormatYmd(period.end);
  auto in_period = [&](std::string_view date) { return date >= from && date <= to; };
  std::map<std::string, ReconcileEntry> entries;  // by ticket key: race first
  TCombinationSet set;
  // Items are taken by value, so padding them never touches the caller's line. Lines with fewer
  // than 13 items or a race date outside the period are ignored.
  auto entry_of = [&](std::vector<std::string> items) -> ReconcileEntry* {
    if (items.size() < 13 || !in_period(items[5]))
      return nullptr;
    auto [found, fresh] = entries.try_emplace(TicketKeyOf(items));
    ReconcileEntry& entry = found->second;
    if (fresh) {
      // Padding to 24 lets DetailOf read every item up to the refund amount.
      items.resize(std::max<size_t>(items.size(), 24), "0");
      const DetailBetInfo detail = DetailOf(items);
      entry.race_date = detail.race_date;
      entry.course = detail.course;
      entry.race_number = detail.race_number;
      entry.ticket = TicketText(detail);
      entry.units = detail.unit_price / 100;
      set.Build(detail.bet_type, detail.method, items[10], detail.multi == 1);
      // Yen per copy is the unit price times the combination count: 200 yen over 6 combinations
      // gives 1200.
      entry.yen_per_copy = detail.unit_price * set.Count();
    }
    return &entry;
  };
  for (const AcceptedTicket& ticket : accepted)
    if (ReconcileEntry* entry = entry_of(LogItemsOf(ticket)))
      ++entry->accepted;
  ForEachKeptLine(fs, folder, in_period,
                  [&](LinePlace place, const std::vector<std::string>& items, const std::string&) {
                    ReconcileEntry* entry = entry_of(items);
                    if (entry == nullptr)
                      return;
                    // Lines in the history count as filed; lines in any other place count as
                    // waiting there.
                    if (place == LinePlace::kHistory)
                      ++entry->filed;
                    else
                      ++entry->waiting[place];
                  });
  for (auto& [key, entry] : entries) {
    report.accepted_yen += entry.accepted * entry.yen_per_copy;
    report.filed_yen += entry.filed * entry.yen_per_copy;
    report.not_filed_yen += entry.not_filed() * entry.yen_per_copy;
    report.not_accepted_yen += entry.not_accepted() * entry.yen_per_copy;
    // Entries come out in map order by ticket key; moving them empties the map, which is not read
    // again.
    report.entries.push_back(std::move(entry));
  }
  return 0;
}

std::string ReconcileTable(const ReconcileReport& report) {
  std::string text =
      "日付        場名      R   買い目                        受付  履歴  待ち場所                判定\n";
  for (const ReconcileEntry& e : report.entries) {
    // Only tickets that do not agree get a row.
    if (e.agrees())
      continue;
    std::string places;
    for (const auto& [place, copies] : e.waiting)
      places += std::string(PlaceText(place)) + " " + std::to_string(copies) + " ";
    // Loss is reported first, then copies not filed; any other disagreement means copies that were
    // never accepted.
    const std::string verdict = e.lost() > 0 ? "記録なし（消失）" : e.not_filed() > 0 ? "未反映" : "受付なし";
    char row[512];
    // A row longer than the buffer is cut short by snprintf.
    std::snprintf(row, sizeof row, "%s  %-8s %2d  %-28s %4lld  %4lld  %-22s  %s\n",
                  HistoryDateText(e.race_date).c_str(), CourseName(Code(e.course)).c_str(), e.race_number,
                  (e.ticket + " ×" + std::to_string(e.units)).c_str(), static_cast<long long>(e.accepted),
                  static_cast<long long>(e.filed), places.empty() ? "-" : places.c_str(), verdict.c_str());
    text += row;
  }
  text += "受付 " + std::to_string(report.accepted_yen) + "円 / 履歴 " + std::to_string(report.filed_yen) +
          "円 / 未反映 " + std::to_string(report.not_filed_yen) + "円 / 受付なし " +
          std::to_string(report.not_accepted_yen) +
          "円: " + (report.agrees() ? "一致しています" : "一致しません") + "\n";
  return text;
}

}  // namespace turfline
