/*
 * Keeps sorted, fixed-length index files that map race, runner and horse keys to record numbers,
 * and opens and reads the data files those numbers point into. IndexFile binary-searches a
 * read-only mapping of one index and inserts a line by shifting the file's tail. TReadStructure
 * holds five such files, built in kIndexSpecs order, plus in-memory deltas for SE and UM and
 * per-stem record counters for SE and SD. The SetIndex methods search for a record's key and, when
 * it is new, insert a line naming the next record number, so the record must be written at that
 * number in its data file. Lookups try the main index first and, for SE and UM, then the delta; a
 * closed index makes lookups return -1 and Search fail.
 */
#include "database/ReadStructure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "database/RecordFormats.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"
#include "foundation/Text.h"

namespace turfline {

namespace {

namespace rf = records;

// Ends every index and counter line; these two bytes and the eight-digit number form the last ten
// bytes of an index line.
constexpr const char* kCrLf = "\r\n";
// Place name given to the error log when RecordPath rejects a record.
constexpr std::string_view kPlacePath = "ClassReadStructure - RecordPath";
// Message logged when a field that names a data file is not all digits.
constexpr std::string_view kNotDigits = "ファイル名の項目が数字ではありません";
// Message logged when an index line's record number does not parse.
constexpr std::string_view kDamagedLine = "インデックスのレコード番号が数字ではありません";

// An eight-digit record number; -1 when the text is not one.
int64_t ParseNumber(const char* text) {
  // Reads exactly eight bytes, so text must have eight readable bytes: "00000042" gives 42 and
  // "0000004x" gives -1.
  std::string_view digits(text, 8);
  if (!IsAsciiDigits(digits))
    return -1;
  int64_t value = 0;
  for (char c : digits)
    value = value * 10 + (c - '0');
  return value;
}

// Byte-wise order over the first length bytes, as memcmp gives it; b must hold at least length
// bytes.
int Compare(const char* a, std::string_view b, size_t length) {
  return std::memcmp(a, b.data(), length);
}

// Where an index lives under Data, as folder and file name, and the byte length of each of its
// lines.
struct IndexSpec {
  const char* folder;
  const char* file;
  int line_length;
};

// SpecOf and the constructor index this table by IndexKind's numeric value, so its order must
// follow that enum.
constexpr IndexSpec kIndexSpecs[] = {
    {"RA", "RA.IDX", kRaceIndexLine}, {"SE", "SE.IDX", kRunnerIndexLine}, {"SD", "SD.IDX", kRunnerIndexLine},
    {"HR", "HR.IDX", kRaceIndexLine}, {"UM", "UM.IDX", kHorseIndexLine},
};

const IndexSpec& SpecOf(IndexKind kind) {
  return kIndexSpecs[static_cast<int>(kind)];
}

}  // namespace

// Pads to at least eight digits, so 42 becomes "00000042", the width ParseNumber reads back.
std::string FormatIndexNumber(int64_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.8lld", static_cast<long long>(number));
  return text;
}

// Rounds the midpoint down, except when both sum and half are odd, where it rounds up. Examples:
// (0,3) gives sum 3 and half 1, so 2; (0,5) gives half 2, so 2; (2,4) gives 3. The result always
// lies within low..high, so the search loop narrows on every step.
int64_t BinarySearchMiddle(int64_t low, int64_t high) {
  const int64_t sum = low + high;
  const int64_t half = sum / 2;
  if (sum % 2 == 0 || half % 2 == 0)
    return half;
  return half + 1;
}

// One index file of equal-length sorted lines. Lookups search a read-only mapping of the file, so a
// probe is a memory read and not a system call; inserts and overwrites go to the file, and the mapping
// shows writes in place at once and is renewed after an insert, from the file's size then.
class IndexFile {
 public:
  struct Probe {
    int order;   // < 0: the line is below the wanted key; > 0: above
    bool match;  // the line is the one wanted
  };

  explicit IndexFile(int line_length) : line_length_(line_length) {}

  // Replaces any file already open, creates the parent folder, then opens the file for read and
  // write and maps it. A failed mapping leaves the index closed.
  std::error_code Open(IFileSystem& fs, const std::string& path) {
    Close();
    if (auto ec = fs.CreateDirectories(ParentPath(path)))
      return ec;
    if (auto ec = fs.Open(path, OpenMode::kReadWrite, file_))
      return ec;
    return Map();
  }
  // The views are cleared along with the file, so no lookup reads through them after Close and
  // is_open reports false.
  void Close() {
    bytes_ = {};
    line_ = {};
    file_.reset();
  }
  bool is_open() const { return file_ != nullptr; }
  // Only whole lines count; Map has already dropped a partial tail and any leftover duplicate.
  int64_t lines() const { return static_cast<int64_t>(bytes_.size() / static_cast<size_t>(line_length_)); }
  // The whole lines of the file as mapped; valid until the next insert.
  std::string_view bytes() const { return bytes_; }

