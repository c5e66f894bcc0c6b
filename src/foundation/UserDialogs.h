#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Every message box reaches the user through this port, word for word. The window layer shows real
// boxes; tests and the command line record what would have been shown and answer from a script.
namespace turfline {

enum class DialogKind { kPlain, kInformation, kWarning, kError, kConfirmation };
enum class DialogButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class DialogAnswer { kOk, kCancel, kYes, kNo };

class IUserDialogs {
 public:
  virtual ~IUserDialogs() = default;
  // text is UTF-8 and shown exactly as given; returns the button the user pressed.
  virtual DialogAnswer Show(DialogKind kind, std::string_view text, DialogButtons buttons) = 0;
  // The hourglass cursor of long operations.
  virtual void SetBusyCursor(bool busy) = 0;
};

// Records every box; answers from a queue, or with the first button when the queue is empty.
class RecordingUserDialogs final : public IUserDialogs {
 public:
  struct Shown {
    DialogKind kind;
    std::string text;
    DialogButtons buttons;
  };

  DialogAnswer Show(DialogKind kind, std::string_view text, DialogButtons buttons) override;
  void SetBusyCursor(bool busy) override { busy_ = busy; }

  // A job's thread may ask while the window thread looks: each of these is whole.
  void QueueAnswer(DialogAnswer answer);
  std::vector<Shown> shown() const;
  void Clear();
  bool busy() const { return busy_; }

 private:
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  std::deque<DialogAnswer> answers_;
  std::atomic<bool> busy_ = false;
};

}  // namespace turfline
