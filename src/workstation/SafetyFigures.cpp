/*
 * Builds the safety checks' context for a vote plan by walking every kept ticket line dated today
 * or later. Each of today's voted lines adds its amount to the day's spending and, when it is on
 * the plan's race, to the race's spending, and joins the list of voted tickets. Judged history
 * lines of today's races add their balance to the day's result. LineAmount prices a line as unit
 * price times combinations, counting the combinations itself when the line carries none.
 */
#include "workstation/SafetyFigures.h"

#include "history/CombinationSet.h"
#include "history/VoteHistory.h"
#include "voting/VoteJournal.h"
#include "voting/VoteResult.h"

namespace turfline {

namespace {

// Short lines are padded with "0" to the 24 items DetailOf reads, so missing fields count as zero.
std::vector<std::string> Padded(std::vector<std::string> items) {
  if (items.size() < 24)
    items.resize(24, "0");
  return items;
}

}  // namespace

int64_t LineAmount(const std::vector<std::string>& items) {
  const DetailBetInfo detail = DetailOf(Padded(items));
  int64_t combinations = detail.combinations;
  // A line without a stored combination count has it rebuilt from bet type, method and the three
  // masks joined. With a unit price of 200 and 6 combinations, the line stands for 1200.
  if (combinations <= 0) {
    TCombinationSet set;
    set.Build(detail.bet_type, detail.method, detail.masks[0] + detail.masks[1] + detail.masks[2],
              detail.multi == 1);
    combinations = set.Count();
  }
  return detail.unit_price * combinations;
}

SafetyContext TSafetyFigures::ContextFor(const VotePlan& plan) {
  SafetyContext context;
  context.now = s_.clock.Now();
  context.settings = SafetySettings::FromConfig(s_.config);
  context.purchase_limit = TodaysPurchaseLimit(s_.config, plan.IsLocal(), context.now);
  const DateTime today = DateOnly(context.now);
  const std::string today_text = FormatYmd(today);

  const std::string race_number = ZeroPadded(plan.race_number, 2);
  // Only sources dated today or later are read; the yyyymmdd text compares in the same order as
  // the dates.
  ForEachKeptLine(
      s_.fs, JoinPath(s_.home, "TohyoLog"), [&](std::string_view date) { return date >= today_text; },
      [&](LinePlace place, const std::vector<std::string>& items, const std::string&) {
        // Lines with fewer than 13 items are skipped before any item is read.
        if (items.size() < 13)
          return;
        // The day's result is what the history has judged of today's races; nothing is filed or
        // judged here, so a check leaves every file as it was.
        if (place == LinePlace::kHistory && items[5] == today_text && items.size() >= 22 &&
            items[17] == "1") {
          const DetailBetInfo judged = DetailOf(items.size() >= 24 ? items : Padded(items));
          // judged_result_today stays empty until the first judged line, so a day with no judged
          // line differs from a zero balance.
          context.judged_result_today = context.judged_result_today.value_or(0) + judged.balance();
        }
        // A line in flight may not carry its vote time yet: it counts as voted now.
        const bool in_flight = place == LinePlace::kPending || items[1].empty();
        if (!in_flight && items[1] != today_text)
          return;
        const int64_t amount = LineAmount(items);
        context.spent_today += amount;
        // items[5], items[6] and items[7] must match the plan's race date, course and two-digit
        // race number, so race 5 matches only as "05".
        if (items[5] == plan.race_date && items[6] == plan.course && items[7] == race_number)
          context.spent_on_race += amount;
        DateTime voted = context.now;
        // A vote time is used only in the five-character "hh:mm" form, placed on today; any other
        // form, like a line in flight, keeps now.
        if (!in_flight && items[3].size() == 5) {
          voted = today;
          voted.hour = std::atoi(items[3].substr(0, 2).c_str());
          voted.minute = std::atoi(items[3].substr(3, 2).c_str());
        }
        context.voted_today.push_back({TicketKeyOf(items), voted});
      });
  return context;
}

}  // namespace turfline
