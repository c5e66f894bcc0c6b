#include "database/MakeIndex.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <numeric>

#include "database/RecordFormats.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"

namespace turfline {

namespace {

namespace rf = records;

// "%.8d" into eight bytes, without the cost of a formatted print per line.
void WriteNumber(char* out, int64_t number) {
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
}

// Copies a record field to out and answers the byte after it.
char* CopyPart(char* out, const char* record, rf::Field field) {
  std::memcpy(out, record + field.offset, static_cast<size_t>(field.length));
  return out + field.length;
}

// A runner data file is named by three digits; anything else in the folder (the index and counter files,
// a temporary file left by a crash) is not read.
bool IsRunnerDataFile(const DirectoryEntry& entry) {
  const std::string& name = entry.name;
  return !entry.is_directory && name.size() == 7 && name.compare(3, 4, ".DAT") == 0 &&
         IsAsciiDigits(std::string_view(name).substr(0, 3));
}

constexpr const char* kPlace = "ClassMakeIndex - RebuildIndexes";

bool Cancelled(const std::error_code& ec) {
  return ec == std::errc::operation_canceled;
}

// How often the progress panel is updated (it cannot repaint for every one of millions of records).
constexpr int64_t kProgressEvery = 1024;
constexpr size_t kChunkRecords = 2048;

}  // namespace

namespace {

constexpr size_t kLine = kRunnerIndexLine;
constexpr size_t kKey = rf::kRunnerKeyLength;
constexpr size_t kPiece = 1 << 20;  // bytes written at a time

// The bytes of a runner line that name the runner: everything of the key but the horse number (by horse
// characters 23-24, by race 13-14), which a corrected draw changes.
struct RunnerName {
  explicit RunnerName(bool by_horse) : horse(by_horse ? 22 : 12) {}
  int Compare(const char* a, const char* b) const {
    if (const int c = std::memcmp(a, b, horse))
      return c;
    return std::memcmp(a + horse + 2, b + horse + 2, kKey - horse - 2);
  }
  size_t horse;
};

// Puts line numbers (of lines of kLine bytes at base) in key order, one line per runner: of the lines of
// one runner the one given last, which names the newest copy of its record (a re-run after a crash
// appends a runner again; updates then go to that copy).
void SortUnique(const char* base, std::vector<uint32_t>& order, bool by_horse) {
  auto at = [base](uint32_t i) { return base + static_cast<size_t>(i) * kLine; };
  const RunnerName name(by_horse);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int c = name.Compare(at(a), at(b));
    return c != 0 ? c < 0 : a > b;
  });
  order.erase(std::unique(order.begin(), order.end(),
                          [&](uint32_t a, uint32_t b) { return name.Compare(at(a), at(b)) == 0; }),
              order.end());
  // By horse the runner's name orders the lines already; by race the horse number comes first.
  if (!by_horse) {
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return std::memcmp(at(a), at(b), kKey) < 0; });
  }
}

// Writes runner index lines in key order while they are read. The data files are in key order after a
// sort, so lines arrive in groups with the same first ten characters (one horse; one race day and course)
// and the groups ascend: each group is sorted on its own and written at once, without holding millions of
// lines in memory. A group out of order makes ordered() false and stops the writing; the caller then sorts
// all lines together.
class RunnerLineStream {
 public:
  RunnerLineStream(IFile& out, bool by_horse) : out_(out), by_horse_(by_horse) {}

  void Add(const char* line) {
    if (!group_.empty() && std::memcmp(group_.data(), line, kGroup) != 0)
      FlushGroup();
    group_.append(line, kLine);
  }
  std::error_code Finish() {
    FlushGroup();
    if (!error_ && ordered_ && !piece_.empty())
      error_ = out_.Append(piece_);
    piece_.clear();
    return error_;
  }
  bool ordered() const { return ordered_; }

 private:
  static constexpr size_t kGroup = 10;

  void FlushGroup() {
    if (ordered_ && has_previous_ && std::memcmp(previous_, group_.data(), kGroup) >= 0)
      ordered_ = false;
    if (!ordered_ || group_.empty()) {
      group_.clear();
      return;
    }
    std::memcpy(previous_, group_.data(), kGroup);
    has_previous_ = true;
    order_.resize(group_.size() / kLine);
    std::iota(order_.begin(), order_.end(), 0u);
    SortUnique(group_.data(), order_, by_horse_);
    for (uint32_t i : order_)
      piece_.append(group_, static_cast<size_t>(i) * kLine, kLine);
    group_.clear();
    if (piece_.size() >= kPiece) {
      if (!error_)
        error_ = out_.Append(piece_);
      piece_.clear();
    }
  }

