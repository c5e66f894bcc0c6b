/*
 * Simulates the central betting library and the local voting calls against a ledger file kept in
 * one folder, so buying, balances and deposits can run without a real service. Every account call
 * reads the whole ledger, opens or creates the account (checking its codes, starting a new
 * business day and settling tickets the judge now returns), changes it, then writes the whole
 * ledger back atomically. Central accounts are keyed by a hash of the INET-ID and the local
 * account by a fixed id. A sandbox.ini can set the starting balance, the deposit amount and codes
 * forced onto chosen calls in order.
 */
#include "platform/SandboxBetting.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#include "foundation/DateTime.h"
#include "foundation/IniFile.h"
#include "foundation/Text.h"

namespace turfline {
namespace {

constexpr std::string_view kLedgerHeader = "turfline-sandbox-ledger 1";
constexpr std::string_view kLedgerName = "ledger.txt";
// Ticket line widths in characters; a block is a run of whole lines, at most kLinesPerBlock of
// them.
constexpr size_t kCentralLine = 72;
constexpr size_t kLocalLine = 90;
constexpr size_t kLinesPerBlock = 50;
// Joins subscriber number, PIN and pars number in the stored codes; OpenAccount splits them again
// with SplitTabs, so both sides depend on this being a tab.
constexpr char kCodeSeparator = '\t';

// Saturates rather than wraps, e.g. a balance of 3,000,000,000 reports INT_MAX.
int ClampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Always returns at least one field: an empty line gives one empty field, and "a\t" gives "a" and
// "".
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos)
      return fields;
    start = tab + 1;
  }
}

// At most 18 characters, so std::stoll cannot overflow; a single leading minus is allowed.
bool ReadAmount(std::string_view text, int64_t& value) {
  if (text.empty() || text.size() > 18 || !IsAsciiDigits(text.front() == '-' ? text.substr(1) : text))
    return false;
  value = std::stoll(std::string(text));
  return true;
}

// The account of an IPAT user: a hash of the INET-ID, so the ledger does not name the user.
std::string CentralAccountId(std::string_view inet_id) {
  // An unkeyed 16-byte BLAKE2b hash, written as 32 hex digits.
  std::array<unsigned char, 16> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(inet_id.data()),
                     inet_id.size(), nullptr, 0);
  // sodium_bin2hex writes a terminating NUL, so the buffer has one extra byte that pop_back
  // removes.
  std::string hex(hash.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
  hex.pop_back();
  return "ipat-" + hex;
}

const std::string kLocalAccountId = "local";

bool OnlyFlags(std::string_view mask) {
  return std::all_of(mask.begin(), mask.end(), [](char c) { return c == '0' || c == '1'; });
}

bool InRange(std::string_view digits, int low, int high) {
  if (!IsAsciiDigits(digits))
    return false;
  int value = std::stoi(std::string(digits));
  return value >= low && value <= high;
}

