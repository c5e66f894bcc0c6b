// Filing of the vote logs into the history day files (ConvertVoteLogs).
//
// Each log is filed in runs: consecutive lines bound for the same file. Before a run is appended, the
// progress record (convert.progress) names the log, the run's first line, its target and how many lines
// the target held before; a run cut off by a crash is taken back to that line count and appended again.
// Line counts, not byte sizes, so a day file the history rewrote in between (judged lines grow) is cut
// at the right place. A log whose progress record exists is filed before any other, so the record is
// used before anything overwrites it. Lines that cannot be filed go whole to unfiled.txt; nothing of a
// log is lost when it is deleted.

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "foundation/Clock.h"
#include "foundation/DateTime.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"
#include "voting/VoteLog.h"

namespace turfline {
namespace {

constexpr std::string_view kProgressName = "convert.progress";
constexpr char kPlace[] = "投票履歴 - 投票ログ変換";
constexpr size_t kLogItems = 15;

struct Progress {
  std::string source;  // the log's file name
  uint64_t next_line = 0;
  std::string target;  // relative to TohyoLog; empty once the log is filed and only its removal is left
  uint64_t lines_before = 0;
};

// FNV-1a, so a record changed on the disk is not taken for a real one.
std::string Checksum(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char digits[17];
  auto [end, ec] = std::to_chars(digits, digits + 16, hash, 16);
  return std::string(digits, end);
}

std::string ProgressText(const Progress& p) {
  const std::string fields =
      p.source + '\t' + std::to_string(p.next_line) + '\t' + p.target + '\t' + std::to_string(p.lines_before);
  return fields + '\t' + Checksum(fields) + '\n';
}

std::optional<uint64_t> Count(std::string_view digits) {
  uint64_t value = 0;
  if (!IsAsciiDigits(digits) || digits.size() > 15)
    return std::nullopt;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

bool IsLogName(std::string_view name) {
  return (name.starts_with("ipat") || name.starts_with("nar")) && name.find('.') != std::string_view::npos &&
         !name.ends_with(".tmp") && name.find('/') == std::string_view::npos;
}

// A file the filing writes: unfiled.txt or yyyy/mm/<prefix>yyyymmdd.txt.
bool IsFilingTarget(std::string_view target) {
  if (target == kUnfiledName)
    return true;
  if (target.size() < 8 || !target.ends_with(".txt") || target[4] != '/' || target[7] != '/' ||
      !IsAsciiDigits(target.substr(0, 4)) || !IsAsciiDigits(target.substr(5, 2)))
    return false;
  std::string_view name = target.substr(8, target.size() - 12);
  for (std::string_view prefix : {"skjra", "sknar", "skwin5"})
    if (name.starts_with(prefix) && name.size() == prefix.size() + 8 &&
        IsAsciiDigits(name.substr(prefix.size())))
      return true;
  return false;
}

// The record, or why it cannot be trusted. A record that is not there is neither.
struct RecordRead {
  std::optional<Progress> progress;
  std::string damage;        // empty when the record is sound or absent
  std::string named_source;  // the log a damaged record still names readably
};

RecordRead ReadProgress(IFileSystem& fs, const std::string& path) {
  RecordRead read;
  if (!fs.Exists(path))
    return read;
  std::string text;
  if (std::error_code ec = ReadWholeFile(fs, path, text)) {
    read.damage = "読めません: " + ec.message();
    return read;
  }
  std::vector<std::string> fields;
  if (text.ends_with('\n')) {
    text.pop_back();
    size_t start = 0;
    while (true) {
      const size_t tab = text.find('\t', start);
      fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos)
        break;
      start = tab + 1;
    }
  }
  if (!fields.empty() && IsLogName(fields[0]))
    read.named_source = fields[0];
  if (fields.size() != 5) {
    read.damage = "形式が不正です";
    return read;
  }
  const auto next = Count(fields[1]), before = Count(fields[3]);
  if (!next || !before || !IsLogName(fields[0]) || !(fields[2].empty() || IsFilingTarget(fields[2])) ||
      fields[4] != Checksum(text.substr(0, text.rfind('\t')))) {
    read.damage = "内容が不正です";
    return read;
  }
  read.progress = Progress{fields[0], *next, fields[2], *before};
  return read;
}

// Where a log line is filed: a day file, unfiled.txt, or nowhere (a line of another kind).
struct Filing {
  std::string target;
  std::string line;
};

Filing FileOf(std::string_view line) {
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
    return {};
  Filing filing{"", std::string(line)};
  if (items.size() >= 6 && items[5].size() == 7) {
    items[5].insert(4, "0");
    filing.line = JoinCommaText(items);
  }
  if (items.size() < 6 || items[5].size() != 8 || !IsAsciiDigits(items[5]))
    return {std::string(kUnfiledName), std::string(line)};
  const std::string& date = items[5];
  filing.target = date.substr(0, 4) + "/" + date.substr(4, 2) + "/" + prefix + date + ".txt";
  return filing;
}

// A line as the log wrote it, whatever the history added to it since (items 16 on).
std::string LogItemsOf(std::string_view line) {
  std::vector<std::string> items = SplitCommaText(line);
  items.resize(kLogItems, "0");
  return JoinCommaText(items);
}

uint64_t LineEnds(std::string_view text) {
  return static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

class Filer {
 public:
  Filer(std::string folder, IFileSystem& fs, TErrorLog& log)
      : folder_(std::move(folder)), progress_path_(JoinPath(folder_, kProgressName)), fs_(fs), log_(log) {}

  int Run() {
    if (!fs_.IsDirectory(folder_))
      return result::kOk;
    std::vector<std::string> sources;
    if (ListSources(sources))
      return result::kException;

    std::optional<Resume> resume;
    RecordRead record = ReadProgress(fs_, progress_path_);
    if (record.progress) {
      const Progress& p = *record.progress;
      const bool listed = std::find(sources.begin(), sources.end(), p.source) != sources.end();
      std::vector<std::string> lines;
      uint64_t target_lines = 0;
      if (!listed && p.target.empty()) {
        fs_.Remove(progress_path_);  // the log was filed; only the record's removal was cut off
      } else if (!listed) {
        record.damage = "投票ログがありません: " + p.source;
      } else if (ReadLog(p.source, lines)) {
        return result::kException;
      } else if (p.next_line > lines.size()) {
        record.damage = "行番号が投票ログの行数を超えています";
      } else if (!p.target.empty() && CompleteLines(p.target, target_lines)) {
        return result::kException;
      } else if (!p.target.empty() && p.lines_before > target_lines) {
        record.damage = "行数が記録先の行数を超えています";
      } else {
        resume = Resume{p.source, p.next_line, p.target.empty() ? std::nullopt : record.progress};
        record_in_use_ = true;
      }
    }
    if (!record.damage.empty()) {
      if (SetAside(record.damage))
        return result::kException;
      if (int code = FindFiledPrefix(sources, record.named_source, resume))
        return code;
    }
    if (resume) {
      std::erase(sources, resume->source);
      if (int code = FileLog(resume->source, resume->next, resume->cut))
        return code;
    }
    for (const std::string& name : sources)
      if (int code = FileLog(name, 0, std::nullopt))
        return code;
    return result::kOk;
  }

 private:
  // Where a log's filing starts; cut: the record of a run cut off in it.
  struct Resume {
    std::string source;
    uint64_t next = 0;
    std::optional<Progress> cut;
  };

  std::error_code Fail(const std::string& path, std::error_code ec) {
    log_.LogError(result::kException, kPlace, "ファイル = " + path, ec.message());
    return ec;
  }

  // ipat*, then nar*, each in name order.
  std::error_code ListSources(std::vector<std::string>& sources) {
    std::vector<DirectoryEntry> entries;
    if (std::error_code ec = fs_.List(folder_, entries))
      return Fail(folder_, ec);
    for (std::string_view prefix : {"ipat", "nar"}) {
      std::vector<std::string> names;
      for (const auto& entry : entries)
        if (!entry.is_directory && entry.name.starts_with(prefix) && IsLogName(entry.name))
          names.push_back(entry.name);
      std::sort(names.begin(), names.end());
      sources.insert(sources.end(), names.begin(), names.end());
    }
    return {};
  }

  std::error_code ReadLog(const std::string& name, std::vector<std::string>& lines) {
    std::string text;
    if (std::error_code ec = ReadWholeFile(fs_, JoinPath(folder_, name), text))
      return Fail(JoinPath(folder_, name), ec);
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return {};
  }

  // The target's text; a missing file is empty.
  std::error_code ReadTarget(const std::string& target, std::string& text) {
    const std::string path = JoinPath(folder_, target);
    text.clear();
    if (!fs_.Exists(path))
      return {};
    if (std::error_code ec = ReadWholeFile(fs_, path, text))
      return Fail(path, ec);
    return {};
  }

  std::error_code CompleteLines(const std::string& target, uint64_t& lines) {
    std::string text;
    if (std::error_code ec = ReadTarget(target, text))
      return ec;
    lines = LineEnds(text);
    return {};
  }

  // Renames the record aside (kept for a look), so the filing can go on without it.
  std::error_code SetAside(const std::string& damage) {
    std::string aside = progress_path_ + ".damaged-" + FormatTimestamp(SystemClock().Now());
    for (int n = 2; fs_.Exists(aside); ++n)
      aside = progress_path_ + ".damaged-" + FormatTimestamp(SystemClock().Now()) + "-" + std::to_string(n);
    std::error_code ec = fs_.Rename(progress_path_, aside);
    if (!ec)
      ec = fs_.SyncDirectory(folder_);
    if (ec)
      return Fail(progress_path_, ec);
    log_.LogError(result::kFailed, kPlace, "ファイル = " + progress_path_ + "\r\n退避先 = " + aside,
                  "変換の記録が壊れています (" + damage + ")");
    return {};
  }

  // Without a record, the log that was being filed is found by its lines: the longest run of its first
  // lines that every target already ends with. Only one log is ever part filed, so the search stops at
  // the first that is; a damaged record that still names its log limits the search to that log.
  int FindFiledPrefix(const std::vector<std::string>& sources, const std::string& named,
                      std::optional<Resume>& resume) {
    std::vector<std::string> candidates = sources;
    if (std::find(sources.begin(), sources.end(), named) != sources.end())
      candidates = {named};
    for (const std::string& name : candidates) {
      std::vector<std::string> lines;
      if (ReadLog(name, lines))
        return result::kException;
      std::vector<Filing> filings;
      for (const std::string& line : lines) {
        filings.push_back(FileOf(line));
        Filing& f = filings.back();
        if (!f.target.empty()) {
          if (int code = LoadLogItems(f.target))
            return code;
          f.line = LogItemsOf(f.line);
        }
      }
      for (size_t filed = filings.size(); filed > 0; --filed) {
        if (!EndsWith(filings, filed))
          continue;
        log_.AddInfo(kPlace, name + ": 先頭の " + std::to_string(filed) + " 行は記録済み");
        resume = Resume{name, filed, std::nullopt};
        return result::kOk;
      }
    }
    return result::kOk;
  }

  // The complete lines a target holds, as the log wrote them.
  int LoadLogItems(const std::string& target) {
    if (held_.contains(target))
      return result::kOk;
    std::string text;
    if (ReadTarget(target, text))
      return result::kException;
    std::vector<std::string>& held = held_[target];
    // Complete lines only: a torn piece at the end is no filed line.
    ForEachLine(std::string_view(text).substr(0, text.rfind('\n') + 1),
                [&](std::string_view line) { held.push_back(LogItemsOf(line)); });
    return result::kOk;
  }

  // Whether every target ends with the lines of filings[0, filed) bound for it, in their order.
  bool EndsWith(const std::vector<Filing>& filings, size_t filed) {
    std::map<std::string, size_t> matched;
    bool evidence = false;
    for (size_t i = filed; i-- > 0;) {
      const Filing& f = filings[i];
      if (f.target.empty())
        continue;
      const std::vector<std::string>& held = held_[f.target];
      size_t& k = matched[f.target];
      if (k >= held.size() || held[held.size() - 1 - k] != f.line)
        return false;
      ++k;
      evidence = true;
    }
    return evidence;
  }

  // Cuts a target back to its first `lines` lines.
  std::error_code CutBack(const std::string& target, uint64_t lines) {
    std::string text;
    if (std::error_code ec = ReadTarget(target, text))
      return ec;
    size_t keep = 0;
    for (uint64_t n = 0; n < lines; ++n)
      keep = text.find('\n', keep) + 1;
    if (keep < text.size()) {
      const std::string path = JoinPath(folder_, target);
      std::unique_ptr<IFile> file;
      std::error_code ec = fs_.Open(path, OpenMode::kReadWrite, file);
      if (!ec)
        ec = file->Truncate(keep);
      if (!ec)
        ec = file->Sync();
      if (ec)
        return Fail(path, ec);
    }
    line_counts_[target] = lines;
    return {};
  }

  // The line count of a target about to grow. A piece of a line at its end (a write torn without a
  // record to take it back) is moved whole to unfiled.txt first, so it cannot merge with the next line.
  std::error_code LinesBefore(const std::string& target, uint64_t& lines) {
    if (auto it = line_counts_.find(target); it != line_counts_.end()) {
      lines = it->second;
      return {};
    }
    std::string text;
    if (std::error_code ec = ReadTarget(target, text))
      return ec;
    lines = LineEnds(text);
    const size_t tail = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    if (tail < text.size()) {
      const std::string piece = text.substr(tail);
      const std::string path = JoinPath(folder_, target);
      if (target == kUnfiledName) {
        if (std::error_code ec = AppendSynced(path, "\r\n"))
          return ec;
        ++lines;
      } else {
        uint64_t unfiled = 0;
        if (std::error_code ec = LinesBefore(std::string(kUnfiledName), unfiled))
          return ec;
        if (std::error_code ec = AppendSynced(JoinPath(folder_, kUnfiledName), piece + "\r\n"))
          return ec;
        line_counts_[std::string(kUnfiledName)] = unfiled + 1;
        if (std::error_code ec = CutBack(target, lines))
          return ec;
        log_.LogError(result::kFailed, kPlace, "ファイル = " + path + "\r\n行 = " + piece,
                      "途中で切れた行を " + std::string(kUnfiledName) + " に移しました");
      }
    }
    line_counts_[target] = lines;
    return {};
  }

  std::error_code AppendSynced(const std::string& path, std::string_view text) {
    const std::string parent = ParentPath(path);
    const bool created = !fs_.Exists(path);
    std::error_code ec = fs_.CreateDirectories(parent);
    std::unique_ptr<IFile> file;
    if (!ec)
      ec = fs_.Open(path, OpenMode::kReadWrite, file);
    if (!ec)
      ec = file->Append(text);
    if (!ec)
      ec = file->Sync();
    if (!ec && created)
      ec = fs_.SyncDirectory(parent);
    return ec ? Fail(path, ec) : ec;
  }

  std::error_code WriteProgress(const Progress& p) {
    record_in_use_ = true;
    if (std::error_code ec = WriteFileAtomically(fs_, progress_path_, ProgressText(p)))
      return Fail(progress_path_, ec);
    return {};
  }

  // Files a log from line `next` on and deletes it.
  int FileLog(const std::string& name, uint64_t next, const std::optional<Progress>& cut) {
    std::vector<std::string> lines;
    if (ReadLog(name, lines))
      return result::kException;
    if (cut && CutBack(cut->target, cut->lines_before))
      return result::kException;
    while (next < lines.size()) {
      const Filing first = FileOf(lines[next]);
      if (first.target.empty()) {
        ++next;
        continue;
      }
      std::string run;
      size_t end = next;
      for (; end < lines.size(); ++end) {
        Filing filing = FileOf(lines[end]);
        if (filing.target != first.target)
          break;
        if (filing.target == kUnfiledName)
          log_.LogError(result::kFailed, kPlace,
                        "ファイル = " + JoinPath(folder_, name) + "\r\n行 = " + std::to_string(end + 1) +
                            "\r\n保存先 = " + JoinPath(folder_, kUnfiledName),
                        "レース日付が不正です");
        run += filing.line + "\r\n";
      }
      uint64_t before = 0;
      if (LinesBefore(first.target, before) || WriteProgress({name, next, first.target, before}) ||
          AppendSynced(JoinPath(folder_, first.target), run))
        return result::kException;
      line_counts_[first.target] = before + (end - next);
      next = end;
    }
    // The record says the log is filed before the log goes, so a cut-off removal is finished, not
    // filed again.
    if (record_in_use_ && WriteProgress({name, lines.size(), "", 0}))
      return result::kException;
    const std::string source = JoinPath(folder_, name);
    if (std::error_code ec = fs_.Remove(source); ec && ec != std::errc::no_such_file_or_directory) {
      Fail(source, ec);
      return result::kException;
    }
    fs_.SyncDirectory(folder_);
    if (record_in_use_) {
      fs_.Remove(progress_path_);  // what is left of it names a filed log
      record_in_use_ = false;
    }
    return result::kOk;
  }

  std::string folder_;
  std::string progress_path_;
  IFileSystem& fs_;
  TErrorLog& log_;
  std::map<std::string, uint64_t> line_counts_;           // targets' lines, once read in this run
  std::map<std::string, std::vector<std::string>> held_;  // targets' lines, for the search without a record
  bool record_in_use_ = false;  // a record naming the log being filed is on the disk
};

}  // namespace

int ConvertVoteLogs(const std::string& folder, IFileSystem& fs, TErrorLog& log) {
  try {
    return Filer(folder, fs, log).Run();
  } catch (const std::exception& e) {
    log.LogError(result::kException, kPlace, "フォルダ = " + folder, e.what());
    return result::kException;
  }
}

size_t CountUnfiledLines(const std::string& folder, IFileSystem& fs) {
  std::string text;
  if (ReadWholeFile(fs, JoinPath(folder, kUnfiledName), text))
    return 0;
  size_t lines = 0;
  ForEachLine(text, [&](std::string_view) { ++lines; });
  return lines;
}

}  // namespace turfline
