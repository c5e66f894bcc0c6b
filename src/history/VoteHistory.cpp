/*
 * Searches the vote history for a period and filter and keeps the result in races_, details_ and
 * totals_. Search files pending vote logs, lists the existing month folders in the period, and
 * loads each day file in range. Each line is judged on loading, and every changed day file of a
 * month is written back at once. Lines are keyed by race key plus text, stable-sorted ignoring
 * case, then turned into tickets grouped into consecutive races and summed. TicketsOf reads a
 * race's slice of details_ through first_detail and votes, which are only valid until the next
 * Search.
 */
#include "history/VoteHistory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include "foundation/General.h"
#include "foundation/Text.h"
#include "voting/VoteLog.h"

namespace turfline {
namespace {

constexpr char kNothingFound[] = "該当する投票履歴データがありません";

std::string Percent(int64_t numerator, int64_t denominator) {
  // A zero on either side gives "0.0%" instead of dividing; 3 over 8 gives "37.5%".
  if (numerator == 0 || denominator == 0)
    return "0.0%";
  char text[48];
  std::snprintf(text, sizeof text, "%.1f%%",
                static_cast<double>(numerator) / static_cast<double>(denominator) * 100.0);
  return text;
}

// a < b as text with A-Z taken as a-z. The keys share long prefixes (date, course, race), so equal
// bytes are skipped eight at a time before a byte is folded.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower = [](char c) {
    // Bytes are compared as unsigned, so bytes from 0x80 up sort after ASCII.
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  };
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n) {
    // Skipping eight equal bytes cannot change the result, because equal bytes stay equal after
    // folding.
    if (i + 8 <= n && std::memcmp(a.data() + i, b.data() + i, 8) == 0) {
      i += 8;
      continue;
    }
    const unsigned char x = lower(a[i]), y = lower(b[i]);
    if (x != y)
      return x < y;
    ++i;
  }
  // When one key is a prefix of the other, the shorter one comes first.
  return a.size() < b.size();
}

// The line's text with its first item replaced, as JoinCommaText would give it: built from the text
// itself when splitting and joining give the text back (nothing quoted, no blank).
std::string KeyText(std::string_view line, const std::vector<std::string>& items) {
  // One pass: find_first_of would look each byte up in the set of two with a call.
  if (std::any_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '"'; }))
    return JoinCommaText(items);
  // With no comma, the rest is empty and the key is just the first item.
  const size_t rest = std::min(line.find(','), line.size());
  std::string key;
  key.reserve(items[0].size() + line.size() - rest);
  key += items[0];
  key += line.substr(rest);
  return key;
}

}  // namespace

namespace {

// A ticket of a line's items; an rvalue's strings are moved into it instead of copied.
template <class Items>
DetailBetInfo MakeDetail(Items&& items) {
  const auto take = [&items](size_t i) -> std::string {
    // Only the string items 2, 3, 5 and 6 are moved, and none of them is read again; numbers and
    // masks are read from other items.
    if constexpr (std::is_rvalue_reference_v<Items&&>)
      return std::move(items[i]);
    else
      return items[i];
  };
  DetailBetInfo d;
  d.race_date = take(5);
  d.course = take(6);
  d.race_number = static_cast<int>(HistoryNumber(items[7]));
  d.receipt_number = take(2);
  d.vote_time = take(3);
  d.bet_type = static_cast<int>(HistoryNumber(items[8]));
  // An empty method reads as '0'.
  d.method = items[9].empty() ? '0' : items[9][0];
  const std::string& masks = items[10];
  for (size_t m = 0; m < 3; ++m)
    d.masks[m] = masks.size() >= 18 * (m + 1) ? masks.substr(18 * m, 18) : std::string(18, '0');
  d.multi = static_cast<int>(HistoryNumber(items[11]));
  d.unit_price = HistoryNumber(items[12]) * 100;
  d.combinations = HistoryNumber(items[15]);
  d.judged = items[17] == "1";
  d.purchase = HistoryNumber(items[16]);
  d.payout = HistoryNumber(items[19]);
  d.refund = HistoryNumber(items[21]);
  return d;
}

}  // namespace

