/*
 * Each box is appended to a list and answered from the front of a scripted queue, all under one
 * mutex, so a job thread and the window thread can interleave calls.
 */
#include "foundation/UserDialogs.h"

namespace turfline {

DialogAnswer RecordingUserDialogs::Show(DialogKind kind, std::string_view text, DialogButtons buttons) {
  const std::lock_guard lock(mutex_);
  shown_.push_back(Shown{kind, std::string(text), buttons});
  if (!answers_.empty()) {
    DialogAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  // With the queue empty, a yes/no box answers Yes and any other answers OK.
  return buttons == DialogButtons::kYesNo || buttons == DialogButtons::kYesNoCancel ? DialogAnswer::kYes
                                                                                    : DialogAnswer::kOk;
}

void RecordingUserDialogs::QueueAnswer(DialogAnswer answer) {
  const std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<RecordingUserDialogs::Shown> RecordingUserDialogs::shown() const {
  const std::lock_guard lock(mutex_);
  return shown_;
}

void RecordingUserDialogs::Clear() {
  const std::lock_guard lock(mutex_);
  // Queued answers are kept for later boxes.
  shown_.clear();
}

}  // namespace turfline
