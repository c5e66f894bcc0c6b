/*
 * Collects paths of data files the import appended to, and sorts each one by rewriting it through
 * the tree type of its folder under Data/. In setup mode, sorting a file also sets that record
 * type's index-rebuild flag in the config. Paths that are cancelled or fail to sort are saved as
 * Shift-JIS CR LF lines in Temp/SortRefuge.dat; LoadPendingSorts reads that file back into the
 * list on a later run. FinishSorts empties the list and removes the file once every sort has
 * succeeded.
 */
#include "database/SortFileName.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "database/Rbtree.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"
#include "foundation/Text.h"

namespace turfline {

namespace {

constexpr std::string_view kPlace = "ClassSortFileName - SortFile";

// The record type of a data folder (the folder directly under Data) and the rebuild flag it sets.
struct FolderRule {
  const char* folder;
  std::unique_ptr<TRbtree> (*make)();
  // A pointer to a bool member of TConfig, set through reader_.config().*flag.
  bool TConfig::*flag;  // null: no index (odds files)
};

template <class RecordType>
std::unique_ptr<TRbtree> Make() {
  return std::make_unique<RecordType>();
}

// The first rule whose folder prefix matches is used; the prefixes are all distinct.
const FolderRule kRules[] = {
    {"UM/", Make<TRbtreeUM>, &TConfig::UMImportFlg},
    {"HR/", Make<TRbtreeHR>, &TConfig::HRImportFlg},
    {"O1/", Make<TRbtreeO1>, nullptr},
    {"O2/", Make<TRbtreeO2>, nullptr},
    {"O3/", Make<TRbtreeO3>, nullptr},
    {"O4/", Make<TRbtreeO4>, nullptr},
    {"O5/", Make<TRbtreeO5>, nullptr},
    {"O6/", Make<TRbtreeO6>, nullptr},
    {"RA/", Make<TRbtreeRA>, &TConfig::RAImportFlg},
    {"SE/", Make<TRbtreeSE>, &TConfig::SEImportFlg},
    {"SD/", Make<TRbtreeSD>, &TConfig::SDImportFlg},
};

// The path relative to the program's Data folder, or nothing when the path may lead out of it.
std::optional<std::string_view> PathInData(const std::string& program_folder, std::string_view path) {
  // The path must begin with exactly this prefix, and IsSafeRelativePath must accept the rest;
  // otherwise no file is touched.
  const std::string data = JoinPath(program_folder, "Data") + "/";
  if (!path.starts_with(data) || !IsSafeRelativePath(path.substr(data.size())))
    return std::nullopt;
  return path.substr(data.size());
}

// The rule of the folder a path relative to Data/ is in, or null.
const FolderRule* RuleOf(std::string_view relative) {
  for (const FolderRule& rule : kRules) {
    if (relative.starts_with(rule.folder))
      return &rule;
  }
  return nullptr;
}

}  // namespace

TSortFileName::TSortFileName(TReadStructure& reader, IUserDialogs& dialogs)
    : reader_(reader), dialogs_(dialogs) {}

std::string TSortFileName::PendingListPath() const {
  return JoinPath(reader_.program_folder(), "Temp/SortRefuge.dat");
}

void TSortFileName::AddSortFileName(const std::string& path) {
  try {
    // Duplicates are skipped, so a file appended to many times is sorted once.
    if (std::find(files_.begin(), files_.end(), path) == files_.end())
      files_.push_back(path);
  } catch (const std::exception&) {
    dialogs_.Show(DialogKind::kError,
                  "例外発生\r\nClassSortFileName - AddSortFileName\r\nファイル名 = " + path,
                  DialogButtons::kOk);
  }
}

void TSortFileName::LoadPendingSorts() {
  IFileSystem& fs = reader_.fs();
  const std::string path = PendingListPath();
  if (!fs.Exists(path))
    return;
  std::string contents;
  // On a read error the list is left as it was.
  if (ReadWholeFile(fs, path, contents))
    return;
  // Lines are converted back to UTF-8, the reverse of WritePendingList, and are added without the
  // duplicate check of AddSortFileName.
  ForEachLine(contents, [this](std::string_view line) {
    if (!line.empty())
      files_.push_back(Cp932ToUtf8(line));
  });
}

void TSortFileName::WritePendingList(const std::vector<std::string>& paths) {
  IFileSystem& fs = reader_.fs();
  const std::string path = PendingListPath();
  std::string contents;
  for (const std::string& file : paths)
    contents += Utf8ToCp932(file) + "\r\n";
  // The Temp folder is created first; any failure is logged and the list is not written.
  std::error_code ec = fs.CreateDirectories(ParentPath(path));
  if (!ec)
    ec = WriteFileAtomically(fs, path, contents);
  if (ec)
    reader_.log().LogError(result::kFailed, "ClassSortFileName - SavePendingSorts", path, ec.message());
}

void TSortFileName::SavePendingSorts(size_t from) {
  // A from past the end is clamped and writes an empty list.
  WritePendingList(std::vector<std::string>(
      files_.begin() + static_cast<std::ptrdiff_t>(std::min(from, files_.size())), files_.end()));
}

void TSortFileName::FinishSorts() {
  files_.clear();
  IFileSystem& fs = reader_.fs();
  if (fs.Exists(PendingListPath()))
    fs.Remove(PendingListPath());
}

int TSortFileName::SortFile(const std::string& path) {
  const std::optional<std::string_view> relative = PathInData(reader_.program_folder(), path);
  if (!relative) {
    // A path outside Data/ is logged and refused without sorting.
    reader_.log().LogError(result::kFailed, kPlace, path, "Data フォルダの外のファイルはソートしません");
    return result::kFailed;
  }
  const FolderRule* rule = RuleOf(*relative);
  // A folder with no rule needs no sort and counts as success.
  if (rule == nullptr)
    return result::kOk;
  // The import appended to the file: its index needs a rebuild whether or not the sort succeeds (the
  // rebuild also indexes a file out of key order).
  if (setup_mode_ && rule->flag != nullptr)
    reader_.config().*rule->flag = true;
  // A fresh tree of the folder's record type rewrites the file; its error is logged.
  if (std::error_code ec = rule->make()->Rewrite(reader_.fs(), path)) {
    reader_.log().LogError(result::kFailed, kPlace, path, ec.message());
    return result::kFailed;
  }
  return result::kOk;
}

void TSortFileName::FlagRebuilds() {
  // Sets the rebuild flag for every listed path that has one, without sorting and whatever the
  // mode.
  for (const std::string& path : files_) {
    const std::optional<std::string_view> relative = PathInData(reader_.program_folder(), path);
    const FolderRule* rule = relative ? RuleOf(*relative) : nullptr;
    if (rule != nullptr && rule->flag != nullptr)
      reader_.config().*rule->flag = true;
  }
}

void TSortFileName::SortAll(IProgressSink& sink, const ICancelQuery& caller, bool setup_mode) {
  if (files_.empty())
    return;
  // A cancel before any work saves the whole list as pending.
  if (caller.IsCancelled()) {
    SavePendingSorts(0);
    return;
  }
  setup_mode_ = setup_mode;
  sink.SetStatus(3, "しばらくお待ちください");
  sink.AddLog("");
  sink.AddLog("> ソート開始");
  sink.SetTotalCount(static_cast<int64_t>(files_.size()));
  // A file whose rewrite failed is still unsorted: it stays pending for the next run.
  std::vector<std::string> failed;
  for (size_t i = 0; i < files_.size(); ++i) {
    const std::string& path = files_[i];
    sink.SetCurrentCount(static_cast<int64_t>(i + 1));
    sink.AddLog("> " + path);
    sink.SetStatus(2, path + "をソート中");
    sink.ProcessMessages();
    if (caller.IsCancelled()) {
      sink.SetStatus(2, "キャンセルボタンが押されました");
      // Pending holds the failed files so far plus the current file and the rest. Example: if
      // files_[1] failed and the cancel comes at i = 3, the list is files_[1], files_[3],
      // files_[4] of five. files_ is left unchanged.
      std::vector<std::string> pending = failed;
      pending.insert(pending.end(), files_.begin() + static_cast<std::ptrdiff_t>(i), files_.end());
      WritePendingList(pending);
      return;
    }
    // A file that no longer exists is skipped and is not counted as failed.
    if (reader_.fs().Exists(path) && SortFile(path) != result::kOk)
      failed.push_back(path);
    sink.ProcessMessages();
  }
  // Only full success removes the pending file; otherwise just the failed paths are written and
  // the list is emptied.
  if (failed.empty()) {
    FinishSorts();
  } else {
    WritePendingList(failed);
    files_.clear();
  }
  sink.AddLog("> ソート終了");
}

}  // namespace turfline
