#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/ImportDriver.h"
#include "app/cli/CliProgress.h"

namespace turfline::cli {

// An import window's sink for the command line: shows the window's log as it grows and its two bars as
// progress lines, and keeps the log for the answer. The bars show while a dataspec is worked on (status
// panel 2 names it), the read bar once reading began: the window's resets before and after the work are
// not progress. Waits are capped at poll_ms.
class ConsoleImportSink final : public IImportSink {
 public:
  ConsoleImportSink(CliProgress& progress, int poll_ms) : progress_(progress), poll_ms_(poll_ms) {}
  void AddLog(std::string_view line) override;
  void SetStatus(int panel, std::string_view text) override;
  void SetDownloadBar(int64_t maximum, int64_t position) override;
  void SetReadBar(int64_t maximum, int64_t position) override;
  void SetTotalCount(int64_t count) override;
  void SetCurrentCount(int64_t count) override;
  void ClearCounts() override {}
  void Sleep(int milliseconds) override;

  std::vector<std::string> log;

 private:
  static constexpr int64_t kRecordsPerUpdate = 4096;

  void ShowRead();

  CliProgress& progress_;
  int poll_ms_;
  bool working_ = false;
  bool reading_ = false;
  int64_t read_maximum_ = 0;
  int64_t read_position_ = 0;
  int64_t records_done_ = 0;
  int64_t records_in_file_ = 0;
};

}  // namespace turfline::cli
