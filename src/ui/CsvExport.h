#pragma once

#include <QString>
#include <functional>
#include <string>
#include <system_error>

#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"

class QWidget;

// The CSV出力 button of a window: the save dialog (or the chooser a test gives), the file written by
// write, then the box that says where it was saved, or on failure the error logged and the box that
// says which file could not be saved.
namespace turfline {

struct CsvExport {
  std::string home;         // the dialog starts in the program folder
  std::string file_name;    // proposed name
  std::string window_name;  // the place of the log entries: "投票履歴", "バックテスト"
  IFileSystem& fs;
  TErrorLog& log;
  IUserDialogs& dialogs;
  std::function<QString()> choose_path;  // null: the save dialog; an empty answer cancels
};

void ExportCsv(QWidget* window, const CsvExport& where,
               const std::function<std::error_code(IFileSystem& fs, const std::string& path)>& write);

}  // namespace turfline
