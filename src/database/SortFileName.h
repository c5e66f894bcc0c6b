#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "database/Progress.h"
#include "database/ReadStructure.h"
#include "foundation/UserDialogs.h"

// TSortFileName: the file sorter of the set-up import. The import names every data file it appended to;
// afterwards SortAll rewrites each in key order with one record per key (TRbtree) and sets the rebuild
// flag of its index. Files an interrupted run did not reach are kept in Temp/SortRefuge.dat for the
// next run. Belongs to one import window; single-threaded.
namespace turfline {

class TSortFileName {
 public:
  // The program folder, file system, settings (rebuild flags) and error log come from reader.
  TSortFileName(TReadStructure& reader, IUserDialogs& dialogs);

  // Appends path unless it is already listed (exact text).
  void AddSortFileName(const std::string& path);
  void ResetSortList() { files_.clear(); }
  // Appends every line of the pending list file, when it exists.
  void LoadPendingSorts();
  // Sorts every listed file; on cancel the files not yet sorted go to the pending list. setup_mode: the
  // calling import runs in set-up mode (only then are rebuild flags set).
  void SortAll(IProgressSink& sink, const ICancelQuery& caller, bool setup_mode);
  // Rewrites one file by the record type of the folder it is in directly under Data/; other paths, and any
  // path outside the program's Data folder, are left alone. In set-up mode the folder's rebuild flag is set,
  // also when the rewrite fails. 0, or -900 when the rewrite failed (the file is then unchanged).
  int SortFile(const std::string& path);
  // Sets the rebuild flag of every listed file's index at once (sorting in set-up mode sets them file by
  // file), so that flags saved before the first rewrite cover a crash in any later one.
  void FlagRebuilds();
  // Writes the list entries from `from` to the end as the pending list, replacing it.
  void SavePendingSorts(size_t from);
  // Empties the list and deletes the pending list file.
  void FinishSorts();

  const std::vector<std::string>& files() const { return files_; }
  std::string PendingListPath() const;

 private:
  void WritePendingList(const std::vector<std::string>& paths);

  TReadStructure& reader_;
  IUserDialogs& dialogs_;
  std::vector<std::string> files_;
  bool setup_mode_ = false;
};

}  // namespace turfline
