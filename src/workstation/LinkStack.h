#pragma once

#include <functional>
#include <memory>

#include "acquisition/ImportDriver.h"
#include "acquisition/RealtimeFetch.h"
#include "acquisition/RecordTables.h"
#include "acquisition/SetupFinisher.h"
#include "database/MakeIndex.h"
#include "database/SortFileName.h"

// One racing kind's data-link stack over the open database: the link, the file sorter, the record
// tables, the index builder, the set-up finisher, the import driver and the real-time fetch, put together
// in this one place for the desktop, the command line and the tests. Everything passed in must outlive
// the stack.
namespace turfline {

struct LinkStackServices {
  TConfig& config;
  TErrorLog& log;
  IUserDialogs& dialogs;
  IFileSystem& fs;
  TReadStructure& reader;
  IImportSink& sink;
  // The pause after a batch of flash files; null: none.
  std::function<void(int milliseconds)> sleep;
};

class TLinkStack {
 public:
  // REQUIRES: link is not null.
  TLinkStack(bool local, std::unique_ptr<IDataLink> link, LinkStackServices services);
  // Over the link the settings name for the kind; null when there is none (no feed folder).
  static std::unique_ptr<TLinkStack> Create(bool local, LinkStackServices services);

  IDataLink& link() { return *link_; }
  TRecordTables& tables() { return *tables_; }
  TImportDriver& driver() { return driver_; }
  TRealtimeFetch& fetch() { return fetch_; }

 private:
  std::unique_ptr<IDataLink> link_;
  TSortFileName sorter_;
  TMakeIndex builder_;
  std::unique_ptr<TRecordTables> tables_;
  TSetupFinisher finisher_;
  TImportDriver driver_;
  TRealtimeFetch fetch_;
};

}  // namespace turfline
