#include "workstation/SafetyFigures.h"

#include "history/CombinationSet.h"
#include "history/VoteHistory.h"
#include "voting/VoteJournal.h"
#include "voting/VoteResult.h"

namespace turfline {

int64_t LineAmount(const std::vector<std::string>& items) {
  std::vector<std::string> padded = items;
  if (padded.size() < 24)
    padded.resize(24, "0");
  const _DetailBetInfo detail = DetailOf(padded);
  int64_t combinations = detail.combinations;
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

  // Judging today's lines files the vote logs too, as the history window does; its boxes stay unseen.
  RecordingUserDialogs quiet;
  TVoteHistory history(s_.home, s_.fs, s_.log, quiet, s_.payouts, s_.record);
  if (history.Search({today, today}, {}))
    for (const _RaceBetInfo& race : history.races())
      if (race.judged)
        context.judged_result_today = context.judged_result_today.value_or(0) + race.balance();

  const std::string race_number = ZeroPadded(plan.race_number, 2);
  ForEachKeptLine(
      s_.fs, JoinPath(s_.home, "TohyoLog"), [&](std::string_view date) { return date >= today_text; },
      [&](LinePlace place, const std::vector<std::string>& items, const std::string&) {
        if (items.size() < 13)
          return;
        // A line in flight may not carry its vote time yet: it counts as voted now.
        const bool in_flight = place == LinePlace::kPending || items[1].empty();
        if (!in_flight && items[1] != today_text)
          return;
        const int64_t amount = LineAmount(items);
        context.spent_today += amount;
        if (items[5] == plan.race_date && items[6] == plan.course && items[7] == race_number)
          context.spent_on_race += amount;
        DateTime voted = context.now;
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
