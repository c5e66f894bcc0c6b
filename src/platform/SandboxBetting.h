#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/FileSystem.h"
#include "foundation/UserStore.h"
#include "platform/BettingRecord.h"
#include "platform/DataLink.h"
#include "platform/IpatLibrary.h"

// The sandbox betting service: it stands in for both betting services, on this machine only. Each
// account lives in the ledger <folder>/ledger.txt (replaced atomically, owner-only) with its balance,
// the day's purchases and payouts and the tickets not yet settled. An account opens on first contact
// with the codes it was given (kept protected, never in the clear) and the starting balance of
// <folder>/sandbox.ini; later contacts must present the same codes. Bought tickets are paid out once
// from the race's official payouts as soon as the judge knows them (paper betting). One object serves
// one caller on one thread; the judge must outlive it. Settled tickets stay in the ledger: it is the
// service's record of everything it accepted (TSandboxRecord reads it). No bet is taken at or after a
// race's deadline.
namespace turfline {

// What the sandbox needs to know of a ticket beyond its layout; implemented above the database.
class IPaperJudge {
 public:
  virtual ~IPaperJudge() = default;
  // Combinations the ticket line stands for; 0 when its selections make no ticket.
  virtual int Combinations(TicketKind kind, std::string_view line) = 0;
  // Payouts plus refunds in yen of the line bought for race_date ("yyyymmdd"); nothing while the race's
  // payouts are not in the database.
  virtual std::optional<int64_t> Returned(TicketKind kind, std::string_view line,
                                          std::string_view race_date) = 0;
  // The moment voting on the race closes; nothing when the race or its start time is unknown.
  virtual std::optional<DateTime> Deadline(std::string_view /*race_date*/, std::string_view /*course*/,
                                           int /*race_number*/) {
    return std::nullopt;
  }
};

namespace sandbox {
inline constexpr int kBadAccountCodes = -801;  // a code of the wrong length
inline constexpr int kWrongAccount = -806;     // subscriber or P-ARS number differs from the account's
inline constexpr int kWrongPin = -807;
inline constexpr int kBadTicketText = -301;    // not whole lines, none, or more than 50
inline constexpr int kNothingAccepted = -302;  // every line refused
inline constexpr int kLedgerFailed = -501;     // the ledger cannot be read or written: nothing happened
inline constexpr int kNotLoggedIn = -1205;
inline constexpr int kStartingBalance = 100000;
inline constexpr int kDepositAmount = 10000;

// Per-line status characters.
inline constexpr char kAccepted = '0';
inline constexpr char kMalformed = '1';
inline constexpr char kBadDate = '2';
inline constexpr char kBadRace = '3';
inline constexpr char kBadBetType = '4';
inline constexpr char kBadSelection = '5';
inline constexpr char kBadUnits = '6';
inline constexpr char kOverLimit = '7';
inline constexpr char kAfterDeadline = '8';  // at or after the race's deadline
}  // namespace sandbox

class TSandboxBetting final : public IIpatLibrary, public ILocalBetting {
 public:
  struct Services {
    IFileSystem& fs;
    const IClock& clock;
    ITextProtector& protector;
    IPaperJudge& judge;
  };

  // Reads <folder>/sandbox.ini: [Sandbox] StartingBalance, DepositAmount; [Control] per operation a comma
  // list of codes answered by its calls in turn (0 = behave as usual), for tests: IPATBet,
  // IPATDLLGetZandaka, IPATDLLSokuPatNyukin, BettingLogin, LocalVote, LocalBalance, LocalDeposit.
  TSandboxBetting(std::string folder, Services services);

  int IPATBet(intptr_t owner, std::string_view inet_id, std::string_view subscriber_number,
              std::string_view pin, std::string_view pars_number, std::string_view ticket_text, int flag,
              std::array<int, 4>& values, std::string& status) override;
  int IPATDLLGetZandaka(intptr_t owner, std::string_view inet_id, std::string_view subscriber_number,
                        std::string_view pin, std::string_view pars_number, int& purchase_limit,
                        int& todays_purchases, int& todays_payouts, int& purchasable_count,
                        int& fifth_value) override;
  int IPATDLLSokuPatNyukin(intptr_t owner, std::string_view inet_id, std::string_view subscriber_number,
                           std::string_view pin, std::string_view pars_number) override;

  // "show", "form" stands for the service's own account form and changes nothing here.
  int BettingLogin(std::string_view account, std::string_view password) override;
  int BettingLogout() override;
  void SetParentWindow(intptr_t handle) override { parent_window_ = handle; }
  intptr_t ParentWindow() const { return parent_window_; }
  int LocalVote(std::string_view pin, std::string_view ticket_text, int flag, int& accepted_amount,
                int& purchasable_count, int& purchase_limit, std::string& status) override;
  int LocalBalance(int& purchase_limit, int& todays_purchases, int& todays_payouts, int& purchasable_count,
                   std::string_view pin) override;
  int LocalDeposit() override;

  // The amount the next deposit pays in (the service's own form would ask for it).
  void SetDepositAmount(int yen) { deposit_amount_ = yen; }
  std::string LedgerPath() const;

  struct Ticket {
    TicketKind kind = TicketKind::kCentral;
    std::string race_date;  // yyyymmdd
    std::string line;
    int64_t cost = 0;
    bool settled = false;
  };
  struct Account {
    std::string protected_codes;  // empty for the local account
    int64_t balance = 0;
    std::string day;  // business day of the counters, yyyymmdd
    int64_t purchased = 0;
    int64_t paid = 0;
    std::vector<Ticket> tickets;
  };
  using Ledger = std::map<std::string, Account>;  // by account id

 private:
  struct Codes {
    std::string_view inet_id, subscriber_number, pin, pars_number;
  };
  struct Balance {
    int limit = 0, purchases = 0, payouts = 0, count = 0;
  };

  int ForcedCode(const std::string& operation);
  // Loads the ledger and the account of id (opened when new, codes checked otherwise), rolls the day's
  // counters over and settles what can be settled. 0 or a code.
  int OpenAccount(const std::string& id, const std::string* codes, Ledger& ledger, Account*& account);
  int Save(const Ledger& ledger);
  int Vote(TicketKind kind, const std::string& id, const std::string* codes, std::string_view text,
           int& accepted_amount, int& purchasable_count, int& purchase_limit, std::string& status);
  int ReadBalance(const std::string& id, const std::string* codes, Balance& balance);
  int Deposit(const std::string& id, const std::string* codes);
  char CheckLine(TicketKind kind, std::string_view line, std::string& race_date, int64_t& cost);
  std::string BusinessDay() const;

  std::string folder_;
  Services services_;
  int starting_balance_ = sandbox::kStartingBalance;
  int deposit_amount_ = sandbox::kDepositAmount;
  std::map<std::string, std::vector<int>> forced_codes_;
  std::map<std::string, size_t> calls_;
  bool logged_in_ = false;
  intptr_t parent_window_ = 0;
};

// The ledger's text form (exposed for tests and the fuzz target). Parse answers false for a damaged
// ledger, which the service then refuses to overwrite.
std::string SerializeSandboxLedger(const TSandboxBetting::Ledger& ledger);
bool ParseSandboxLedger(std::string_view text, TSandboxBetting::Ledger& ledger);

}  // namespace turfline
