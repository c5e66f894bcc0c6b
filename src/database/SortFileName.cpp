#include "database/SortFileName.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "database/Rbtree.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"

namespace turfline {

namespace {

constexpr std::string_view kPlace = "ClassSortFileName - SortFile";

// The tree of a data folder and the rebuild flag it sets; the first folder text found in the path wins.
struct FolderRule {
  const char* folder;
  std::unique_ptr<TRbtree> (*make)();
  bool TConfig::*flag;  // null: no index (odds files)
};

template <class Tree>
std::unique_ptr<TRbtree> Make() {
  return std::make_unique<Tree>();
}

const FolderRule kRules[] = {
    {"Data/UM/", Make<TRbtreeUM>, &TConfig::UMImportFlg},
    {"Data/HR/", Make<TRbtreeHR>, &TConfig::HRImportFlg},
    {"Data/O1/", Make<TRbtreeO1>, nullptr},
    {"Data/O2/", Make<TRbtreeO2>, nullptr},
    {"Data/O3/", Make<TRbtreeO3>, nullptr},
    {"Data/O4/", Make<TRbtreeO4>, nullptr},
    {"Data/O5/", Make<TRbtreeO5>, nullptr},
    {"Data/O6/", Make<TRbtreeO6>, nullptr},
    {"Data/RA/", Make<TRbtreeRA>, &TConfig::RAImportFlg},
    {"Data/SE/", Make<TRbtreeSE>, &TConfig::SEImportFlg},
    {"Data/SD/", Make<TRbtreeSD>, &TConfig::SDImportFlg},
};

// Inside the program's Data folder, with no "." or ".." step that could lead out of it.
bool IsDataFile(const std::string& program_folder, const std::string& path) {
  const std::string data = JoinPath(program_folder, "Data") + "/";
  if (path.compare(0, data.size(), data) != 0)
    return false;
  size_t start = data.size();
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    std::string_view step(path.data() + start, end - start);
    if (step.empty() || step == "." || step == "..")
      return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

TSortFileName::TSortFileName(TReadStructure& reader, IUserDialogs& dialogs)
    : reader_(reader), dialogs_(dialogs) {}

std::string TSortFileName::PendingListPath() const {
  return JoinPath(reader_.program_folder(), "Temp/SortRefuge.dat");
}

void TSortFileName::AddSortFileName(const std::string& path) {
  try {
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
  if (ReadWholeFile(fs, path, contents))
    return;
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos)
      end = contents.size();
    std::string line = contents.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
      files_.push_back(Cp932ToUtf8(line));
    start = end + 1;
  }
}

void TSortFileName::WritePendingList(const std::vector<std::string>& paths) {
  IFileSystem& fs = reader_.fs();
  const std::string path = PendingListPath();
  std::string contents;
  for (const std::string& file : paths)
    contents += Utf8ToCp932(file) + "\r\n";
  std::error_code ec = fs.CreateDirectories(ParentPath(path));
  if (!ec)
    ec = WriteFileAtomically(fs, path, contents);
  if (ec)
    reader_.log().LogError(result::kFailed, "ClassSortFileName - SavePendingSorts", path, ec.message());
}

void TSortFileName::SavePendingSorts(size_t from) {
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
  if (!IsDataFile(reader_.program_folder(), path)) {
    reader_.log().LogError(result::kFailed, kPlace, path, "Data フォルダの外のファイルはソートしません");
    return result::kFailed;
  }
  for (const FolderRule& rule : kRules) {
    if (path.find(rule.folder) == std::string::npos)
      continue;
    std::unique_ptr<TRbtree> tree = rule.make();
    if (std::error_code ec = tree->Rewrite(reader_.fs(), path)) {
      reader_.log().LogError(result::kFailed, kPlace, path, ec.message());
      return result::kFailed;
    }
    if (setup_mode_ && rule.flag != nullptr)
      reader_.config().*rule.flag = true;
    return result::kOk;
  }
  return result::kOk;
}

void TSortFileName::SortAll(IProgressSink& sink, const ICancelQuery& caller, bool setup_mode) {
  if (files_.empty())
    return;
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
      std::vector<std::string> pending = failed;
      pending.insert(pending.end(), files_.begin() + static_cast<std::ptrdiff_t>(i), files_.end());
      WritePendingList(pending);
      return;
    }
    if (reader_.fs().Exists(path) && SortFile(path) != result::kOk)
      failed.push_back(path);
    sink.ProcessMessages();
  }
  if (failed.empty()) {
    FinishSorts();
  } else {
    WritePendingList(failed);
    files_.clear();
  }
  sink.AddLog("> ソート終了");
}

}  // namespace turfline
