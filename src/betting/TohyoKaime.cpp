/*
 * Builds the fixed-width vote ticket strings for central and local races and, through TTohyoKaime,
 * merges tickets that differ only in the horses of one set. BuildTickets validates the race and
 * rows, makes one ticket per ticked row with CentralTicket or LocalTicket, and either keeps them
 * in row order or feeds each one to AddCentralTicket or AddLocalTicket. Both Add calls share Add,
 * which a Layout steers to the field offsets and merge rules of its format. ResetTickets must run
 * before the first Add, because it sets the slot count that Add checks.
 */
#include "betting/TohyoKaime.h"

#include <cstdio>

#include "foundation/ResultCodes.h"
#include "foundation/Text.h"

namespace turfline {

namespace {

// A horse number above the settable count gives an empty set even where the set is wider (local
// sets are 24 wide but hold only 16).
constexpr int kCentralSettableHorses = 18;
constexpr int kLocalSettableHorses = 16;
constexpr size_t kCentralSetWidth = 18;
constexpr size_t kLocalSetWidth = 24;
constexpr int kMaxTicketRaceNumber = 99;

// "0" + mmdd + course + race number: the first nine characters of both formats.
std::string TicketHead(const TicketRace& race) {
  // "%.2d" zero-pads the race number to two characters, so 7 becomes "07" and the head stays nine
  // characters for race numbers 1–99.
  char number[8];
  std::snprintf(number, sizeof number, "%.2d", race.race_number);
  return "0" + race.date.substr(4, 4) + race.course + number;
}

std::string UnitsText(int units) {
  char text[8];
  // Five zero-padded digits: 12 units become "00012". kMaxTicketUnits, 99999, is the largest value
  // that fits.
  std::snprintf(text, sizeof text, "%.5d", units);
  return text;
}

// Both views are one set's width, so indexing b by a's positions stays in range.
bool SharesHorse(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == '1' && b[i] == '1')
      return true;
  }
  return false;
}

}  // namespace

// Where the fields of one format lie (0-based) and how its bet types merge.
struct TTohyoKaime::Layout {
  size_t length;
  size_t type_at;
  size_t method_at;
  size_t set_at[3];
  size_t set_width;
  size_t units_at;
  // Per bet-type character: the merge kind. ' ' not a bet type, '0' never merged, else the method
  // character written on merging.
  char (*method_for)(char type);
  // The set that collects the merged horses for a pair type, and whether the second set moves there.
  size_t pair_merge_set;
  bool pair_moves_second_set;
};

namespace {

// The method character a merge writes for a bet-type character: '0' never merged, ' ' not a bet type.
char CentralMethod(char type) {
  return type >= '1' && type <= '8' ? "00333366"[type - '1'] : ' ';
}

char LocalMethod(char type) {
  return type >= '1' && type <= '9' ? "001111166"[type - '1'] : ' ';
}

}  // namespace

bool TicketRace::IsValid() const {
  return date.size() == 8 && IsAsciiDigits(date) && course.size() == 2 && IsAsciiDigits(course) &&
         race_number >= 1 && race_number <= kMaxTicketRaceNumber;
}

bool TicketRace::IsLocal() const {
  return ParseInteger(course).value_or(0) > 10;
}

char LocalBetTypeCode(int bet_type) {
  // Indexed by the bet type itself, so the first character serves only as padding and types 1–8
  // read the next eight.
  static constexpr char kCodes[] = "0123576890";
  return bet_type >= 1 && bet_type <= 8 ? kCodes[bet_type] : '0';
}

std::string HorseSetText(int number, size_t width, int settable_limit) {
  std::string set(width, '0');
  if (number >= 1 && number <= settable_limit && static_cast<size_t>(number) <= width)
    set[number - 1] = '1';
  return set;
}

std::string CentralTicket(const TicketRace& race, int bet_type, int first, int second, int third, int units) {
  std::string ticket = TicketHead(race);
  ticket += '0';
  ticket += static_cast<char>('0' + bet_type);
  for (int number : {first, second, third})
    ticket += HorseSetText(number, kCentralSetWidth, kCentralSettableHorses);
  return ticket + UnitsText(units) + "00";
}

std::string LocalTicket(const TicketRace& race, int bet_type, int first, int second, int third, int units) {
  std::string ticket = TicketHead(race);
  ticket += LocalBetTypeCode(bet_type);
  ticket += '0';
  for (int number : {first, second, third})
    ticket += HorseSetText(number, kLocalSetWidth, kLocalSettableHorses);
  return ticket + UnitsText(units) + "00";
}

std::string TicketLimitMessage(int limit) {
  return std::to_string(limit) + "点を超える投票はできません";
}

// A negative capacity becomes 0, and then every ticket that needs a new slot is refused.
void TTohyoKaime::ResetTickets(int capacity) {
  tickets_.clear();
  capacity_ = capacity < 0 ? 0 : static_cast<size_t>(capacity);
  tickets_.reserve(capacity_);
}

bool TTohyoKaime::AddCentralTicket(std::string_view ticket) {
  // The offsets follow CentralTicket: a nine-character head, '0' at 9, the bet type at 10, three
  // 18-wide sets at 11, 29 and 47, units at 65, and "00", giving 72 characters.
  static constexpr Layout kCentral{kCentralTicketLength, 10, 9,   {11, 29, 47}, kCentralSetWidth, 65,
                                   CentralMethod,        2,  true};
  return Add(ticket, kCentral);
}

