#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/IndexDelta.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"

// TReadStructure: the database reader and index keeper. It knows where each record goes (RecordPath),
// keeps the index files open and finds records through them by binary search on a read-only mapping of
// each index file (no system call per lookup), registers new keys for the import (the SetIndex* steps)
// and keeps the per-file record counters of the runner files.
// One object per program, created at start-up; single-threaded.
//
// Index lines are fixed-length text: key + record number ("%.8d") + CR LF, sorted by key. Record files
// and index files are read and written through IFileSystem only.
//
// The by-horse index and the horse-master index have deltas, Data/SE/SEDelta.IDX and Data/UM/UMDelta.IDX:
// lines in the index's format, unsorted, appended and synced by the import instead of rewriting the whole
// index (a day's runners and new horses are spread through it), and merged into the index now and then
// (IndexDelta). A delta is loaded with its index and every answer comes from both, as if its lines were in
// the index.
namespace turfline {

inline constexpr int kRaceIndexLine = 22;    // RA.IDX, HR.IDX
inline constexpr int kRunnerIndexLine = 37;  // SE.IDX, SD.IDX
inline constexpr int kHorseIndexLine = 20;   // UM.IDX

enum class IndexKind { kRA, kSE, kSD, kHR, kUM };

// An index line's record number: eight digits ("%.8d").
std::string FormatIndexNumber(int64_t number);
// The middle of a binary search: (low + high) / 2 rounded to the nearest whole number, halves to the even
// neighbour. Kept exact so that the probe sequence (and an insertion position) is the documented one.
int64_t BinarySearchMiddle(int64_t low, int64_t high);

class IndexFile;

// Record counters of the files of one runner folder: stem (three characters) -> records in that file,
// which is also the number the next new record of the file gets. Saved as "stem%.8d" CR LF lines.
class TRecordCounters {
 public:
  // Missing file: created empty. Malformed lines are skipped.
  std::error_code Load(IFileSystem& fs, const std::string& path);
  // Replaces the file atomically.
  std::error_code Save(IFileSystem& fs, const std::string& path) const;
  // The file's contents.
  std::string Text() const;
  // The stem's counter, then counts it up; a new stem answers 0 and gets the counter 1.
  int64_t Next(const std::string& stem);
  // The stem's counter (0 for a new stem), unchanged.
  int64_t Count(const std::string& stem) const;
  void Set(const std::string& stem, int64_t count) { counters_[stem] = count; }
  void Clear() { counters_.clear(); }
  const std::map<std::string, int64_t>& counters() const { return counters_; }

 private:
  std::map<std::string, int64_t> counters_;
};

class TReadStructure {
 public:
  // program_folder holds Data/. Nothing is opened until the Open* calls.
  TReadStructure(std::string program_folder, IFileSystem& fs, TErrorLog& log, TConfig& config);
  ~TReadStructure();
  TReadStructure(const TReadStructure&) = delete;
  TReadStructure& operator=(const TReadStructure&) = delete;

  // ---- Paths
  // Full path of the data file a record belongs to; which: 0 = by-horse (Data/SE), 1 = by-race (Data/SD)
  // for SE records. Empty for types without a file, and (logged) when a field that names the file is not
  // digits of its width, so no record can name a file outside Data/.
  std::string RecordPath(std::string_view record, int which);
  static bool IsIndexedType(std::string_view type);
  std::string IndexPath(IndexKind kind) const;
  std::string DataPath(std::string_view relative) const;  // program folder + "/Data/" + relative

  // ---- Opening and closing (0, or -999). Missing index and counter files are created empty.
  int OpenRAIndex();
  int OpenSEIndex();
  int OpenSDIndex();
  int OpenHRIndex();
  int OpenUMIndex();
  int LoadSEMaxRow();
  int LoadSDMaxRow();
  int CloseRAIndex();
  int CloseSEIndex();
  int CloseSDIndex();
  int CloseHRIndex();
  int CloseUMIndex();
  int SaveSEMaxRow();
  int SaveSDMaxRow();
  // Both at once (the two files wait for the disk together).
  int SaveMaxRows();
  // All of the above in start-up order (creating Data/ and the index folders), and at close.
  int OpenAll();
  int CloseAll();
  // Closes one index and opens it again (after the index builder replaced it).
  int ReopenIndex(IndexKind kind);
  int CloseIndex(IndexKind kind);

  // Record files: 0, -902 when the file does not exist, -900 for a stem that is not three digits, -999.
  // Opening the file that is already open keeps it; opening another file of the same kind while one is
  // open answers -900 and keeps the open one (close it first).
  int OpenRAFile();
  int OpenHRFile();
  int OpenSEFile(std::string_view stem_text);  // the first three characters name Data/SE/<stem>.DAT
  int OpenSDFile(std::string_view stem_text);  // the first three characters name Data/SD/<stem>.DAT
  int CloseRAFile();
  int CloseHRFile();
  int CloseSEFile();
  int CloseSDFile();

