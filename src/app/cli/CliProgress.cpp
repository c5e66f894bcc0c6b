#include "app/cli/CliProgress.h"

#include <unistd.h>

#include <iostream>

#include "foundation/Text.h"

namespace turfline::cli {

CliProgress::CliProgress(std::ostream& err, bool live, std::chrono::milliseconds interval)
    : err_(err), live_(live), interval_(interval) {}

CliProgress CliProgress::ForStderr() {
  return CliProgress(std::cerr, isatty(STDERR_FILENO) != 0, std::chrono::seconds(3));
}

CliProgress::~CliProgress() {
  Finish();
}

void CliProgress::Show(const std::string& phase, const std::string& text, bool complete) {
  if (text == shown_)
    return;
  const auto now = std::chrono::steady_clock::now();
  const bool new_phase = phase != phase_;
  phase_ = phase;
  if (live_) {
    // "\r" and clearing to the end of the line rewrite the line in place.
    err_ << '\r' << text << "\x1b[K" << std::flush;
    live_line_open_ = true;
  } else if (new_phase || complete || now - last_ >= interval_) {
    err_ << text << '\n' << std::flush;
  } else {
    return;
  }
  shown_ = text;
  last_ = now;
}

void CliProgress::Line(std::string_view line) {
  if (live_line_open_) {
    err_ << "\r\x1b[K" << line << '\n' << '\r' << shown_ << "\x1b[K" << std::flush;
    return;
  }
  err_ << line << '\n' << std::flush;
}

void CliProgress::Finish() {
  if (live_line_open_)
    err_ << '\n' << std::flush;
  live_line_open_ = false;
}

std::string CountText(int64_t position, int64_t maximum, std::string_view unit) {
  std::string text = std::to_string(position);
  if (maximum > 0)
    text += "/" + std::to_string(maximum);
  if (!unit.empty())
    text.append(" ").append(unit);
  if (maximum > 0)
    text += " (" + std::to_string(position * 100 / maximum) + "%)";
  return text;
}

void ConsoleProgressSink::SetStatus(int panel, std::string_view text) {
  if (panel != 2 || text.empty())
    return;
  status_ = text;
  // The index builder ends its texts with a count "n/total)": the text before the count is the phase.
  const size_t slash = status_.rfind('/');
  if (slash != std::string::npos && status_.back() == ')') {
    size_t start = slash;
    while (start > 0 && status_[start - 1] >= '0' && status_[start - 1] <= '9')
      --start;
    const auto done = ParseInteger(std::string_view(status_).substr(start, slash - start));
    const auto total = ParseInteger(std::string_view(status_).substr(slash + 1, status_.size() - slash - 2));
    if (start < slash && done && total && *total > 0) {
      progress_.Show(status_.substr(0, start), status_ + " " + std::to_string(*done * 100 / *total) + "%",
                     *done == *total);
      return;
    }
  }
  // A text without a count (the sorter names each file) shows only as often as the interval lets it.
  progress_.Show(std::string(), status_, false);
}

void ConsoleProgressSink::SetCurrentCount(int64_t count) {
  // The file sorter counts its files against the total it set first.
  if (total_ > 0)
    progress_.Show("count", status_ + " " + CountText(count, total_), count == total_);
}

}  // namespace turfline::cli