  // Binary search. Found: position is the line and line() its bytes. Not found: position is where the
  // key would be inserted.
  template <class Classify>
  std::error_code Search(const Classify& classify, bool& found, int64_t& position) {
    found = false;
    position = 0;
    // Searching a closed index is an error, not a "not found".
    if (!file_)
      return std::make_error_code(std::errc::bad_file_descriptor);
    const size_t length = static_cast<size_t>(line_length_);
    int64_t low = 0;
    // On an empty index high is -1, so the loop does not run and the insertion position is 0.
    int64_t high = lines() - 1;
    while (low <= high) {
      const int64_t mid = BinarySearchMiddle(low, high);
      const char* line = bytes_.data() + static_cast<size_t>(mid) * length;
      const Probe probe = classify(line);
      if (probe.match) {
        found = true;
        position = mid;
        line_ = std::string_view(line, length);
        return {};
      }
      // A line below the key sends the search upward; low and high cross at the insertion point.
      if (probe.order < 0)
        low = mid + 1;
      else
        high = mid - 1;
    }
    // Example: keys 10, 20, 30 and wanted key 25. The probes land on 20 then 30, and low ends at
    // 2, where 25 belongs.
    position = low;
    return {};
  }
  // The line the last successful search found; valid until the next insert.
  std::string_view line() const { return line_; }

  // Writes line at position, moving the lines from there on down by one line. The file first grows by
  // its last line and only then moves the rest in place, so a failed write leaves at most that line
  // twice, which is cut off again; the mapping then follows the file's size, whatever it is.
  std::error_code Insert(int64_t position, std::string_view line) {
    if (!file_)
      return std::make_error_code(std::errc::bad_file_descriptor);
    const size_t length = static_cast<size_t>(line_length_);
    const size_t size = bytes_.size();
    const size_t offset = static_cast<size_t>(position) * length;
    std::string moved(line);
    std::error_code ec;
    // Here the new line goes into or after the last line, so one write of the line plus whatever
    // followed it suffices. Example: lines A B C with X at position 2 writes X C from offset 2L.
    if (size - offset <= length) {
      moved.append(bytes_.substr(offset));
      ec = file_->WriteAt(offset, moved);
    } else {
      // Example: lines A B C with X at position 1. C is first copied to the end (A B C C), then X
      // B is written from offset L (A X B C). The moved block leaves out the last line, which is
      // already saved.
      moved.append(bytes_.substr(offset, size - length - offset));
      ec = file_->WriteAt(size, bytes_.substr(size - length));
      if (!ec)
        ec = file_->WriteAt(offset, moved);
    }
    // After any failed write the file is cut back to its old size.
    if (ec)
      file_->Truncate(size);  // best effort; the new mapping shows what the file holds
    // The found line may point into the old mapping, so it is dropped.
    line_ = {};
    // A line that is in stays in, so its record must be written: a failed mapping closes the index (the
    // next step fails) but does not undo this insert.
    Map();
    return ec;
  }
  // Writes at the line's byte offset without changing the file size; bytes may cover several lines
  // or only the start of one.
  std::error_code Overwrite(int64_t position, std::string_view bytes) {
    if (!file_)
      return std::make_error_code(std::errc::bad_file_descriptor);
    return file_->WriteAt(static_cast<uint64_t>(position) * static_cast<uint64_t>(line_length_), bytes);
  }

 private:
  // A file that cannot be mapped is closed, so that no lookup reads a stale view. A last line with the
  // key of the line before it is the copy a failed insert left when cutting it off failed too: it is
  // not counted, and the next insert writes over it.
  std::error_code Map() {
    // The mapping replaces bytes_ as a whole, so any earlier view into it stops being valid.
    if (auto ec = file_->MapForReading(bytes_)) {
      Close();
      return ec;
    }
    const size_t length = static_cast<size_t>(line_length_);
    // The last ten bytes of a line are the eight-digit number and CRLF, so the duplicate check
    // compares only the key before them.
    const size_t key = length - 10;
    // A partial line at the end of the file is not counted.
    bytes_.remove_suffix(bytes_.size() % length);
    if (bytes_.size() >= 2 * length &&
        bytes_.compare(bytes_.size() - length, key, bytes_.substr(bytes_.size() - 2 * length, key)) == 0)
      bytes_.remove_suffix(length);
    return {};
  }

