/*
 * Builds what a command works with, in a fixed order: the settings are loaded before the error log
 * is opened, because the log takes its output setting from them. On destruction the log is closed
 * first, then the recorded dialog texts are printed to stderr.
 */
#include "app/cli/CliEnvironment.h"

#include <iostream>

namespace turfline::cli {

CliEnvironment::CliEnvironment(const std::string& home)
    : home_(home),
      fs_(DefaultFileSystem()),
      user_values_(UserValueStore::DefaultUserConfigFolder()),
      protector_(UserValueStore::DefaultUserConfigFolder()) {
  config_ =
      std::make_unique<TConfig>(home_, TConfig::Services{fs_, clock_, dialogs_, &user_values_, &protector_});
  config_->LoadSettings();
  log_ = std::make_unique<TErrorLog>(JoinPath(home_, "Log"), config_->LogOutput, fs_, clock_, dialogs_);
}

CliEnvironment::~CliEnvironment() {
  log_.reset();
  for (const auto& box : dialogs_.shown())
    std::cerr << box.text << '\n';
}

}  // namespace turfline::cli