DetailBetInfo DetailOf(const std::vector<std::string>& items) {
  // The caller's items are copied, not moved.
  return MakeDetail(items);
}

namespace {

bool PassesFilter(const std::vector<std::string>& items, const HistoryFilter& filter) {
  if (!filter.detail)
    return true;
  // The course code is compared as text, so two-character codes "01" to "10" count as 中央 and
  // higher codes as 地方.
  if (filter.area == "中央" && !(items[6] <= "10"))
    return false;
  if (filter.area == "地方" && !(items[6] > "10"))
    return false;
  if (filter.course != 0 && HistoryNumber(items[6]) != filter.course)
    return false;
  return filter.bet_type == 0 || HistoryNumber(items[8]) == filter.bet_type;
}

}  // namespace

std::string HistoryTotals::HitRateText() const {
  // Hit races over rated races: races with purchase equal to refund are not in the denominator.
  return Percent(hit_races, rated_races);
}

std::string HistoryTotals::ReturnRateText() const {
  return Percent(payout + refund, purchase);
}

std::string MethodName(int bet_type, char method) {
  // Bet types 1-2 and types outside 1-8 have no method name; a method that does not fit the type
  // also gives "".
  if (bet_type <= 2 || bet_type > 8)
    return "";
  switch (method) {
    case '1':
      return "ﾌｫｰﾒｰｼｮﾝ";
    case '2':
      return "BOX";
    case '3':
      return bet_type == 6 || bet_type == 8 ? "1着流し" : bet_type == 7 ? "軸1頭流し" : "流し";
    case '4':
      return bet_type == 6 || bet_type == 8 ? "2着流し" : "";
    case '5':
      return bet_type == 8 ? "3着流し" : "";
    case '6':
      return bet_type == 7 ? "軸2頭流し" : bet_type == 8 ? "1-2着流し" : "";
    case '7':
      return bet_type == 8 ? "1-3着流し" : "";
    case '8':
      return bet_type == 8 ? "2-3着流し" : "";
    case '9':
      return bet_type >= 7 ? "軸1頭流しマルチ" : "";
    case 'A':
      return bet_type == 8 ? "軸2頭流しマルチ" : "";
    default:
      return "";
  }
}

