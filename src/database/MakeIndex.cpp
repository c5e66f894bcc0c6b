#include "database/MakeIndex.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <numeric>

#include "database/Rbtree.h"
#include "database/RecordFormats.h"
#include "foundation/ResultCodes.h"

namespace turfline {

namespace {

namespace rf = records;

// "%.8d" without the cost of a formatted print per line.
void AppendNumber(std::string& out, int64_t number) {
  char digits[8];
  for (int i = 7; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  out.append(digits, 8);
}

void AppendPart(std::string& out, const char* record, rf::Field field) {
  out.append(record + field.offset, static_cast<size_t>(field.length));
}

// A runner data file is named by three digits; anything else in the folder (the index and counter files,
// a temporary file left by a crash) is not read.
bool IsRunnerDataFile(const DirectoryEntry& entry) {
  const std::string& name = entry.name;
  return !entry.is_directory && name.size() == 7 && name.compare(3, 4, ".DAT") == 0 &&
         std::all_of(name.begin(), name.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
}

// How often the progress panel is updated (it cannot repaint for every one of millions of records).
constexpr int64_t kProgressEvery = 1024;
constexpr size_t kChunkRecords = 2048;

}  // namespace

std::vector<uint32_t> SortRunnerLines(std::string_view lines) {
  constexpr size_t kLine = kRunnerIndexLine;
  constexpr size_t kKey = rf::kRunnerKeyLength;
  // Lines come from data files the sorter has put in order, so they arrive in groups (a horse, a race
  // day and course) whose groups already ascend; then sorting inside each group is all that is needed.
  constexpr size_t kGroup = 10;
  const size_t count = lines.size() / kLine;
  auto at = [&](uint32_t i) { return lines.data() + static_cast<size_t>(i) * kLine; };
  // Key order, and of equal keys the line read first.
  auto before = [&](uint32_t a, uint32_t b) {
    const int c = std::memcmp(at(a), at(b), kKey);
    return c != 0 ? c < 0 : a < b;
  };
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  bool groups_ascend = true;
  for (size_t first = 0; first < count;) {
    size_t end = first + 1;
    while (end < count && std::memcmp(at(order[first]), at(order[end]), kGroup) == 0)
      ++end;
    if (first > 0 && std::memcmp(at(order[first - 1]), at(order[first]), kGroup) > 0)
      groups_ascend = false;
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(first),
              order.begin() + static_cast<std::ptrdiff_t>(end), before);
    first = end;
  }
  if (!groups_ascend)
    std::sort(order.begin(), order.end(), before);
  // Of equal keys only the first stays.
  const auto last = std::unique(order.begin(), order.end(),
                                [&](uint32_t a, uint32_t b) { return std::memcmp(at(a), at(b), kKey) == 0; });
  order.erase(last, order.end());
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
bool TMakeIndex::ReadRecords(IFile& file, int record_length, const char* progress,
                             const OnRecord& on_record) {
  const size_t length = static_cast<size_t>(record_length);
  uint64_t size = 0;
  if (file.Size(size))
    return true;
  const int64_t total = static_cast<int64_t>(size / length);
  std::vector<char> chunk(kChunkRecords * length);
  int64_t n = 0;
  while (n < total) {
    size_t got = 0;
    const size_t want = static_cast<size_t>(std::min<int64_t>(total - n, kChunkRecords)) * length;
    if (file.ReadAt(static_cast<uint64_t>(n) * length, std::span<char>(chunk.data(), want), got))
      return true;
    if (got < length)
      break;
    for (size_t at = 0; at + length <= got; at += length, ++n) {
      sink_->ProcessMessages();
      if (IsCancelled())
        return false;
      on_record(chunk.data() + at, n);
      if ((n + 1) % kProgressEvery == 0 || n + 1 == total)
        sink_->SetStatus(2, progress + std::to_string(n + 1) + "/" + std::to_string(total) + ")");
    }
  }
  return true;
}

// RA, HR and the horse master: one line per record, in file order. The file is in key order after a
// sort; should it not be (records appended since), the lines are put in key order so that lookups work.
void TMakeIndex::RebuildRecordIndex(const RecordIndex& index) {
  IFileSystem& fs = reader_.fs();
  const std::string data_path = reader_.DataPath(index.data_file);
  std::unique_ptr<IFile> file;
  if (!fs.Exists(data_path) || fs.Open(data_path, OpenMode::kRead, file))
    return;
  sink_->AddLog(index.log_line);
  reader_.CloseIndex(index.kind);

  const bool horses = index.kind == IndexKind::kUM;
  const size_t key_length = horses ? 10 : rf::kRaceKeyLength;
  const size_t line_length = key_length + 10;
  std::string lines;
  const bool finished =
      ReadRecords(*file, index.record_length, index.progress, [&](const char* record, int64_t n) {
        if (horses) {
          AppendPart(lines, record, rf::um::kRegistrationNumber);
        } else {
          lines.append(
              rf::RecordView(std::string_view(record, rf::common::kRaceId.end())).MakeRaceKey().view());
        }
        AppendNumber(lines, n);
        lines += "\r\n";
      });
  file.reset();

  const size_t count = lines.size() / line_length;
  auto key_at = [&](size_t i) { return std::string_view(lines.data() + i * line_length, key_length); };
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  if (!std::is_sorted(order.begin(), order.end(),
                      [&](size_t a, size_t b) { return key_at(a) < key_at(b); })) {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key_at(a) < key_at(b); });
    std::string sorted;
    sorted.reserve(lines.size());
    for (size_t i : order)
      sorted.append(lines, i * line_length, line_length);
    lines.swap(sorted);
  }
  const std::error_code ec = WriteFileAtomically(fs, reader_.IndexPath(index.kind), lines);
  reader_.ReopenIndex(index.kind);
  if (ec) {
    reader_.log().LogError(result::kFailed, "ClassMakeIndex - RebuildIndexes", reader_.IndexPath(index.kind),
                           ec.message());
    return;
  }
  if (finished)
    reader_.config().*index.flag = false;
}

void TMakeIndex::RebuildRunnerIndex(const RunnerIndex& index) {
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
  std::string lines;
  bool finished = true;
  uint64_t records = 0;
  for (const DirectoryEntry& entry : entries) {
    uint64_t size = 0;
    if (IsRunnerDataFile(entry) && !fs.FileSize(JoinPath(folder, entry.name), size))
      records += size / rf::se::kLength;
  }
  lines.reserve(records * kRunnerIndexLine);
  for (const DirectoryEntry& entry : entries) {
    if (!IsRunnerDataFile(entry))
      continue;
    const std::string stem = entry.name.substr(0, 3);
    std::unique_ptr<IFile> file;
    uint64_t size = 0;
    if (fs.Open(JoinPath(folder, entry.name), OpenMode::kRead, file) || file->Size(size)) {
      finished = false;
      break;
    }
    const std::string progress = std::string(index.progress) + entry.name + "-";
    const bool read_all =
        ReadRecords(*file, rf::se::kLength, progress.c_str(), [&](const char* record, int64_t n) {
          if (by_horse) {
            AppendPart(lines, record, rf::se::kRegistrationNumber);
            AppendPart(lines, record, rf::common::kDate);
            AppendPart(lines, record, rf::common::kCourse);
            AppendPart(lines, record, rf::common::kRaceNumber);
            AppendPart(lines, record, rf::se::kHorseNumber);
          } else {
            AppendPart(lines, record, rf::common::kDate);
            AppendPart(lines, record, rf::common::kCourse);
            AppendPart(lines, record, rf::common::kRaceNumber);
            AppendPart(lines, record, rf::se::kHorseNumber);
            AppendPart(lines, record, rf::se::kRegistrationNumber);
          }
          lines += stem;
          AppendNumber(lines, n);
          lines += "\r\n";
        });
    if (!read_all) {
      finished = false;
      break;
    }
    counters.Set(stem, static_cast<int64_t>(size / rf::se::kLength));
  }

  sink_->SetStatus(2, index.sorting);
  const std::vector<uint32_t> order = SortRunnerLines(lines);
  // Written in pieces: a second copy of millions of lines would cost more than the sort.
  const std::error_code ec = ReplaceFileWith(fs, reader_.IndexPath(index.kind), [&](IFile& file) {
    std::string piece;
    for (size_t i = 0; i < order.size(); ++i) {
      piece.append(lines, static_cast<size_t>(order[i]) * kRunnerIndexLine, kRunnerIndexLine);
      if (piece.size() >= (1u << 20) || i + 1 == order.size()) {
        if (std::error_code written = file.Append(piece))
          return written;
        piece.clear();
      }
    }
    return std::error_code();
  });
  std::string().swap(lines);
  reader_.ReopenIndex(index.kind);
  if (ec) {
    reader_.log().LogError(result::kFailed, "ClassMakeIndex - RebuildIndexes", reader_.IndexPath(index.kind),
                           ec.message());
    return;
  }
  if (!finished)
    return;
  TRecordCounters& kept = by_horse ? reader_.se_counters() : reader_.sd_counters();
  kept = counters;
  if ((by_horse ? reader_.SaveSEMaxRow() : reader_.SaveSDMaxRow()) != result::kOk)
    return;
  reader_.config().*index.flag = false;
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
    // Once cancelled, the indexes not yet started are left as they are (their flags stay set).
    if (config.RAImportFlg && !IsCancelled())
      RebuildRecordIndex(kRace);
    if (config.SEImportFlg && !IsCancelled())
      RebuildRunnerIndex(kByHorse);
    if (config.SDImportFlg && !IsCancelled())
      RebuildRunnerIndex(kByRace);
    if (config.HRImportFlg && !IsCancelled())
      RebuildRecordIndex(kPayout);
    if (config.UMImportFlg && !IsCancelled())
      RebuildRecordIndex(kHorse);
    sink.AddLog("> インデックスファイル作成終了");
  } catch (const std::exception& e) {
    reader_.log().ReportError(result::kException, "ClassMakeIndex - RebuildIndexes", "", e.what());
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
