#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acquisition/IndexBatch.h"
#include "acquisition/RecordReflector.h"
#include "acquisition/WriteBehindFile.h"
#include "database/ReadStructure.h"
#include "database/SortFileName.h"
#include "foundation/UserDialogs.h"

// TJVTables and TNVTables: the record reflectors of the central and the local import. Each delivered
// record is appended to its data file, overwrites the stored record of its key, or is dropped, by the
// data-kind and creation-date rules; an odds day file is held in memory while open (mapped, with the
// races the pass changed beside it) and written back whole through a temporary file and a rename, in
// key order; start-time changes patch the stored race record; the
// real-time records are collected in a list. In append mode (the set-up kind) records are appended
// unsorted and the file sorter puts them in order afterwards.
//
// Records are kept byte for byte. A record whose length is not its type's record length, or whose key
// fields are not digits, is refused and logged (counted), since it would overlap its neighbours in a
// fixed-length file or make a key no index can hold; a runner goes into both of its files or neither.
// Single-threaded; one object per import window.
namespace turfline {

struct TablesProfile;
extern const TablesProfile kCentralTables;
extern const TablesProfile kLocalTables;

class TRecordTables : public IRecordReflector {
 public:
  TRecordTables(const TablesProfile& profile, TReadStructure& reader, TSortFileName& sorter,
                IUserDialogs& dialogs);
  ~TRecordTables() override;
  TRecordTables(const TRecordTables&) = delete;
  TRecordTables& operator=(const TRecordTables&) = delete;

  // ---- IRecordReflector
  std::string TargetPath(std::string_view record, int which) override;
  void OpenOutFile(std::string_view record, const std::string& path) override;
  void OpenOutFile2(std::string_view record, const std::string& path) override;
  void CloseOutFile() override;
  void CloseOutFile2() override;
  int ReflectRecord(std::string_view record) override;
  void SetAppendMode(bool append) override { append_mode_ = append; }
  int FinishPass() override;
  int64_t refused_records() const override { return refused_; }
  std::string storage_error() const override { return storage_error_; }
  void ResetCounts() override {
    refused_ = 0;
    storage_error_.clear();
  }

  // ---- The per-type steps, on the current record.
  void ReflectRAText();
  void ReflectSEText();
  void ReflectSDText();
  void ReflectHRText();
  void ReflectUMText();
  void ReflectOddsText(int odds_type);  // ReflectO1Text … ReflectO6Text
  void ReflectSokuhoTC();

  // The races whose odds the passes changed since the last call (race keys), for the odds history.
  std::set<std::string> TakeOddsRaces() { return std::exchange(odds_races_, {}); }

  // The real-time list: WH, WE, AV, JC records (local: also CC) without their CR LF.
  const std::vector<std::string>& realtime_list() const { return realtime_list_; }
  void ClearRealtimeList() { realtime_list_.clear(); }
  // The start-up splash's progress line, while the splash exists: "中央" / "地方" + the record.
  void SetSplashHook(std::function<void(std::string_view)> hook) { splash_ = std::move(hook); }
  // Hooks for the real-time fetches: a record added to the list.
  void SetRealtimeHook(std::function<void(std::string_view)> hook) { realtime_hook_ = std::move(hook); }

 private:
  struct Target {
    std::string path;
    std::string type;
    WriteBehindFile* file = nullptr;  // owned by open_files_
    // Records whose key is stored, with its record number: their stored records lie scattered through
    // a large file, so the reads are started as they come and the records weighed at the close.
    struct StoredKey {
      int64_t number;
      std::string record;
      IndexKind kind;
      const char* step;
    };
    std::vector<StoredKey> stored_keys;
    int64_t records = 0;  // records in the data file (indexed types)
    // Odds day file, outside append mode: its records as read (mapped), and the races the pass changed.
    std::unique_ptr<IFile> image_file;
    std::string_view image;
    std::map<std::string, std::string> changed_races;  // race key -> its new record
    bool has_image = false;
  };

