#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Vote tickets: the fixed-width strings that the betting services take, one per combination and
// amount, and TTohyoKaime, which merges tickets that differ only in their last position into one
// multi-horse ticket.
namespace turfline {

inline constexpr size_t kCentralTicketLength = 72;
inline constexpr size_t kLocalTicketLength = 90;
// Most ticket strings one vote may hold.
inline constexpr int kCentralTicketLimit = 2700;
inline constexpr int kLocalTicketLimit = 3000;
// Most 100-yen units one ticket can carry (a five-digit field).
inline constexpr int kMaxTicketUnits = 99999;

// The race a vote goes to. date: "yyyymmdd"; course: two digits; race_number 1–99.
struct TicketRace {
  std::string date;
  std::string course;
  int race_number = 0;

  bool IsValid() const;
  bool IsLocal() const;  // course code above 10
};

// One navigator row as the vote reads it.
struct TicketRow {
  bool ticked = false;
  int bet_type = 0;  // 1 単勝 … 8 ３連単
  int first = 0, second = 0, third = 0;
  int64_t amount = 0;  // yen
};

// The local services' code of a bet type 1–8 ('1','2','3','5','7','6','8','9'); '0' for another number.
char LocalBetTypeCode(int bet_type);

// '0' characters with '1' at the horse's position (1-based). A number of 0 or above settable_limit gives
// all '0'.
std::string HorseSetText(int number, size_t width, int settable_limit);

// One unmerged ticket. REQUIRES: race.IsValid(), bet_type 1–8, 0 <= units <= kMaxTicketUnits.
std::string CentralTicket(const TicketRace& race, int bet_type, int first, int second, int third, int units);
std::string LocalTicket(const TicketRace& race, int bet_type, int first, int second, int third, int units);

// The message shown when a vote holds more rows than a vote may carry: the limit +
// "点を超える投票はできません".
std::string TicketLimitMessage(int limit);

// The result of one vote block as the betting services return it.
struct TohyoKekkaWork {
  int result = 0;
  std::array<int, 4> values{};  // values[0]: the accepted amount
  std::string status;           // one character per ticket line, "0" = accepted
};

// TTohyoKaime: the merged ticket list of one vote (as many slots as the limit) and its result list.
// Feed tickets in navigator order; each Add either extends an earlier ticket or takes the next slot.
class TTohyoKaime {
 public:
  void ResetTickets(int capacity);
  // False (and nothing stored) when the ticket has the wrong length or bet type, or no slot is left.
  bool AddCentralTicket(std::string_view ticket);
  bool AddLocalTicket(std::string_view ticket);
  std::span<const std::string> tickets() const { return tickets_; }

  void ResetResults(int count) { results_.assign(count < 0 ? 0 : count, TohyoKekkaWork{}); }
  std::vector<TohyoKekkaWork>& results() { return results_; }

 private:
  struct Layout;
  bool Add(std::string_view ticket, const Layout& layout);

  std::vector<std::string> tickets_;
  size_t capacity_ = 0;
  std::vector<TohyoKekkaWork> results_;
};

// Turns navigator rows into ticket strings in row order: unticked rows and rows under 100 yen are
// skipped. With merge the strings go through TTohyoKaime. Returns 0, or -900 with message set when the
// race is not valid, more rows are ticked than the limit allows, a row is malformed (bet type, numbers)
// or carries more units than a ticket holds.
int BuildTickets(const TicketRace& race, std::span<const TicketRow> rows, bool merge,
                 std::vector<std::string>& tickets, std::string& message);

}  // namespace turfline
