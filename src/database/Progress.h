#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the sorter and the index builder report to the window that runs them (an import window or the
// index rebuild window): a log memo, a status bar, the count boxes of an import window, and the window's
// cancel request. Texts are UTF-8.
namespace turfline {

class IProgressSink {
 public:
  virtual ~IProgressSink() = default;
  // A line added at the end of the log memo.
  virtual void AddLog(std::string_view line) = 0;
  // Status bar panel 2 (progress) or 3 ("しばらくお待ちください").
  virtual void SetStatus(int panel, std::string_view text) = 0;
  // The import window's total-count and current-count boxes.
  virtual void SetTotalCount(int64_t) {}
  virtual void SetCurrentCount(int64_t) {}
  // Lets pending window messages run, so the cancel button can be pressed during long work.
  virtual void ProcessMessages() {}
};

// The caller window's cancel request (the import windows' cancel request, the rebuild window's stop flag).
class ICancelQuery {
 public:
  virtual ~ICancelQuery() = default;
  virtual bool IsCancelled() const = 0;
};

// A plain flag, for callers without a window.
class CancelFlag final : public ICancelQuery {
 public:
  bool IsCancelled() const override { return set_; }
  void Set(bool set) { set_ = set; }

 private:
  bool set_ = false;
};

// Keeps what was reported (the command line and tests).
class RecordingProgressSink final : public IProgressSink {
 public:
  void AddLog(std::string_view line) override { log_.emplace_back(line); }
  void SetStatus(int panel, std::string_view text) override {
    if (panel >= 1 && panel <= 3)
      status_[panel - 1] = text;
  }
  void SetTotalCount(int64_t count) override { total_ = count; }
  void SetCurrentCount(int64_t count) override { current_ = count; }

  const std::vector<std::string>& log() const { return log_; }
  const std::string& status(int panel) const { return status_[panel - 1]; }
  int64_t total() const { return total_; }
  int64_t current() const { return current_; }

 private:
  std::vector<std::string> log_;
  std::string status_[3];
  int64_t total_ = 0;
  int64_t current_ = 0;
};

}  // namespace turfline
