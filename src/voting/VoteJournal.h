#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "platform/BettingRecord.h"

// Blocks whose outcome is not known yet. Before a block goes to a betting service, the log lines of all
// its ticket lines are written and synced to a journal TohyoLog/pending/<name>.jnl, which names the vote
// log the accepted lines will join and that log's size before. Once they are in the log the journal is
// removed. A journal a crash left behind (or one kept because the log could not be written) is settled
// later: the log is cut back to its size before and the accepted lines appended again, then the journal
// is removed. Wherever a crash falls, each accepted line reaches the vote log exactly once.
namespace turfline {

inline constexpr char kPendingFolder[] = "pending";  // inside TohyoLog

struct PendingBlock {
  std::string log_name;               // the vote log in TohyoLog
  bool attached = true;               // false once the log was cut back while the outcome stayed unknown
  uint64_t log_size = 0;              // the log's size before the block's lines
  std::vector<std::string> lines;     // the log line of every ticket line of the block, in order
  std::optional<std::string> status;  // the service's answer: "0" for each accepted line
};

std::string PendingText(const PendingBlock& block);
bool ParsePendingText(std::string_view text, PendingBlock& block);

// The lines of the block the status accepted, each ending CR LF.
std::string AcceptedLinesOf(const PendingBlock& block);

// Writes the journal at path atomically (its folder made durable too).
std::error_code WritePendingBlock(IFileSystem& fs, const std::string& path, const PendingBlock& block);

// Puts the accepted lines into the block's log: cuts the log back to its size before, appends (after a
// line end when the log's last line was cut off), syncs; the journal at path is removed afterwards.
std::error_code FilePendingBlock(IFileSystem& fs, const std::string& folder, const std::string& path,
                                 const PendingBlock& block);

// The identity of a ticket for matching copies: race date, course, race, bet type, method, selections,
// multi flag and units (items 6 to 13 of a log or history line).
std::string TicketKeyOf(const std::vector<std::string>& items);
// The log items of a ticket a service accepted (vote date and time empty); none when its line does not
// fit its layout.
std::vector<std::string> LogItemsOf(const AcceptedTicket& ticket);

// Where the program keeps a ticket line.
enum class LinePlace {
  kHistory,   // a history day file: filed
  kVoteLog,   // a vote log waiting to be filed
  kUnfiled,   // TohyoLog/unfiled.txt
  kPending,   // a journal whose outcome is not known
  kRecovery,  // an answered journal kept because its log could not be written
};
std::string_view LinePlaceName(LinePlace place);

// Calls visit for every ticket line kept under folder (TohyoLog): the history day files of the race
// dates accepted by want_date (all when it is empty), the vote logs, the unfiled file and the journals
// (their accepted lines once answered, all their lines while unknown). where is the file's path.
using KeptLineVisitor =
    std::function<void(LinePlace place, const std::vector<std::string>& items, const std::string& where)>;
void ForEachKeptLine(IFileSystem& fs, const std::string& folder,
                     const std::function<bool(std::string_view race_date)>& want_date,
                     const KeptLineVisitor& visit);

// Settles every journal under folder (TohyoLog): answered ones are put into their logs; unknown ones are
// answered from the service's record (a line counts as accepted while the service accepted more copies
// of it than the program keeps) and put in, or, without a record, cut out of their logs and kept until
// one answers. 0, or -999 when a journal could not be settled and may still hold its log (the filing
// must then wait). A damaged journal is logged and kept.
int ResolvePendingVotes(const std::string& folder, IFileSystem& fs, TErrorLog& log, IBettingRecord* record);

// What every filing of the vote logs does: ResolvePendingVotes, then ConvertVoteLogs when no log may
// still hold a block. 0 or the code that stopped it.
int SettleAndFileVoteLogs(const std::string& folder, IFileSystem& fs, TErrorLog& log, IBettingRecord* record);

}  // namespace turfline
