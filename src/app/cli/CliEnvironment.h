#pragma once

#include <memory>
#include <string>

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
  UserValueStore& user_values() { return user_values_; }
  DataProtection& protector() { return protector_; }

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

}  // namespace turfline::cli
