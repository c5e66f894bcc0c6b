/*
 * Turns the fixed-width ticket lines a betting service accepted into comma-text log lines and
 * writes them durably around each send. IpatLogItems and RakutenLogItems build fifteen items per
 * ticket line from CommonItems plus kind-specific fields, and BlockLogLines joins them for one
 * block. TVoteLogWriter first journals the block (Begin) before it is sent. After the answer,
 * Finish stamps the status and hands the block to FilePendingBlock, or DropBlock removes the
 * journal. journal_ is the shared state: empty means no block is open, and Write*VoteLog opens one
 * itself when it is empty.
 */
#include "voting/VoteLog.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"

namespace turfline {
namespace {

constexpr size_t kCentralMask = 18;
constexpr size_t kLocalMask = 24;

// Eight items shared by both kinds: tag, date, fixed fields, the time as hh:mm (9:05 gives
// "09:05"), the race date, then ticket characters 5–6 and 7–8, which RaceOfLogLine later reads
// back as course and race.
std::vector<std::string> CommonItems(std::string_view tag, std::string_view ticket,
                                     std::string_view race_date, const DateTime& now) {
  return {std::string(tag),
          FormatYmd(now),
          "0000",
          ZeroPadded(now.hour, 2) + ":" + ZeroPadded(now.minute, 2),
          "00",
          std::string(race_date),
          std::string(ticket.substr(5, 2)),
          std::string(ticket.substr(7, 2))};
}

}  // namespace

// Never fails. `a,"b""c",` splits into "a", `b"c` and "", because a trailing comma yields a final
// empty item. An empty line gives one empty item. Text after a closing quote up to the next comma
// is dropped, and an unclosed quote takes the rest of the line.
std::vector<std::string> SplitCommaText(std::string_view line) {
  std::vector<std::string> items;
  size_t at = 0;
  while (true) {
    std::string item;
    if (at < line.size() && line[at] == '"') {
      ++at;
      while (at < line.size()) {
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            item += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        item += line[at++];
      }
      size_t comma = line.find(',', at);
      at = comma == std::string_view::npos ? line.size() : comma;
    } else {
      size_t comma = line.find(',', at);
      size_t end = comma == std::string_view::npos ? line.size() : comma;
      item = line.substr(at, end - at);
      at = end;
    }
    items.push_back(std::move(item));
    if (at >= line.size())
      return items;
    ++at;  // the comma
  }
}

std::string JoinCommaText(const std::vector<std::string>& items) {
  std::string line;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      line += ',';
    const std::string& item = items[i];
    // Only items holding a blank, comma or quote are quoted, so `b"c` is written as `"b""c"` and
    // an empty item as nothing. SplitCommaText reads both back unchanged.
    if (item.find_first_of(" ,\"") == std::string::npos) {
      line += item;
      continue;
    }
    line += '"';
    for (char c : item) {
      if (c == '"')
        line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

// Codes missing from the table pass through unchanged, e.g. '4' gives '9' but '6' stays '6'.
char CentralBetTypeOfLocal(char local) {
  switch (local) {
    case '4':
      return '9';
    case '5':
      return '4';
    case '7':
      return '5';
    case '8':
      return '7';
    case '9':
      return '8';
    default:
      return local;
  }
}

// Both '3' and '4' map to '2', so this mapping cannot be reversed for those codes.
char CentralMethodOfLocal(char local) {
  switch (local) {
    case '1':
      return '3';
    case '2':
      return '4';
    case '3':
    case '4':
      return '2';
    case '9':
      return '1';
    default:
      return local;
  }
}

// Eight common items plus seven: ticket characters 10 and 9, three 18-character masks from
// position 11 (54 characters), character 71, characters 65–69, the masked INET-ID and the slot.
// This requires a ticket line of at least 72 characters.
std::vector<std::string> IpatLogItems(std::string_view ticket, std::string_view race_date,
                                      const DateTime& now, std::string_view inet_id, int slot) {
  std::vector<std::string> items = CommonItems("XIPATLOG001", ticket, race_date, now);
  items.push_back(std::string(1, ticket[10]));
  items.push_back(std::string(1, ticket[9]));
  items.push_back(std::string(ticket.substr(11, 3 * kCentralMask)));
  items.push_back(std::string(1, ticket[71]));
  items.push_back(std::string(ticket.substr(65, 5)));
  items.push_back(std::string(inet_id.substr(0, 3)) + "*****");
  items.push_back(std::to_string(slot));
  return items;
}

std::vector<std::string> RakutenLogItems(std::string_view ticket, std::string_view race_date,
                                         const DateTime& now) {
  std::vector<std::string> items = CommonItems("XRAKULOG001", ticket, race_date, now);
  // The method is mapped first because the mask order below depends on the central code, not the
  // local one.
  const char method = CentralMethodOfLocal(ticket[10]);
  items.push_back(std::string(1, CentralBetTypeOfLocal(ticket[9])));
  items.push_back(std::string(1, method));
  // Mask n starts at 11 + n×24 and takes 18 characters, e.g. mask 2 covers positions 59–76; the 6
  // characters between masks are skipped.
  auto mask = [&](int n) { return std::string(ticket.substr(11 + n * kLocalMask, kCentralMask)); };
  std::string masks;
  // Central methods '3'–'5' swap the second and third masks: local method '1' maps to central '3'
  // and gives masks 0, 2, 1. A method outside '0'–'8' leaves the masks item empty.
  if (method >= '0' && method <= '2')
    masks = mask(0) + mask(1) + mask(2);
  else if (method >= '3' && method <= '5')
    masks = mask(0) + mask(2) + mask(1);
  else if (method >= '6' && method <= '8')
    masks = mask(0) + mask(1) + mask(2);
  items.push_back(masks);
  items.push_back(std::string(1, ticket[89]));
  items.push_back(std::string(ticket.substr(83, 5)));
  // Local lines have no INET-ID or slot, so fixed values keep the line at fifteen items.
  items.push_back("*****");
  items.push_back("0");
  return items;
}

TVoteLogWriter::TVoteLogWriter(std::string folder, IFileSystem& fs, const IClock& clock, TErrorLog& log,
                               IUserDialogs& dialogs, IBettingRecord* record)
    : folder_(std::move(folder)), fs_(fs), clock_(clock), log_(log), dialogs_(dialogs), record_(record) {}

namespace {

constexpr char kCentralPlace[] = "馬券ナビゲーション - 中央投票ログ出力";
constexpr char kLocalPlace[] = "馬券ナビゲーション - 地方投票ログ出力";

// The log lines of the ticket lines of a block, in order: line block×50 + k for status character k. A
// slot that holds no ticket line of the layout stays empty.
template <class ItemsOf>
std::vector<std::string> BlockLogLines(int block, std::span<const std::string> lines, size_t width,
                                       ItemsOf items_of) {
  std::vector<std::string> log_lines;
  // Block 2 covers indices 100–149, clipped to lines.size(). Lines shorter than width become empty
  // strings so each position still lines up with its status character.
  const size_t first = static_cast<size_t>(block) * kLinesPerBlock;
  for (size_t index = first; index < std::min(lines.size(), first + kLinesPerBlock); ++index)
    log_lines.push_back(lines[index].size() >= width ? JoinCommaText(items_of(lines[index])) : std::string());
  return log_lines;
}

// "2026/12/16 中山 11R" of a log line.
std::string RaceOfLogLine(std::string_view line) {
  const std::vector<std::string> items = SplitCommaText(line);
  // An empty slot line splits into a single item, so it yields "" here rather than a race.
  if (items.size() < 8 || items[5].size() != 8)
    return "";
  return items[5].substr(0, 4) + "/" + items[5].substr(4, 2) + "/" + items[5].substr(6, 2) + " " +
         CourseName(Code(items[6])) + " " + std::to_string(Code(items[7]).value()) + "R";
}

}  // namespace

int TVoteLogWriter::SettlePending() {
  return ResolvePendingVotes(folder_, fs_, log_, record_);
}

bool TVoteLogWriter::BeginIpatBlock(int block, std::span<const std::string> lines, std::string_view race_date,
                                    std::string_view inet_id, int slot) {
  // Read once so every line of the block carries the same time.
  const DateTime now = clock_.Now();
  return Begin(
      "ipat",
      BlockLogLines(block, lines, kCentralTicketLength,
                    [&](std::string_view line) { return IpatLogItems(line, race_date, now, inet_id, slot); }),
      kCentralPlace);
}

bool TVoteLogWriter::BeginRakutenBlock(int block, std::string_view race_date,
                                       std::span<const std::string> lines) {
  const DateTime now = clock_.Now();
  return Begin("nar",
               BlockLogLines(block, lines, kLocalTicketLength,
                             [&](std::string_view line) { return RakutenLogItems(line, race_date, now); }),
               kLocalPlace);
}

bool TVoteLogWriter::WriteIpatVoteLog(const TohyoKekkaWork& result, int block,
                                      std::span<const std::string> lines, std::string_view race_date,
                                      std::string_view inet_id, int slot) {
  // A Write call after Begin reuses that journal; one without Begin journals the block right then,
  // before finishing.
  if (journal_.empty() && !BeginIpatBlock(block, lines, race_date, inet_id, slot))
    return false;
  return Finish(result, kCentralPlace);
}

bool TVoteLogWriter::WriteRakutenVoteLog(const TohyoKekkaWork& result, int block, std::string_view race_date,
                                         std::span<const std::string> lines) {
  if (journal_.empty() && !BeginRakutenBlock(block, race_date, lines))
    return false;
  return Finish(result, kLocalPlace);
}

bool TVoteLogWriter::Begin(std::string_view prefix, std::vector<std::string> log_lines, const char* place) {
  // The first two characters of the timestamp are dropped. All blocks begun in the same second
  // share one log name, and log_size keeps the size that log had beforehand.
  const std::string stamp = FormatTimestamp(clock_.Now()).substr(2);
  block_ = {};
  block_.log_name = std::string(prefix) + stamp + ".log";
  block_.lines = std::move(log_lines);
  fs_.FileSize(JoinPath(folder_, block_.log_name), block_.log_size);  // a missing log has size 0
  const std::string pending = JoinPath(folder_, kPendingFolder);
  journal_.clear();  // one a vote cut off by an exception left stays on the disk, unknown
  // The first pass always runs because journal_ was just cleared; if stamp-0.jnl exists,
  // stamp-1.jnl is tried next, and so on.
  for (int n = 0; journal_.empty() || fs_.Exists(journal_); ++n)
    journal_ = JoinPath(pending, stamp + "-" + std::to_string(n) + ".jnl");
  if (std::error_code ec = WritePendingBlock(fs_, journal_, block_)) {
    log_.LogError(result::kException, place, "ファイル = " + journal_, ec.message());
    fs_.Remove(journal_);  // never sent: it must not count as bought
    journal_.clear();
    return false;
  }
  return true;
}

void TVoteLogWriter::DropBlock() {
  if (journal_.empty())
    return;
  // A journal that stays is settled against the service's record later, which finds nothing bought.
  if (!fs_.Remove(journal_))
    fs_.SyncDirectory(ParentPath(journal_));
  journal_.clear();
}

bool TVoteLogWriter::Finish(const TohyoKekkaWork& result, const char* place) {
  // The journal is released up front, so after either outcome no block is open and the next Write
  // begins a new one.
  const std::string journal = std::exchange(journal_, std::string());
  block_.status = result.status;
  const std::error_code ec = FilePendingBlock(fs_, folder_, journal, block_);
  if (!ec)
    return true;
  // Bought but not in the log: the journal, answered, is the recovery record.
  WritePendingBlock(fs_, journal, block_);
  const std::string lines = AcceptedLinesOf(block_);
  // Each newline in the accepted lines counts as one bought ticket line for the message.
  const size_t count = static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n'));
  const std::string amount = std::to_string(result.values[0]) + "円";
  log_.LogError(result::kException, place,
                "ファイル = " + JoinPath(folder_, block_.log_name) + "\r\n記録先 = " + journal +
                    "\r\n購入金額 = " + amount + "\r\n" + lines,
                ec.message());
  // The race is taken from the first log line; an empty first slot shows no race.
  const std::string race = block_.lines.empty() ? std::string() : RaceOfLogLine(block_.lines.front());
  dialogs_.Show(DialogKind::kError,
                "投票は受け付けられましたが、投票ログに書き込めませんでした。\r\n購入：" + race + "　" +
                    std::to_string(count) + "件　" + amount + "\r\n記録先：" + journal +
                    "（エラーログにも記録しました）\r\n次回の投票・投票履歴の表示・照合のときに投票ログへ反映"
                    "されます。",
                DialogButtons::kOk);
  return false;
}

}  // namespace turfline