bool TTohyoKaime::AddLocalTicket(std::string_view ticket) {
  // Per LocalTicket: the type code at 9, '0' at 10, three 24-wide sets at 11, 35 and 59, units at
  // 83, and "00", giving 90 characters.
  static constexpr Layout kLocal{kLocalTicketLength, 9, 10,   {11, 35, 59}, kLocalSetWidth, 83,
                                 LocalMethod,        1, false};
  return Add(ticket, kLocal);
}

bool TTohyoKaime::Add(std::string_view ticket, const Layout& layout) {
  if (ticket.size() != layout.length)
    return false;
  const char type = ticket[layout.type_at];
  const char method = layout.method_for(type);
  if (method == ' ')
    return false;
  std::string rewritten(ticket);
  // Kinds that are not pair kinds (method '6') collect their horses in the third set.
  size_t merge_set = 2;
  if (method != '0') {
    rewritten[layout.method_at] = method;
    const bool pair = method != '6';
    if (pair) {
      merge_set = layout.pair_merge_set;
      if (layout.pair_moves_second_set) {
        // Central pair tickets copy the second set into the third and blank the second, so their
        // horses are collected in the third set and the rest of the key is compared against an
        // empty second set.
        rewritten.replace(layout.set_at[2], layout.set_width, rewritten, layout.set_at[1], layout.set_width);
        rewritten.replace(layout.set_at[1], layout.set_width, layout.set_width, '0');
      }
    }
    const std::string_view mine(rewritten);
    const std::string_view added = mine.substr(layout.set_at[merge_set], layout.set_width);
    // Two tickets may merge only when every set except the collecting one, the bet type, the
    // written method and the five unit digits all match.
    const auto same_key = [&](std::string_view other) {
      for (size_t set = 0; set < 3; ++set) {
        if (set != merge_set && other.substr(layout.set_at[set], layout.set_width) !=
                                    mine.substr(layout.set_at[set], layout.set_width))
          return false;
      }
      return other[layout.type_at] == type && other[layout.method_at] == method &&
             other.substr(layout.units_at, 5) == mine.substr(layout.units_at, 5);
    };
    // A ticket without a horse to add (a number the set cannot hold) stays on its own rather than
    // vanishing into another.
    const bool has_horse = added.find('1') != std::string_view::npos;
    for (std::string& other : tickets_) {
      if (!has_horse)
        break;
      if (!same_key(other))
        continue;
      const std::string_view collected =
          std::string_view(other).substr(layout.set_at[merge_set], layout.set_width);
      // A horse the collected set already holds is not added again. The ticket looks for another
      // match or takes its own slot, so no stake is lost.
      if (SharesHorse(collected, added))
        continue;
      for (size_t i = 0; i < layout.set_width; ++i) {
        if (added[i] == '1')
          other[layout.set_at[merge_set] + i] = '1';
      }
      // A merged ticket uses no new slot, so the capacity check below applies only to appended
      // tickets.
      return true;
    }
  }
  if (tickets_.size() >= capacity_)
    return false;
  tickets_.push_back(std::move(rewritten));
  return true;
}

int BuildTickets(const TicketRace& race, std::span<const TicketRow> rows, bool merge,
                 std::vector<std::string>& tickets, std::string& message) {
  tickets.clear();
  message.clear();
  if (!race.IsValid()) {
    message = "レースの指定が不正です";
    return result::kFailed;
  }
  const bool local = race.IsLocal();
  const int limit = local ? kLocalTicketLimit : kCentralTicketLimit;
  int ticked = 0;
  for (const TicketRow& row : rows)
    ticked += row.ticked ? 1 : 0;
  // Rows are counted before any ticket is built. Each ticked row adds at most one slot, so with
  // the merger sized to the limit an append never runs out of room.
  if (ticked > limit) {
    message = TicketLimitMessage(limit);
    return result::kFailed;
  }
  TTohyoKaime merger;
  merger.ResetTickets(limit);
  for (const TicketRow& row : rows) {
    if (!row.ticked)
      continue;
    if (row.bet_type < 1 || row.bet_type > 8) {
      message = "式別が不正です";
      return result::kFailed;
    }
    // Amounts are truncated to 100-yen units: 250 yen gives 2 units, and anything under 100 yen
    // gives 0 and is skipped.
    const int64_t units = row.amount / 100;
    if (units <= 0)
      continue;
    if (units > kMaxTicketUnits) {
      message = "1点の購入金額は9999900円までです";
      return result::kFailed;
    }
    const int u = static_cast<int>(units);
    std::string ticket = local ? LocalTicket(race, row.bet_type, row.first, row.second, row.third, u)
                               : CentralTicket(race, row.bet_type, row.first, row.second, row.third, u);
    if (!merge)
      tickets.push_back(std::move(ticket));
    else if (local)
      merger.AddLocalTicket(ticket);
    else
      merger.AddCentralTicket(ticket);
  }
  if (merge)
    tickets.assign(merger.tickets().begin(), merger.tickets().end());
  return result::kOk;
}

}  // namespace turfline