  const int line_length_;
  std::unique_ptr<IFile> file_;
  std::string_view bytes_;
  std::string_view line_;
};

// ---- TRecordCounters

std::error_code TRecordCounters::Load(IFileSystem& fs, const std::string& path) {
  // Existing counters are dropped even when the load then fails.
  counters_.clear();
  // A missing file is created empty, which gives no counters, so every stem starts at zero.
  if (!fs.Exists(path)) {
    if (auto ec = fs.CreateDirectories(ParentPath(path)))
      return ec;
    return WriteFileAtomically(fs, path, "");
  }
  std::string contents;
  if (auto ec = ReadWholeFile(fs, path, contents))
    return ec;
  // A valid line is eleven digits: "12300000042" sets stem "123" to 42. Other lines are skipped,
  // and a repeated stem keeps its last value.
  ForEachLine(contents, [this](std::string_view line) {
    // A stem names a data file, so only three digits are taken.
    if (line.size() == 11 && IsAsciiDigits(line))
      counters_[std::string(line.substr(0, 3))] = ParseNumber(line.data() + 3);
  });
  return {};
}

std::error_code TRecordCounters::Save(IFileSystem& fs, const std::string& path) const {
  return WriteFileIfChanged(fs, path, Text());
}

// One line per stem in the map's order, the inverse of Load: stem "123" with count 42 becomes
// "12300000042" followed by CRLF.
std::string TRecordCounters::Text() const {
  std::string contents;
  for (const auto& [stem, count] : counters_)
    contents += stem + FormatIndexNumber(count) + kCrLf;
  return contents;
}

// An unknown stem counts zero, so the first record of a new data file gets number 0.
int64_t TRecordCounters::Count(const std::string& stem) const {
  auto it = counters_.find(stem);
  return it == counters_.end() ? 0 : it->second;
}

// Returns the current count, then raises it; for an unseen stem, two calls return 0 and then 1.
int64_t TRecordCounters::Next(const std::string& stem) {
  auto [it, added] = counters_.try_emplace(stem, 0);
  return it->second++;
}

// ---- TReadStructure

TReadStructure::TReadStructure(std::string program_folder, IFileSystem& fs, TErrorLog& log, TConfig& config)
    : program_folder_(std::move(program_folder)), fs_(fs), log_(log), config_(config) {
  // One IndexFile per kind, each with its spec's line length; none is opened here.
  for (int i = 0; i < 5; ++i)
    indexes_[i] = std::make_unique<IndexFile>(kIndexSpecs[i].line_length);
}

TReadStructure::~TReadStructure() = default;

// All data, index and counter paths sit under the program folder's Data folder.
std::string TReadStructure::DataPath(std::string_view relative) const {
  return JoinPath(JoinPath(program_folder_, "Data"), relative);
}

std::string TReadStructure::IndexPath(IndexKind kind) const {
  const IndexSpec& spec = SpecOf(kind);
  return DataPath(std::string(spec.folder) + "/" + spec.file);
}

IndexFile& TReadStructure::Index(IndexKind kind) {
  return *indexes_[static_cast<int>(kind)];
}

// Maps a record to its data file. UM, HR and the RA/TC/CC types each have one fixed file. SE
// records go to one file per three-digit stem: the registration stem when which is 0, otherwise
// the year stem in the SD folder. Odds types get one file per year and day. Any other type yields
// an empty path.
std::string TReadStructure::RecordPath(std::string_view record, int which) {
  const rf::RecordView view(record);
  const std::string_view type = view.Type();
  if (type == "UM")
    return DataPath("UM/UM.DAT");
  if (type == "HR")
    return DataPath("HR/HR.DAT");
  if (type == "RA" || type == "TC" || type == "CC")
    return DataPath("RA/RA.DAT");
  std::string relative;
  bool digits = false;
  if (type == "SE") {
    const rf::Field stem = which == 0 ? rf::se::kRegistrationStem : rf::se::kYearStem;
    digits = view.IsDigits(stem);
    relative = std::string(which == 0 ? "SE/" : "SD/") + std::string(view.Text(stem)) + ".DAT";
  } else if (rf::IsOddsType(type)) {
    digits = view.IsDigits(rf::common::kYear) && view.IsDigits(rf::common::kMonthDay);
    relative = std::string(type) + "/" + std::string(view.Text(rf::common::kYear)) + "/" +
               std::string(view.Text(rf::common::kMonthDay)) + ".DAT";
  } else {
    return {};
  }
  // Non-digit name fields are logged with the record's first 30 bytes and yield an empty path.
  if (!digits) {
    log_.LogError(result::kFailed, kPlacePath, Cp932ToUtf8(record.substr(0, 30)), kNotDigits);
    return {};
  }
  return DataPath(relative);
}

// Only these nine types count as indexed.
bool TReadStructure::IsIndexedType(std::string_view type) {
  for (std::string_view indexed : {"UM", "RA", "SE", "HR", "HN", "SK", "NU", "TC", "CC"}) {
    if (type == indexed)
      return true;
  }
  return false;
}

// ---- Opening and closing

int TReadStructure::OpenIndex(IndexKind kind) {
  // Also reopens an index that is already open, since IndexFile::Open closes first. The delta is
  // loaded after the index because LoadDelta's second check looks its lines up in that index. A
  // delta that fails to load closes the index too.
  try {
    if (Index(kind).Open(fs_, IndexPath(kind)))
      return result::kException;
    if (HasDelta(kind) && LoadDelta(kind)) {
      CloseIndex(kind);
      return result::kException;
    }
    return result::kOk;
  } catch (const std::exception&) {
    CloseIndex(kind);
    return result::kException;
  }
}

// Always returns kOk; for SE and UM the delta is forgotten as well, so the next OpenIndex loads it
// afresh.
int TReadStructure::CloseIndex(IndexKind kind) {
  Index(kind).Close();
  if (HasDelta(kind))
    Delta(kind).Forget();
  return result::kOk;
}

// Same as OpenIndex, which closes the file first.
int TReadStructure::ReopenIndex(IndexKind kind) {
  return OpenIndex(kind);
}

int TReadStructure::OpenRAIndex() {
  return OpenIndex(IndexKind::kRA);
}
int TReadStructure::OpenSEIndex() {
  return OpenIndex(IndexKind::kSE);
}
int TReadStructure::OpenSDIndex() {
  return OpenIndex(IndexKind::kSD);
}
int TReadStructure::OpenHRIndex() {
  return OpenIndex(IndexKind::kHR);
}
int TReadStructure::OpenUMIndex() {
  return OpenIndex(IndexKind::kUM);
}
int TReadStructure::CloseRAIndex() {
  return CloseIndex(IndexKind::kRA);
}
int TReadStructure::CloseSEIndex() {
  return CloseIndex(IndexKind::kSE);
}
int TReadStructure::CloseSDIndex() {
  return CloseIndex(IndexKind::kSD);
}
int TReadStructure::CloseHRIndex() {
  return CloseIndex(IndexKind::kHR);
}
int TReadStructure::CloseUMIndex() {
  return CloseIndex(IndexKind::kUM);
}

int TReadStructure::LoadSEMaxRow() {
  // A failed load returns kException and leaves the counters empty.
  return se_counters_.Load(fs_, DataPath("SE/SEMaxRow.IDX")) ? result::kException : result::kOk;
}
int TReadStructure::LoadSDMaxRow() {
  return sd_counters_.Load(fs_, DataPath("SD/SDMaxRow.IDX")) ? result::kException : result::kOk;
}
int TReadStructure::SaveSEMaxRow() {
  return se_counters_.Save(fs_, DataPath("SE/SEMaxRow.IDX")) ? result::kException : result::kOk;
}
int TReadStructure::SaveSDMaxRow() {
  return sd_counters_.Save(fs_, DataPath("SD/SDMaxRow.IDX")) ? result::kException : result::kOk;
}

// Writes both counter files in one call, with the same texts that Save writes.
int TReadStructure::SaveMaxRows() {
  return WriteFilesIfChanged(fs_, {{DataPath("SE/SEMaxRow.IDX"), se_counters_.Text()},
                                   {DataPath("SD/SDMaxRow.IDX"), sd_counters_.Text()}})
             ? result::kException
             : result::kOk;
}

// Every call in the braced list runs, left to right, before the loop starts, so each index and
// counter file is opened even after an earlier failure. The first non-OK code in list order is
// returned.
int TReadStructure::OpenAll() {
  for (int code : {OpenRAIndex(), OpenSEIndex(), OpenSDIndex(), OpenHRIndex(), OpenUMIndex(), LoadSEMaxRow(),
                   LoadSDMaxRow()}) {
    if (code != result::kOk)
      return code;
  }
  return result::kOk;
}

// As in OpenAll, every step runs; when several fail, the last failing step's code is returned.
int TReadStructure::CloseAll() {
  int code = result::kOk;
  for (int step :
       {CloseUMIndex(), CloseRAIndex(), CloseSEIndex(), CloseSDIndex(), CloseHRIndex(), SaveSEMaxRow(),
        SaveSDMaxRow(), CloseRAFile(), CloseHRFile(), CloseSEFile(), CloseSDFile()}) {
    if (step != result::kOk)
      code = step;
  }
  return code;
}

// Each slot holds one file. An open slot is reused only for the same stem; a different stem gives
// kFailed until the slot is closed. A missing file gives kNothing and is not created.
int TReadStructure::OpenDataFile(DataFile& data, const std::string& path, std::string_view stem) {
  if (data.file)
    return data.stem == stem ? result::kOk : result::kFailed;
  try {
    if (!fs_.Exists(path))
      return result::kNothing;
    std::unique_ptr<IFile> file;
    if (fs_.Open(path, OpenMode::kReadWrite, file))
      return result::kException;
    data.file = std::move(file);
    data.stem = std::string(stem);
    return result::kOk;
  } catch (const std::exception&) {
    return result::kException;
  }
}

int TReadStructure::OpenRAFile() {
  return OpenDataFile(ra_file_, DataPath("RA/RA.DAT"), {});
}
int TReadStructure::OpenHRFile() {
  return OpenDataFile(hr_file_, DataPath("HR/HR.DAT"), {});
}

int TReadStructure::OpenSEFile(std::string_view stem_text) {
  // The first three characters choose the file: text starting "123" opens SE/123.DAT.
  std::string_view stem = stem_text.substr(0, 3);
  if (stem.size() != 3 || !IsAsciiDigits(stem)) {
    log_.LogError(result::kFailed, "ClassReadStructure - OpenSEFile", Cp932ToUtf8(stem_text.substr(0, 30)),
                  kNotDigits);
    return result::kFailed;
  }
  return OpenDataFile(se_file_, DataPath("SE/" + std::string(stem) + ".DAT"), stem);
}

int TReadStructure::OpenSDFile(std::string_view stem_text) {
  std::string_view stem = stem_text.substr(0, 3);
  if (stem.size() != 3 || !IsAsciiDigits(stem)) {
    log_.LogError(result::kFailed, "ClassReadStructure - OpenSDFile", Cp932ToUtf8(stem_text.substr(0, 30)),
                  kNotDigits);
    return result::kFailed;
  }
  return OpenDataFile(sd_file_, DataPath("SD/" + std::string(stem) + ".DAT"), stem);
}

int TReadStructure::CloseRAFile() {
  // Resetting the slot releases the file and clears its stem, so the next open accepts any stem.
  ra_file_ = {};
  return result::kOk;
}
int TReadStructure::CloseHRFile() {
  hr_file_ = {};
  return result::kOk;
}
int TReadStructure::CloseSEFile() {
  se_file_ = {};
  return result::kOk;
}
int TReadStructure::CloseSDFile() {
  sd_file_ = {};
  return result::kOk;
}

int TReadStructure::ReadRecord(DataFile& data, int record_length, int64_t number, std::string& buffer) {
  // kOk only when exactly one whole record came back.
  return ReadRecords(data, record_length, number, 1, buffer) == 1 ? result::kOk : result::kNothing;
}

// Returns how many whole records were read, or kNothing for a closed file, bad arguments or a
// failed read. Example: with 100-byte records and count 3, a read of 250 bytes near the end keeps
// 200 bytes and returns 2.
int TReadStructure::ReadRecords(DataFile& data, int record_length, int64_t first, int count,
                                std::string& buffer) {
  if (!data.file || first < 0 || count < 1)
    return result::kNothing;
  const size_t length = static_cast<size_t>(record_length);
  buffer.resize(length * static_cast<size_t>(count));
  size_t got = 0;
  if (data.file->ReadAt(static_cast<uint64_t>(first) * length, buffer, got))
    return result::kNothing;
  buffer.resize(got - got % length);
  return static_cast<int>(got / length);
}

int TReadStructure::ReadRARecord(int64_t number, std::string& buffer) {
  return ReadRecord(ra_file_, rf::ra::kLength, number, buffer);
}
int TReadStructure::ReadHRRecord(int64_t number, std::string& buffer) {
  return ReadRecord(hr_file_, rf::hr::kLength, number, buffer);
}
int TReadStructure::ReadSERecord(int64_t number, std::string& buffer) {
  return ReadRecord(se_file_, rf::se::kLength, number, buffer);
}
int TReadStructure::ReadSDRecord(int64_t number, std::string& buffer) {
  // SD records share the SE record length.
  return ReadRecord(sd_file_, rf::se::kLength, number, buffer);
}
int TReadStructure::ReadSDRecords(int64_t first, int count, std::string& buffer) {
  return ReadRecords(sd_file_, rf::se::kLength, first, count, buffer);
}

// ---- Lookups

namespace {

// A lookup on one index: the line's number when a line matches, else -1.
template <class Classify>
int64_t Lookup(IndexFile& index, const Classify& classify, size_t number_offset) {
  if (!index.is_open())
    return -1;
  bool found = false;
  int64_t position = 0;
  if (index.Search(classify, found, position) || !found)
    return -1;
  // The record number is the eight digits at number_offset, right after the key; if they do not
  // parse, the result is -1.
  return ParseNumber(index.line().data() + number_offset);
}

auto WholeKey(std::string_view key) {
  // Orders and matches over the key's own length, so a key shorter than the line matches any line
  // that starts with it.
  return [key](const char* line) {
    int order = Compare(line, key, key.size());
    return IndexFile::Probe{order, order == 0};
  };
}

// Direction by the whole runner key (and stem), equality without the horse number.
auto RunnerKey(std::string_view full_key, IndexKind kind) {
  return [full_key, kind](const char* line) {
    const int order = Compare(line, full_key, full_key.size());
    bool match;
    // SE matching skips bytes 22 and 23, SD matching skips bytes 12 and 13; every other byte of
    // the full key must be equal.
    if (kind == IndexKind::kSE) {
      match = std::memcmp(line, full_key.data(), 22) == 0 &&
              std::memcmp(line + 24, full_key.data() + 24, full_key.size() - 24) == 0;
    } else {
      match = std::memcmp(line, full_key.data(), 12) == 0 &&
              std::memcmp(line + 14, full_key.data() + 14, full_key.size() - 14) == 0;
    }
    return IndexFile::Probe{order, match};
  };
}

}  // namespace

int64_t TReadStructure::FindRA(std::string_view race_key) {
  // A key of any other length is refused rather than matched as a prefix.
  if (race_key.size() != rf::kRaceKeyLength)
    return -1;
  return Lookup(Index(IndexKind::kRA), WholeKey(race_key), rf::kRaceKeyLength);
}

int64_t TReadStructure::FindHR(std::string_view race_key) {
  if (race_key.size() != rf::kRaceKeyLength)
    return -1;
  return Lookup(Index(IndexKind::kHR), WholeKey(race_key), rf::kRaceKeyLength);
}

int64_t TReadStructure::FindSE(std::string_view key) {
  if (key.size() != rf::kRunnerKeyLength)
    return -1;
  // In runner lines the record number starts at byte 27.
  const int64_t number = Lookup(Index(IndexKind::kSE), RunnerKey(key, IndexKind::kSE), 27);
  // The delta is consulted only when the main index is open and holds no match.
  if (number >= 0 || !Index(IndexKind::kSE).is_open())
    return number;
  // The delta names a runner without its horse number.
  const auto line = se_delta_.Find(key.substr(0, 22));
  return line ? ParseNumber(line->data() + 27) : -1;
}

// ---- The index deltas

IndexDelta& TReadStructure::Delta(IndexKind kind) {
  // Any kind other than SE gets the UM delta.
  return kind == IndexKind::kSE ? se_delta_ : um_delta_;
}

const IndexDelta& TReadStructure::Delta(IndexKind kind) const {
  return kind == IndexKind::kSE ? se_delta_ : um_delta_;
}

std::string TReadStructure::DeltaPath(IndexKind kind) const {
  return DataPath(kind == IndexKind::kSE ? "SE/SEDelta.IDX" : "UM/UMDelta.IDX");
}

int64_t TReadStructure::IndexLines(IndexKind kind) {
  // Counts delta lines as well, the same sum SetIndexUM uses to choose a new record number.
  return Index(kind).lines() + (HasDelta(kind) ? Delta(kind).size() : 0);
}

std::vector<std::string> TReadStructure::DeltaLines(IndexKind kind) const {
  return Delta(kind).SortedLines();
}

// SE delta lines are 37 bytes: digits at bytes 24 to 26, the record number from byte 27, then
// CRLF. UM delta lines are 20 bytes: a ten-digit registration number, the record number, then
// CRLF. The second predicate tells the loader whether the line's key is already found in the main
// index.
std::error_code TReadStructure::LoadDelta(IndexKind kind) {
  IndexFile& index = Index(kind);
  if (kind == IndexKind::kSE) {
    return se_delta_.Load(
        fs_, DeltaPath(kind),
        [](std::string_view line) {
          return line.substr(35) == kCrLf && IsAsciiDigits(line.substr(24, 3)) &&
                 ParseNumber(line.data() + 27) >= 0;
        },
        [&](std::string_view line) { return Lookup(index, RunnerKey(line.substr(0, 27), kind), 27) >= 0; });
  }
  return um_delta_.Load(
      fs_, DeltaPath(kind),
      [](std::string_view line) {
        return line.substr(18) == kCrLf && IsAsciiDigits(line.substr(0, 10)) &&
               ParseNumber(line.data() + 10) >= 0;
      },
      [&](std::string_view line) { return Lookup(index, WholeKey(line.substr(0, 10)), 10) >= 0; });
}

int TReadStructure::AppendDelta(IndexKind kind, std::string_view lines, std::unique_ptr<IFile>* unsynced) {
  // A failed append is reported with the delta path and the system message; unsynced is passed
  // straight to the delta.
  if (auto ec = Delta(kind).Append(fs_, DeltaPath(kind), lines, unsynced)) {
    log_.ReportError(result::kFailed,
                     kind == IndexKind::kSE ? "FormMain - SetIndexSE" : "FormMain - SetIndexUM",
                     DeltaPath(kind), ec.message());
    return result::kFailed;
  }
  return result::kOk;
}

int TReadStructure::ClearDelta(IndexKind kind) {
  if (auto ec = Delta(kind).Clear(fs_, DeltaPath(kind))) {
    log_.ReportError(result::kFailed,
                     kind == IndexKind::kSE ? "FormMain - SetIndexSE" : "FormMain - SetIndexUM",
                     DeltaPath(kind), ec.message());
    return result::kFailed;
  }
  return result::kOk;
}

int64_t TReadStructure::FindSD(std::string_view key) {
  if (key.size() != rf::kRunnerKeyLength)
    return -1;
  // Searches by race rather than by the whole key, then reads the number from byte 27 of the line
  // found.
  const int64_t position = FindRunnerInRace(key);
  std::string line;
  if (position < 0 || !ReadSDIndexLine(position, line))
    return -1;
  return ParseNumber(line.data() + 27);
}

// By race the horse number comes before the registration number, so a search steered by the whole key
// misses a runner whose horse number changed: the race's lines are read instead (a few dozen at most).
int64_t TReadStructure::FindRunnerInRace(std::string_view key) {
  IndexFile& index = Index(IndexKind::kSD);
  if (!index.is_open())
    return -1;
  // With digit runner parts, twelve '0' bytes after the race key sort at or before the race's
  // first line, so the search position lands on that line.
  const std::string first_of_race = std::string(key.substr(0, rf::kRaceKeyLength)) + "000000000000";
  bool found = false;
  int64_t position = 0;
  if (index.Search(WholeKey(first_of_race), found, position))
    return -1;
  const std::string_view bytes = index.bytes();
  const std::string_view registration = key.substr(14, 10);
  // Scans forward while the race key matches, comparing the ten registration bytes 14 to 23 of
  // each line.
  for (; position < index.lines(); ++position) {
    const std::string_view line =
        bytes.substr(static_cast<size_t>(position) * kRunnerIndexLine, kRunnerIndexLine);
    if (line.compare(0, rf::kRaceKeyLength, key.substr(0, rf::kRaceKeyLength)) != 0)
      break;
    if (line.compare(14, 10, registration) == 0)
      return position;
  }
  return -1;
}

std::error_code TReadStructure::MoveRaceRunner(int64_t position, std::string_view full_key) {
  IndexFile& index = Index(IndexKind::kSD);
  const std::string_view bytes = index.bytes();
  const size_t length = kRunnerIndexLine;
  const auto line_at = [&](int64_t i) { return bytes.substr(static_cast<size_t>(i) * length, length); };
  const std::string_view race = full_key.substr(0, rf::kRaceKeyLength);
  int64_t first = position;
  while (first > 0 && line_at(first - 1).substr(0, race.size()) == race)
    --first;
  int64_t end = position + 1;
  while (end < index.lines() && line_at(end).substr(0, race.size()) == race)
    ++end;
  std::vector<std::string> lines;
  for (int64_t i = first; i < end; ++i) {
    if (i != position)
      lines.emplace_back(line_at(i));
  }
  const std::string moved = std::string(full_key) + std::string(line_at(position).substr(full_key.size()));
  // upper_bound places the moved line after any line with an equal runner key.
  lines.insert(std::upper_bound(lines.begin(), lines.end(), moved,
                                [](const std::string& a, const std::string& b) {
                                  return a.compare(0, rf::kRunnerKeyLength, b, 0, rf::kRunnerKeyLength) < 0;
                                }),
               moved);
  std::string block;
  for (const std::string& line : lines)
    block += line;
  return index.Overwrite(first, block);
}

int64_t TReadStructure::FindUM(std::string_view registration_number) {
  // Registration numbers are exactly ten bytes.
  if (registration_number.size() != 10)
    return -1;
  const int64_t number = Lookup(Index(IndexKind::kUM), WholeKey(registration_number), 10);
  if (number >= 0 || !Index(IndexKind::kUM).is_open())
    return number;
  const auto line = um_delta_.Find(registration_number);
  return line ? ParseNumber(line->data() + 10) : -1;
}

// Returns the position where key would be inserted, which is the first line sorting after it. An
// exact match, a wrong length, a closed index or a failed search gives -1.
int64_t TReadStructure::FindFirstSDLine(std::string_view key) {
  IndexFile& index = Index(IndexKind::kSD);
  if (key.size() != rf::kRunnerKeyLength || !index.is_open())
    return -1;
  bool found = false;
  int64_t position = 0;
  if (index.Search(WholeKey(key), found, position) || found)
    return -1;
  return position;
}

bool TReadStructure::ReadSDIndexLine(int64_t position, std::string& line) {
  const std::string_view bytes = Index(IndexKind::kSD).bytes();
  // Bounds are checked against the current mapping, so a position taken before the last insert may
  // now name a different line.
  if (position < 0 || static_cast<uint64_t>(position) >= bytes.size() / kRunnerIndexLine)
    return false;
  line.assign(bytes.substr(static_cast<size_t>(position) * kRunnerIndexLine, kRunnerIndexLine));
  return true;
}

// Fills race_list_ with the record numbers of the day's races, last index line first. A date that
// is not eight bytes, or a closed index, leaves the list empty and returns kOk.
int TReadStructure::ListRacesOfDay(std::string_view date) {
  race_list_.clear();
  IndexFile& index = Index(IndexKind::kRA);
  if (date.size() != 8 || !index.is_open())
    return result::kOk;
  // Backwards from the last line; the day's lines are together.
  const std::string_view bytes = index.bytes();
  bool matched = false;
  for (int64_t i = index.lines() - 1; i >= 0; --i) {
    const std::string_view line = bytes.substr(static_cast<size_t>(i) * kRaceIndexLine, kRaceIndexLine);
    if (line.compare(0, 8, date) != 0) {
      // The loop stops at the first non-matching line after the day's block; every line after that
      // block is still examined first, so earlier days take longer.
      if (matched)
        break;
      continue;
    }
    matched = true;
    const int64_t number = ParseNumber(line.data() + rf::kRaceKeyLength);
    // A damaged line is logged and skipped, and the rest of the day is still listed.
    if (number < 0) {
      log_.LogError(result::kFailed, "ClassReadStructure - ListRacesOfDay",
                    line.substr(0, rf::kRaceKeyLength + 8), kDamagedLine);
      continue;
    }
    race_list_.push_back(number);
  }
  return result::kOk;
}

// ---- Index steps

int TReadStructure::FailIndexStep(const char* place, std::string_view details, std::string_view message,
                                  std::string_view record) {
  // Reports the failure with the record's first bytes as details, adds the whole record to the
  // log, and returns kFailed.
  log_.ReportError(result::kFailed, place, Cp932ToUtf8(details), message);
  log_.AddLine(Cp932ToUtf8(record));
  return result::kFailed;
}

// Returns 0 for a skipped record (a deletion, or an entries-only RA record), 1 when a line was
// inserted, 2 when the race was already indexed, and kFailed on failure.
int TReadStructure::SetIndexRace(IndexKind kind, std::string_view record, const char* place) {
  const rf::RecordView view(record);
  const char data_kind = view.DataKind();
  if (data_kind == rf::kind::kDeletion || (kind == IndexKind::kRA && data_kind == rf::kind::kEntriesOnly))
    return 0;
  try {
    if (!view.Covers(rf::common::kRaceNumber))
      throw std::runtime_error("record too short");
    IndexFile& index = Index(kind);
    const rf::RaceKey key = view.MakeRaceKey();
    bool found = false;
    int64_t position = 0;
    if (auto ec = index.Search(WholeKey(key.view()), found, position))
      throw std::system_error(ec);
    if (found)
      return 2;
    std::string line(key.view());
    // The new line names the line count before the insert: with 120 lines it names 00000120, so
    // the record must go to that number in the data file.
    line += FormatIndexNumber(index.lines()) + kCrLf;
    if (auto ec = index.Insert(position, line))
      throw std::system_error(ec);
    return 1;
  } catch (const std::exception& e) {
    return FailIndexStep(place, record.substr(0, 30), e.what(), record);
  }
}

int TReadStructure::SetIndexRA(std::string_view record) {
  return SetIndexRace(IndexKind::kRA, record, "FormMain - SetIndexRA");
}

int TReadStructure::SetIndexHR(std::string_view record) {
  return SetIndexRace(IndexKind::kHR, record, "FormMain - SetIndexHR");
}

// Same return codes as SetIndexRace. The full key is the by-horse (SE) or by-race (SD) runner key,
// followed by the stem that names the data file.
int TReadStructure::SetIndexRunner(IndexKind kind, std::string_view record, const char* place) {
  const rf::RecordView view(record);
  const char data_kind = view.DataKind();
  if (data_kind == rf::kind::kDeletion || data_kind == rf::kind::kEntriesOnly)
    return 0;
  try {
    if (!view.Covers(rf::se::kRegistrationNumber))
      throw std::runtime_error("record too short");
    const bool by_horse = kind == IndexKind::kSE;
    const rf::Field stem_field = by_horse ? rf::se::kRegistrationStem : rf::se::kYearStem;
    // The stem names the data file and is written into the index line.
    if (!view.IsDigits(stem_field))
      throw std::runtime_error(std::string(kNotDigits));
    const std::string_view stem = view.Text(stem_field);
    std::string full_key(by_horse ? view.MakeByHorseKey().view() : view.MakeByRaceKey().view());
    full_key += stem;
    IndexFile& index = Index(kind);
    bool found = false;
    int64_t position = 0;
    if (auto ec = index.Search(RunnerKey(full_key, kind), found, position))
      throw std::system_error(ec);
    // By race, the search above can miss a runner whose horse number changed, so SD looks the
    // runner up by registration within its race.
    if (!by_horse) {
      if (const int64_t runner = FindRunnerInRace(full_key); runner >= 0) {
        // Drawn since: the line keeps its record number and moves to its place among the race's lines.
        std::string line;
        // Only a line whose key differs is moved; an equal line is left as it is.
        if (ReadSDIndexLine(runner, line) && line.compare(0, full_key.size(), full_key) != 0) {
          if (auto ec = MoveRaceRunner(runner, full_key))
            throw std::system_error(ec);
        }
        return 2;
      }
    } else if (found) {
      // The horse number changed (drawn since): by horse it is the last key part of the runner's only
      // line, so the line takes the new key in place.
      if (index.line().compare(0, full_key.size(), full_key) != 0) {
        // Only the key part is written; the record number and CRLF after it stay in place.
        if (auto ec = index.Overwrite(position, full_key))
          throw std::system_error(ec);
      }
      return 2;
    }
    if (by_horse) {
      // Delta entries are matched on KeyOf of the full key, not on the whole key.
      if (const auto line = se_delta_.Find(se_delta_.KeyOf(full_key))) {
        // A delta runner drawn since: the changed line is appended and wins when the delta is loaded.
        if (line->compare(0, full_key.size(), full_key) != 0 &&
            AppendDelta(kind, full_key + std::string(line->substr(full_key.size()))) != result::kOk)
          throw std::runtime_error("delta append failed");
        return 2;
      }
    }
    // Counted up only once the line is in, so the next new record gets the number its line names.
    const std::string stem_text(stem);
    // New numbers come from the stem's counter, not from the index size, because each stem has its
    // own data file.
    TRecordCounters& counters = by_horse ? se_counters_ : sd_counters_;
    const int64_t number = counters.Count(stem_text);
    if (auto ec = index.Insert(position, full_key + FormatIndexNumber(number) + kCrLf))
      throw std::system_error(ec);
    counters.Set(stem_text, number + 1);
    return 1;
  } catch (const std::exception& e) {
    return FailIndexStep(place, record.substr(0, 30), e.what(), record);
  }
}

int TReadStructure::SetIndexSE(std::string_view record) {
  return SetIndexRunner(IndexKind::kSE, record, "FormMain - SetIndexSE");
}

int TReadStructure::SetIndexSD(std::string_view record) {
  return SetIndexRunner(IndexKind::kSD, record, "FormMain - SetIndexSD");
}

int TReadStructure::SetIndexUM(std::string_view record) {
  const rf::RecordView view(record);
  // Deletions are skipped with 0; a registration already in the index or in the delta gives 2.
  if (view.DataKind() == rf::kind::kDeletion)
    return 0;
  if (!view.Covers(rf::um::kRegistrationNumber))
    return FailIndexStep("FormMain - SetIndexUM", record.substr(0, 27), "record too short", record);
  const std::string_view registration = view.Text(rf::um::kRegistrationNumber);
  try {
    IndexFile& index = Index(IndexKind::kUM);
    bool found = false;
    int64_t position = 0;
    if (auto ec = index.Search(WholeKey(registration), found, position))
      throw std::system_error(ec);
    if (found || um_delta_.Find(registration))
      return 2;
    // UM.DAT holds a record for every line of the index and of its delta.
    const int64_t number = index.lines() + um_delta_.size();
    if (auto ec = index.Insert(position, std::string(registration) + FormatIndexNumber(number) + kCrLf))
      throw std::system_error(ec);
    return 1;
  } catch (const std::exception& e) {
    return FailIndexStep("FormMain - SetIndexUM_Kyosoba", registration, e.what(), record);
  }
}

}  // namespace turfline
