#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/RecordReflector.h"
#include "database/Progress.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/UserDialogs.h"
#include "platform/DataLink.h"

// The stored-data import of the two import windows (central "JRA-VAN Data Lab.データ インポート処理" and
// local "地方競馬データ インポート処理") without the window: the parameter table of the three processing
// kinds, one open-download-read-close cycle per entry, and the set-up kind's sort and index rebuild. The
// window feeds it the state of its controls as plain values and shows what it reports through
// IImportSink. A run belongs to one thread; RequestCancel may come from another (the window's 中止 while
// the run works on a job's thread) or from inside the sink's ProcessMessages.
namespace turfline {

// What the import window shows while it works. Status panels are numbered 1–3 from the left (1: link
// version, 2: dataspec in work, 3: file in work), the numbering the sorter and index builder use too.
class IImportSink : public IProgressSink {
 public:
  // barDL ("ダウンロード") and barRead ("読込処理").
  virtual void SetDownloadBar(int64_t maximum, int64_t position) = 0;
  virtual void SetReadBar(int64_t maximum, int64_t position) = 0;
  // txtTotalReadCount and txtReadingCount emptied (SetTotalCount / SetCurrentCount show numbers).
  virtual void ClearCounts() = 0;
  // The pause between two download status queries.
  virtual void Sleep(int milliseconds) = 0;
};

// A sink that shows nothing (imports without a window: real-time fetches in tests, benchmarks).
class QuietImportSink final : public IImportSink {
 public:
  void AddLog(std::string_view) override {}
  void SetStatus(int, std::string_view) override {}
  void SetDownloadBar(int64_t, int64_t) override {}
  void SetReadBar(int64_t, int64_t) override {}
  void ClearCounts() override {}
  void Sleep(int) override {}
};

// The work of the set-up kind after its read loop, and the pending list before it (the file sorter and
// the index builder).
class ISetupFinisher {
 public:
  virtual ~ISetupFinisher() = default;
  virtual void PrepareSorts() = 0;  // ResetSortList + LoadPendingSorts
  virtual void SortAndRebuild(IProgressSink& sink, const ICancelQuery& caller) = 0;
  // Before any run: finishes the sort and rebuild that an earlier run left (pending list, rebuild flags),
  // so no import looks up an index that does not match its data file.
  virtual void Recover(IProgressSink& sink, const ICancelQuery& caller) = 0;
};

// Processing kinds of rgrShoriKubun.
enum class ShoriKubun { kSabun = 0, kKobetsu = 1, kSetup = 2 };

// The data kinds of the 個別設定 and セットアップ groups, in the order their from-times are checked.
enum DataKindBox { kBoxRACE, kBoxDIFF, kBoxBLOD, kBoxSLOP, kBoxRCOV, kBoxCount };

// The controls the user sets, as plain values.
struct ImportChoices {
  ShoriKubun kind = ShoriKubun::kSabun;
  struct Kobetsu {
    bool checked = false;
    std::string date;  // "yyyymmdd" as kept by the masked field
    std::string time;  // "hhnnss"
  };
  std::array<Kobetsu, kBoxCount> kobetsu{};  // chkKobetsuRACE … chkKobetsuRCOV with their fields
  bool option_setup = false;                 // chkOptionSetup "セットアップ・モード"
  std::array<bool, 4> setup{};               // chkSetupRACE, chkSetupDIFF, chkSetupBLOD, chkSetupSLOP
  std::string start_year;
  std::string start_month;
  bool not_get_odds = false;  // chkNotGetOdds "オッズを取得しない"
};

// One entry of the parameter table.
struct ImportPara {
  std::string dataspec;
  bool enabled = false;
  std::string from_time;  // "yyyymmddhhnnss"
  int option = 1;
};

// The choice of the import window that a refused run was about; the window maps it to its control.
enum class ImportChoiceField {
  kNone,
  kKobetsuKinds,  // no kind checked for kind 1
  kKobetsuDate,   // the start date and time of a kind of kind 1
  kStartYear,
  kStartMonth,
  kSetupKinds,  // no kind checked for kind 2
};
struct RefusedChoice {
  ImportChoiceField field = ImportChoiceField::kNone;
  int box = 0;  // the kind (kBoxRACE …) of a field that has one per kind
  bool operator==(const RefusedChoice&) const = default;
};

// Where the central and the local import differ. Everything else is shared.
struct ImportProfile;
extern const ImportProfile kCentralImport;
extern const ImportProfile kLocalImport;

class TImportDriver : public ICancelQuery {
 public:
  // reflector: TJVTables or TNVTables. finisher may be null when the set-up kind is not offered.
  struct Services {
    IDataLink& link;
    IRecordReflector& reflector;
    TConfig& config;
    TErrorLog& log;
    IUserDialogs& dialogs;
    IFileSystem& fs;
    IImportSink& sink;
    ISetupFinisher* finisher = nullptr;
  };
  TImportDriver(const ImportProfile& profile, Services services);

