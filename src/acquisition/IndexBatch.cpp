#include "acquisition/IndexBatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "database/RecordFormats.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"

namespace turfline {

namespace {

namespace rf = records;

struct KindSpec {
  int line_length;
  int key_length;
  const char* place;
  bool drops_entries_only;  // data kind "1" is not indexed either
};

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

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string FormatNumber(int64_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.8lld", static_cast<long long>(number));
  return text;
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
      if (!AllDigits(stem))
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
                     [](const HeldLines& lines) { return lines.empty(); });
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
      // The index step rewrites the line's horse number in place when it changed.
      if (number >= 0) {
        const int step = kind == IndexKind::kSE ? reader_.SetIndexSE(record) : reader_.SetIndexSD(record);
        if (step == result::kFailed)
          return step;
      }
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
  for (IndexKind kind : {IndexKind::kRA, IndexKind::kSE, IndexKind::kSD, IndexKind::kHR, IndexKind::kUM}) {
    HeldLines& held = held_[static_cast<int>(kind)];
    if (held.empty())
      continue;
    runners = runners || kind == IndexKind::kSE || kind == IndexKind::kSD;
    if (MergeIndex(kind, held) != result::kOk)
      code = result::kFailed;
    held.clear();
  }
  if (runners) {
    // Behind after a crash is harmless: the counters are reconciled with the file sizes when a runner
    // file is opened.
    if (reader_.SaveSEMaxRow() != result::kOk || reader_.SaveSDMaxRow() != result::kOk)
      code = result::kFailed;
  }
  return code;
}

int TIndexBatch::MergeIndex(IndexKind kind, HeldLines& held) {
  const KindSpec& spec = SpecOf(kind);
  const size_t line_length = static_cast<size_t>(spec.line_length);
  const size_t key_length = static_cast<size_t>(spec.key_length);
  const std::string path = reader_.IndexPath(kind);
  IFileSystem& fs = reader_.fs();
  reader_.CloseIndex(kind);
  std::string old_lines;
  std::error_code ec;
  if (fs.Exists(path))
    ec = ReadWholeFile(fs, path, old_lines);
  if (!ec) {
    old_lines.resize(old_lines.size() - old_lines.size() % line_length);
    const size_t count = old_lines.size() / line_length;
    auto line_at = [&](size_t i) { return std::string_view(old_lines).substr(i * line_length, line_length); };
    // A horse number rewritten in place can leave a by-race line out of order; the merge needs order.
    bool sorted = true;
    for (size_t i = 1; i < count && sorted; ++i)
      sorted = line_at(i - 1).substr(0, key_length) <= line_at(i).substr(0, key_length);
    std::vector<std::string_view> file_lines;
    if (!sorted) {
      file_lines.reserve(count);
      for (size_t i = 0; i < count; ++i)
        file_lines.push_back(line_at(i));
      std::stable_sort(file_lines.begin(), file_lines.end(), [&](std::string_view a, std::string_view b) {
        return a.substr(0, key_length) < b.substr(0, key_length);
      });
    }
    std::vector<std::string> new_lines;
    new_lines.reserve(held.size());
    for (const auto& [match, line] : held)
      new_lines.push_back(line.line_key + FormatNumber(line.number) + "\r\n");
    std::sort(new_lines.begin(), new_lines.end());
    std::string merged;
    merged.reserve(old_lines.size() + new_lines.size() * line_length);
    size_t i = 0;
    for (const std::string& line : new_lines) {
      const std::string_view key = std::string_view(line).substr(0, key_length);
      while (i < count) {
        const std::string_view old = sorted ? line_at(i) : file_lines[i];
        if (old.substr(0, key_length) > key)
          break;
        merged += old;
        ++i;
      }
      merged += line;
    }
    for (; i < count; ++i)
      merged += sorted ? line_at(i) : file_lines[i];
    ec = WriteFileAtomically(fs, path, merged);
  }
  const int reopened = reader_.ReopenIndex(kind);
  if (ec || reopened != result::kOk) {
    reader_.log().ReportError(result::kFailed, spec.place, path, ec ? ec.message() : "reopen failed");
    return result::kFailed;
  }
  return result::kOk;
}

}  // namespace turfline