  IFile& out_;
  const bool by_horse_;
  std::string group_;
  std::vector<uint32_t> order_;
  std::string piece_;
  char previous_[kGroup] = {};
  bool has_previous_ = false;
  bool ordered_ = true;
  std::error_code error_;
};

}  // namespace

std::vector<uint32_t> SortRunnerLines(std::string_view lines, bool by_horse) {
  std::vector<uint32_t> order(lines.size() / kLine);
  std::iota(order.begin(), order.end(), 0u);
  SortUnique(lines.data(), order, by_horse);
  return order;
}

struct TMakeIndex::RecordIndex {
  IndexKind kind;
  const char* data_file;  // under Data/
  int record_length;
  const char* log_line;
  const char* progress;
  bool TConfig::*flag;
};

struct TMakeIndex::RunnerIndex {
  IndexKind kind;
  const char* folder;
  const char* log_line;
  const char* progress;
  const char* sorting;
  bool TConfig::*flag;
};

template <class OnRecord>
std::error_code TMakeIndex::ReadRecords(IFile& file, int record_length, const char* progress,
                                        const OnRecord& on_record) {
  const size_t length = static_cast<size_t>(record_length);
  uint64_t size = 0;
  if (auto ec = file.Size(size))
    return ec;
  const int64_t total = static_cast<int64_t>(size / length);
  std::vector<char> chunk(kChunkRecords * length);
  int64_t n = 0;
  while (n < total) {
    size_t got = 0;
    const size_t want = static_cast<size_t>(std::min<int64_t>(total - n, kChunkRecords)) * length;
    if (auto ec = file.ReadAt(static_cast<uint64_t>(n) * length, std::span<char>(chunk.data(), want), got))
      return ec;
    // The file became shorter while it was read: its index would miss records.
    if (got < want)
      return std::make_error_code(std::errc::io_error);
    for (size_t at = 0; at < got; at += length, ++n) {
      sink_->ProcessMessages();
      if (IsCancelled())
        return std::make_error_code(std::errc::operation_canceled);
      on_record(chunk.data() + at, n);
      if ((n + 1) % kProgressEvery == 0 || n + 1 == total)
        sink_->SetStatus(2, progress + std::to_string(n + 1) + "/" + std::to_string(total) + ")");
    }
  }
  return {};
}

bool TMakeIndex::Failed(IndexKind kind, const std::error_code& ec) {
  reader_.log().LogError(result::kFailed, kPlace, reader_.IndexPath(kind), ec.message());
  return false;
}

// RA, HR and the horse master: one line per record, in file order. The file is in key order after a
// sort; should it not be (records appended since), the lines are put in key order so that lookups work.
bool TMakeIndex::RebuildRecordIndex(const RecordIndex& index) {
  IFileSystem& fs = reader_.fs();
  const std::string data_path = reader_.DataPath(index.data_file);
  if (!fs.Exists(data_path))
    return true;
  std::unique_ptr<IFile> file;
  if (auto ec = fs.Open(data_path, OpenMode::kRead, file))
    return Failed(index.kind, ec);
  sink_->AddLog(index.log_line);
  reader_.CloseIndex(index.kind);

  const bool horses = index.kind == IndexKind::kUM;
  const size_t key_length = horses ? 10 : rf::kRaceKeyLength;
  const size_t line_length = key_length + 10;
  std::string lines;
  const std::error_code read =
      ReadRecords(*file, index.record_length, index.progress, [&](const char* record, int64_t n) {
        char line[kRaceIndexLine];
        char* at = line;
        if (horses) {
          at = CopyPart(at, record, rf::um::kRegistrationNumber);
        } else {
          for (const rf::Field& part : {rf::common::kDate, rf::common::kCourse, rf::common::kRaceNumber})
            at = CopyPart(at, record, part);
        }
        WriteNumber(at, n);
        lines.append(line, static_cast<size_t>(at + 8 - line));
        lines += "\r\n";
      });
  file.reset();
  // A read error keeps the old index (and the flag); a cancel leaves the lines read so far.
  if (read && !Cancelled(read)) {
    reader_.ReopenIndex(index.kind);
    return Failed(index.kind, read);
  }

  const size_t count = lines.size() / line_length;
  auto key_at = [&](size_t i) { return std::string_view(lines.data() + i * line_length, key_length); };
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  // Strictly ascending keys are the sorted file's lines as they are; else the lines go in key order, one
  // per key: the last record of a key in the file, the newest copy (a re-run after a crash appends
  // a record again, and updates then go to that copy).
  if (!std::is_sorted(order.begin(), order.end(),
                      [&](size_t a, size_t b) { return key_at(a) <= key_at(b); })) {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key_at(a) < key_at(b); });
    std::string sorted;
    sorted.reserve(lines.size());
    for (size_t i = 0; i < count; ++i) {
      if (i + 1 < count && key_at(order[i]) == key_at(order[i + 1]))
        continue;
      sorted.append(lines, order[i] * line_length, line_length);
    }
    lines.swap(sorted);
  }
  const std::error_code ec = WriteFileAtomically(fs, reader_.IndexPath(index.kind), lines);
  // The new UM.IDX holds every horse of the data file, the delta's too.
  const bool cleared = ec || !horses || reader_.ClearDelta(index.kind) == result::kOk;
  reader_.ReopenIndex(index.kind);
  if (ec)
    return Failed(index.kind, ec);
  if (!cleared)
    return Failed(index.kind, std::make_error_code(std::errc::io_error));
  if (!read)
    reader_.config().*index.flag = false;
  return true;
}

