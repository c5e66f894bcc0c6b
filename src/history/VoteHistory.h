#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"
#include "history/HistoryJudge.h"
#include "history/HistoryPeriod.h"
#include "platform/BettingRecord.h"

// TfrmShushiKanri's logic without its grids: the search over the month folders of TohyoLog, the judging
// of every line read (written back atomically when it changed), the 詳細 filters, the race records and
// the period totals. Money sums are 64-bit. REQUIRES: the objects passed in outlive the search.
namespace turfline {

struct DetailBetInfo {
  std::string race_date;  // yyyymmdd
  std::string course;
  int race_number = 0;
  std::string receipt_number;
  std::string vote_time;  // hh:nn
  int bet_type = 0;
  char method = '0';
  std::string masks[3];
  int multi = 0;
  int64_t unit_price = 0;
  int64_t combinations = 0;
  bool judged = false;
  int64_t purchase = 0;
  int64_t payout = 0;
  int64_t refund = 0;
  int64_t balance() const { return payout + refund - purchase; }  // 投票収支
};

struct RaceBetInfo {
  std::string race_date;
  std::string course;
  int race_number = 0;
  bool hit = false;
  int votes = 0;
  int64_t combinations = 0;
  bool judged = false;
  int64_t purchase = 0;
  int64_t refund = 0;
  int64_t payout = 0;
  size_t first_detail = 0;  // its tickets are details()[first_detail, first_detail + votes)
  int64_t balance() const { return payout + refund - purchase; }  // 合計投票収支
};

struct HistoryTotals {
  int64_t races = 0;
  // Judged races whose purchase total differs from their refund total: the hit-rate divisor. A race
  // still waiting for its result is neither a hit nor a miss yet.
  int64_t rated_races = 0;
  int64_t hit_races = 0;
  int64_t purchase = 0;  // the sums are over judged races
  int64_t refund = 0;
  int64_t payout = 0;
  int64_t open_races = 0;     // races with no ticket judged yet: outside the sums above
  int64_t open_purchase = 0;  // what those races cost
  int64_t balance() const { return payout + refund - purchase; }
  std::string HitRateText() const;     // "12.5%", "0.0%" without a divisor
  std::string ReturnRateText() const;  // (payout + refund) ÷ purchase
};

// The 詳細 conditions; used only when detail is set.
struct HistoryFilter {
  bool detail = false;
  std::string area;  // "", "中央" or "地方"
  int course = 0;    // 0 = any
  int bet_type = 0;  // 0 = すべて
};

// The courses of the 詳細 search's 場名 list for an area ("", "中央" or "地方"), in the list's order:
// both lists for the empty area.
std::vector<int> HistoryCourses(std::string_view area);

// The detail grid's order: bet type and method code ascending, then the three masks descending as text
// (which puts lower numbers first).
bool DetailGridOrder(const DetailBetInfo& a, const DetailBetInfo& b);

// A ticket of a history line padded to its 24 items.
DetailBetInfo DetailOf(const std::vector<std::string>& items);

// "単勝", "３連単 1着流し 5>1,2,3", "馬単 BOX 1,2,3 マルチ".
std::string TicketText(const DetailBetInfo& ticket);
// The 的中 column of a ticket: empty while unjudged, "○" with a payout, "×" otherwise.
std::string HitMark(const DetailBetInfo& ticket);
// "yyyy/mm/dd" of a race date "yyyymmdd"; other texts unchanged.
std::string HistoryDateText(std::string_view race_date);
// The method column's name of a bet type and method code; empty where the table has none.
std::string MethodName(int bet_type, char method);

class TVoteHistory {
 public:
  // program_folder holds TohyoLog. record: what the betting service accepted, to settle blocks a crash
  // left unknown before the logs are filed (none: they wait).
  TVoteHistory(std::string program_folder, IFileSystem& fs, TErrorLog& log, IUserDialogs& dialogs,
               IPayoutLookup& payouts, IBettingRecord* record = nullptr);

  // Files the vote logs into the day files (as the window does when it opens) and counts the lines that
  // wait in TohyoLog/unfiled.txt.
  void FileVoteLogs();

  // The "検索" button after the period was read: files the vote logs, loads and judges the day files
  // of the period, and builds races and totals. Shows "該当する投票履歴データがありません" and answers
  // false when nothing matches. An exception in a month, a day file, a line or the totals is reported
  // with -999 and its place, and the search goes on with what it has.
  bool Search(const HistoryPeriod& period, const HistoryFilter& filter);

  // Log lines that could not be filed (a malformed race date), kept in TohyoLog/unfiled.txt; counted by
  // the last filing.
  size_t unfiled_lines() const { return unfiled_lines_; }

  const std::vector<RaceBetInfo>& races() const { return races_; }
  const std::vector<DetailBetInfo>& details() const { return details_; }
  const HistoryTotals& totals() const { return totals_; }
  // The tickets of a race in the detail grid's order (bet type, method, masks descending).
  std::vector<DetailBetInfo> TicketsOf(const RaceBetInfo& race) const;

 private:
  // A line read for the search: its items, and its text with the race key as first item, by which the
  // search orders the lines.
  struct WorkLine {
    std::string key;
    std::vector<std::string> items;
  };

  // The month folders ("yyyy/mm") of TohyoLog within the period, in order.
  std::vector<std::string> MonthsOf(const HistoryPeriod& period);
  void LoadMonth(const std::string& year_month, const std::string& from, const std::string& to,
                 std::vector<WorkLine>& lines);
  // Reads and judges a day file; its text goes to rewrites when a line changed.
  void LoadDayFile(const std::string& path, std::vector<WorkLine>& lines,
                   std::vector<std::pair<std::string, std::string>>& rewrites);
  // Judges a line of a day file; on an exception the line is reported and kept as it was.
  bool JudgeLine(const std::string& path, std::string_view line, std::vector<std::string>& items);
  void AddDetail(WorkLine& line, const HistoryFilter& filter);
  void AddUpTotals();

  std::string folder_;  // TohyoLog
  IFileSystem& fs_;
  TErrorLog& log_;
  IUserDialogs& dialogs_;
  IPayoutLookup& payouts_;
  IBettingRecord* record_;
  TCombinationSet set_;
  std::vector<RaceBetInfo> races_;
  std::vector<DetailBetInfo> details_;
  HistoryTotals totals_;
  size_t unfiled_lines_ = 0;
};

}  // namespace turfline
