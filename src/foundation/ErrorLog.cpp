/*
 * Collects time-stamped log lines under a mutex and writes them as Shift-JIS with CR LF on Flush.
 * The constructor decides how Flush writes. It can load the day's existing file into the lines, so
 * that a later rewrite keeps it. If that file exists but cannot be read, it marks it instead, and
 * Flush then only appends this run's new lines.
 */
#include "foundation/ErrorLog.h"

#include "foundation/ShiftJis.h"
#include "foundation/Text.h"

namespace turfline {

TErrorLog::TErrorLog(std::string log_folder, bool log_output, IFileSystem& fs, const IClock& clock,
                     IUserDialogs& dialogs)
    : fs_(fs),
      clock_(clock),
      dialogs_(dialogs),
      file_name_(JoinPath(log_folder, "Log" + FormatYmd(clock.Now()) + ".txt")),
      must_save_(log_output) {
  // With logging off nothing is loaded, and must_save_ stays false until an error entry arrives.
  if (!log_output || !fs_.Exists(file_name_))
    return;
  std::string contents;
  if (ReadWholeFile(fs_, file_name_, contents)) {
    earlier_file_unread_ = true;
    return;
  }
  ForEachLine(Cp932ToUtf8(contents), [this](std::string_view line) { lines_.emplace_back(line); });
}

TErrorLog::~TErrorLog() {
  Flush();
}

void TErrorLog::Append(std::string_view text, bool error) {
  // The time stamp and text are built before locking; only the push holds the mutex.
  std::string line = FormatDateTimeText(clock_.Now());
  line += ' ';
  line += text;
  const std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
  if (error)
    must_save_ = true;
}

std::vector<std::string> TErrorLog::lines() const {
  const std::lock_guard lock(mutex_);
  return lines_;
}

void TErrorLog::AddLine(std::string_view text) {
  Append(text, false);
}

void TErrorLog::AddInfo(std::string_view place, std::string_view text) {
  std::string line = "[";
  line += place;
  line += "] ";
  line += text;
  Append(line, false);
}

std::string TErrorLog::ErrorEntryText(int code, std::string_view place, std::string_view details,
                                      std::string_view message) {
  std::string text = "エラー : " + std::to_string(code) + "\r\n";
  text += "処理 : ";
  text += place;
  text += "\r\n内容 : ";
  text += message;
  text += "\r\n詳細 : ";
  text += details;
  return text;
}

void TErrorLog::ReportError(int code, std::string_view place, std::string_view details,
                            std::string_view message) {
  std::string text = ErrorEntryText(code, place, details, message);
  // The box is shown before Append takes the lock, so the window thread can still log while it is
  // open.
  if (show_dialogs_) {
    dialogs_.SetBusyCursor(false);
    dialogs_.Show(DialogKind::kError, text, DialogButtons::kOk);
  }
  Append(text, true);
}

void TErrorLog::LogError(int code, std::string_view place, std::string_view details,
                         std::string_view message) {
  Append(ErrorEntryText(code, place, details, message), true);
}

std::error_code TErrorLog::Flush() {
  const std::lock_guard lock(mutex_);
  if (!must_save_)
    return {};
  auto text_of = [this](size_t first) {
    std::string text;
    for (size_t i = first; i < lines_.size(); ++i) {
      text += lines_[i];
      text += "\r\n";
    }
    return Utf8ToCp932(text);
  };
  if (auto ec = fs_.CreateDirectories(ParentPath(file_name_)))
    return ec;
  // Replace mode rewrites every line each time, so repeated Flush calls stay consistent.
  if (!earlier_file_unread_)
    return WriteFileAtomically(fs_, file_name_, text_of(0));
  std::unique_ptr<IFile> file;
  if (auto ec = fs_.Open(file_name_, OpenMode::kReadWrite, file))
    return ec;
  // Only the lines since the last append are written, and appended_lines_ advances after Sync, so
  // a failed append is retried with the same lines.
  if (auto ec = file->Append(text_of(appended_lines_)))
    return ec;
  if (auto ec = file->Sync())
    return ec;
  appended_lines_ = lines_.size();
  return {};
}

}  // namespace turfline