  // ---- Lookups: record number, or -1 when the key is absent (or its index is not open).
  // REQUIRES: key of 12 characters (year, month-day, course, race number).
  int64_t FindRA(std::string_view race_key);
  int64_t FindHR(std::string_view race_key);
  // REQUIRES: 24-character key in the index's order; the horse number does not have to match.
  int64_t FindSE(std::string_view key);
  int64_t FindSD(std::string_view key);
  // REQUIRES: 10-character registration number.
  int64_t FindUM(std::string_view registration_number);
  // Line position where key (24 characters) would be inserted in SD.IDX, or -1 when a line has that key.
  int64_t FindFirstSDLine(std::string_view key);
  // The line at position of SD.IDX (37 bytes); false past the end.
  bool ReadSDIndexLine(int64_t position, std::string& line);

  // ---- The index deltas of SE.IDX and UM.IDX (see above).
  static bool HasDelta(IndexKind kind) { return kind == IndexKind::kSE || kind == IndexKind::kUM; }
  // Data/SE/SEDelta.IDX, Data/UM/UMDelta.IDX.  REQUIRES: HasDelta(kind) for these four.
  std::string DeltaPath(IndexKind kind) const;
  // The delta's lines as loaded, in the index's order.
  std::vector<std::string> DeltaLines(IndexKind kind) const;
  int64_t delta_size(IndexKind kind) const { return Delta(kind).size(); }
  // The lines of an index with its delta's (0 when it is not open).
  int64_t IndexLines(IndexKind kind);
  // Appends whole lines (keys absent from the index, or a delta runner's new horse number) and syncs
  // them: 0, or -900 (the lines may be partly on the disk; the loaded delta keeps them only on success).
  // With unsynced, the delta file is handed back unsynced, for the caller to sync with others.
  int AppendDelta(IndexKind kind, std::string_view lines, std::unique_ptr<IFile>* unsynced = nullptr);
  // Empties the delta file and the loaded lines, after their keys went into the index: 0, or -900.
  int ClearDelta(IndexKind kind);

  // Read record number of the open record file into buffer: 0, or -902 (file not open or short read).
  int ReadRARecord(int64_t number, std::string& buffer);
  int ReadHRRecord(int64_t number, std::string& buffer);
  int ReadSERecord(int64_t number, std::string& buffer);
  int ReadSDRecord(int64_t number, std::string& buffer);
  // Reads up to count records of the open by-race runner file from number first on with one read (a
  // race's runners lie together): the whole records read into buffer (fewer at the end of the file), or
  // -902 (file not open or read error).
  int ReadSDRecords(int64_t first, int count, std::string& buffer);

  // Fills race_list() with the record numbers of the day's races ("yyyymmdd"), last race first.
  int ListRacesOfDay(std::string_view date);
  const std::vector<int64_t>& race_list() const { return race_list_; }

  // ---- Index steps of the import. Each takes the whole record and answers 0 (not indexed: drop the
  // record), 1 (new key: the caller appends the record; its number is the one in the new line), 2 (key
  // present: the caller finds the number with the lookup) or -900 (failed, logged with the record).
  int SetIndexRA(std::string_view record);
  int SetIndexHR(std::string_view record);
  int SetIndexSE(std::string_view record);
  int SetIndexSD(std::string_view record);
  int SetIndexUM(std::string_view record);
  int64_t NextSERecordNumber(const std::string& stem) { return se_counters_.Next(stem); }
  int64_t NextSDRecordNumber(const std::string& stem) { return sd_counters_.Next(stem); }

  TRecordCounters& se_counters() { return se_counters_; }
  TRecordCounters& sd_counters() { return sd_counters_; }
  IFileSystem& fs() { return fs_; }
  TErrorLog& log() { return log_; }
  TConfig& config() { return config_; }
  const std::string& program_folder() const { return program_folder_; }

 private:
  struct DataFile {
    std::unique_ptr<IFile> file;
    std::string stem;
  };

  IndexFile& Index(IndexKind kind);
  int OpenIndex(IndexKind kind);
  int OpenDataFile(DataFile& data, const std::string& path, std::string_view stem);
  int ReadRecord(DataFile& data, int record_length, int64_t number, std::string& buffer);
  int ReadRecords(DataFile& data, int record_length, int64_t first, int count, std::string& buffer);
  int SetIndexRace(IndexKind kind, std::string_view record, const char* place);
  int SetIndexRunner(IndexKind kind, std::string_view record, const char* place);
  // The SD.IDX line of the runner (race and registration number of key, any horse number), or -1.
  int64_t FindRunnerInRace(std::string_view key);
  // Rewrites the race's lines with the runner at position under full_key, in key order.
  std::error_code MoveRaceRunner(int64_t position, std::string_view full_key);
  int FailIndexStep(const char* place, std::string_view details, std::string_view message,
                    std::string_view record);
  std::error_code LoadDelta(IndexKind kind);
  IndexDelta& Delta(IndexKind kind);
  const IndexDelta& Delta(IndexKind kind) const;

  std::string program_folder_;
  IFileSystem& fs_;
  TErrorLog& log_;
  TConfig& config_;
  std::unique_ptr<IndexFile> indexes_[5];
  DataFile ra_file_, hr_file_, se_file_, sd_file_;
  TRecordCounters se_counters_, sd_counters_;
  std::vector<int64_t> race_list_;
  // By-horse lines name a runner without its horse number: registration number and race, then stem.
  IndexDelta se_delta_{kRunnerIndexLine, {{0, 22}, {24, 3}}};
  IndexDelta um_delta_{kHorseIndexLine, {{0, 10}}};
};

}  // namespace turfline
