#include "acquisition/IndexBatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "database/RecordFormats.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"
#include "foundation/Text.h"

namespace turfline {

namespace {

namespace rf = records;

struct KindSpec {
  int line_length;
  int key_length;
  const char* place;
  bool drops_entries_only;  // data kind "1" is not indexed either
};

constexpr size_t kMergeBlockBytes = 1 << 20;

constexpr KindSpec kKinds[] = {
    {kRaceIndexLine, 12, "FormMain - SetIndexRA", true},
    {kRunnerIndexLine, 27, "FormMain - SetIndexSE", true},
    {kRunnerIndexLine, 27, "FormMain - SetIndexSD", true},
    {kRaceIndexLine, 12, "FormMain - SetIndexHR", false},
    {kHorseIndexLine, 10, "FormMain - SetIndexUM", false},
};

const KindSpec& SpecOf(IndexKind kind) {
  return kKinds[static_cast<int>(kind)];
}

// The line key of a record (without number and CR LF) and its match key; false when the record does
// not hold the fields.
bool MakeKeys(IndexKind kind, std::string_view record, std::string& line_key, std::string& match_key) {
  const rf::RecordView view(record);
  switch (kind) {
    case IndexKind::kRA:
    case IndexKind::kHR:
      if (!view.Covers(rf::common::kRaceNumber))
        return false;
      line_key = std::string(view.MakeRaceKey().view());
      match_key = line_key;
      return true;
    case IndexKind::kUM:
      if (!view.Covers(rf::um::kRegistrationNumber))
        return false;
      line_key = std::string(view.Text(rf::um::kRegistrationNumber));
      match_key = line_key;
      return true;
    case IndexKind::kSE:
    case IndexKind::kSD: {
      if (!view.Covers(rf::se::kRegistrationNumber))
        return false;
      const bool by_horse = kind == IndexKind::kSE;
      const std::string_view stem = view.Text(by_horse ? rf::se::kRegistrationStem : rf::se::kYearStem);
      if (!IsAsciiDigits(stem))
        return false;
      line_key = std::string(by_horse ? view.MakeByHorseKey().view() : view.MakeByRaceKey().view());
      line_key += stem;
      // Without the horse number: by horse it is characters 23–24, by race 13–14.
      const size_t horse = by_horse ? 22 : 12;
      match_key = line_key.substr(0, horse) + line_key.substr(horse + 2);
      return true;
    }
  }
  return false;
}

}  // namespace

bool TIndexBatch::empty() const {
  return std::all_of(std::begin(held_), std::end(held_),
                     [](const HeldLines& lines) { return lines.empty(); }) &&
         renumbered_[1].empty() && renumbered_[2].empty();
}

void TIndexBatch::Drop() {
  for (HeldLines& lines : held_)
    lines.clear();
  for (auto& records : renumbered_)
    records.clear();
}

int TIndexBatch::Refuse(const char* place, std::string_view details, std::string_view message,
                        std::string_view record) {
  reader_.log().ReportError(result::kFailed, place, Cp932ToUtf8(details), message);
  reader_.log().AddLine(Cp932ToUtf8(record));
  return result::kFailed;
}

int TIndexBatch::Lookup(IndexKind kind, std::string_view record, int64_t& number) {
  const KindSpec& spec = SpecOf(kind);
  const char data_kind = rf::RecordView(record).DataKind();
  if (data_kind == rf::kind::kDeletion || (spec.drops_entries_only && data_kind == rf::kind::kEntriesOnly))
    return 0;
  std::string line_key, match_key;
  if (!MakeKeys(kind, record, line_key, match_key))
    return Refuse(spec.place, record.substr(0, 30), "レコードのキー項目が不正です", record);
  HeldLines& held = held_[static_cast<int>(kind)];
  if (auto it = held.find(match_key); it != held.end()) {
    it->second.line_key = line_key;  // a runner drawn since keeps its line under the new horse number
    number = it->second.number;
    return 2;
  }
  switch (kind) {
    case IndexKind::kRA:
      number = reader_.FindRA(line_key);
      break;
    case IndexKind::kHR:
      number = reader_.FindHR(line_key);
      break;
    case IndexKind::kUM:
      number = reader_.FindUM(line_key);
      break;
    case IndexKind::kSE:
    case IndexKind::kSD:
      number = kind == IndexKind::kSE ? reader_.FindSE(std::string_view(line_key).substr(0, 24))
                                      : reader_.FindSD(std::string_view(line_key).substr(0, 24));
      // A line takes a changed horse number with the pass's other index changes, once the record that
      // carries it is on the disk.
      if (number >= 0)
        renumbered_[static_cast<int>(kind)][match_key] = std::string(record);
      break;
  }
  return number >= 0 ? 2 : 1;
}

void TIndexBatch::Add(IndexKind kind, std::string_view record, int64_t number) {
  std::string line_key, match_key;
  if (MakeKeys(kind, record, line_key, match_key))
    held_[static_cast<int>(kind)][match_key] = Held{std::move(line_key), number};
}

int64_t TIndexBatch::FindRA(std::string_view race_key) {
  const HeldLines& held = held_[static_cast<int>(IndexKind::kRA)];
  if (auto it = held.find(std::string(race_key)); it != held.end())
    return it->second.number;
  return reader_.FindRA(race_key);
}

int TIndexBatch::Commit() {
  int code = result::kOk;
  bool runners = false;
  for (IndexKind kind : {IndexKind::kSE, IndexKind::kSD}) {
    for (const auto& [match, record] : renumbered_[static_cast<int>(kind)]) {
      const int step = kind == IndexKind::kSE ? reader_.SetIndexSE(record) : reader_.SetIndexSD(record);
      if (step == result::kFailed)
        code = result::kFailed;
    }
    renumbered_[static_cast<int>(kind)].clear();
  }
  for (IndexKind kind : {IndexKind::kRA, IndexKind::kSE, IndexKind::kSD, IndexKind::kHR, IndexKind::kUM}) {
    HeldLines& held = held_[static_cast<int>(kind)];
    if (held.empty())
      continue;
    runners = runners || kind == IndexKind::kSE || kind == IndexKind::kSD;
    if (MergeIndex(kind, held) != result::kOk)
      code = result::kFailed;
    held.clear();
  }
  if (SyncAppends() != result::kOk)
    code = result::kFailed;
  if (runners) {
    // Behind after a crash is harmless: the counters are reconciled with the file sizes when a runner
    // file is opened.
    if (reader_.SaveMaxRows() != result::kOk)
      code = result::kFailed;
  }
  return code;
}

int TIndexBatch::SyncAppends() {
  std::vector<std::function<std::error_code()>> syncs;
  for (const Unsynced& appended : unsynced_)
    syncs.push_back([&appended] { return appended.file->Sync(); });
  const std::vector<std::error_code> synced = reader_.fs().SyncTogether(syncs);
  int code = result::kOk;
  for (size_t i = 0; i < synced.size(); ++i) {
    if (synced[i]) {
      reader_.log().ReportError(result::kFailed, unsynced_[i].place, unsynced_[i].path, synced[i].message());
      code = result::kFailed;
    }
  }
  unsynced_.clear();
  return code;
}

int TIndexBatch::MergeIndex(IndexKind kind, HeldLines& held) {
  const KindSpec& spec = SpecOf(kind);
  const size_t line_length = static_cast<size_t>(spec.line_length);
  const size_t key_length = static_cast<size_t>(spec.key_length);
  const std::string path = reader_.IndexPath(kind);
  std::vector<std::string> new_lines;
  new_lines.reserve(held.size());
  for (const auto& [match, line] : held)
    new_lines.push_back(line.line_key + FormatIndexNumber(line.number) + "\r\n");
  std::sort(new_lines.begin(), new_lines.end());
  if (TReadStructure::HasDelta(kind))
    return CommitThroughDelta(kind, new_lines);
  reader_.CloseIndex(kind);
  const std::error_code ec = StreamMerge(spec.place, path, line_length, key_length, new_lines);
  const int reopened = reader_.ReopenIndex(kind);
  if (ec || reopened != result::kOk) {
    reader_.log().ReportError(result::kFailed, spec.place, path, ec ? ec.message() : "reopen failed");
    return result::kFailed;
  }
  return result::kOk;
}

int TIndexBatch::CommitThroughDelta(IndexKind kind, const std::vector<std::string>& new_lines) {
  const KindSpec& spec = SpecOf(kind);
  const size_t line_length = static_cast<size_t>(spec.line_length);
  const std::string path = reader_.IndexPath(kind);
  uint64_t index_size = 0;
  if (reader_.fs().FileSize(path, index_size))
    index_size = 0;
  const int64_t index_lines = static_cast<int64_t>(index_size / line_length);
  const int64_t limit = std::max(min_delta_lines_, index_lines / 50);
  if (reader_.delta_size(kind) + static_cast<int64_t>(new_lines.size()) <= limit) {
    std::string lines;
    for (const std::string& line : new_lines)
      lines += line;
    std::unique_ptr<IFile> unsynced;
    const int appended = reader_.AppendDelta(kind, lines, &unsynced);
    if (unsynced)
      unsynced_.push_back({spec.place, reader_.DeltaPath(kind), std::move(unsynced)});
    return appended;
  }
  std::vector<std::string> merged = reader_.DeltaLines(kind);
  merged.insert(merged.end(), new_lines.begin(), new_lines.end());
  std::sort(merged.begin(), merged.end());
  reader_.CloseIndex(kind);
  const std::error_code ec =
      StreamMerge(spec.place, path, line_length, static_cast<size_t>(spec.key_length), merged);
  // Every delta line is in the index now (on the disk before the delta is emptied); a crash before the
  // delta is emptied leaves lines that loading skips.
  const bool merged_in = !ec && SyncAppends() == result::kOk;
  const int cleared = merged_in ? reader_.ClearDelta(kind) : result::kOk;
  const int reopened = reader_.ReopenIndex(kind);
  if (!merged_in || cleared != result::kOk || reopened != result::kOk) {
    reader_.log().ReportError(result::kFailed, spec.place, path,
                              ec ? ec.message() : "delta or reopen failed");
    return result::kFailed;
  }
  return result::kOk;
}

// The old lines and the new ones, in key order, into a temporary file that then replaces the index. The
// old file is read and the new one written a block at a time, runs of old lines copied whole.
std::error_code TIndexBatch::StreamMerge(const char* place, const std::string& path, size_t line_length,
                                         size_t key_length, const std::vector<std::string>& new_lines) {
  IFileSystem& fs = reader_.fs();
  std::unique_ptr<IFile> old_file;
  uint64_t old_size = 0;
  if (fs.Exists(path)) {
    if (auto ec = fs.Open(path, OpenMode::kRead, old_file))
      return ec;
    if (auto ec = old_file->Size(old_size))
      return ec;
    old_size -= old_size % line_length;
  }
  // New keys after every old one (a new race day in the race, payout and by-race indexes): appended in
  // place. A crash can only leave some of them, in order, each naming a record already on the disk, and
  // a torn last line that no reader counts and the next merge cuts off.
  if (old_size > 0 && !new_lines.empty()) {
    std::string last(line_length, '\0');
    size_t got = 0;
    if (auto ec = old_file->ReadAt(old_size - line_length, last, got))
      return ec;
    if (got == line_length && std::memcmp(last.data(), new_lines.front().data(), key_length) < 0) {
      old_file.reset();
      std::unique_ptr<IFile> index;
      if (auto ec = fs.Open(path, OpenMode::kReadWrite, index))
        return ec;
      std::string tail;
      for (const std::string& line : new_lines)
        tail += line;
      if (auto ec = index->Truncate(old_size))
        return ec;
      if (auto ec = index->WriteAt(old_size, tail))
        return ec;
      unsynced_.push_back({place, path, std::move(index)});  // synced with the commit's other appends
      return {};
    }
  }
  return WriteFileAtomically(fs, path, [&](IFile& out) -> std::error_code {
    const size_t block_lines = kMergeBlockBytes / line_length;
    std::vector<char> block(block_lines * line_length);
    std::string pending;  // output not yet written
    pending.reserve(block.size() + line_length * 64);
    auto flush = [&](bool force) -> std::error_code {
      if (pending.size() < block.size() && !force)
        return {};
      std::error_code ec = out.Append(pending);
      pending.clear();
      return ec;
    };
    size_t next = 0;
    for (uint64_t offset = 0; offset < old_size;) {
      size_t got = 0;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), old_size - offset));
      if (auto ec = old_file->ReadAt(offset, std::span<char>(block.data(), want), got))
        return ec;
      got -= got % line_length;
      if (got == 0)
        break;
      offset += got;
      const size_t lines = got / line_length;
      size_t first = 0;
      while (first < lines) {
        // Old lines up to the next new line's key go out in one run.
        size_t last = lines;
        if (next < new_lines.size()) {
          size_t low = first, high = lines;
          while (low < high) {
            const size_t mid = (low + high) / 2;
            if (std::memcmp(block.data() + mid * line_length, new_lines[next].data(), key_length) <= 0)
              low = mid + 1;
            else
              high = mid;
          }
          last = low;
        }
        pending.append(block.data() + first * line_length, (last - first) * line_length);
        first = last;
        if (first < lines)
          pending += new_lines[next++];
        if (auto ec = flush(false))
          return ec;
      }
    }
    for (; next < new_lines.size(); ++next)
      pending += new_lines[next];
    return flush(true);
  });
}

}  // namespace turfline
