/*
 * Turns the import driver's callbacks into progress lines. A non-empty status on panel 2 marks a
 * dataspec in work, and SetTotalCount then starts the read phase. The read line counts the records
 * of finished files plus those read so far in the current file.
 */
#include "app/cli/ConsoleImportSink.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace turfline::cli {

void ConsoleImportSink::AddLog(std::string_view line) {
  progress_.Line(line);
  log.emplace_back(line);
}

void ConsoleImportSink::SetStatus(int panel, std::string_view text) {
  if (panel == 2) {
    working_ = !text.empty();
    reading_ = false;
  }
}

void ConsoleImportSink::SetDownloadBar(int64_t maximum, int64_t position) {
  if (working_)
    progress_.Show("download", "download: " + CountText(position, maximum, "files"),
                   maximum > 0 && position >= maximum);
}

void ConsoleImportSink::SetReadBar(int64_t maximum, int64_t position) {
  read_maximum_ = maximum;
  read_position_ = position;
  ShowRead();
}

void ConsoleImportSink::SetTotalCount(int64_t count) {
  reading_ = working_;  // the read loop starts its counts at 0
  records_done_ = count;
  records_in_file_ = 0;
  ShowRead();
}

void ConsoleImportSink::SetCurrentCount(int64_t count) {
  records_in_file_ = count;
  // The read line is rewritten only at multiples of 4096 records (0, 4096, 8192 …), not once per
  // record.
  if (count % kRecordsPerUpdate == 0)
    ShowRead();
}

void ConsoleImportSink::Sleep(int milliseconds) {
  // The wait is capped at poll_ms_: a request for 1000 ms with a poll of 200 sleeps 200 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, poll_ms_)));
}

void ConsoleImportSink::ShowRead() {
  if (!reading_)
    return;
  const int64_t percent = read_maximum_ > 0 ? read_position_ * 100 / read_maximum_ : 0;
  progress_.Show("read",
                 "read: " + std::to_string(percent) + "%, " +
                     std::to_string(records_done_ + records_in_file_) + " records",
                 read_maximum_ > 0 && read_position_ >= read_maximum_);
}

}  // namespace turfline::cli