  void Open(Target& target, std::string_view record, const std::string& path, bool second);
  // An odds day file with changes waits in pending_odds_ for the pass's end; the others are let go.
  void Close(Target& target);
  // Makes the pass's writes durable with the fewest waits for the disk: the held data files (with_data)
  // and the pending odds day files' replacements are synced together, then the replacements renamed in
  // and their folders synced together.
  void WriteOut(bool with_data);
  // A data file or day file that did not reach the disk: the pass is not complete.
  void FailWrite(const std::string& path, std::error_code ec);
  // The pass's held file of path (records of type; second: the by-race runner file).
  WriteBehindFile* DataFile(const std::string& path, std::string_view type, bool second);
  // On a data file's first opening in a pass: cuts a torn last record and, outside append mode, the
  // records after the last one its index names. Answers the size kept.
  uint64_t CutTail(const std::string& path, std::string_view type, bool second, IFile& file, uint64_t size);
  bool IsIndexed(std::string_view type, std::string_view record, int64_t number, bool second);
  bool IndexIsEmpty(std::string_view type, bool second);
  // No rebuild of the type's index is due.
  bool IndexesCurrent(std::string_view type, bool second) const;
  void NoteStorageError(std::error_code ec);
  void ReflectIndexed(Target& target, IndexKind kind, int length, const char* step);
  // The data-kind and creation-date rules for record_ against the stored record at number.
  void ReplaceStored(Target& target, IndexKind kind, int64_t number, const char* step);
  // ReplaceStored for the target's waiting records, in their order.
  void WeighStoredKeys(Target& target);
  void Append(Target& target, int length);
  // The day file's records with the changed ones in their places, in key order.
  static std::error_code WriteOddsDay(const Target& target, IFile& out);
  // The place of the race key in a sorted day-file image: its record (found), or where it would go.
  static size_t OddsPosition(std::string_view image, size_t size, std::string_view key, bool& found);
  void Fail(const char* step, std::string_view details, std::string_view message);
  // Throws on a storage error and remembers that the pass is incomplete.
  void Check(std::error_code ec);
  std::string Place(const char* step) const;

  const TablesProfile& profile_;
  TReadStructure& reader_;
  TSortFileName& sorter_;
  IUserDialogs& dialogs_;
  TIndexBatch batch_;
  Target primary_, second_;
  // Data files written during the pass, kept open until it ends so they are written and synced once.
  std::map<std::string, std::unique_ptr<WriteBehindFile>> open_files_;
  std::set<std::string> checked_files_;  // data files whose tail this pass has cut
  // Odds day files closed with changes, by path: written out together at the pass's end (or when many
  // wait), taken back when the pass opens one again.
  std::map<std::string, Target> pending_odds_;
  size_t pending_odds_bytes_ = 0;     // their changed races' (a file taken back counts again: a bound)
  std::set<std::string> odds_races_;  // races whose odds the pass changed
  int64_t refused_ = 0;               // records logged and not stored, since ResetCounts
  std::string storage_error_;         // the first system error of a write, since ResetCounts
  std::string record_;
  std::string type_;
  bool append_mode_ = false;
  bool storage_failed_ = false;
  bool sync_failed_ = false;
  std::vector<std::string> realtime_list_;
  std::function<void(std::string_view)> splash_;
  std::function<void(std::string_view)> realtime_hook_;
};

class TJVTables final : public TRecordTables {
 public:
  TJVTables(TReadStructure& reader, TSortFileName& sorter, IUserDialogs& dialogs)
      : TRecordTables(kCentralTables, reader, sorter, dialogs) {}
};

class TNVTables final : public TRecordTables {
 public:
  TNVTables(TReadStructure& reader, TSortFileName& sorter, IUserDialogs& dialogs)
      : TRecordTables(kLocalTables, reader, sorter, dialogs) {}
};

}  // namespace turfline
