#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "database/ReadStructure.h"

// TIndexBatch: the index steps of one read pass with the new lines held back. Inserting every new key
// into the sorted index file moves the file's tail each time, which on a database of a few million
// lines turns a day's import into hours. The batch answers lookups from the index file and from the
// lines it holds, and merges the held lines into each index once, at the end of the pass, through a
// temporary file and a rename (or, when every new key sorts after the last line, by a synced append).
// The files and the answers are the same as with insertion one by one.
//
// The by-horse and horse-master indexes are the exception: a day's runners and new horses are spread
// through all of SE.IDX and UM.IDX, so their new lines are appended to the reader's delta of the index
// (synced) and go into the index only when the delta would outgrow max(min_delta_lines, 2 % of the
// index's lines): then the delta and the new lines are merged into the index in one rewrite, after which
// the delta is emptied.
//
// Crash safety: a held line only ever points at a record already written, and the index file changes
// only by the rename, after the data files were synced. A crash before the merge leaves records at the
// end of the data files that no line names; the record numbers handed out come from the data file
// sizes (and the reconciled runner counters), so such a record's slot is never given to another key.
namespace turfline {

class TIndexBatch {
 public:
  explicit TIndexBatch(TReadStructure& reader) : reader_(reader) {}

  // The index step of a record: 0 not indexed (drop it), 1 key absent (the caller writes the record
  // and calls Add with its number), 2 key present with its record number, -900 refused (logged with the
  // place text, e.g. "FormMain - SetIndexRA"). SE and SD: a runner found under another horse number
  // takes the new horse number in its line at the commit, as the index step does.
  int Lookup(IndexKind kind, std::string_view record, int64_t& number);
  // REQUIRES: Lookup answered 1 for this record.
  void Add(IndexKind kind, std::string_view record, int64_t number);
  // The race's record number in RA.IDX or among the held lines; -1 when absent.
  int64_t FindRA(std::string_view race_key);

  // Merges the held lines into their index files and saves the runner counters. 0, or -900 (logged)
  // when an index could not be replaced; its held lines are then dropped, and the next import of the
  // same data (the timestamps do not advance) writes them again.
  int Commit();
  bool empty() const;
  // Forgets the held lines (their records did not reach the disk); the counters stay ahead.
  void Drop();
  // The smallest delta size that forces a merge into its index (65536 lines unless set).
  void set_min_delta_lines(int64_t lines) { min_delta_lines_ = lines; }

 private:
  struct Held {
    std::string line_key;  // the line without its record number and CR LF
    int64_t number;
  };
  // Match key (runners: without the horse number) -> held line.
  using HeldLines = std::map<std::string, Held>;

  int MergeIndex(IndexKind kind, HeldLines& held);
  // Syncs the appended index files together: 0, or -900 (logged).
  int SyncAppends();
  int CommitThroughDelta(IndexKind kind, const std::vector<std::string>& new_lines);
  std::error_code StreamMerge(const char* place, const std::string& path, size_t line_length,
                              size_t key_length, const std::vector<std::string>& new_lines);
  int Refuse(const char* place, std::string_view details, std::string_view message, std::string_view record);

  TReadStructure& reader_;
  // Index files a merge appended to, synced together once every merge of the commit is written.
  struct Unsynced {
    const char* place;
    std::string path;
    std::unique_ptr<IFile> file;
  };
  std::vector<Unsynced> unsynced_;
  HeldLines held_[5];
  // Runners found in SE.IDX / SD.IDX (indexes 1 and 2 of IndexKind; 0 unused): match key -> the latest
  // record, whose horse number the line takes at the commit.
  std::map<std::string, std::string> renumbered_[3];
  int64_t min_delta_lines_ = 65536;
};

}  // namespace turfline
