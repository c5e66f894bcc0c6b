#include "acquisition/RecordTables.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "database/RecordFormats.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"

namespace turfline {

// Where the central and the local reflector differ.
struct TablesProfile {
  const char* unit;         // first part of error places and dialogs
  const char* splash_word;  // before the record on the splash's progress line
  bool kind_a_rule;         // RA, SE, SD: a stored record of another kind is never replaced by kind "A"
  bool drop_undrawn;        // append mode drops SE records with horse number "00"
  bool cc_to_realtime;      // CC records join the real-time list instead of the start-time step
  bool tc_any_kind;         // the start-time step patches whatever the stored data kind
  bool open_stages;         // the open error names how far the opening got
};

const TablesProfile kCentralTables = {"ClassTablesJV", "中央", true, true, false, false, false};
const TablesProfile kLocalTables = {"ClassTablesNV", "地方", false, false, true, true, true};

namespace {

namespace rf = records;

constexpr size_t kMaxOpenFiles = 128;
// Writes held per data file before they go out; append mode writes blocks of this size.
constexpr uint64_t kMaxHeldBytes = 4 << 20;
// Odds day files held (each mapped), and bytes of their changed races, before they are written out ahead
// of the pass's end (a day's ３連単 file alone changes about 3 MB).
constexpr size_t kMaxPendingOdds = 64;
constexpr size_t kMaxPendingOddsBytes = 32 << 20;
// Records held for their stored record's read before they are weighed ahead of the target's close.
constexpr size_t kMaxStoredKeys = 4096;
constexpr const char* kNotOpen = "出力ファイルが開かれていません";
constexpr const char* kBadLength = "レコード長が不正です";
constexpr const char* kBadKey = "レコードのキー項目が不正です";

// Every field of the record that makes a key or names a file is digits of its width; false when one is
// not, so that the record is refused before any of its targets is written.
bool HasDigitKeys(std::string_view type, const rf::RecordView& view) {
  const auto digits = [&view](std::initializer_list<rf::Field> fields) {
    return std::all_of(fields.begin(), fields.end(),
                       [&view](rf::Field field) { return view.IsDigits(field); });
  };
  const bool race = digits({rf::common::kDate, rf::common::kCourse, rf::common::kRaceNumber});
  if (type == "UM")
    return digits({rf::um::kRegistrationNumber});
  if (type == "SE")
    return race && digits({rf::se::kHorseNumber, rf::se::kRegistrationNumber});
  if (type == "RA" || type == "HR" || rf::IsOddsType(type))
    return race;
  return true;
}

// The stored record at number, blank-filled; false when the file does not hold it whole.
bool ReadStored(WriteBehindFile& file, int64_t number, int length, std::string& stored) {
  stored.assign(static_cast<size_t>(length), ' ');
  size_t got = 0;
  if (auto ec = file.ReadAt(static_cast<uint64_t>(number) * static_cast<uint64_t>(length), stored, got))
    throw std::system_error(ec);
  return got == stored.size();
}

}  // namespace

TRecordTables::TRecordTables(const TablesProfile& profile, TReadStructure& reader, TSortFileName& sorter,
                             IUserDialogs& dialogs)
    : profile_(profile), reader_(reader), sorter_(sorter), dialogs_(dialogs), batch_(reader) {}

TRecordTables::~TRecordTables() {
  FinishPass();
}

std::string TRecordTables::Place(const char* step) const {
  return std::string(profile_.unit) + " - " + step;
}

std::string TRecordTables::TargetPath(std::string_view record, int which) {
  return reader_.RecordPath(record, which);
}

WriteBehindFile* TRecordTables::DataFile(const std::string& path, std::string_view type, bool second) {
  if (auto it = open_files_.find(path); it != open_files_.end())
    return it->second.get();
  if (open_files_.size() >= kMaxOpenFiles) {
    for (auto it = open_files_.begin(); it != open_files_.end();) {
      if (it->second.get() == primary_.file || it->second.get() == second_.file) {
        ++it;
        continue;
      }
      if (auto ec = it->second->Sync())
        FailWrite(it->first, ec);
      it = open_files_.erase(it);
    }
  }
  std::unique_ptr<IFile> file;
  Check(reader_.fs().Open(path, OpenMode::kReadWrite, file));
  uint64_t size = 0;
  Check(file->Size(size));
  if (checked_files_.insert(path).second)
    size = CutTail(path, type, second, *file, size);
  auto held = std::make_unique<WriteBehindFile>(std::move(file), size, kMaxHeldBytes);
  WriteBehindFile* raw = held.get();
  open_files_.emplace(path, std::move(held));
  return raw;
}

// The record a data file holds at number is the one its index names for the record's key.
bool TRecordTables::IsIndexed(std::string_view type, std::string_view record, int64_t number, bool second) {
  const rf::RecordView view(record);
  if (!HasDigitKeys(type, view))
    return false;
  int64_t named = -1;
  if (type == "RA")
    named = reader_.FindRA(view.MakeRaceKey().view());
  else if (type == "HR")
    named = reader_.FindHR(view.MakeRaceKey().view());
  else if (type == "UM")
    named = reader_.FindUM(view.Text(rf::um::kRegistrationNumber));
  else if (type == "SE")
    named =
        second ? reader_.FindSD(view.MakeByRaceKey().view()) : reader_.FindSE(view.MakeByHorseKey().view());
  return named == number;
}

uint64_t TRecordTables::CutTail(const std::string& path, std::string_view type, bool second, IFile& file,
                                uint64_t size) {
  const int length = rf::RecordLength(type);
  if (length <= 0)
    return size;
  const uint64_t record_length = static_cast<uint64_t>(length);
  uint64_t kept = size - size % record_length;
  // Records after the last one an index names were written by a pass that never finished (a crash, a
  // failed write): no line names them, and the pass's data is fetched again, so the re-run writes them
  // anew in their place instead of piling up copies. Not while a rebuild is due: then the indexes do
  // not yet name every record. The set-up kind appends without indexes and sorts afterwards.
  if (!append_mode_ && IndexesCurrent(type, second)) {
    std::string record(static_cast<size_t>(length), '\0');
    const uint64_t whole = kept;
    while (kept > 0) {
      size_t got = 0;
      Check(file.ReadAt(kept - record_length, std::span<char>(record.data(), record.size()), got));
      if (got == record.size() &&
          IsIndexed(type, record, static_cast<int64_t>(kept / record_length) - 1, second))
        break;
      kept -= record_length;
    }
    // An empty index was lost or never written, not left behind by a pass: the records stay for the
    // index rebuild.
    if (kept == 0 && IndexIsEmpty(type, second))
      kept = whole;
  }
  if (kept == size)
    return size;
  reader_.log().LogError(result::kFailed, Place("OpenOutFile"), path,
                         "索引のない末尾 " + std::to_string(size - kept) + " バイトを切り詰めました");
  Check(file.Truncate(kept));
  return kept;
}

bool TRecordTables::IndexIsEmpty(std::string_view type, bool second) {
  const IndexKind kind = type == "RA"   ? IndexKind::kRA
                         : type == "HR" ? IndexKind::kHR
                         : type == "UM" ? IndexKind::kUM
                         : second       ? IndexKind::kSD
                                        : IndexKind::kSE;
  return reader_.IndexLines(kind) == 0;
}

bool TRecordTables::IndexesCurrent(std::string_view type, bool second) const {
  const TConfig& config = reader_.config();
  if (type == "RA")
    return !config.RAImportFlg;
  if (type == "HR")
    return !config.HRImportFlg;
  if (type == "UM")
    return !config.UMImportFlg;
  if (type == "SE")
    return !(second ? config.SDImportFlg : config.SEImportFlg);
  return false;
}

void TRecordTables::Open(Target& target, std::string_view record, const std::string& path, bool second) {
  target = Target{};
  target.path = path;
  target.type = std::string(record.substr(0, 2));
  if (path.empty() || ParentPath(path).empty())
    return;
  const char* stage = "ディレクトリ作成前";
  try {
    IFileSystem& fs = reader_.fs();
    // Runners alternate between a few data files: one already open needs no look at the disk.
    const bool open_already = open_files_.contains(path);
    if (!open_already)
      Check(fs.CreateDirectories(ParentPath(path)));
    stage = "ディレクトリ作成後";
    stage = second ? "fs2初期化前" : "fs初期化前";
    const bool exists = open_already || fs.Exists(path);
    // Start-time and course changes patch RA.DAT: its records are race records.
    const bool patch = target.type == "TC" || target.type == "CC";
    const int length = rf::RecordLength(patch ? std::string_view("RA") : std::string_view(target.type));
    if (rf::IsOddsType(target.type) && !append_mode_) {
      stage = second ? "fs2初期化後" : "fs初期化後";
      stage = exists ? "ファイル読込前" : "ファイル作成前";
      // The day file is searched through a read-only mapping: the changes are kept beside it, and the
      // file is only ever replaced by a new one, so the mapping stays what was read.
      if (auto pending = pending_odds_.find(path); pending != pending_odds_.end()) {
        target = std::move(pending->second);
        pending_odds_.erase(pending);
      } else {
        if (exists) {
          Check(fs.Open(path, OpenMode::kRead, target.image_file));
          Check(target.image_file->MapForReading(target.image));
        }
        // A torn last record is not a record.
        target.image.remove_suffix(target.image.size() % static_cast<size_t>(length));
        target.has_image = true;
      }
      stage = exists ? "ファイル読込後" : "ファイル作成後";
    } else {
      WriteBehindFile* file =
          DataFile(path, patch ? std::string_view("RA") : std::string_view(target.type), second);
      stage = second ? "fs2初期化後" : "fs初期化後";
      stage = exists ? "ファイル読込前" : "ファイル作成前";
      target.records = length > 0 ? static_cast<int64_t>(file->size() / static_cast<uint64_t>(length)) : 0;
      // The next new runner of the file goes right after its last record: the saved counters may be
      // behind a file that grew before a crash, or ahead of one whose failed pass was cut off.
      if (target.type == "SE")
        (second ? reader_.sd_counters() : reader_.se_counters())
            .Set(FileNameOf(path).substr(0, 3), target.records);
      target.file = file;
      stage = exists ? "ファイル読込後" : "ファイル作成後";
    }
    stage = "更新ファイル追加前";
    if (!open_already)  // listed when the pass first opened it
      sorter_.AddSortFileName(path);
    stage = "更新ファイル追加後";
  } catch (const std::exception& e) {
    target.file = nullptr;
    target.has_image = false;
    std::string text = std::string("例外発生\r\n") + Place(second ? "OpenOutFile2" : "OpenOutFile") +
                       "\r\nファイル名 = " + path;
    if (profile_.open_stages)
      text += std::string("\r\n") + stage;
    text += "\r\n" + Cp932ToUtf8(record);
    if (!second)
      text += std::string("\r\n") + e.what();
    dialogs_.Show(DialogKind::kError, text, DialogButtons::kOk);
  }
}

void TRecordTables::OpenOutFile(std::string_view record, const std::string& path) {
  Open(primary_, record, path, false);
}

void TRecordTables::OpenOutFile2(std::string_view record, const std::string& path) {
  Open(second_, record, path, true);
}

void TRecordTables::Check(std::error_code ec) {
  if (ec) {
    storage_failed_ = true;
    NoteStorageError(ec);
    throw std::system_error(ec);
  }
}

std::error_code TRecordTables::WriteOddsDay(const Target& target, IFile& out) {
  const std::string_view image = target.image;
  const size_t size = static_cast<size_t>(rf::RecordLength(target.type));
  size_t written = 0;
  for (const auto& [key, record] : target.changed_races) {
    bool found = false;
    const size_t at = OddsPosition(image, size, key, found) * size;
    if (auto ec = out.Append(image.substr(written, at - written)))
      return ec;
    if (auto ec = out.Append(record))
      return ec;
    written = found ? at + size : at;
  }
  return out.Append(image.substr(written));
}

void TRecordTables::Close(Target& target) {
  WeighStoredKeys(target);
  if (target.has_image && !target.changed_races.empty()) {
    pending_odds_bytes_ += target.changed_races.size() * static_cast<size_t>(rf::RecordLength(target.type));
    const std::string path = target.path;
    pending_odds_.insert_or_assign(path, std::move(target));
    if (pending_odds_.size() >= kMaxPendingOdds || pending_odds_bytes_ >= kMaxPendingOddsBytes)
      WriteOut(false);
  }
  target = Target{};
}

void TRecordTables::FailWrite(const std::string& path, std::error_code ec) {
  reader_.log().ReportError(result::kFailed, Place("CloseOutFile"), path, ec.message());
  NoteStorageError(ec);
  sync_failed_ = true;
}

void TRecordTables::WriteOut(bool with_data) {
  if (pending_odds_.empty() && (!with_data || open_files_.empty()))
    return;
  IFileSystem& fs = reader_.fs();
  struct Written {
    std::string path;
    std::unique_ptr<IFile> replacement;  // an odds day file's, else a data file's sync
  };
  std::vector<Written> written;
  std::vector<std::function<std::error_code()>> syncs;
  if (with_data) {
    for (auto& [path, file] : open_files_) {
      if (auto ec = file->WriteHeld()) {
        FailWrite(path, ec);
        continue;
      }
      written.push_back({path, nullptr});
      syncs.push_back([held = file.get()] { return held->SyncWritten(); });
    }
  }
  // Never in place: a crash while writing leaves the old day file or the new one.
  for (const auto& [path, target] : pending_odds_) {
    std::unique_ptr<IFile> out;
    std::error_code ec = fs.Open(TemporaryPathFor(path), OpenMode::kTruncate, out);
    if (!ec)
      ec = WriteOddsDay(target, *out);
    if (ec) {
      out.reset();
      fs.Remove(TemporaryPathFor(path));
      FailWrite(path, ec);
      continue;
    }
    syncs.push_back([file = out.get()] { return file->Sync(); });
    written.push_back({path, std::move(out)});
  }
  pending_odds_.clear();
  pending_odds_bytes_ = 0;
  const std::vector<std::error_code> synced = fs.SyncTogether(syncs);
  std::set<std::string> folders;
  for (size_t i = 0; i < written.size(); ++i) {
    const bool replacement = written[i].replacement != nullptr;
    written[i].replacement.reset();
    std::error_code ec = synced[i];
    if (replacement) {
      const std::string temporary = TemporaryPathFor(written[i].path);
      if (!ec)
        ec = fs.Rename(temporary, written[i].path);
      if (ec)
        fs.Remove(temporary);
      else
        folders.insert(ParentPath(written[i].path));
    }
    if (ec)
      FailWrite(written[i].path, ec);
  }
  std::vector<std::function<std::error_code()>> folder_syncs;
  for (const std::string& folder : folders)
    folder_syncs.push_back([&fs, &folder] { return fs.SyncDirectory(folder); });
  const std::vector<std::error_code> folders_synced = fs.SyncTogether(folder_syncs);
  auto result = folders_synced.begin();
  for (const std::string& folder : folders) {
    if (const std::error_code ec = *result++)
      FailWrite(folder, ec);
  }
}

void TRecordTables::CloseOutFile() {
  Close(primary_);
}

void TRecordTables::CloseOutFile2() {
  Close(second_);
}

int TRecordTables::FinishPass() {
  Close(primary_);
  Close(second_);
  // The data first: an index line must never name a record that is not on the disk.
  WriteOut(true);
  open_files_.clear();
  checked_files_.clear();
  // A write that failed anywhere in the pass may have left a gap under a held line: no line of the pass
  // goes in, its records form a tail that the next pass cuts off, and the data is fetched again.
  bool complete = !sync_failed_ && !storage_failed_;
  storage_failed_ = false;
  sync_failed_ = false;
  if (!complete)
    batch_.Drop();
  else if (!batch_.empty() && batch_.Commit() != result::kOk)
    complete = false;
  return complete ? result::kOk : result::kCancelled;
}

void TRecordTables::NoteStorageError(std::error_code ec) {
  if (storage_error_.empty())
    storage_error_ = ec.message();
}

void TRecordTables::Fail(const char* step, std::string_view details, std::string_view message) {
  ++refused_;
  reader_.log().ReportError(result::kFailed, Place(step), Cp932ToUtf8(details), message);
  reader_.log().AddLine(Cp932ToUtf8(record_));
}

int TRecordTables::ReflectRecord(std::string_view record) {
  const int64_t refused_before = refused_;
  try {
    record_.assign(record);
    type_.assign(record.substr(0, 2));
    if (splash_)
      splash_(profile_.splash_word + Cp932ToUtf8(record));
    // A key field that is not digits would be refused by one target and stored in the other, or make a
    // line that loading an index skips: the record goes nowhere.
    if (!HasDigitKeys(type_, rf::RecordView(record_))) {
      Fail("ReflectRecord", std::string_view(record_).substr(0, 30), kBadKey);
      return result::kNotReflected;
    }
    const bool runner_drawn =
        !(profile_.drop_undrawn && rf::RecordView(record_).Text(rf::se::kHorseNumber) == "00");
    if (type_ == "UM") {
      append_mode_ ? Append(primary_, rf::um::kLength) : ReflectUMText();
    } else if (type_ == "RA") {
      append_mode_ ? Append(primary_, rf::ra::kLength) : ReflectRAText();
    } else if (type_ == "SE") {
      if (!append_mode_) {
        ReflectSEText();
        ReflectSDText();
      } else if (runner_drawn) {
        Append(primary_, rf::se::kLength);
        Append(second_, rf::se::kLength);
      }
    } else if (type_ == "HR") {
      append_mode_ ? Append(primary_, rf::hr::kLength) : ReflectHRText();
    } else if (rf::IsOddsType(type_)) {
      append_mode_ ? Append(primary_, rf::RecordLength(type_)) : ReflectOddsText(type_[1] - '0');
    } else if (type_ == "WH" || type_ == "WE" || type_ == "AV" || type_ == "JC" ||
               (type_ == "CC" && profile_.cc_to_realtime)) {
      std::string_view text = record_;
      if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n")
        text.remove_suffix(2);
      realtime_list_.emplace_back(text);
      if (realtime_hook_)
        realtime_hook_(text);
    } else if (type_ == "TC" || type_ == "CC") {
      ReflectSokuhoTC();
    }
    return refused_ == refused_before ? result::kOk : result::kNotReflected;
  } catch (const std::exception&) {
    return result::kFailed;
  }
}

void TRecordTables::Append(Target& target, int length) {
  try {
    if (static_cast<int>(record_.size()) != length)
      throw std::runtime_error(kBadLength);
    if (target.file == nullptr)
      throw std::runtime_error(kNotOpen);
    // Appends go out a block at a time; a crash loses only records that no index names yet, and the
    // set-up run is repeated as a whole.
    Check(target.file->WriteAt(target.file->size(), record_));
  } catch (const std::exception& e) {
    Fail("ReflectRecord", std::string_view(record_).substr(0, 30), e.what());
  }
}

void TRecordTables::ReflectIndexed(Target& target, IndexKind kind, int length, const char* step) {
  try {
    if (static_cast<int>(record_.size()) != length)
      throw std::runtime_error(kBadLength);
    if (target.file == nullptr)
      throw std::runtime_error(kNotOpen);
    int64_t number = -1;
    const int answer = batch_.Lookup(kind, record_, number);
    if (answer == 1) {
      const rf::RecordView view(record_);
      if (kind == IndexKind::kSE)
        number = reader_.NextSERecordNumber(std::string(view.Text(rf::se::kRegistrationStem)));
      else if (kind == IndexKind::kSD)
        number = reader_.NextSDRecordNumber(std::string(view.Text(rf::se::kYearStem)));
      else
        number = target.records;
      Check(target.file->WriteAt(static_cast<uint64_t>(number) * static_cast<uint64_t>(length), record_));
      target.records = std::max(target.records, number + 1);
      batch_.Add(kind, record_, number);
    } else if (answer == 2) {
      target.file->WillRead(static_cast<uint64_t>(number) * static_cast<uint64_t>(length),
                            static_cast<uint64_t>(length));
      target.stored_keys.push_back({number, record_, kind, step});
      if (target.stored_keys.size() >= kMaxStoredKeys)
        WeighStoredKeys(target);
    }
  } catch (const std::exception& e) {
    const size_t details = kind == IndexKind::kUM ? record_.size() : 30;
    Fail(step, std::string_view(record_).substr(0, details), e.what());
  }
}

void TRecordTables::WeighStoredKeys(Target& target) {
  if (target.stored_keys.empty())
    return;
  std::vector<Target::StoredKey> waiting;
  waiting.swap(target.stored_keys);
  // The record in work is put back: the steps after this one still reflect it.
  std::string current = std::move(record_);
  for (Target::StoredKey& key : waiting) {
    record_ = std::move(key.record);
    ReplaceStored(target, key.kind, key.number, key.step);
  }
  record_ = std::move(current);
}

void TRecordTables::ReplaceStored(Target& target, IndexKind kind, int64_t number, const char* step) {
  try {
    if (target.file == nullptr)
      throw std::runtime_error(kNotOpen);
    const int length = static_cast<int>(record_.size());
    std::string stored;
    ReadStored(*target.file, number, length, stored);
    const char incoming_kind = record_[rf::common::kDataKind.offset];
    const char stored_kind = stored[rf::common::kDataKind.offset];
    const bool runner_or_race = kind == IndexKind::kRA || kind == IndexKind::kSE || kind == IndexKind::kSD;
    const bool refused_by_kind_a = profile_.kind_a_rule && runner_or_race &&
                                   incoming_kind == rf::kind::kLocal && stored_kind != rf::kind::kLocal;
    // The same bytes again (a delivery read twice) leave the page clean.
    if (rf::RecordView(record_).CreationDate() >= rf::RecordView(stored).CreationDate() &&
        incoming_kind != rf::kind::kDeletion && !refused_by_kind_a && record_ != stored) {
      Check(target.file->WriteAt(static_cast<uint64_t>(number) * static_cast<uint64_t>(length), record_));
    }
  } catch (const std::exception& e) {
    const size_t details = kind == IndexKind::kUM ? record_.size() : 30;
    Fail(step, std::string_view(record_).substr(0, details), e.what());
  }
}

void TRecordTables::ReflectRAText() {
  ReflectIndexed(primary_, IndexKind::kRA, rf::ra::kLength, "ReflectRAText");
}

void TRecordTables::ReflectSEText() {
  ReflectIndexed(primary_, IndexKind::kSE, rf::se::kLength, "ReflectSEText");
}

void TRecordTables::ReflectSDText() {
  ReflectIndexed(second_, IndexKind::kSD, rf::se::kLength, "ReflectSDText");
}

void TRecordTables::ReflectHRText() {
  ReflectIndexed(primary_, IndexKind::kHR, rf::hr::kLength, "ReflectHRText");
}

void TRecordTables::ReflectUMText() {
  ReflectIndexed(primary_, IndexKind::kUM, rf::um::kLength, "ReflectUMText");
}

void TRecordTables::ReflectOddsText(int odds_type) {
  static const char* const kSteps[] = {"ReflectO1Text", "ReflectO2Text", "ReflectO3Text",
                                       "ReflectO4Text", "ReflectO5Text", "ReflectO6Text"};
  const char* step = kSteps[std::clamp(odds_type, 1, 6) - 1];
  try {
    const int length = rf::RecordLength(type_);
    if (static_cast<int>(record_.size()) != length)
      throw std::runtime_error(kBadLength);
    const char data_kind = record_[rf::common::kDataKind.offset];
    if (data_kind < '1' || data_kind > '9')
      return;
    if (!primary_.has_image)
      throw std::runtime_error(kNotOpen);
    // A stored record gives way to a later creation date, or to a later announcement the same day.
    const rf::RecordView incoming(record_);
    const auto replaces = [&incoming](std::string_view stored) {
      const rf::RecordView old(stored);
      if (incoming.CreationDate() != old.CreationDate())
        return incoming.CreationDate() > old.CreationDate();
      return incoming.Text(rf::odds::kAnnouncementTime) > old.Text(rf::odds::kAnnouncementTime);
    };
    // A race changed in this pass is held beside the day file and goes in with one merge at the close
    // (inserting into the image would move its tail for every race that does not come last).
    const size_t size = static_cast<size_t>(length);
    const std::string key(rf::RecordView(record_).MakeRaceKey().view());
    auto changed = primary_.changed_races.find(key);
    if (changed != primary_.changed_races.end()) {
      if (replaces(changed->second))
        changed->second = record_;
      return;
    }
    bool found = false;
    const size_t at = OddsPosition(primary_.image, size, key, found);
    if (!found || replaces(primary_.image.substr(at * size, size))) {
      primary_.changed_races.emplace(key, record_);
      odds_races_.insert(key);
    }
  } catch (const std::exception& e) {
    Fail(step, std::string_view(record_).substr(0, 30), e.what());
  }
}

size_t TRecordTables::OddsPosition(std::string_view image, size_t size, std::string_view key, bool& found) {
  found = false;
  int64_t low = 0;
  int64_t high = static_cast<int64_t>(image.size() / size) - 1;
  while (low <= high) {
    const int64_t mid = BinarySearchMiddle(low, high);
    const int order =
        rf::RecordView(image.substr(static_cast<size_t>(mid) * size, size)).MakeRaceKey().view().compare(key);
    if (order == 0) {
      found = true;
      return static_cast<size_t>(mid);
    }
    order < 0 ? low = mid + 1 : high = mid - 1;
  }
  return static_cast<size_t>(low);
}

void TRecordTables::ReflectSokuhoTC() {
  // A race record waiting to be weighed takes its place before the patch.
  WeighStoredKeys(primary_);
  try {
    const rf::RecordView view(record_);
    const bool course_change = type_ == "CC";
    if (!view.Covers(course_change ? rf::Field{39, 2} : rf::tc::kNewStartTime))
      throw std::runtime_error(kBadLength);
    const int64_t number = batch_.FindRA(view.MakeRaceKey().view());
    if (number < 0)
      return;
    if (primary_.file == nullptr)
      throw std::runtime_error(kNotOpen);
    std::string stored;
    if (!ReadStored(*primary_.file, number, rf::ra::kLength, stored))
      return;
    const bool race_card = stored[rf::common::kDataKind.offset] == rf::kind::kRaceCard;
    if (course_change) {
      // A course change carries the new distance (35–38) and track code (39–40), not a start time.
      if (!race_card)
        return;
      stored.replace(rf::ra::kDistance.offset, rf::ra::kDistance.length, view.Text({35, 4}));
      stored.replace(rf::ra::kTrack.offset, rf::ra::kTrack.length, view.Text({39, 2}));
    } else {
      if (!race_card && !profile_.tc_any_kind)
        return;
      stored.replace(rf::ra::kStartTime.offset, rf::ra::kStartTime.length, view.Text(rf::tc::kNewStartTime));
    }
    Check(primary_.file->WriteAt(static_cast<uint64_t>(number) * rf::ra::kLength, stored));
  } catch (const std::exception& e) {
    Fail("ReflectSokuhoTC", std::string_view(record_).substr(0, 19), e.what());
  }
}

}  // namespace turfline
