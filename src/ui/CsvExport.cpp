/*
 * Runs a window's CSV export: it takes a path from the chooser a test supplies or from the save
 * dialog, hands it to the caller's write callback, then logs and reports the outcome in a box. An
 * empty path ends the export silently, with nothing logged. A failing write logs an error and
 * shows an error box naming the file, and skips the info log and the success box.
 */
#include "ui/CsvExport.h"

#include <QFileDialog>

#include "foundation/ResultCodes.h"
#include "ui/QtUserDialogs.h"

namespace turfline {

void ExportCsv(QWidget* window, const CsvExport& where,
               const std::function<std::error_code(IFileSystem& fs, const std::string& path)>& write) {
  const QString chosen = where.choose_path
                             ? where.choose_path()
                             : QFileDialog::getSaveFileName(window, QStringLiteral("CSV出力"),
                                                            ToQt(JoinPath(where.home, where.file_name)),
                                                            QStringLiteral("CSV (*.csv)"));
  if (chosen.isEmpty())
    return;
  const std::string path = FromQt(chosen);
  if (std::error_code ec = write(where.fs, path)) {
    where.log.LogError(result::kFailed, where.window_name + " - CSV出力", "ファイル = " + path, ec.message());
    where.dialogs.Show(DialogKind::kError,
                       "CSVファイルを保存できませんでした\r\n" + path + "\r\n" + ec.message(),
                       DialogButtons::kOk);
    return;
  }
  where.log.AddInfo(where.window_name, "CSV出力 = " + path);
  // The user chose the folder in a dialog that is gone now: the box says where the file went.
  where.dialogs.Show(DialogKind::kInformation, "CSVファイルを保存しました\r\n" + path, DialogButtons::kOk);
}

}  // namespace turfline
