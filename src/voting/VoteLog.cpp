#include "voting/VoteLog.h"

#include <algorithm>
#include <optional>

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

TVoteLogWriter::TVoteLogWriter(std::string folder, IFileSystem& fs, const IClock& clock, TErrorLog& log)
    : folder_(std::move(folder)), fs_(fs), clock_(clock), log_(log) {}

namespace {

// The log lines of the accepted ticket lines of a block: the k-th status character "0" stands for
// ticket line block×50 + k.
template <class ItemsOf>
std::string AcceptedLines(const _TohyoKekkaWork& result, int block, std::span<const std::string> lines,
                          size_t width, ItemsOf items_of) {
  std::string text;
  for (size_t k = 0; k < result.status.size(); ++k) {
    const size_t index = static_cast<size_t>(block) * kLinesPerBlock + k;
    if (result.status[k] == '0' && index < lines.size() && lines[index].size() >= width)
      text += JoinCommaText(items_of(lines[index])) + "\r\n";
  }
  return text;
}

}  // namespace

bool TVoteLogWriter::WriteIpatVoteLog(const _TohyoKekkaWork& result, int block,
                                      std::span<const std::string> lines, std::string_view race_date,
                                      std::string_view inet_id, int slot) {
  const DateTime now = clock_.Now();
  return Write(
      "ipat",
      AcceptedLines(result, block, lines, kCentralTicketLength,
                    [&](std::string_view line) { return IpatLogItems(line, race_date, now, inet_id, slot); }),
      "馬券ナビゲーション - 中央投票ログ出力");
}

bool TVoteLogWriter::WriteRakutenVoteLog(const _TohyoKekkaWork& result, int block, std::string_view race_date,
                                         std::span<const std::string> lines) {
  const DateTime now = clock_.Now();
  return Write("nar",
               AcceptedLines(result, block, lines, kLocalTicketLength,
                             [&](std::string_view line) { return RakutenLogItems(line, race_date, now); }),
               "馬券ナビゲーション - 地方投票ログ出力");
}

bool TVoteLogWriter::Write(std::string_view prefix, std::string_view text, const char* place) {
  if (text.empty())
    return true;
  const std::string stamp = FormatTimestamp(clock_.Now()).substr(2);
  const std::string path = JoinPath(folder_, std::string(prefix) + stamp + ".log");
  const bool created = !fs_.Exists(path);
  std::error_code ec = fs_.CreateDirectories(folder_);
  std::unique_ptr<IFile> file;
  if (!ec)
    ec = fs_.Open(path, OpenMode::kReadWrite, file);
  uint64_t size = 0;
  if (!ec)
    ec = file->Size(size);
  // A line cut off by a crash must not swallow the first new line.
  char last = '\n';
  size_t got = 0;
  if (!ec && size > 0)
    ec = file->ReadAt(size - 1, std::span<char>(&last, 1), got);
  if (!ec && last != '\n')
    ec = file->Append("\r\n");
  if (!ec)
    ec = file->Append(text);
  if (!ec)
    ec = file->Sync();
  if (!ec && created)
    ec = fs_.SyncDirectory(folder_);
  if (ec) {
    log_.LogError(result::kException, place, "ファイル = " + path, ec.message());
    return false;
  }
  return true;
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