bool TMakeIndex::RebuildRunnerIndex(const RunnerIndex& index) {
  IFileSystem& fs = reader_.fs();
  sink_->AddLog(index.log_line);
  const std::string folder = reader_.DataPath(index.folder);
  std::vector<DirectoryEntry> entries;
  fs.List(folder, entries);  // a missing folder has no files
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  reader_.CloseIndex(index.kind);

  const bool by_horse = index.kind == IndexKind::kSE;
  // The counters replace the reader's only when every file was read, so a stopped rebuild cannot hand out
  // record numbers that are already taken.
  TRecordCounters counters;
  // Every data file's lines in file order to on_line; operation_canceled when stopped.
  auto read_lines = [&](const auto& on_line) -> std::error_code {
    counters.Clear();
    char line[kLine];
    line[kLine - 2] = '\r';
    line[kLine - 1] = '\n';
    for (const DirectoryEntry& entry : entries) {
      if (!IsRunnerDataFile(entry))
        continue;
      std::memcpy(line + kKey, entry.name.data(), 3);  // the stem
      std::unique_ptr<IFile> file;
      uint64_t size = 0;
      if (auto ec = fs.Open(JoinPath(folder, entry.name), OpenMode::kRead, file))
        return ec;
      if (auto ec = file->Size(size))
        return ec;
      const std::string progress = std::string(index.progress) + entry.name + "-";
      const std::error_code read =
          ReadRecords(*file, rf::se::kLength, progress.c_str(), [&](const char* record, int64_t n) {
            const rf::Field parts[] = {rf::common::kDate, rf::common::kCourse, rf::common::kRaceNumber,
                                       rf::se::kHorseNumber};
            char* at = line;
            if (by_horse)
              at = CopyPart(at, record, rf::se::kRegistrationNumber);
            for (const rf::Field& part : parts)
              at = CopyPart(at, record, part);
            if (!by_horse)
              CopyPart(at, record, rf::se::kRegistrationNumber);
            WriteNumber(line + kKey + 3, n);
            on_line(line);
          });
      if (read)
        return read;
      counters.Set(entry.name.substr(0, 3), static_cast<int64_t>(size / rf::se::kLength));
    }
    return {};
  };

  // A read error ends the write with that error, so the old index stays; a cancel writes the lines read
  // so far.
  std::error_code read;
  const std::error_code ec = WriteFileAtomically(fs, reader_.IndexPath(index.kind), [&](IFile& file) {
    RunnerLineStream stream(file, by_horse);
    read = read_lines([&](const char* line) { stream.Add(line); });
    if (read && !Cancelled(read))
      return read;
    sink_->SetStatus(2, index.sorting);
    if (std::error_code written = stream.Finish())
      return written;
    if (stream.ordered())
      return std::error_code();
    // A data file out of key order: all lines are read again and sorted together.
    if (std::error_code truncated = file.Truncate(0))
      return truncated;
    std::string lines;
    read = read_lines([&](const char* line) { lines.append(line, kLine); });
    if (read && !Cancelled(read))
      return read;
    const std::vector<uint32_t> order = SortRunnerLines(lines, by_horse);
    std::string piece;
    for (size_t i = 0; i < order.size(); ++i) {
      piece.append(lines, static_cast<size_t>(order[i]) * kLine, kLine);
      if (piece.size() >= kPiece || i + 1 == order.size()) {
        if (std::error_code written = file.Append(piece))
          return written;
        piece.clear();
      }
    }
    return std::error_code();
  });
  // The new SE.IDX holds every runner of the data files, the delta's too.
  const bool cleared = ec || !by_horse || reader_.ClearDelta(index.kind) == result::kOk;
  reader_.ReopenIndex(index.kind);
  if (ec)
    return Failed(index.kind, ec);
  if (!cleared)
    return Failed(index.kind, std::make_error_code(std::errc::io_error));
  if (read)
    return true;  // cancelled
  TRecordCounters& kept = by_horse ? reader_.se_counters() : reader_.sd_counters();
  kept = counters;
  if ((by_horse ? reader_.SaveSEMaxRow() : reader_.SaveSDMaxRow()) != result::kOk)
    return Failed(index.kind, std::make_error_code(std::errc::io_error));
  reader_.config().*index.flag = false;
  return true;
}

