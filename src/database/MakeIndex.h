#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/Progress.h"
#include "database/ReadStructure.h"

// TMakeIndex: the index builder. For every index whose rebuild flag is set (RAImportFlg, SEImportFlg,
// SDImportFlg, HRImportFlg, UMImportFlg) it rebuilds the index and, for the runner folders, the record
// counters from the data files, then clears the flag. A cancelled or failed rebuild keeps its flag, so it
// is repeated the next time. Works through the reader, which keeps its indexes open; single-threaded.
namespace turfline {

class TMakeIndex {
 public:
  explicit TMakeIndex(TReadStructure& reader) : reader_(reader) {}

  // Rebuilds the flagged indexes in the order RA, SE, SD, HR, UM. Answers 0 (also when cancelled; the
  // flags tell what is left), -900 when a data file could not be read or an index not written (logged;
  // that index and its flag stay as they were, the others are still rebuilt), or -999 after an unexpected
  // failure (logged).
  int RebuildIndexes(IProgressSink& sink, const ICancelQuery& caller);
  // The caller's cancel request, during RebuildIndexes.
  bool IsCancelled() const { return caller_ != nullptr && caller_->IsCancelled(); }

 private:
  struct RecordIndex;
  struct RunnerIndex;
  // False when the index could not be rebuilt (logged); a cancel is not a failure.
  bool RebuildRecordIndex(const RecordIndex& index);
  bool RebuildRunnerIndex(const RunnerIndex& index);
  bool Failed(IndexKind kind, const std::error_code& ec);
  // Reads the fixed-length records of a data file in order: no error when all were read,
  // operation_canceled when the caller cancelled, else the read error (a short read is io_error).
  template <class OnRecord>
  std::error_code ReadRecords(IFile& file, int record_length, const char* progress,
                              const OnRecord& on_record);

  TReadStructure& reader_;
  IProgressSink* sink_ = nullptr;
  const ICancelQuery* caller_ = nullptr;
};

// The positions of runner index lines (37 bytes each, by horse or by race) in ascending order of their
// 24-character key, one line per runner whatever its horse number (the last one given), found without
// building a tree, which is several times faster for the millions of lines of a rebuild.
std::vector<uint32_t> SortRunnerLines(std::string_view lines, bool by_horse);

// The two choices of the index rebuild window "インデックス再作成" (both ticked when it opens).
struct IndexRemakeChoices {
  bool race = true;  // chkSetupRACE "レース情報": the race, runner and payout indexes
  bool diff = true;  // chkSetupDIFF "蓄積情報": the horse-master index
};

// The work of the window's "実行" button (btnExecClick): sets the rebuild flags of the ticked choices and
// runs the builder with the window as caller. Answers what RebuildIndexes answers.
int ExecIndexRemake(const IndexRemakeChoices& choices, TConfig& config, TMakeIndex& builder,
                    IProgressSink& sink, const ICancelQuery& caller);

}  // namespace turfline
