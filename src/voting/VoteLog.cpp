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
constexpr std::string_view kProgressName = "convert.progress";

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
  const char method = CentralMethodOfLocal(ticket[10]);
  items.push_back(std::string(1, CentralBetTypeOfLocal(ticket[9])));
  items.push_back(std::string(1, method));
  auto mask = [&](int n) { return std::string(ticket.substr(11 + n * kLocalMask, kCentralMask)); };
  std::string masks;
  if (method >= '0' && method <= '2')
    masks = mask(0) + mask(1) + mask(2);
  else if (method >= '3' && method <= '5')
    masks = mask(0) + mask(2) + mask(1);
  else if (method >= '6' && method <= '8')
    masks = mask(0) + mask(1) + mask(2);
  items.push_back(masks);
  items.push_back(std::string(1, ticket[89]));
  items.push_back(std::string(ticket.substr(83, 5)));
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
  const size_t first = static_cast<size_t>(block) * kLinesPerBlock;
  for (size_t index = first; index < std::min(lines.size(), first + kLinesPerBlock); ++index)
    log_lines.push_back(lines[index].size() >= width ? JoinCommaText(items_of(lines[index])) : std::string());
  return log_lines;
}

// "2026/12/16 中山 11R" of a log line.
std::string RaceOfLogLine(std::string_view line) {
  const std::vector<std::string> items = SplitCommaText(line);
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

bool TVoteLogWriter::WriteIpatVoteLog(const _TohyoKekkaWork& result, int block,
                                      std::span<const std::string> lines, std::string_view race_date,
                                      std::string_view inet_id, int slot) {
  if (journal_.empty() && !BeginIpatBlock(block, lines, race_date, inet_id, slot))
    return false;
  return Finish(result, kCentralPlace);
}

bool TVoteLogWriter::WriteRakutenVoteLog(const _TohyoKekkaWork& result, int block, std::string_view race_date,
                                         std::span<const std::string> lines) {
  if (journal_.empty() && !BeginRakutenBlock(block, race_date, lines))
    return false;
  return Finish(result, kLocalPlace);
}

bool TVoteLogWriter::Begin(std::string_view prefix, std::vector<std::string> log_lines, const char* place) {
  const std::string stamp = FormatTimestamp(clock_.Now()).substr(2);
  block_ = {};
  block_.log_name = std::string(prefix) + stamp + ".log";
  block_.lines = std::move(log_lines);
  fs_.FileSize(JoinPath(folder_, block_.log_name), block_.log_size);  // a missing log has size 0
  const std::string pending = JoinPath(folder_, kPendingFolder);
  journal_.clear();  // one a vote cut off by an exception left stays on the disk, unknown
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

bool TVoteLogWriter::Finish(const _TohyoKekkaWork& result, const char* place) {
  const std::string journal = std::exchange(journal_, std::string());
  block_.status = result.status;
  const std::error_code ec = FilePendingBlock(fs_, folder_, journal, block_);
  if (!ec)
    return true;
  // Bought but not in the log: the journal, answered, is the recovery record.
  WritePendingBlock(fs_, journal, block_);
  const std::string lines = AcceptedLinesOf(block_);
  const size_t count = static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n'));
  const std::string amount = std::to_string(result.values[0]) + "円";
  log_.LogError(result::kException, place,
                "ファイル = " + JoinPath(folder_, block_.log_name) + "\r\n記録先 = " + journal +
                    "\r\n購入金額 = " + amount + "\r\n" + lines,
                ec.message());
  const std::string race = block_.lines.empty() ? std::string() : RaceOfLogLine(block_.lines.front());
  dialogs_.Show(DialogKind::kError,
                "投票は受け付けられましたが、投票ログに書き込めませんでした。\r\n購入：" + race + "　" +
                    std::to_string(count) + "件　" + amount + "\r\n記録先：" + journal +
                    "（エラーログにも記録しました）\r\n次回の投票・投票履歴の表示・照合のときに投票ログへ反映"
                    "されます。",
                DialogButtons::kOk);
  return false;
}

namespace {

struct Progress {
  std::string source;
  size_t next_line = 0;
  std::string target;  // relative to the folder
  uint64_t size_before = 0;
};

std::optional<Progress> ReadProgress(IFileSystem& fs, const std::string& path) {
  std::string text;
  if (ReadWholeFile(fs, path, text))
    return std::nullopt;
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= text.size()) {
    size_t tab = text.find_first_of("\t\n", start);
    if (tab == std::string::npos)
      tab = text.size();
    fields.push_back(text.substr(start, tab - start));
    start = tab + 1;
  }
  if (fields.size() < 4 || !IsAsciiDigits(fields[1]) || !IsAsciiDigits(fields[3]) ||
      !IsSafeRelativePath(fields[2]))
    return std::nullopt;
  return Progress{fields[0], std::stoul(fields[1]), fields[2], std::stoull(fields[3])};
}

std::error_code WriteProgress(IFileSystem& fs, const std::string& path, const Progress& p) {
  return WriteFileAtomically(fs, path,
                             p.source + '\t' + std::to_string(p.next_line) + '\t' + p.target + '\t' +
                                 std::to_string(p.size_before) + '\n');
}

// The history file a log line belongs to (relative to TohyoLog), with the line as it is filed; an empty
// target for a line that is dropped.
struct Filing {
  std::string target;
  std::string line;
  bool bad_date = false;
};

Filing FileOf(std::string_view line) {
  Filing filing;
  std::vector<std::string> items = SplitCommaText(line);
  std::string_view tag = items[0];
  std::string prefix;
  if (tag.substr(0, 8) == "XIPATLOG")
    prefix = "skjra";
  else if (tag.substr(0, 8) == "XRAKULOG")
    prefix = "sknar";
  else if (tag.substr(0, 12) == "XIPATWIN5LOG")
    prefix = "skwin5";
  else
    return filing;
  filing.line = line;
  if (items.size() >= 6 && items[5].size() == 7) {
    items[5].insert(4, "0");
    filing.line = JoinCommaText(items);
  }
  if (items.size() < 6 || items[5].size() != 8 || !IsAsciiDigits(items[5])) {
    filing.bad_date = true;
    return filing;
  }
  const std::string& date = items[5];
  filing.target = date.substr(0, 4) + "/" + date.substr(4, 2) + "/" + prefix + date + ".txt";
  return filing;
}

// Appends one run of lines to its history file and makes them durable.
std::error_code AppendRun(IFileSystem& fs, const std::string& path, std::string_view text) {
  const std::string parent = ParentPath(path);
  const bool created = !fs.Exists(path);
  std::error_code ec = fs.CreateDirectories(parent);
  std::unique_ptr<IFile> file;
  if (!ec)
    ec = fs.Open(path, OpenMode::kReadWrite, file);
  if (!ec)
    ec = file->Append(text);
  if (!ec)
    ec = file->Sync();
  if (!ec && created)
    ec = fs.SyncDirectory(parent);
  return ec;
}

int ConvertOne(const std::string& folder, const std::string& name, IFileSystem& fs, TErrorLog& log,
               const std::optional<Progress>& progress) {
  const std::string source = JoinPath(folder, name);
  const std::string progress_path = JoinPath(folder, kProgressName);
  std::string text;
  if (std::error_code ec = ReadWholeFile(fs, source, text)) {
    log.LogError(result::kException, "投票履歴 - 投票ログ変換", "ファイル = " + source, ec.message());
    return result::kException;
  }
  std::vector<std::string> lines;
  ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });

  size_t next = 0;
  if (progress && progress->source == name) {
    // A run was cut off: take back whatever of it reached the target and append it again.
    const std::string target = JoinPath(folder, progress->target);
    uint64_t size = 0;
    if (!fs.FileSize(target, size) && size > progress->size_before) {
      std::unique_ptr<IFile> file;
      std::error_code ec = fs.Open(target, OpenMode::kReadWrite, file);
      if (!ec)
        ec = file->Truncate(progress->size_before);
      if (!ec)
        ec = file->Sync();
      if (ec) {
        log.LogError(result::kException, "投票履歴 - 投票ログ変換", "ファイル = " + target, ec.message());
        return result::kException;
      }
    }
    next = std::min(progress->next_line, lines.size());
  }

  while (next < lines.size()) {
    Filing first = FileOf(lines[next]);
    if (first.target.empty()) {
      if (first.bad_date)
        log.LogError(result::kFailed, "投票履歴 - 投票ログ変換",
                     "ファイル = " + source + "\r\n行 = " + std::to_string(next + 1), "レース日付が不正です");
      ++next;
      continue;
    }
    std::string run = first.line + "\r\n";
    size_t end = next + 1;
    for (; end < lines.size(); ++end) {
      Filing filing = FileOf(lines[end]);
      if (filing.target != first.target)
        break;
      run += filing.line + "\r\n";
    }
    const std::string target = JoinPath(folder, first.target);
    uint64_t size_before = 0;
    fs.FileSize(target, size_before);  // a missing file has size 0
    std::error_code ec = WriteProgress(fs, progress_path, {name, next, first.target, size_before});
    if (!ec)
      ec = AppendRun(fs, target, run);
    if (ec) {
      log.LogError(result::kException, "投票履歴 - 投票ログ変換", "ファイル = " + target, ec.message());
      return result::kException;
    }
    next = end;
  }
  if (std::error_code ec = fs.Remove(source); ec && ec != std::errc::no_such_file_or_directory) {
    log.LogError(result::kException, "投票履歴 - 投票ログ変換", "ファイル = " + source, ec.message());
    return result::kException;
  }
  fs.SyncDirectory(folder);
  fs.Remove(progress_path);  // a missing record is fine: nothing is in flight
  return result::kOk;
}

}  // namespace

int ConvertVoteLogs(const std::string& folder, IFileSystem& fs, TErrorLog& log) {
  if (!fs.IsDirectory(folder))
    return result::kOk;
  std::vector<DirectoryEntry> entries;
  if (fs.List(folder, entries))
    return result::kException;
  std::vector<std::string> sources;
  for (std::string_view prefix : {"ipat", "nar"}) {
    std::vector<std::string> names;
    for (const auto& entry : entries) {
      if (!entry.is_directory && entry.name.starts_with(prefix) &&
          entry.name.find('.') != std::string::npos && !entry.name.ends_with(".tmp"))
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    sources.insert(sources.end(), names.begin(), names.end());
  }
  const std::string progress_path = JoinPath(folder, kProgressName);
  std::optional<Progress> progress = ReadProgress(fs, progress_path);
  for (const std::string& name : sources) {
    if (int code = ConvertOne(folder, name, fs, log, progress))
      return code;
    progress.reset();
  }
  if (progress)
    fs.Remove(progress_path);  // it named a log that is gone
  return result::kOk;
}

}  // namespace turfline
