#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"
#include "platform/BettingRecord.h"
#include "voting/VoteJournal.h"
#include "voting/VoteResult.h"

// Vote logs: every ticket line a betting service accepted becomes one comma-text line in a small file
// per second of voting (TohyoLog/ipat<yymmddhhnnss>.log, nar…), appended and synced before the vote goes
// on; a block is journaled before it is sent (VoteJournal.h), so a crash cannot lose what was bought;
// ConvertVoteLogs later files the lines into one history file per race day and kind. Lines are ASCII (the
// only text is the masked INET-ID), so they are written without conversion.
namespace turfline {

// Comma text: items joined by ","; an item holding a blank, a comma or a double quote is quoted with
// double quotes doubled inside. Split reads quoted items back and never fails.
std::vector<std::string> SplitCommaText(std::string_view line);
std::string JoinCommaText(const std::vector<std::string>& items);

// The central codes of a local bet type and method; a code outside the tables stays as it is.
char CentralBetTypeOfLocal(char local_bet_type);
char CentralMethodOfLocal(char local_method);

// The fifteen items of a log line. REQUIRES: a 72-character central or 90-character local ticket line.
std::vector<std::string> IpatLogItems(std::string_view ticket, std::string_view race_date,
                                      const DateTime& now, std::string_view inet_id, int slot);
std::vector<std::string> RakutenLogItems(std::string_view ticket, std::string_view race_date,
                                         const DateTime& now);

class TVoteLogWriter {
 public:
  // folder: the program's TohyoLog folder. record: what the service says it accepted, for blocks an
  // earlier vote left unknown (none: they wait).
  TVoteLogWriter(std::string folder, IFileSystem& fs, const IClock& clock, TErrorLog& log,
                 IUserDialogs& dialogs, IBettingRecord* record = nullptr);

  // Settles the blocks earlier votes left unknown (ResolvePendingVotes): 0, or -999 when sending must wait.
  int SettlePending();

  // Before block `block` is sent: the log lines of its ticket lines are journaled and synced. False
  // (logged) when they could not be: the block must not be sent.
  bool BeginIpatBlock(int block, std::span<const std::string> lines, std::string_view race_date,
                      std::string_view inet_id, int slot);
  bool BeginRakutenBlock(int block, std::string_view race_date, std::span<const std::string> lines);

  // After the service answered: a line for every ticket line of block `block` whose status character is
  // "0" goes to the log, synced, and the journal goes. False when the lines could not be made durable:
  // then the journal keeps them as the recovery record, the error log holds them and the amount, and a
  // box tells the user what was bought and where it is recorded.
  bool WriteIpatVoteLog(const TohyoKekkaWork& result, int block, std::span<const std::string> lines,
                        std::string_view race_date, std::string_view inet_id, int slot);
  bool WriteRakutenVoteLog(const TohyoKekkaWork& result, int block, std::string_view race_date,
                           std::span<const std::string> lines);
  // The service bought nothing of the block: its journal goes.
  void DropBlock();

 private:
  bool Begin(std::string_view prefix, std::vector<std::string> log_lines, const char* place);
  bool Finish(const TohyoKekkaWork& result, const char* place);

  std::string folder_;
  IFileSystem& fs_;
  const IClock& clock_;
  TErrorLog& log_;
  IUserDialogs& dialogs_;
  IBettingRecord* record_;
  std::string journal_;  // the open block's journal; empty when none is open
  PendingBlock block_;
};

// Files every line of the vote logs in folder (TohyoLog) into TohyoLog/<yyyy>/<mm>/skjra<yyyymmdd>.txt,
// sknar… or skwin5…, then deletes the log. Each line is filed exactly once even when a run is cut off:
// a progress record (convert.progress) names the log, the line and the target of the run being
// appended and the target's line count before it; the next run files that log first, cuts the target
// back to that count and appends the run again. A damaged record is renamed aside
// (convert.progress.damaged-<time>) and logged, and the log that was being filed resumes after the
// lines the day files already end with. A line whose race date is not eight digits is logged and
// appended whole to TohyoLog/unfiled.txt before its log is deleted. 0, or -999 when a file could not be
// written (the log is kept and filed later).
int ConvertVoteLogs(const std::string& folder, IFileSystem& fs, TErrorLog& log);

// The file in TohyoLog that keeps the log lines that could not be filed, and how many it holds.
inline constexpr std::string_view kUnfiledName = "unfiled.txt";
size_t CountUnfiledLines(const std::string& folder, IFileSystem& fs);

}  // namespace turfline
