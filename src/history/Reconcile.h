#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "history/HistoryPeriod.h"
#include "platform/BettingRecord.h"
#include "voting/VoteJournal.h"

// The reconciliation of what the betting service accepted with the vote history, ticket by ticket:
// copies accepted and filed, accepted but not filed (and where they wait), filed but never accepted.
// The same for the CLI's reconcile and the history window's 照合 button.
namespace turfline {

struct ReconcileEntry {
  std::string race_date;  // yyyymmdd
  std::string course;
  int race_number = 0;
  std::string ticket;  // the history's ticket text ("馬連  1-2")
  int64_t units = 0;   // of 100 yen, per combination
  int64_t yen_per_copy = 0;
  int64_t accepted = 0;                  // copies the service accepted
  int64_t filed = 0;                     // copies in the history day files
  std::map<LinePlace, int64_t> waiting;  // copies kept elsewhere (vote log, journal, unfiled file)

  int64_t matched() const { return std::min(accepted, filed); }
  // Accepted, not filed.
  int64_t not_filed() const { return std::max<int64_t>(accepted - filed, 0); }
  // Filed, or waiting to be, without the service having accepted them.
  int64_t not_accepted() const;
  // Accepted, not filed and kept nowhere.
  int64_t lost() const;
  bool agrees() const { return not_filed() == 0 && not_accepted() == 0; }
};

struct ReconcileReport {
  std::vector<ReconcileEntry> entries;  // by race, then ticket
  int64_t accepted_yen = 0;
  int64_t filed_yen = 0;
  int64_t not_filed_yen = 0;
  int64_t not_accepted_yen = 0;
  bool agrees() const { return not_filed_yen == 0 && not_accepted_yen == 0; }
};

// Settles pending blocks and files the vote logs first (as the history does), then compares the tickets
// of the races in period. 0, or the record's code when the service cannot say what it accepted.
int Reconcile(const std::string& program_folder, IFileSystem& fs, TErrorLog& log, IBettingRecord& record,
              const HistoryPeriod& period, ReconcileReport& report);

// The report as a text table: one row per ticket that does not agree, then the totals.
std::string ReconcileTable(const ReconcileReport& report);

}  // namespace turfline
