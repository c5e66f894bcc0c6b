#include "app/cli/CliEnvironment.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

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

void ConsoleImportSink::AddLog(std::string_view line) {
  std::cerr << line << '\n';
  log.emplace_back(line);
}

void ConsoleImportSink::Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, poll_ms_)));
}

}  // namespace turfline::cli
