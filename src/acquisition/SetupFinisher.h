#pragma once

#include "acquisition/ImportDriver.h"
#include "database/MakeIndex.h"
#include "database/ReadStructure.h"
#include "database/SortFileName.h"

// The set-up kind's work around its read loop: the file sorter's pending list before it, the sort and
// the index rebuild after it. Sorting renumbers the records of a file, so before the first file is
// rewritten the rebuild flags of every listed file and the list itself are saved: a run that stops at
// any point leaves the flags and the list that make the next run finish the job (Recover) before it
// reads a single index line.
namespace turfline {

class TSetupFinisher final : public ISetupFinisher {
 public:
  TSetupFinisher(TReadStructure& reader, TSortFileName& sorter, TMakeIndex& builder)
      : reader_(reader), sorter_(sorter), builder_(builder) {}

  void PrepareSorts() override;
  void SortAndRebuild(IProgressSink& sink, const ICancelQuery& caller) override;
  void Recover(IProgressSink& sink, const ICancelQuery& caller) override;

 private:
  TReadStructure& reader_;
  TSortFileName& sorter_;
  TMakeIndex& builder_;
};

}  // namespace turfline
