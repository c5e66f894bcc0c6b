#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "database/Progress.h"

// Progress of long work on stderr, as the windows' bars and status panels show it. On a terminal one
// live line is rewritten in place; otherwise a plain line is written when a phase starts or completes and
// at most every few seconds between, so a log file stays short.
namespace turfline::cli {

class CliProgress {
 public:
  CliProgress(std::ostream& err, bool live, std::chrono::milliseconds interval);
  // Live when stderr is a terminal; plain lines every three seconds otherwise.
  static CliProgress ForStderr();
  ~CliProgress();
  CliProgress(const CliProgress&) = delete;
  CliProgress& operator=(const CliProgress&) = delete;

  // The state of the work: phase names the step ("download", a status text without its count), text
  // says how far it is. A new phase and a completed one always show.
  void Show(const std::string& phase, const std::string& text, bool complete);
  // A log line of the work, on a line of its own; the live line stays below it.
  void Line(std::string_view line);
  // Ends the live line, so what follows on stderr starts on a line of its own.
  void Finish();

 private:
  std::ostream& err_;
  bool live_;
  std::chrono::milliseconds interval_;
  std::string phase_;
  std::string shown_;  // the text last written
  std::chrono::steady_clock::time_point last_{};
  bool live_line_open_ = false;
};

// "3/12 files (25%)": a count against its total with the percentage; the count alone when there is no
// total.
std::string CountText(int64_t position, int64_t maximum, std::string_view unit = {});

// The index rebuild's and the file sorter's progress (status panel 2, counts) on the console; the log
// lines are kept for the answer.
class ConsoleProgressSink final : public IProgressSink {
 public:
  explicit ConsoleProgressSink(CliProgress& progress) : progress_(progress) {}
  void AddLog(std::string_view line) override { log_.emplace_back(line); }
  void SetStatus(int panel, std::string_view text) override;
  void SetTotalCount(int64_t count) override { total_ = count; }
  void SetCurrentCount(int64_t count) override;

  const std::vector<std::string>& log() const { return log_; }

 private:
  CliProgress& progress_;
  std::vector<std::string> log_;
  std::string status_;
  int64_t total_ = 0;
};

}  // namespace turfline::cli
