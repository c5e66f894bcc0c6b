/*
 * Judges vote-history lines against race payout records. JudgeHistoryLine pads a line's items,
 * expands its combinations through the shared TCombinationSet, and fills in the combination count
 * and purchase. It then fetches the race's payout record through IPayoutLookup and lets
 * JudgeCombinations write hits, payout, refunds and refund amount into items 17 to 21.
 * TDatabasePayouts keeps the last key and record, so repeated look-ups of one race reuse the
 * stored answer.
 */
#include "history/HistoryJudge.h"

#include <algorithm>
#include <charconv>

#include "database/ReadStructure.h"
#include "database/RecordFormats.h"
#include "foundation/Text.h"
#include "race/Haito.h"

namespace turfline {
namespace {

namespace rf = records;

// Bet types 1 to 8 map to win, place, bracket quinella, quinella, quinella place, exacta, trio and
// trifecta; any other type gets no block, and JudgeCombinations then returns an empty Judgement.
const rf::PayoutBlock* PayoutBlockOf(int bet_type) {
  switch (bet_type) {
    case 1:
      return &rf::hr::kWin;
    case 2:
      return &rf::hr::kPlace;
    case 3:
      return &rf::hr::kBracketQuinella;
    case 4:
      return &rf::hr::kQuinella;
    case 5:
      return &rf::hr::kQuinellaPlace;
    case 6:
      return &rf::hr::kExacta;
    case 7:
      return &rf::hr::kTrio;
    case 8:
      return &rf::hr::kTrifecta;
    default:
      return nullptr;
  }
}

// The refund flag of a bet type in the record's list (win, place, bracket, quinella, wide, -, exacta, trio,
// trifecta).
int RefundSlot(int bet_type) {
  // Slot 5 of the record belongs to no type, so types from 6 up skip it. For example, exacta (6)
  // maps to slot 6 and win (1) maps to slot 0.
  return bet_type <= 5 ? bet_type - 1 : bet_type;
}

// n is 1-based, so a number outside 1 to count reads as not flagged instead of indexing out of the
// block.
bool Flag(const rf::RecordView& record, const rf::Block& block, int n) {
  return n >= 1 && n <= block.count && record.Text(block.Entry(n - 1)) == "1";
}

}  // namespace

std::optional<std::string_view> TDatabasePayouts::Find(std::string_view race_key) {
  // The empty check keeps a first call with an empty key from matching the initial empty
  // last_key_. A race found without a record is answered from this stored miss, with no new
  // look-up, until a different key is asked for.
  if (race_key == last_key_ && !last_key_.empty())
    return last_record_ ? std::optional<std::string_view>(*last_record_) : std::nullopt;
  // The key is stored before parsing, so an unparsable key repeated later returns nothing straight
  // from the stored miss.
  last_key_ = race_key;
  last_record_.reset();
  // Only look-ups that get past the stored answer are counted.
  ++lookups_;
  // The key is read as yyyymmdd, then a two-character course, then a two-digit race number.
  auto date = ParseYmd(race_key.substr(0, 8));
  auto race_number = ParseInteger(race_key.substr(10, 2));
  if (!date || !race_number)
    return std::nullopt;
  // The index is opened lazily on the first real look-up; if opening fails, opened_ stays false
  // and the next miss tries again.
  if (!opened_) {
    if (db_.OpenHRIndex() != 0)
      return std::nullopt;
    opened_ = true;
  }
  std::string record;
  if (THaito().LoadPayout(race_key.substr(8, 2), *race_number, db_, record, *date) != 0)
    return std::nullopt;
  last_record_ = std::move(record);
  return std::string_view(*last_record_);
}

int64_t HistoryNumber(std::string_view item) {
  int64_t value = 0;
  // The whole item must parse: "12a" and "" both give 0.
  auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
  if (ec != std::errc() || end != item.data() + item.size())
    return 0;
  // Far beyond any real amount, and small enough that sums over a whole history cannot overflow.
  return std::clamp<int64_t>(value, -kHistoryNumberLimit, kHistoryNumberLimit);
}

Judgement JudgeCombinations(const TCombinationSet& set, int bet_type, int64_t units,
                            std::string_view hr_record) {
  Judgement judged;
  const rf::PayoutBlock* block = PayoutBlockOf(bet_type);
  if (block == nullptr)
    return judged;
  const rf::RecordView record(hr_record);
  // Digits per combination entry: 1 for types 1-2, 2 for types 3-6, 3 for types 7-8. For example,
  // a 6-character trio field splits into three numbers of width 2.
  const int numbers = bet_type <= 2 ? 1 : bet_type <= 6 ? 2 : 3;
  const int width = block->combination.length / numbers;
  for (int i = 0; i < block->block.count; ++i) {
    int64_t combination = 0, payout = 0;
    // Entries run in order until the first one whose combination or payout is missing or zero;
    // later entries are not read.
    if (!record.Number(block->block.Part(i, block->combination), combination) || combination == 0 ||
        !record.Number(block->block.Part(i, block->payout), payout) || payout == 0)
      break;
    std::string_view digits = record.Text(block->block.Part(i, block->combination));
    int n[3] = {0, 0, 0};
    for (int k = 0; k < numbers; ++k)
      n[k] = static_cast<int>(HistoryNumber(digits.substr(k * width, width)));
    // Numbers above 18 cannot be a horse, so that entry is skipped instead of being looked up in
    // the set.
    if (n[0] > 18 || n[1] > 18 || n[2] > 18 || !set.Has(n[0], n[1], n[2]))
      continue;
    ++judged.hits;
    // Each hit adds the entry's payout times the units bought.
    judged.payout += payout * units;
  }

  // Refunds are counted only when the record flags this bet type as having them.
  if (!Flag(record, rf::hr::kRefundByBetType, RefundSlot(bet_type) + 1))
    return judged;
  // The runner count is capped at 18 and bounds every horse loop below, so horses beyond it are
  // never refunded.
  const int runners = static_cast<int>(std::min<int64_t>(record.NumberOr(rf::hr::kRegisteredRunners, 0), 18));
  auto refunded = [&](int horse) { return Flag(record, rf::hr::kRefundedHorses, horse); };
  auto refund = [&] {
    ++judged.refunds;
    // Each refunded combination gives back 100 yen per unit; 3 units make 300.
    judged.refund_amount += units * 100;
  };
  if (bet_type <= 2) {
    for (int horse : set.first_numbers())
      if (horse <= runners && refunded(horse))
        refund();
  } else if (bet_type == 3) {
    // Bracket pairs are unordered with x <= y. A pair in one bracket uses the same-bracket flag;
    // otherwise either bracket being refunded is enough.
    for (int x = 1; x <= 8; ++x)
      for (int y = x; y <= 8; ++y) {
        if (!set.Has(x, y, 0))
          continue;
        bool back =
            x == y ? Flag(record, rf::hr::kSameBracketRefunds, x)
                   : Flag(record, rf::hr::kRefundedBrackets, x) || Flag(record, rf::hr::kRefundedBrackets, y);
        if (back)
          refund();
      }
  } else if (bet_type <= 6) {
    // Types 4-5 walk unordered pairs (y > x); exacta walks every ordered pair, and the set decides
    // which ones were bought.
    for (int x = 1; x <= runners; ++x)
      for (int y = bet_type == 6 ? 1 : x + 1; y <= runners; ++y)
        if (set.Has(x, y, 0) && (refunded(x) || refunded(y)))
          refund();
  } else {
    const bool trio = bet_type == 7;
    // Trio walks strictly increasing triples; trifecta walks every ordered triple.
    for (int x = 1; x <= runners; ++x)
      for (int y = trio ? x + 1 : 1; y <= runners; ++y)
        for (int z = trio ? y + 1 : 1; z <= runners; ++z)
          if (set.Has(x, y, z) && (refunded(x) || refunded(y) || refunded(z)))
            refund();
  }
  return judged;
}

bool JudgeHistoryLine(std::vector<std::string>& items, TCombinationSet& set, IPayoutLookup& payouts) {
  // Item 10 holds the selections; a line without them is not a bet and is left untouched.
  if (items.size() < 11 || items[10].empty())
    return false;
  bool changed = false;
  // Padding comes first so that items 11 to 21 can be indexed below, and padding alone already
  // counts as a change.
  while (items.size() < kHistoryItems) {
    items.push_back("0");
    changed = true;
  }
  if (items[17] == "1")
    return changed;
  const int bet_type = static_cast<int>(HistoryNumber(items[8]));
  const char method = items[9].empty() ? '\0' : items[9][0];
  try {
    // Any failure while building the set is rethrown as CombinationExpansionError, so callers can
    // tell it apart from a judging failure.
    set.Build(bet_type, method, items[10], items[11] == "1");
  } catch (const std::exception& e) {
    throw CombinationExpansionError(e.what());
  }
  const int64_t units = std::clamp<int64_t>(HistoryNumber(items[12]), 0, 99999);  // a five-digit field
  // A "0" count means the line was never counted. Method '0' is one combination; otherwise the
  // set's count is used. For example, 2 units over 6 combinations give a purchase of 1200.
  if (items[15] == "0") {
    const int64_t count = method == '0' ? 1 : set.Count();
    const std::string combinations = std::to_string(count), purchase = std::to_string(units * count * 100);
    changed = changed || items[15] != combinations || items[16] != purchase;
    items[15] = combinations;
    items[16] = purchase;
  }
  // The race key is date, course and race number joined; a key of the wrong length leaves the line
  // unjudged.
  const std::string race_key = items[5] + items[6] + items[7];
  if (race_key.size() != rf::kRaceKeyLength)
    return changed;
  auto record = payouts.Find(race_key);
  if (!record)
    return changed;
  const Judgement judged = JudgeCombinations(set, bet_type, units, *record);
  // From here on the line is marked judged, and later calls return early at the item-17 check.
  items[17] = "1";
  items[18] = std::to_string(judged.hits);
  items[19] = std::to_string(judged.payout);
  items[20] = std::to_string(judged.refunds);
  items[21] = std::to_string(judged.refund_amount);
  return true;
}

}  // namespace turfline
