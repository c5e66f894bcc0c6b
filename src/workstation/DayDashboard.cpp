/*
 * Builds the day's dashboard, with one entry for each listed race. An entry holds the post time,
 * runner count, odds state, count of value rows, kept tickets with their cost and judged profit,
 * and the changes touching them. Ticket lines are read from the vote log folder once per build,
 * grouped by race key and shared by all races. Each race is then loaded and filled on its own, and
 * a failure leaves only that entry partly filled. Races are sorted by post time and the first open
 * one is marked next to close. TicketFlagsOf gives the same changes for one race, keeping only
 * those touching a ticket.
 */
#include "workstation/DayDashboard.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>

#include "betting/Marks.h"
#include "betting/Value.h"
#include "database/RaceList.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "history/HistoryJudge.h"
#include "history/VoteHistory.h"
#include "race/OddsHistory.h"
#include "race/Race.h"
#include "race/VoteDeadline.h"
#include "voting/VoteJournal.h"
#include "workstation/SafetyFigures.h"

namespace turfline {
namespace {

constexpr size_t kLogItems = 13;  // up to the units: what a ticket line needs to be priced

using TicketLines = std::map<std::string, std::vector<std::vector<std::string>>>;

// Every ticket line the program keeps for the day's races (filed, waiting in a log or in flight), by
// race key.
TicketLines TicketsOfDay(IFileSystem& fs, const std::string& home, const std::string& date) {
  TicketLines lines;
  ForEachKeptLine(
      fs, JoinPath(home, "TohyoLog"), [&](std::string_view race_date) { return race_date == date; },
      [&](LinePlace, const std::vector<std::string>& items, const std::string&) {
        // Keeps only lines of the date with at least kLogItems fields. The key joins fields 5, 6
        // and 7, the first of which is the date.
        if (items.size() < kLogItems || items[5] != date)
          return;
        // Padded as the history pads a line it judges.
        std::vector<std::string>& line = lines[items[5] + items[6] + items[7]].emplace_back(items);
        // Short lines are filled with "0"; longer lines stay as they are.
        if (line.size() < kHistoryItems)
          line.resize(kHistoryItems, "0");
      });
  return lines;
}

// Whether the ticket's selections hold the runner: its frame for 枠連, else its number.
bool TicketHolds(const DetailBetInfo& ticket, const TRace& race, int horse) {
  // For 枠連 the runner is mapped to its frame. A frame or number below 1 matches nothing.
  const int number = ticket.bet_type == kWakuren ? race.runners[static_cast<size_t>(horse)].frame : horse;
  if (number < 1)
    return false;
  // Character n-1 of a mask is '1' when selection n is held. A mask too short to reach n does not
  // hold it.
  return std::any_of(std::begin(ticket.masks), std::end(ticket.masks), [number](const std::string& mask) {
    return mask.size() >= static_cast<size_t>(number) && mask[static_cast<size_t>(number - 1)] == '1';
  });
}

// Combinations of the bet types on sale whose expected value reaches the threshold; none when the
// settings' source gives no probabilities for the race.
std::optional<int> CountValueRows(const DashboardServices& s, const TRace& race, double threshold) {
  // Marks are read only when the win probabilities come from marks; otherwise the zero-initialised
  // marks are passed.
  const ValueSettings settings = ValueSettings::FromConfig(s.config);
  RaceMarks marks{};
  if (settings.source == WinSource::kMarks)
    LoadMarks(s.fs, s.home, {FormatYmd(race.header.date), race.header.course, race.header.race_number},
              race.header.registered, marks);
  TValueModel model;
  if (!model.Prepare(race, settings, 0, &marks))
    return std::nullopt;
  int rows = 0;
  // Runs every bet type from kTansho to kSanrentan that is on sale, over at most kRaceHorses
  // runners. A combination counts only with odds above 0 and an expected value at or above the
  // threshold.
  for (int bet_type = kTansho; bet_type <= kSanrentan; ++bet_type) {
    if (!race.IsBetTypeOnSale(bet_type))
      continue;
    ForEachOddsCombination(bet_type, std::min<int>(race.header.registered, kRaceHorses),
                           [&](int a, int b, int c) {
                             const RowValue value = model.ExpectedValueOf({bet_type, a, b, c});
                             if (value.odds > 0 && value.expected_value >= threshold)
                               ++rows;
                           });
  }
  return rows;
}

// The race's scratches and jockey changes, each with the tickets it touches.
std::vector<RunnerChange> ChangesOf(const TRace& race, const std::vector<DetailBetInfo>& tickets) {
  std::vector<RunnerChange> changes;
  // Each change lists the text of every ticket holding the runner. Changes that touch no ticket
  // are kept here too.
  const auto add = [&](RunnerChange::Kind kind, int horse, std::string jockey) {
    RunnerChange change{kind, horse, std::move(jockey), {}};
    for (const DetailBetInfo& ticket : tickets) {
      if (TicketHolds(ticket, race, horse))
        change.tickets.push_back(TicketText(ticket));
    }
    changes.push_back(std::move(change));
  };
  // A runner both scratched and with a jockey change gives two entries.
  for (int horse = 1; horse <= std::min<int>(race.header.registered, kRaceHorses); ++horse) {
    const MemberInfo& runner = race.runners[static_cast<size_t>(horse)];
    if (runner.scratch_state != 0)
      add(RunnerChange::Kind::kScratch, horse, "");
    if (runner.jockey_changed != 0)
      add(RunnerChange::Kind::kJockey, horse, runner.jockey_name);
  }
  return changes;
}

// If the race text cannot be loaded, the entry keeps what BuildDayDashboard set. Each later step
// fills only what it can read.
void FillRace(const DashboardServices& s, const DayDashboard& day, TicketLines& ticket_lines,
              TDatabasePayouts& payouts, DashboardRace& entry) {
  const auto race = std::make_unique<TRace>(s.reader, s.dialogs);
  race->SetRaceKey(entry.course, entry.race_number, *ParseYmd(day.date));
  if (race->LoadRaceInfoFromText() != result::kOk)
    return;
  entry.post_time = race->header.post_time;
  entry.runners = race->header.registered;
  race->AssignFramesByCount(race->header.registered);
  entry.card_in = race->LoadDenmaInfoFromText() == result::kOk && race->header.registered > 0;
  race->ApplyRunnerFlash();
  // ev_rows stays unset without timed odds, which differs from 0 rows found.
  if (race->RefreshOdds(0) == result::kOk && !race->odds_time.empty()) {
    entry.odds_time = race->odds_time;
    entry.final_odds = race->odds_category == '4' || race->odds_category == '5';
    entry.ev_rows = CountValueRows(s, *race, day.ev_threshold);
  }
  entry.results_in = race->ResultsAreIn();

  std::vector<DetailBetInfo> tickets;
  TCombinationSet set;
  // operator[] gives an empty list for a race without tickets, which leaves tickets at 0 and no
  // profit.
  for (std::vector<std::string>& items : ticket_lines[entry.race_key]) {
    entry.voted_yen += LineAmount(items);
    try {
      JudgeHistoryLine(items, set, payouts);
    } catch (const std::exception&) {
      // A line whose combinations cannot be formed stays unjudged; its cost still counts.
    }
    tickets.push_back(DetailOf(items));
    // profit stays empty until some line is judged, so a race with only unjudged lines shows no
    // profit rather than 0.
    if (tickets.back().judged)
      entry.profit = entry.profit.value_or(0) + tickets.back().balance();
  }
  entry.tickets = static_cast<int>(tickets.size());
  entry.changes = ChangesOf(*race, tickets);
}

}  // namespace

bool DashboardRace::flagged() const {
  return std::any_of(changes.begin(), changes.end(),
                     [](const RunnerChange& c) { return !c.tickets.empty(); });
}

const DashboardRace* DayDashboard::Find(std::string_view race_key) const {
  const auto found = std::find_if(races.begin(), races.end(),
                                  [&](const DashboardRace& r) { return r.race_key == race_key; });
  return found == races.end() ? nullptr : &*found;
}

DayDashboard BuildDayDashboard(const DashboardServices& s, const DateTime& day, const DateTime& now) {
  DayDashboard board;
  board.date = FormatYmd(day);
  board.now = now;
  // ValueMarkEv is a percentage: 120 gives a threshold of 1.2.
  board.ev_threshold = s.config.ValueMarkEv / 100.0;
  try {
    TicketLines tickets = TicketsOfDay(s.fs, s.home, board.date);
    TDatabasePayouts payouts(s.reader);
    for (const RaceListLine& line :
         BuildRaceList(s.reader, PastMeetingLines(s.reader, day), PastDateArea(day), day)) {
      DashboardRace entry;
      entry.race_key = line.key.date + line.key.course + line.key.race_number;
      entry.course = line.key.course;
      entry.course_name = CourseName(Code(line.key.course));
      entry.race_number = Code(line.key.race_number).value();
      entry.post_time = line.key.start_time;
      try {
        FillRace(s, board, tickets, payouts, entry);
      } catch (const std::exception&) {
        // The race is listed with what could be read.
      }
      // Comes after FillRace, which may replace the list's start time with the loaded one.
      entry.deadline = VoteDeadline(day, entry.post_time, entry.course);
      if (entry.deadline) {
        entry.seconds_to_deadline = SecondsBetween(now, *entry.deadline);
        entry.countdown = DeadlineLabelAt(now, 0, day, entry.post_time, entry.course).text;
        // A deadline exactly at now (0 seconds) already reads as closed.
        if (entry.countdown.empty() && entry.seconds_to_deadline <= 0)
          entry.countdown = "投票締切";
      }
      board.races.push_back(std::move(entry));
    }
  } catch (const std::exception&) {
    // What was built so far is shown.
  }
  // A stable sort on post time as text ("hhmm"), then on characters 8 to 11 of the race key. Races
  // with an empty post time come first.
  std::stable_sort(board.races.begin(), board.races.end(),
                   [](const DashboardRace& a, const DashboardRace& b) {
                     if (a.post_time != b.post_time)
                       return a.post_time < b.post_time;
                     return a.race_key.compare(8, 4, b.race_key, 8, 4) < 0;
                   });
  // next_to_close is the first race in sorted order with an open deadline. It keeps its default
  // when none is open.
  for (size_t i = 0; i < board.races.size(); ++i) {
    if (board.races[i].deadline && !board.races[i].closed()) {
      board.next_to_close = static_cast<int>(i);
      break;
    }
  }
  return board;
}

std::string ChangeText(const RunnerChange& change) {
  if (change.kind == RunnerChange::Kind::kScratch)
    return "取消 " + std::to_string(change.horse);
  std::string text = "騎手変更 " + std::to_string(change.horse);
  if (!change.jockey.empty())
    text += " (" + change.jockey + ")";
  return text;
}

// Gives one line per change with its tickets joined, such as "取消 3: A / B".
std::string TicketFlagText(const std::vector<RunnerChange>& changes) {
  std::string text;
  for (const RunnerChange& change : changes) {
    if (!text.empty())
      text += "\n";
    text += ChangeText(change);
    for (size_t i = 0; i < change.tickets.size(); ++i)
      text += (i == 0 ? ": " : " / ") + change.tickets[i];
  }
  return text;
}

// Reads the whole day's lines to pick one race's lines, and any exception gives an empty list.
std::vector<RunnerChange> TicketFlagsOf(const TRace& race, IFileSystem& fs, const std::string& home) {
  try {
    const std::string date = FormatYmd(race.header.date);
    TicketLines lines = TicketsOfDay(fs, home, date);
    std::vector<DetailBetInfo> tickets;
    // These lines are not judged, unlike in FillRace; TicketHolds reads only the bet type and
    // masks.
    for (const std::vector<std::string>& items : lines[race.RaceKey()])
      tickets.push_back(DetailOf(items));
    std::vector<RunnerChange> changes = ChangesOf(race, tickets);
    std::erase_if(changes, [](const RunnerChange& change) { return change.tickets.empty(); });
    return changes;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace turfline