std::vector<int> HistoryCourses(std::string_view area) {
  static constexpr int kCentral[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  static constexpr int kLocal[] = {30, 35, 36, 42, 43, 44, 45, 46, 47, 48, 50, 51, 54, 55, 83};
  // Element by element: GCC 12 at -O3 misreads a range insert of these arrays as an overflow.
  std::vector<int> courses;
  // An area other than 地方 or 中央 gives both lists, central first.
  if (area != "地方")
    for (const int course : kCentral)
      courses.push_back(course);
  if (area != "中央")
    for (const int course : kLocal)
      courses.push_back(course);
  return courses;
}

bool DetailGridOrder(const DetailBetInfo& a, const DetailBetInfo& b) {
  if (a.bet_type != b.bet_type)
    return a.bet_type < b.bet_type;
  if (a.method != b.method)
    return a.method < b.method;
  // Masks compare in descending order, so "1000…" sorts before "0100…", which puts tickets with
  // lower horse numbers first.
  return std::tie(b.masks[0], b.masks[1], b.masks[2]) < std::tie(a.masks[0], a.masks[1], a.masks[2]);
}

std::string HitMark(const DetailBetInfo& ticket) {
  if (!ticket.judged)
    return "";
  // An unjudged ticket has no mark; a judged one is ○ with any payout and × without.
  return ticket.payout >= 1 ? "○" : "×";
}

std::string HistoryDateText(std::string_view race_date) {
  // Text that is not eight characters is returned unchanged; "20230105" becomes "2023/01/05".
  if (race_date.size() != 8)
    return std::string(race_date);
  return std::string(race_date.substr(0, 4)) + "/" + std::string(race_date.substr(4, 2)) + "/" +
         std::string(race_date.substr(6, 2));
}

std::string TicketText(const DetailBetInfo& ticket) {
  std::string text =
      BetTypeName(ticket.bet_type).value_or("") + " " + MethodName(ticket.bet_type, ticket.method) + " ";
  // Types 6 and 8 join their groups with ">" and the rest with "-".
  const char* joiner = ticket.bet_type == 6 || ticket.bet_type == 8 ? ">" : "-";
  for (size_t m = 0; m < 3; ++m) {
    std::string group = FlagListText(ticket.masks[m]);
    // The first group is always written, even when empty; later empty groups are left out, so a
    // two-group quinella shows no trailing joiner.
    if (group.empty() && m > 0)
      continue;
    if (m > 0)
      text += joiner;
    text += group;
  }
  if (ticket.multi == 1)
    text += " マルチ";
  return text;
}

TVoteHistory::TVoteHistory(std::string program_folder, IFileSystem& fs, TErrorLog& log, IUserDialogs& dialogs,
                           IPayoutLookup& payouts, IBettingRecord* record)
    : folder_(JoinPath(program_folder, "TohyoLog")),
      fs_(fs),
      log_(log),
      dialogs_(dialogs),
      payouts_(payouts),
      record_(record) {}

void TVoteHistory::FileVoteLogs() {
  // Settling comes before counting, so unfiled_lines_ reflects what is left after filing.
  SettleAndFileVoteLogs(folder_, fs_, log_, record_);
  unfiled_lines_ = CountUnfiledLines(folder_, fs_);
}

bool TVoteHistory::JudgeLine(const std::string& path, std::string_view line,
                             std::vector<std::string>& items) {
  const char* place = nullptr;
  std::string what;
  try {
    return JudgeHistoryLine(items, set_, payouts_);
  } catch (const CombinationExpansionError& e) {
    place = "投票履歴 - 買い目展開";
    what = e.what();
  } catch (const std::exception& e) {
    place = "投票履歴 - 的中判定";
    what = e.what();
  }
  // Items are re-split from the line so that padding or a partial fill does not reach the file;
  // returning false keeps the stored text.
  items = SplitCommaText(line);  // the line is kept as it was
  std::string details = "ファイル = " + path;
  if (items.size() >= 8)
    details += "\r\n開催日 = " + items[5] + "\r\n競馬場 = " + items[6] + "\r\nレース番号 = " + items[7];
  log_.ReportError(-999, place, details, what);
  return false;
}

void TVoteHistory::LoadDayFile(const std::string& path, std::vector<WorkLine>& lines,
                               std::vector<std::pair<std::string, std::string>>& rewrites) {
  try {
    std::string text;
    // A file that cannot be read adds no lines; the error is logged and the search goes on.
    if (std::error_code ec = ReadWholeFile(fs_, path, text)) {
      log_.ReportError(-999, "投票履歴 - 投票履歴データ読込", "ファイル = " + path, ec.message());
      return;
    }
    // Judged lines are read as stored: the file is written again only when some line changed.
    std::vector<std::string_view> stored;
    std::vector<bool> judged_now;
    // Lines of earlier files are already in lines, so this file's lines start at first and
    // judged_now is indexed from there.
    const size_t first = lines.size();
    ForEachLine(text, [&](std::string_view line) {
      std::vector<std::string> items = SplitCommaText(line);
      stored.push_back(line);
      judged_now.push_back(JudgeLine(path, line, items));
      lines.push_back({"", std::move(items)});
    });
    // Only a file with a changed line is written back. Unchanged lines keep their exact stored
    // text, and every line ends with CRLF.
    if (std::find(judged_now.begin(), judged_now.end(), true) != judged_now.end()) {
      std::string rewritten;
      for (size_t i = 0; i < stored.size(); ++i) {
        if (judged_now[i])
          rewritten += JoinCommaText(lines[first + i].items);
        else
          rewritten += stored[i];
        rewritten += "\r\n";
      }
      rewrites.emplace_back(path, std::move(rewritten));
    }
    // The search orders lines as text with the race key in front.
    size_t kept = first;
    // Lines with fewer than eight items have no race key and are dropped by compacting in place,
    // which keeps order.
    for (size_t i = first; i < lines.size(); ++i) {
      std::vector<std::string>& items = lines[i].items;
      if (items.size() < 8)
        continue;
      // This replaces the first item only after the rewrite text is built, so the file keeps its
      // own first item.
      items[0] = items[5] + items[6] + items[7];
      // Changed lines are keyed from their joined items; unchanged lines are keyed from their text
      // through KeyText.
      lines[i].key = judged_now[i - first] ? JoinCommaText(items) : KeyText(stored[i - first], items);
      if (kept != i)
        lines[kept] = std::move(lines[i]);
      ++kept;
    }
    lines.resize(kept);
  } catch (const std::exception& e) {
    log_.ReportError(-999, "投票履歴 - 投票履歴データ読込", "ファイル = " + path, e.what());
  }
}

void TVoteHistory::LoadMonth(const std::string& year_month, const std::string& from, const std::string& to,
                             std::vector<WorkLine>& lines) {
  try {
    const std::string folder = JoinPath(folder_, year_month);
    std::vector<std::string> names;
    ListFiles(fs_, folder, names);
    // The month's judged day files are written back together: one wait for the disk, not one per day.
    std::vector<std::pair<std::string, std::string>> rewrites;
    for (std::string_view prefix : {"skjra", "sknar"}) {
      for (const std::string& name : names) {
        // Only skjra and sknar files with at least 13 characters qualify; characters 5 to 12 are
        // the yyyymmdd date.
        if (!name.starts_with(prefix) || !name.ends_with(".txt") || name.size() < 13)
          continue;
        const std::string date = name.substr(5, 8);
        // Dates compare as yyyymmdd text, which matches date order.
        if (date >= from && date <= to)
          LoadDayFile(JoinPath(folder, name), lines, rewrites);
      }
    }
    // Each rewrite that fails is logged by its path; the lines read from it stay in the search.
    const std::vector<std::error_code> written = WriteEachFileIfChanged(fs_, rewrites);
    for (size_t i = 0; i < written.size(); ++i) {
      if (written[i])
        log_.ReportError(-999, "投票履歴 - 投票履歴データ読込", "ファイル = " + rewrites[i].first,
                         written[i].message());
    }
  } catch (const std::exception& e) {
    log_.ReportError(-999, "投票履歴 - 月データ読込", "年月 = " + year_month, e.what());
  }
}

std::vector<std::string> TVoteHistory::MonthsOf(const HistoryPeriod& period) {
  // The folders that exist, instead of a look at every month of a period that may span a century.
  auto folders = [&](const std::string& folder, size_t width) {
    std::vector<DirectoryEntry> entries;
    std::vector<std::string> names;
    // A folder that is missing or cannot be listed yields no names.
    if (fs_.IsDirectory(folder) && !fs_.List(folder, entries))
      for (const auto& entry : entries)
        if (entry.is_directory && entry.name.size() == width && IsAsciiDigits(entry.name))
          names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  };
  // Months are compared as yyyymm text; the returned "yyyy/mm" names are later joined under
  // folder_.
  const std::string first = FormatYmd(period.start).substr(0, 6), last = FormatYmd(period.end).substr(0, 6);
  std::vector<std::string> months;
  try {
    for (const std::string& year : folders(folder_, 4)) {
      if (year < first.substr(0, 4) || year > last.substr(0, 4))
        continue;
      for (const std::string& month : folders(JoinPath(folder_, year), 2))
        if (year + month >= first && year + month <= last)
          months.push_back(year + "/" + month);
    }
  } catch (const std::exception& e) {
    log_.ReportError(-999, "投票履歴 - 月データ読込", "フォルダ = " + folder_, e.what());
  }
  return months;
}

void TVoteHistory::AddDetail(WorkLine& line, const HistoryFilter& filter) {
  try {
    std::vector<std::string>& items = line.items;
    // Padding lets MakeDetail read every item up to 21.
    items.resize(std::max(items.size(), kHistoryItems), "0");
    // Lines without selections or outside the filter add nothing.
    if (items[10].empty() || !PassesFilter(items, filter))
      return;
    DetailBetInfo detail = MakeDetail(std::move(items));  // the line is not read again
    // A new race starts whenever the race key differs from the last race's. This relies on
    // Search's sort putting each race's lines next to each other.
    if (races_.empty() || races_.back().race_date != detail.race_date ||
        races_.back().course != detail.course || races_.back().race_number != detail.race_number) {
      RaceBetInfo race;
      race.race_date = detail.race_date;
      race.course = detail.course;
      race.race_number = detail.race_number;
      race.first_detail = details_.size();
      races_.push_back(race);
    }
    RaceBetInfo& race = races_.back();
    details_.push_back(std::move(detail));
    const DetailBetInfo& added = details_.back();
    ++race.votes;
    race.combinations += added.combinations;
    race.purchase += added.purchase;
    race.refund += added.refund;
    race.payout += added.payout;
    // A race counts as hit if any of its tickets paid out, and as judged if any of its tickets is
    // judged.
    race.hit = race.hit || added.payout > 0;
    race.judged = race.judged || added.judged;
  } catch (const std::exception& e) {
    // line.key is intact here, because only items were moved.
    log_.ReportError(-999, "投票履歴 - ワーク取り込み", "行 = " + line.key, e.what());
  }
}

void TVoteHistory::AddUpTotals() {
  try {
    for (const RaceBetInfo& race : races_) {
      ++totals_.races;
      if (race.hit)
        ++totals_.hit_races;
      // Unjudged races add to the open count and open purchase only, and stay out of the rate
      // totals.
      if (!race.judged) {
        ++totals_.open_races;
        totals_.open_purchase += race.purchase;
        continue;
      }
      // A fully refunded race, such as one with purchase 600 and refund 600, is judged but not
      // rated.
      if (race.purchase != race.refund)
        ++totals_.rated_races;
      totals_.purchase += race.purchase;
      totals_.refund += race.refund;
      totals_.payout += race.payout;
    }
  } catch (const std::exception& e) {
    log_.ReportError(-999, "投票履歴 - 集計", "", e.what());
  }
}

bool TVoteHistory::Search(const HistoryPeriod& period, const HistoryFilter& filter) {
  log_.AddInfo("投票履歴", "「検索」ボタン");
  // Filing comes first, so votes settled since the last search are already in the day files that
  // are read.
  FileVoteLogs();
  races_.clear();
  details_.clear();
  totals_ = {};
  dialogs_.SetBusyCursor(true);

  const std::string from = FormatYmd(period.start), to = FormatYmd(period.end);
  std::vector<WorkLine> lines;
  for (const std::string& month : MonthsOf(period))
    LoadMonth(month, from, to, lines);
  // The sort is stable, so lines with equal keys keep their load order.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const WorkLine& a, const WorkLine& b) { return LessIgnoringCase(a.key, b.key); });
  // The reserve is sized from every line read, before the filter drops any.
  details_.reserve(lines.size());
  for (WorkLine& line : lines)
    AddDetail(line, filter);
  AddUpTotals();
  dialogs_.SetBusyCursor(false);
  // A search with no matching race shows an information box and returns false.
  if (races_.empty()) {
    dialogs_.Show(DialogKind::kInformation, kNothingFound, DialogButtons::kOk);
    return false;
  }
  return true;
}

std::vector<DetailBetInfo> TVoteHistory::TicketsOf(const RaceBetInfo& race) const {
  std::vector<DetailBetInfo> tickets(
      details_.begin() + static_cast<ptrdiff_t>(race.first_detail),
      details_.begin() + static_cast<ptrdiff_t>(race.first_detail + race.votes));
  // The copy is sorted into grid order; details_ keeps its load order for the other races' index
  // ranges.
  std::stable_sort(tickets.begin(), tickets.end(), DetailGridOrder);
  return tickets;
}

}  // namespace turfline