// The race date of a ticket that names month and day only: the one nearest to the business day.
std::optional<std::string> RaceDateOf(std::string_view month_day, const DateTime& business_day) {
  if (!IsAsciiDigits(month_day))
    return std::nullopt;
  // The caller passes exactly four digits (a fixed slice of a length-checked line), so both
  // two-digit parts exist.
  int month = std::stoi(std::string(month_day.substr(0, 2)));
  int day = std::stoi(std::string(month_day.substr(2, 2)));
  std::optional<DateTime> best;
  long long best_distance = 0;
  // Tries the previous, current and next year, skipping impossible days such as 0229 outside leap
  // years.
  for (int year = business_day.year - 1; year <= business_day.year + 1; ++year) {
    if (!IsValidCivilDate(year, month, day))
      continue;
    DateTime candidate{year, month, day};
    // Approximates days apart with 31-day months and 372-day years. For a business day late in
    // December of year Y, ticket 0102 scores 741 in Y-1, 369 in Y and 3 in Y+1, so Y+1 wins. On a
    // tie the strict comparison keeps the earlier year.
    long long distance =
        std::llabs(static_cast<long long>(candidate.year - business_day.year) * 372 +
                   (candidate.month - business_day.month) * 31 + (candidate.day - business_day.day));
    if (!best || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  if (!best)
    return std::nullopt;
  return FormatYmd(*best);
}

}  // namespace

// One "A" line per account, followed by that account's "T" lines; ParseSandboxLedger needs that
// order because a ticket's account must already exist.
std::string SerializeSandboxLedger(const TSandboxBetting::Ledger& ledger) {
  std::string text(kLedgerHeader);
  text += '\n';
  for (const auto& [id, account] : ledger) {
    text += "A\t" + id + '\t' + account.protected_codes + '\t' + std::to_string(account.balance) + '\t' +
            account.day + '\t' + std::to_string(account.purchased) + '\t' + std::to_string(account.paid) +
            '\n';
    for (const auto& ticket : account.tickets) {
      text += "T\t" + id + '\t' + (ticket.kind == TicketKind::kCentral ? "C" : "L") + '\t' +
              ticket.race_date + '\t' + ticket.line + '\t' + std::to_string(ticket.cost) + '\t' +
              (ticket.settled ? "1" : "0") + '\n';
    }
  }
  return text;
}

bool ParseSandboxLedger(std::string_view text, TSandboxBetting::Ledger& ledger) {
  ledger.clear();
  bool ok = true;
  bool first = true;
  ForEachLine(text, [&](std::string_view line) {
    if (!ok)
      return;
    // The first line must be exactly the header; once ok is false every later line is ignored.
    if (first) {
      ok = line == kLedgerHeader;
      first = false;
      return;
    }
    auto fields = SplitTabs(line);
    if (fields.size() == 7 && fields[0] == "A") {
      TSandboxBetting::Account account;
      account.protected_codes = fields[2];
      account.day = fields[4];
      // The account id must be non-empty and not seen before; a duplicate "A" line makes the whole
      // ledger fail.
      ok = ReadAmount(fields[3], account.balance) && ReadAmount(fields[5], account.purchased) &&
           ReadAmount(fields[6], account.paid) && !fields[1].empty() &&
           ledger.emplace(std::string(fields[1]), std::move(account)).second;
    } else if (fields.size() == 7 && fields[0] == "T" && ledger.count(std::string(fields[1])) != 0 &&
               (fields[2] == "C" || fields[2] == "L") && (fields[6] == "0" || fields[6] == "1")) {
      TSandboxBetting::Ticket ticket;
      ticket.kind = fields[2] == "C" ? TicketKind::kCentral : TicketKind::kLocal;
      ticket.race_date = fields[3];
      ticket.line = fields[4];
      ticket.settled = fields[6] == "1";
      ok = ReadAmount(fields[5], ticket.cost);
      ledger[std::string(fields[1])].tickets.push_back(std::move(ticket));
    } else {
      ok = false;
    }
  });
  // Text with no lines at all leaves first true and counts as malformed.
  return ok && !first;
}

TSandboxBetting::TSandboxBetting(std::string folder, Services services)
    : folder_(std::move(folder)), services_(services) {
  // ReadWholeFile answers an error code, so a missing or unreadable sandbox.ini keeps the defaults
  // and no forced codes.
  std::string contents;
  if (ReadWholeFile(services_.fs, JoinPath(folder_, "sandbox.ini"), contents))
    return;
  IniFile ini = IniFile::Parse(contents);
  if (auto value = ini.Get("Sandbox", "StartingBalance"); value && ParseInteger(*value))
    starting_balance_ = *ParseInteger(*value);
  if (auto value = ini.Get("Sandbox", "DepositAmount"); value && ParseInteger(*value))
    deposit_amount_ = *ParseInteger(*value);
  for (const char* operation : {"IPATBet", "IPATDLLGetZandaka", "IPATDLLSokuPatNyukin", "BettingLogin",
                                "LocalVote", "LocalBalance", "LocalDeposit"}) {
    auto list = ini.Get("Control", operation);
    if (!list)
      continue;
    std::vector<int>& codes = forced_codes_[operation];
    size_t start = 0;
    // Splits on commas, with empty or non-numeric entries becoming 0. "5,0,7" makes the first call
    // answer 5, the second run normally and the third answer 7; a trailing comma adds one more 0.
    while (start <= list->size()) {
      size_t comma = list->find(',', start);
      if (comma == std::string::npos)
        comma = list->size();
      codes.push_back(ParseInteger(std::string_view(*list).substr(start, comma - start)).value_or(0));
      start = comma + 1;
    }
  }
}

// A missing ledger means no tickets, while an unreadable or malformed one is an error; tickets of
// every account are listed in ledger order.
int TSandboxRecord::AcceptedTickets(std::vector<AcceptedTicket>& tickets) {
  tickets.clear();
  std::string text;
  std::error_code ec = ReadWholeFile(fs_, JoinPath(folder_, kLedgerName), text);
  if (ec == std::errc::no_such_file_or_directory)
    return 0;
  TSandboxBetting::Ledger ledger;
  if (ec || !ParseSandboxLedger(text, ledger))
    return sandbox::kLedgerFailed;
  for (const auto& [id, account] : ledger)
    for (const auto& ticket : account.tickets)
      tickets.push_back({ticket.kind, ticket.race_date, ticket.line, ticket.cost});
  return 0;
}

std::string TSandboxBetting::LedgerPath() const {
  return JoinPath(folder_, kLedgerName);
}

std::string TSandboxBetting::BusinessDay() const {
  return FormatYmd(RacingDay(services_.clock.Now()));
}

// Counts every call of the operation, listed or not; once the list is used up, or if none was
// given, the call runs normally (0).
int TSandboxBetting::ForcedCode(const std::string& operation) {
  auto found = forced_codes_.find(operation);
  size_t call = calls_[operation]++;
  if (found == forced_codes_.end() || call >= found->second.size())
    return 0;
  return found->second[call];
}

int TSandboxBetting::Save(const Ledger& ledger) {
  if (services_.fs.CreateDirectories(folder_) ||
      WriteFileAtomically(services_.fs, LedgerPath(), SerializeSandboxLedger(ledger), FileAccess::kOwnerOnly))
    return sandbox::kLedgerFailed;
  return 0;
}

// A missing ledger file starts an empty ledger. A new account stores its codes sealed by the
// protector (none for the local account) and gets the starting balance. On success account points
// into the caller's ledger, which the caller must then Save.
int TSandboxBetting::OpenAccount(const std::string& id, const std::string* codes, Ledger& ledger,
                                 Account*& account) {
  std::string text;
  std::error_code ec = ReadWholeFile(services_.fs, LedgerPath(), text);
  if (ec && ec != std::errc::no_such_file_or_directory)
    return sandbox::kLedgerFailed;
  if (!ec && !ParseSandboxLedger(text, ledger))
    return sandbox::kLedgerFailed;

  const std::string today = BusinessDay();
  auto found = ledger.find(id);
  if (found == ledger.end()) {
    Account fresh;
    if (codes != nullptr) {
      auto sealed = services_.protector.Protect(*codes);
      if (!sealed)
        return sandbox::kLedgerFailed;
      fresh.protected_codes = *sealed;
    }
    fresh.balance = starting_balance_;
    fresh.day = today;
    found = ledger.emplace(id, std::move(fresh)).first;
  } else if (codes != nullptr) {
    auto stored = services_.protector.Unprotect(found->second.protected_codes);
    if (!stored)
      return sandbox::kLedgerFailed;
    // Stored and given codes are subscriber TAB pin TAB pars; a subscriber or pars mismatch
    // reports the wrong account before the PIN is compared.
    auto given = SplitTabs(*codes);
    auto kept = SplitTabs(*stored);
    bool pin_matches = given.size() == 3 && kept.size() == 3 && given[1] == kept[1];
    bool rest_matches = given.size() == 3 && kept.size() == 3 && given[0] == kept[0] && given[2] == kept[2];
    // The unsealed copy is wiped before either early return.
    sodium_memzero(stored->data(), stored->size());
    if (!rest_matches)
      return sandbox::kWrongAccount;
    if (!pin_matches)
      return sandbox::kWrongPin;
  }
  account = &found->second;
  // A new business day restarts the day's purchase and payout totals but keeps the balance.
  if (account->day != today) {
    account->day = today;
    account->purchased = 0;
    account->paid = 0;
  }
  for (Ticket& ticket : account->tickets) {
    if (ticket.settled)
      continue;
    // No answer means the race is not decided yet, so the ticket stays open and is asked about
    // again on the next call.
    auto returned = services_.judge.Returned(ticket.kind, ticket.line, ticket.race_date);
    if (!returned)
      continue;
    ticket.settled = true;
    account->balance += *returned;
    account->paid += *returned;
  }
  return 0;
}

char TSandboxBetting::CheckLine(TicketKind kind, std::string_view line, std::string& race_date,
                                int64_t& cost) {
  const bool central = kind == TicketKind::kCentral;
  // Flags per selection mask: 18 for central and 24 for local, three masks each. The units field
  // then starts at 65 (central) or 83 (local), followed by five digits and "00", which fills 72 or
  // 90 characters exactly.
  const size_t mask = central ? 18 : 24;
  const size_t units_at = 11 + 3 * mask;
  if (line.size() != (central ? kCentralLine : kLocalLine) || line[0] != '0' ||
      line.substr(units_at + 5) != "00")
    return sandbox::kMalformed;
  auto date = RaceDateOf(line.substr(1, 4), RacingDay(services_.clock.Now()));
  if (!date)
    return sandbox::kBadDate;
  // Characters 5–6 must be 01–10 for central and 11–99 for local, and characters 7–8 a race number
  // from 1 to 12.
  if (!(central ? InRange(line.substr(5, 2), 1, 10) : InRange(line.substr(5, 2), 11, 99)) ||
      !InRange(line.substr(7, 2), 1, 12))
    return sandbox::kBadRace;
  // Central and local lines keep bet type and method at swapped positions 9 and 10.
  const char bet_type = central ? line[10] : line[9];
  const char method = central ? line[9] : line[10];
  const std::string_view bet_types = central ? "12345678" : "12356789";
  const std::string_view methods = central ? "036" : "016";
  if (bet_types.find(bet_type) == std::string_view::npos || methods.find(method) == std::string_view::npos)
    return sandbox::kBadBetType;
  std::string_view masks = line.substr(11, 3 * mask);
  bool beyond_16 = false;
  // Local masks have 24 flags but only the first 16 may be set; any '1' beyond them makes the
  // selection invalid.
  for (size_t m = 0; !central && m < 3; ++m)
    beyond_16 = beyond_16 || masks.substr(m * mask + 16, 8).find('1') != std::string_view::npos;
  int combinations = OnlyFlags(masks) && !beyond_16 ? services_.judge.Combinations(kind, line) : 0;
  if (combinations <= 0)
    return sandbox::kBadSelection;
  if (!InRange(line.substr(units_at, 5), 1, 99999))
    return sandbox::kBadUnits;
  const auto deadline =
      services_.judge.Deadline(*date, line.substr(5, 2), std::stoi(std::string(line.substr(7, 2))));
  // An unknown deadline does not refuse the line.
  if (deadline && services_.clock.Now() >= *deadline)
    return sandbox::kAfterDeadline;
  race_date = *date;
  // Cost is units × 100 × combinations, e.g. units 00003 with 4 combinations costs 1,200.
  cost = int64_t{std::stoi(std::string(line.substr(units_at, 5)))} * 100 * combinations;
  return sandbox::kAccepted;
}

int TSandboxBetting::Vote(TicketKind kind, const std::string& id, const std::string* codes,
                          std::string_view text, int& accepted_amount, int& purchasable_count,
                          int& purchase_limit, std::string& status) {
  const size_t width = kind == TicketKind::kCentral ? kCentralLine : kLocalLine;
  // The text must be one to 50 whole lines of the kind's width.
  if (text.empty() || text.size() % width != 0 || text.size() / width > kLinesPerBlock)
    return sandbox::kBadTicketText;
  Ledger ledger;
  Account* account = nullptr;
  if (int code = OpenAccount(id, codes, ledger, account))
    return code;
  int64_t accepted = 0;
  status.clear();
  for (size_t at = 0; at < text.size(); at += width) {
    Ticket ticket;
    ticket.kind = kind;
    ticket.line = text.substr(at, width);
    char result = CheckLine(kind, ticket.line, ticket.race_date, ticket.cost);
    // Each accepted line lowers the balance before the next is checked. With 1,000 left, two lines
    // of 600 give the first accepted and the second over limit.
    if (result == sandbox::kAccepted && ticket.cost > account->balance)
      result = sandbox::kOverLimit;
    if (result == sandbox::kAccepted) {
      account->balance -= ticket.cost;
      account->purchased += ticket.cost;
      accepted += ticket.cost;
      account->tickets.push_back(std::move(ticket));
    }
    status += result;
  }
  // The ledger is saved even when no line is accepted, keeping settlements and the day reset; a
  // failed save clears status and leaves the out values unset.
  if (int code = Save(ledger)) {
    status.clear();
    return code;
  }
  accepted_amount = ClampToInt(accepted);
  // Purchasable count is the balance in hundreds, e.g. 1,250 gives 12.
  purchasable_count = ClampToInt(account->balance / 100);
  purchase_limit = ClampToInt(account->balance);
  return accepted > 0 ? 0 : sandbox::kNothingAccepted;
}

int TSandboxBetting::ReadBalance(const std::string& id, const std::string* codes, Balance& balance) {
  Ledger ledger;
  Account* account = nullptr;
  if (int code = OpenAccount(id, codes, ledger, account))
    return code;
  // Saved although nothing is bought, so settlements and a new day's reset made by OpenAccount
  // persist.
  if (int code = Save(ledger))
    return code;
  balance.limit = ClampToInt(account->balance);
  balance.purchases = ClampToInt(account->purchased);
  balance.payouts = ClampToInt(account->paid);
  balance.count = ClampToInt(account->balance / 100);
  return 0;
}

int TSandboxBetting::Deposit(const std::string& id, const std::string* codes) {
  Ledger ledger;
  Account* account = nullptr;
  if (int code = OpenAccount(id, codes, ledger, account))
    return code;
  // A negative configured deposit adds nothing.
  account->balance += std::max(deposit_amount_, 0);
  return Save(ledger);
}

namespace {

// The three codes checked against the account, joined; empty when one has the wrong length.
std::optional<std::string> CentralCodes(std::string_view inet_id, std::string_view subscriber_number,
                                        std::string_view pin, std::string_view pars_number) {
  // The INET-ID is length-checked but not stored here: it only names the account through
  // CentralAccountId.
  if (inet_id.size() != 8 || subscriber_number.size() != 8 || pin.size() != 4 || pars_number.size() != 4)
    return std::nullopt;
  std::string codes(subscriber_number);
  codes += kCodeSeparator;
  codes += pin;
  codes += kCodeSeparator;
  codes += pars_number;
  return codes;
}

// Holds the joined codes and wipes them when done.
struct WipedCodes {
  std::optional<std::string> text;
  ~WipedCodes() {
    if (text)
      sodium_memzero(text->data(), text->size());
  }
};

}  // namespace

// Forced codes come before any check of the codes. values is zeroed here, so values[2] always
// stays 0.
int TSandboxBetting::IPATBet(intptr_t, std::string_view inet_id, std::string_view subscriber_number,
                             std::string_view pin, std::string_view pars_number, std::string_view ticket_text,
                             int, std::array<int, 4>& values, std::string& status) {
  if (int code = ForcedCode("IPATBet"))
    return code;
  WipedCodes codes{CentralCodes(inet_id, subscriber_number, pin, pars_number)};
  if (!codes.text)
    return sandbox::kBadAccountCodes;
  values = {};
  return Vote(TicketKind::kCentral, CentralAccountId(inet_id), &*codes.text, ticket_text, values[0],
              values[1], values[3], status);
}

int TSandboxBetting::IPATDLLGetZandaka(intptr_t, std::string_view inet_id, std::string_view subscriber_number,
                                       std::string_view pin, std::string_view pars_number,
                                       int& purchase_limit, int& todays_purchases, int& todays_payouts,
                                       int& purchasable_count, int& fifth_value) {
  if (int code = ForcedCode("IPATDLLGetZandaka"))
    return code;
  WipedCodes codes{CentralCodes(inet_id, subscriber_number, pin, pars_number)};
  if (!codes.text)
    return sandbox::kBadAccountCodes;
  Balance balance;
  if (int code = ReadBalance(CentralAccountId(inet_id), &*codes.text, balance))
    return code;
  purchase_limit = balance.limit;
  todays_purchases = balance.purchases;
  todays_payouts = balance.payouts;
  purchasable_count = balance.count;
  // Always 0.
  fifth_value = 0;
  return 0;
}

int TSandboxBetting::IPATDLLSokuPatNyukin(intptr_t, std::string_view inet_id,
                                          std::string_view subscriber_number, std::string_view pin,
                                          std::string_view pars_number) {
  if (int code = ForcedCode("IPATDLLSokuPatNyukin"))
    return code;
  WipedCodes codes{CentralCodes(inet_id, subscriber_number, pin, pars_number)};
  if (!codes.text)
    return sandbox::kBadAccountCodes;
  return Deposit(CentralAccountId(inet_id), &*codes.text);
}

int TSandboxBetting::BettingLogin(std::string_view account, std::string_view password) {
  if (int code = ForcedCode("BettingLogin"))
    return code;
  if (!(account == "show" && password == "form"))
    logged_in_ = true;
  return 0;
}

int TSandboxBetting::BettingLogout() {
  logged_in_ = false;
  return 0;
}

int TSandboxBetting::LocalVote(std::string_view, std::string_view ticket_text, int, int& accepted_amount,
                               int& purchasable_count, int& purchase_limit, std::string& status) {
  if (int code = ForcedCode("LocalVote"))
    return code;
  // The local calls need BettingLogin first, checked after any forced code.
  if (!logged_in_)
    return sandbox::kNotLoggedIn;
  return Vote(TicketKind::kLocal, kLocalAccountId, nullptr, ticket_text, accepted_amount, purchasable_count,
              purchase_limit, status);
}

int TSandboxBetting::LocalBalance(int& purchase_limit, int& todays_purchases, int& todays_payouts,
                                  int& purchasable_count, std::string_view) {
  if (int code = ForcedCode("LocalBalance"))
    return code;
  if (!logged_in_)
    return sandbox::kNotLoggedIn;
  Balance balance;
  if (int code = ReadBalance(kLocalAccountId, nullptr, balance))
    return code;
  purchase_limit = balance.limit;
  todays_purchases = balance.purchases;
  todays_payouts = balance.payouts;
  purchasable_count = balance.count;
  return 0;
}

int TSandboxBetting::LocalDeposit() {
  if (int code = ForcedCode("LocalDeposit"))
    return code;
  if (!logged_in_)
    return sandbox::kNotLoggedIn;
  // Deposits the configured amount into the local account, which has no codes to check.
  return Deposit(kLocalAccountId, nullptr);
}

}  // namespace turfline
