/*
 * Keeps each block that goes to a betting service in a journal file under the pending folder,
 * settles those journals later, and walks every place a ticket line is kept. A journal is a text
 * file with a header, a log entry naming the vote log and its size before the block (or "-" when
 * detached), a status entry ("=" plus the answer, or "?" while unknown), one "line" entry per
 * ticket line, and "end". ResolvePendingVotes first files the journals that have an answer. It
 * then answers the unknown ones from the service's record by comparing copy counts that
 * ForEachKeptLine gathers. Without a record, it cuts them out of their logs and keeps them.
 */
#include "voting/VoteJournal.h"

#include <algorithm>

#include "betting/TohyoKaime.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"
#include "voting/VoteLog.h"

namespace turfline {
namespace {

constexpr std::string_view kHeader = "turfline-vote-journal 1";
constexpr char kPlace[] = "馬券ナビゲーション - 投票保留";
// Zero-based item indexes; the key spans eight items.
constexpr size_t kKeyFirst = 5, kKeyLast = 12;  // items 6 to 13

// For example, "ipat1.txt" qualifies, while "ipat1.tmp" and "ipat1" do not.
bool IsVoteLogName(std::string_view name) {
  return (name.starts_with("ipat") || name.starts_with("nar")) && name.find('.') != std::string_view::npos &&
         !name.ends_with(".tmp");
}

// Lists only folders or only files, as directories asks. A missing folder or a failed listing
// gives no names, and the names are sorted so visits follow name order.
std::vector<std::string> NamesIn(IFileSystem& fs, const std::string& folder, bool directories) {
  std::vector<DirectoryEntry> entries;
  std::vector<std::string> names;
  if (fs.IsDirectory(folder) && !fs.List(folder, entries))
    for (const auto& entry : entries)
      if (entry.is_directory == directories)
        names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// A file that reports a read error is skipped without a log entry. Empty lines are skipped, and
// each other line is split on commas.
void VisitLines(IFileSystem& fs, const std::string& path, LinePlace place, const KeptLineVisitor& visit) {
  std::string text;
  if (ReadWholeFile(fs, path, text))
    return;
  ForEachLine(text, [&](std::string_view line) {
    if (!line.empty())
      visit(place, SplitCommaText(line), path);
  });
}

// Only the ".jnl" files directly inside pending, in name order.
std::vector<std::string> JournalPaths(IFileSystem& fs, const std::string& folder) {
  std::vector<std::string> paths;
  const std::string pending = JoinPath(folder, kPendingFolder);
  for (const std::string& name : NamesIn(fs, pending, false))
    if (name.ends_with(".jnl"))
      paths.push_back(JoinPath(pending, name));
  return paths;
}

// A name in folder that no file has, for lines whose first log was filed meanwhile.
std::string FreeLogName(IFileSystem& fs, const std::string& folder, const std::string& wanted) {
  // Parsed journals only carry names that contain a dot, so rfind finds one. For example, if
  // "ipat1.txt" is taken, the next tries are "ipat1-1.txt", then "ipat1-2.txt", and so on.
  if (!fs.Exists(JoinPath(folder, wanted)))
    return wanted;
  const size_t dot = wanted.rfind('.');
  for (int n = 1;; ++n) {
    std::string name = wanted.substr(0, dot) + "-" + std::to_string(n) + wanted.substr(dot);
    if (!fs.Exists(JoinPath(folder, name)))
      return name;
  }
}

// The status of an unknown block from the service's record: a line is accepted while the service holds
// more copies of its ticket than the program keeps outside unknown journals.
std::string StatusFromRecord(IFileSystem& fs, const std::string& folder, const PendingBlock& block,
                             const std::vector<AcceptedTicket>& accepted) {
  // Counts the service's accepted tickets per key. Tickets whose line does not fit its layout add
  // nothing.
  std::map<std::string, int64_t> spare;
  for (const AcceptedTicket& ticket : accepted)
    if (std::vector<std::string> items = LogItemsOf(ticket); !items.empty())
      ++spare[TicketKeyOf(items)];
  // Item 5 of each line is its race date, used to limit which history day files are read.
  std::vector<std::string> dates;
  for (const std::string& line : block.lines)
    if (auto items = SplitCommaText(line); items.size() > kKeyFirst)
      dates.push_back(items[kKeyFirst]);
  // Every copy the program keeps lowers the count, except lines of unknown journals, so this
  // block's own lines never cancel themselves. The accepted lines of answered journals do count.
  ForEachKeptLine(
      fs, folder,
      [&](std::string_view date) { return std::find(dates.begin(), dates.end(), date) != dates.end(); },
      [&](LinePlace place, const std::vector<std::string>& items, const std::string&) {
        if (place != LinePlace::kPending)
          --spare[TicketKeyOf(items)];
      });
  // Each accepted line uses up one spare copy. For example, if the service holds 3 copies of a key
  // and the program keeps 1, then 2 are spare, and three block lines with that key get "009".
  std::string status;
  for (const std::string& line : block.lines) {
    int64_t& left = spare[TicketKeyOf(SplitCommaText(line))];
    status += left > 0 ? '0' : '9';
    if (left > 0)
      --left;
  }
  return status;
}

// Takes whatever of the block reached its log out again: the block is then counted from its journal alone.
std::error_code CutBack(IFileSystem& fs, const std::string& folder, const PendingBlock& block) {
  // A detached block has nothing in its log to take out.
  if (!block.attached)
    return {};
  const std::string log_path = JoinPath(folder, block.log_name);
  uint64_t size = 0;
  // A log that cannot be measured, or that has not grown past its size before, is left untouched.
  if (fs.FileSize(log_path, size) || size <= block.log_size)
    return {};
  std::unique_ptr<IFile> file;
  std::error_code ec = fs.Open(log_path, OpenMode::kReadWrite, file);
  if (!ec)
    ec = file->Truncate(block.log_size);
  if (!ec)
    ec = file->Sync();
  return ec;
}

}  // namespace

std::string PendingText(const PendingBlock& block) {
  // For example: header, "log\tipat1.txt\t1024", "status\t?", a "line\t…" entry for each ticket
  // line, then "end".
  std::string text(kHeader);
  text += "\nlog\t" + block.log_name + '\t' + (block.attached ? std::to_string(block.log_size) : "-") + '\n';
  text += "status\t" + (block.status ? "=" + *block.status : std::string("?")) + '\n';
  for (const std::string& line : block.lines)
    text += "line\t" + line + '\n';
  return text + "end\n";
}

bool ParsePendingText(std::string_view text, PendingBlock& block) {
  block = {};
  std::vector<std::string_view> lines;
  ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
  // Four lines at least: the header, log, status and end. A block with no ticket lines still
  // parses.
  if (lines.size() < 4 || lines[0] != kHeader || lines.back() != "end" || !lines[1].starts_with("log\t") ||
      !lines[2].starts_with("status\t"))
    return false;
  const std::string_view log = lines[1].substr(4);
  const size_t tab = log.find('\t');
  if (tab == std::string_view::npos)
    return false;
  block.log_name = log.substr(0, tab);
  const std::string_view size = log.substr(tab + 1);
  block.attached = size != "-";
  // The name must be a plain vote log name with no slash, so filing stays inside the folder. At
  // most 18 digits keeps stoull below its 64-bit limit.
  if (!IsVoteLogName(block.log_name) || !IsSafeRelativePath(block.log_name) ||
      block.log_name.find('/') != std::string::npos || (block.attached && !IsAsciiDigits(size)) ||
      size.size() > 18)
    return false;
  block.log_size = block.attached ? std::stoull(std::string(size)) : 0;
  const std::string_view status = lines[2].substr(7);
  // "=" followed by nothing is an answer with no lines; anything other than "=" or "?" is
  // rejected.
  if (status.starts_with("="))
    block.status = std::string(status.substr(1));
  else if (status != "?")
    return false;
  for (size_t i = 3; i + 1 < lines.size(); ++i) {
    if (!lines[i].starts_with("line\t"))
      return false;
    block.lines.emplace_back(lines[i].substr(5));
  }
  return true;
}

std::string AcceptedLinesOf(const PendingBlock& block) {
  std::string text;
  if (!block.status)
    return text;
  // Lines past the end of the status count as not accepted, and empty lines are never filed. For
  // example, status "0" with three lines gives only the first line.
  for (size_t k = 0; k < block.lines.size() && k < block.status->size(); ++k)
    if ((*block.status)[k] == '0' && !block.lines[k].empty())
      text += block.lines[k] + "\r\n";
  return text;
}

std::error_code WritePendingBlock(IFileSystem& fs, const std::string& path, const PendingBlock& block) {
  const std::string folder = ParentPath(path);
  // Checked before CreateDirectories, so the parent folder is synced only when its entry is new.
  const bool created = !fs.Exists(folder);
  std::error_code ec = fs.CreateDirectories(folder);
  if (!ec)
    ec = WriteFileAtomically(fs, path, PendingText(block));
  if (!ec && created)
    ec = fs.SyncDirectory(ParentPath(folder));
  return ec;
}

std::error_code FilePendingBlock(IFileSystem& fs, const std::string& folder, const std::string& path,
                                 const PendingBlock& block) {
  // An unanswered block, or one with no accepted line, skips straight to removing the journal.
  const std::string text = AcceptedLinesOf(block);
  if (!text.empty()) {
    const std::string log_path = JoinPath(folder, block.log_name);
    const bool created = !fs.Exists(log_path);
    std::error_code ec = fs.CreateDirectories(folder);
    std::unique_ptr<IFile> file;
    if (!ec)
      ec = fs.Open(log_path, OpenMode::kReadWrite, file);
    uint64_t size = 0;
    if (!ec)
      ec = file->Size(size);
    // Cuts off whatever an earlier attempt appended before a crash, so the lines are added only
    // once; size then holds the cut size.
    if (!ec && size > block.log_size)
      ec = file->Truncate(size = block.log_size);
    // A line cut off by a crash must not swallow the first new line.
    char last = '\n';
    size_t got = 0;
    // An empty log keeps the '\n' default, so no line end is put in front of the new lines.
    if (!ec && size > 0)
      ec = file->ReadAt(size - 1, std::span<char>(&last, 1), got);
    if (!ec)
      ec = file->Append(last == '\n' ? text : "\r\n" + text);
    if (!ec)
      ec = file->Sync();
    if (!ec && created)
      ec = fs.SyncDirectory(folder);
    if (ec)
      return ec;
  }
  // The journal goes only after the append was synced. A crash before this point leaves the
  // journal, and the next run cuts the log back and appends again.
  std::error_code ec = fs.Remove(path);
  if (!ec)
    ec = fs.SyncDirectory(ParentPath(path));
  return ec;
}

std::string TicketKeyOf(const std::vector<std::string>& items) {
  std::string key;
  // Missing items count as empty and each item ends with a comma, so every key has eight commas.
  for (size_t i = kKeyFirst; i <= kKeyLast; ++i)
    key += (i < items.size() ? items[i] : std::string()) + ',';
  return key;
}

std::vector<std::string> LogItemsOf(const AcceptedTicket& ticket) {
  if (ticket.kind == TicketKind::kCentral)
    return ticket.line.size() == kCentralTicketLength
               ? IpatLogItems(ticket.line, ticket.race_date, DateTime{}, "", 0)
               : std::vector<std::string>();
  return ticket.line.size() == kLocalTicketLength ? RakutenLogItems(ticket.line, ticket.race_date, DateTime{})
                                                  : std::vector<std::string>();
}

std::string_view LinePlaceName(LinePlace place) {
  switch (place) {
    case LinePlace::kHistory:
      return "history";
    case LinePlace::kVoteLog:
      return "vote_log";
    case LinePlace::kUnfiled:
      return "unfiled";
    case LinePlace::kPending:
      return "pending";
    case LinePlace::kRecovery:
      return "recovery";
  }
  // Reached only for values outside the listed enumerators.
  return "";
}

void ForEachKeptLine(IFileSystem& fs, const std::string& folder,
                     const std::function<bool(std::string_view race_date)>& want_date,
                     const KeptLineVisitor& visit) {
  // History lives in four-digit year folders, then month folders, then files named "skjra" or
  // "sknar", an eight-character date and ".txt": 17 characters, with the date at characters 5 to
  // 12.
  for (const std::string& year : NamesIn(fs, folder, true)) {
    if (year.size() != 4 || !IsAsciiDigits(year))
      continue;
    for (const std::string& month : NamesIn(fs, JoinPath(folder, year), true)) {
      const std::string month_folder = JoinPath(JoinPath(folder, year), month);
      for (const std::string& name : NamesIn(fs, month_folder, false)) {
        if ((name.starts_with("skjra") || name.starts_with("sknar")) && name.ends_with(".txt") &&
            name.size() == 17 && (!want_date || want_date(std::string_view(name).substr(5, 8))))
          VisitLines(fs, JoinPath(month_folder, name), LinePlace::kHistory, visit);
      }
    }
  }
  // Vote logs lying directly in the folder, then the unfiled file, then the journals.
  for (const std::string& name : NamesIn(fs, folder, false))
    if (IsVoteLogName(name))
      VisitLines(fs, JoinPath(folder, name), LinePlace::kVoteLog, visit);
  VisitLines(fs, JoinPath(folder, kUnfiledName), LinePlace::kUnfiled, visit);
  for (const std::string& path : JournalPaths(fs, folder)) {
    std::string text;
    PendingBlock block;
    // A journal that cannot be read or parsed is skipped here.
    if (ReadWholeFile(fs, path, text) || !ParsePendingText(text, block))
      continue;
    // Answered journals give only their '0' lines, as kRecovery. Unknown ones give every line, as
    // kPending.
    const LinePlace place = block.status ? LinePlace::kRecovery : LinePlace::kPending;
    for (size_t k = 0; k < block.lines.size(); ++k)
      if (!block.status || (k < block.status->size() && (*block.status)[k] == '0'))
        visit(place, SplitCommaText(block.lines[k]), path);
  }
}

int ResolvePendingVotes(const std::string& folder, IFileSystem& fs, TErrorLog& log, IBettingRecord* record) {
  const std::vector<std::string> paths = JournalPaths(fs, folder);
  // With no journals, the record is never asked.
  if (paths.empty())
    return result::kOk;
  struct Journal {
    std::string path;
    PendingBlock block;
  };
  std::vector<Journal> answered, unknown;
  // A damaged journal is logged, then left on disk and out of both lists.
  for (const std::string& path : paths) {
    std::string text;
    PendingBlock block;
    if (ReadWholeFile(fs, path, text) || !ParsePendingText(text, block)) {
      log.LogError(result::kFailed, kPlace, "ファイル = " + path,
                   "投票保留記録を読めません（残しておきます）");
      continue;
    }
    (block.status ? answered : unknown).push_back({path, std::move(block)});
  }
  int outcome = result::kOk;
  auto file = [&](Journal& j) {
    // A detached block gets a fresh log name and size 0, and the journal is rewritten with them
    // before anything is appended. After a crash, the retry then cuts back and refills the same
    // log.
    if (!j.block.attached) {
      // Its first log may be filed and gone: the lines go to a log no one else writes.
      j.block.log_name = FreeLogName(fs, folder, j.block.log_name);
      j.block.log_size = 0;
      j.block.attached = true;
      if (std::error_code ec = WritePendingBlock(fs, j.path, j.block)) {
        log.LogError(result::kException, kPlace, "ファイル = " + j.path, ec.message());
        return;  // still detached on the disk: nothing was appended
      }
    }
    if (std::error_code ec = FilePendingBlock(fs, folder, j.path, j.block)) {
      log.LogError(result::kException, kPlace, "ファイル = " + j.path, ec.message());
      // The journal may still hold part of its log, so the result tells the caller to hold the
      // filing.
      outcome = result::kException;
      return;
    }
    log.AddInfo(kPlace, "保留の投票を投票ログへ反映しました: " + j.path);
  };
  // Answered journals need no record, so they are filed first.
  for (Journal& j : answered)
    file(j);

  std::vector<AcceptedTicket> accepted;
  // The record is asked only when there is one and some journal is unknown; otherwise the call
  // counts as failed.
  const int record_code = record && !unknown.empty() ? record->AcceptedTickets(accepted) : result::kFailed;
  for (Journal& j : unknown) {
    // Each unknown block is cut out of its log first, whatever the record says.
    std::error_code ec = CutBack(fs, folder, j.block);
    if (!ec && record_code != result::kOk && j.block.attached) {
      // Nobody can say yet what was bought: the filing must not see the block, the journal keeps it.
      j.block.attached = false;
      ec = WritePendingBlock(fs, j.path, j.block);
    }
    if (ec) {
      log.LogError(result::kException, kPlace, "ファイル = " + j.path, ec.message());
      outcome = result::kException;
      continue;
    }
    // A block kept this way no longer touches any log, so it does not change the result.
    if (record_code != result::kOk) {
      log.AddInfo(kPlace, "結果不明の投票を保留しています: " + j.path);
      continue;
    }
    j.block.status = StatusFromRecord(fs, folder, j.block, accepted);
    // Answered on the disk before its lines go in, so a crash from here on needs no record.
    if (j.block.attached) {
      if ((ec = WritePendingBlock(fs, j.path, j.block))) {
        log.LogError(result::kException, kPlace, "ファイル = " + j.path, ec.message());
        outcome = result::kException;
        continue;
      }
    }
    file(j);
  }
  return outcome;
}

int SettleAndFileVoteLogs(const std::string& folder, IFileSystem& fs, TErrorLog& log,
                          IBettingRecord* record) {
  // A nonzero code stops the conversion, since a log may still hold part of a block.
  if (int code = ResolvePendingVotes(folder, fs, log, record))
    return code;
  return ConvertVoteLogs(folder, fs, log);
}

}  // namespace turfline
