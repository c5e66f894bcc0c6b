#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"

// TErrorLog: the program's one log and error reporter. Entries of a run are collected in memory and
// written to Log/Log<yyyymmdd>.txt (Shift-JIS, CR LF) by Flush and at destruction only. Texts passed
// in are UTF-8. Every operation may be called from a job's thread and the window thread at once: each
// entry is added whole, and an error box is shown without holding the log, so the window thread can log
// while a job waits for the box.
namespace turfline {

class TErrorLog {
 public:
  // log_folder: the program's Log folder. log_output: the setting LogOutput. With it on, the day's
  // earlier file is loaded so that the file grows across runs.
  TErrorLog(std::string log_folder, bool log_output, IFileSystem& fs, const IClock& clock,
            IUserDialogs& dialogs);
  ~TErrorLog();
  TErrorLog(const TErrorLog&) = delete;
  TErrorLog& operator=(const TErrorLog&) = delete;

  // A plain line: the text unchanged after the time stamp (for example a refused record).
  void AddLine(std::string_view text);
  // "[" + place + "] " + text.
  void AddInfo(std::string_view place, std::string_view text);
  // An error entry, shown in an error box first unless boxes are switched off.
  void ReportError(int code, std::string_view place, std::string_view details, std::string_view message);
  // An error entry without a box.
  void LogError(int code, std::string_view place, std::string_view details, std::string_view message);
  void SetShowDialogs(bool show) { show_dialogs_ = show; }
  bool show_dialogs() const { return show_dialogs_.load(); }

  // Writes every line to the file (replacing it safely) when an entry made saving necessary. When the
  // day's earlier file could not be read at creation, this run's lines are appended to it instead, so
  // its entries are never lost.
  std::error_code Flush();

  // A copy: another thread may add lines meanwhile.
  std::vector<std::string> lines() const;
  const std::string& file_name() const { return file_name_; }

  // The text of an error entry after the time stamp.
  static std::string ErrorEntryText(int code, std::string_view place, std::string_view details,
                                    std::string_view message);

 private:
  void Append(std::string_view text, bool error);

  mutable std::mutex mutex_;  // guards the lines and what Flush keeps
  IFileSystem& fs_;
  const IClock& clock_;
  IUserDialogs& dialogs_;
  std::string file_name_;
  std::vector<std::string> lines_;
  // The day's earlier file exists but could not be read: Flush appends instead of replacing it.
  bool earlier_file_unread_ = false;
  size_t appended_lines_ = 0;  // lines already appended in that case
  bool must_save_;
  std::atomic<bool> show_dialogs_ = true;
};

}  // namespace turfline