  // Opening the window: info line, link init (and parent window), the fields from the timestamps, the
  // status panels, start year, kind 0, chkNotGetOdds from its setting. Returns the initial choices.
  ImportChoices FormCreate(intptr_t main_window);
  // Closing: the check box back into its setting, settings saved.
  void FormClose(const ImportChoices& choices);
  // The 個別設定 date and time fields refreshed from the (possibly advanced) timestamps.
  void RefreshTimestampFields(ImportChoices& choices) const;
  // Whether the link offers the set-up kind (the local link from version 0203 on).
  bool SetupOffered() const;

  // "ダウンロード実行": kinds 0 and 1 run RunIncrementalImport, kind 2 RunSetupImport.
  // The run's result: 0, the first failing entry's code, or the code that ended the run.
  int RunImport(ImportChoices& choices);
  // Kind 0 (what came since the last import) and kind 1 (the chosen kinds from their own times).
  int RunIncrementalImport(ImportChoices& choices);
  // Kind 2: the chosen kinds from the start month.
  int RunSetupImport(ImportChoices& choices);
  // "中止": the run stops at its next check.
  void RequestCancel() { cancel_requested_ = true; }
  bool IsCancelled() const override { return cancel_requested_; }
  bool IsSetupKind() const { return choices_.kind == ShoriKubun::kSetup; }

  // Fill the parameter table; 0 or -900 (after the warning box).
  int SetSabunParams();
  int SetKobetsuParams();
  int SetSetupParams();
  const std::vector<ImportPara>& params() const { return params_; }
  // The choice a refused parameter step was about (kNone when none).
  const RefusedChoice& refused_choice() const { return refused_choice_; }

  // One entry, open to close (ImportJVData / ImportNVData). -908 (a warning) when records or delivered
  // files were refused and logged while the rest was stored; the timestamp then advances.
  int ImportData(const ImportPara& para);
  // Records and delivered files the run refused.
  int64_t refused_records() const { return refused_; }
  int DownloadData(const ImportPara& para);
  int CheckDownloadStatus();
  int ReadData(bool silent);
  // The silent read pass of a real-time fetch: every record type the link delivers is reflected.
  int ReadRealtimeData();
  // The identification string the link is initialised with.
  std::string IdentificationText() const;
  int FilterRecordType(std::string_view type) const;
  int CloseLink();
  std::string ErrorText(int code) const;
  static bool IsFatalError(int code);
  // The start-up link check (CheckJVOpen / CheckNVOpen).
  int CheckOpen(const IClock& clock);

  // Services for the race card: silks picture (FukuImage/f<hex>.bmp) and course picture.
  int SilksImage(std::string_view silks_description, std::string& path);
  int CourseImage(std::string_view date, std::string_view course, int distance, int track, std::string& path);
  std::string VersionText() const;
  std::string StorageFolder() const { return link_.StorageFolder(); }

 private:
  int RunEntries(bool setup);
  void CleanUp();
  int Warn(std::string_view text, RefusedChoice choice);
  std::string Place(std::string_view operation) const;
  void Line(std::string_view text) { sink_.AddLog(text); }
  void StoreTimestamp(const ImportPara& para);
  // Logs what the link refused or failed on (each counts as refused).
  void LogLinkNotices();

  const ImportProfile& profile_;
  IDataLink& link_;
  IRecordReflector& reflector_;
  TConfig& config_;
  TErrorLog& log_;
  IUserDialogs& dialogs_;
  IFileSystem& fs_;
  IImportSink& sink_;
  ISetupFinisher* finisher_;

  ImportChoices choices_;
  std::vector<ImportPara> params_;
  RefusedChoice refused_choice_;
  std::atomic<bool> cancel_requested_ = false;
  bool realtime_pass_ = false;
  int files_to_read_ = 0;
  int files_to_download_ = 0;
  int64_t read_bar_maximum_ = 0;
  std::string last_file_timestamp_;
  int64_t refused_ = 0;  // records and delivered files refused in the run
};

// The display name of a delivered file: its type, a blank and the date, "RA (2024年3月16日)".
std::string DeliveredFileDisplayName(std::string_view file_name);

}  // namespace turfline