int TMakeIndex::RebuildIndexes(IProgressSink& sink, const ICancelQuery& caller) {
  sink_ = &sink;
  caller_ = &caller;
  if (IsCancelled())
    return result::kOk;
  static const RecordIndex kRace{IndexKind::kRA,  "RA/RA.DAT",
                                 rf::ra::kLength, "> レース詳細インデックスファイル",
                                 "RA(",           &TConfig::RAImportFlg};
  static const RecordIndex kPayout{IndexKind::kHR,  "HR/HR.DAT",
                                   rf::hr::kLength, "> 払戻インデックスファイル",
                                   "HR(",           &TConfig::HRImportFlg};
  static const RecordIndex kHorse{IndexKind::kUM,  "UM/UM.DAT",
                                  rf::um::kLength, "> 競走馬マスタインデックスファイル",
                                  "UM(",           &TConfig::UMImportFlg};
  static const RunnerIndex kByHorse{IndexKind::kSE, "SE",         "> 馬毎レース情報インデックスファイル",
                                    "SE(",          "SEソート中", &TConfig::SEImportFlg};
  static const RunnerIndex kByRace{
      IndexKind::kSD, "SD",         "> 馬毎レース情報デイリーインデックスファイル",
      "SD(",          "SDソート中", &TConfig::SDImportFlg};
  TConfig& config = reader_.config();
  try {
    sink.SetStatus(3, "しばらくお待ちください");
    sink.AddLog("");
    sink.AddLog("> インデックスファイル作成開始");
    // Once cancelled, the indexes not yet started are left as they are (their flags stay set). A failed
    // one keeps its flag and old index; the others still run.
    bool ok = true;
    if (config.RAImportFlg && !IsCancelled())
      ok &= RebuildRecordIndex(kRace);
    if (config.SEImportFlg && !IsCancelled())
      ok &= RebuildRunnerIndex(kByHorse);
    if (config.SDImportFlg && !IsCancelled())
      ok &= RebuildRunnerIndex(kByRace);
    if (config.HRImportFlg && !IsCancelled())
      ok &= RebuildRecordIndex(kPayout);
    if (config.UMImportFlg && !IsCancelled())
      ok &= RebuildRecordIndex(kHorse);
    sink.AddLog("> インデックスファイル作成終了");
    if (!ok) {
      caller_ = nullptr;
      return result::kFailed;
    }
  } catch (const std::exception& e) {
    reader_.log().ReportError(result::kException, kPlace, "", e.what());
    for (IndexKind kind : {IndexKind::kRA, IndexKind::kSE, IndexKind::kSD, IndexKind::kHR, IndexKind::kUM})
      reader_.ReopenIndex(kind);
    caller_ = nullptr;
    return result::kException;
  }
  caller_ = nullptr;
  return result::kOk;
}

int ExecIndexRemake(const IndexRemakeChoices& choices, TConfig& config, TMakeIndex& builder,
                    IProgressSink& sink, const ICancelQuery& caller) {
  if (choices.race) {
    config.RAImportFlg = true;
    config.SEImportFlg = true;
    config.SDImportFlg = true;
    config.HRImportFlg = true;
  }
  if (choices.diff)
    config.UMImportFlg = true;
  return builder.RebuildIndexes(sink, caller);
}

}  // namespace turfline
