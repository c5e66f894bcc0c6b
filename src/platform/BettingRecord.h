#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FileSystem.h"

// What a betting service itself says it accepted, read without logging in: the other side of every
// bought ticket, against which the program settles blocks whose outcome a crash left unknown and
// reconciles its history.
namespace turfline {

enum class TicketKind { kCentral, kLocal };

// One ticket line the service accepted (each copy bought is one entry).
struct AcceptedTicket {
  TicketKind kind = TicketKind::kCentral;
  std::string race_date;  // yyyymmdd
  std::string line;       // the ticket line as sent
  int64_t cost = 0;       // yen
};

class IBettingRecord {
 public:
  virtual ~IBettingRecord() = default;
  // Every ticket the service accepted, of every account: 0, or the service's code when it cannot tell.
  virtual int AcceptedTickets(std::vector<AcceptedTicket>& tickets) = 0;
};

// The sandbox service's ledger (<folder>/ledger.txt) read as that record. A missing ledger means
// nothing was ever accepted.
class TSandboxRecord final : public IBettingRecord {
 public:
  TSandboxRecord(std::string folder, IFileSystem& fs) : folder_(std::move(folder)), fs_(fs) {}
  int AcceptedTickets(std::vector<AcceptedTicket>& tickets) override;

 private:
  std::string folder_;
  IFileSystem& fs_;
};

}  // namespace turfline
