#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/ImportDriver.h"

#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"
#include "platform/DataProtection.h"
#include "platform/UserValueStore.h"

// What every command works with: the program folder's settings, the error log and the dialog port.
// Boxes that the core would have shown are printed on stderr when the command ends.
namespace turfline::cli {

class CliEnvironment {
 public:
  // Loads Turfline.ini of the program folder (defaults when it is missing) and opens the error log.
  explicit CliEnvironment(const std::string& home);
  ~CliEnvironment();
  CliEnvironment(const CliEnvironment&) = delete;
  CliEnvironment& operator=(const CliEnvironment&) = delete;

  const std::string& home() const { return home_; }
  IFileSystem& fs() { return fs_; }
  const IClock& clock() const { return clock_; }
  RecordingUserDialogs& dialogs() { return dialogs_; }
  TConfig& config() { return *config_; }
  TErrorLog& log() { return *log_; }

 private:
  std::string home_;
  IFileSystem& fs_;
  SystemClock clock_;
  RecordingUserDialogs dialogs_;
  UserValueStore user_values_;
  DataProtection protector_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
};

// An import window's sink for the command line: prints the window's log as it grows (and keeps it); the
// rest of the window is not shown. Waits are capped at poll_ms.
class ConsoleImportSink final : public IImportSink {
 public:
  explicit ConsoleImportSink(int poll_ms) : poll_ms_(poll_ms) {}
  void AddLog(std::string_view line) override;
  void SetStatus(int, std::string_view) override {}
  void SetDownloadBar(int64_t, int64_t) override {}
  void SetReadBar(int64_t, int64_t) override {}
  void ClearCounts() override {}
  void Sleep(int milliseconds) override;

  std::vector<std::string> log;

 private:
  int poll_ms_;
};

// The folders the program keeps under its program folder.
inline constexpr const char* kProgramFolders[] = {"Log",       "Sokuho",      "Temp",
                                                  "FukuImage", "CourseImage", "Data"};

}  // namespace turfline::cli
