/*
 * Turns a race into widget-free texts, colours and sizes for the race card's runner grid.
 * BuildDenmaRows walks the runners in horse-number order and fills each row through FillOddsCells
 * and FillWeightCells. FillValueCells can then add fair odds and expected values to those rows.
 * FrameSpans and FrameColorsOf describe the merged frame cells. The remaining helpers decide the
 * index-value colour, the notices under the grid and the scaled sizes of the large display.
 */
#include "betting/DenmaRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "betting/Marks.h"
#include "betting/RaceCombinations.h"
#include "betting/Value.h"
#include "foundation/Config.h"
#include "foundation/General.h"

namespace turfline {
namespace {

std::string Format(const char* format, double value) {
  char text[32];
  // snprintf cuts off anything beyond 31 characters and always ends the text with a terminator.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The weight that stands for "could not be weighed": 4095 at the ban'ei course 83, else 999.
int UnmeasuredWeight(std::string_view course) {
  return course == "83" ? 4095 : 999;
}

}  // namespace

std::vector<FrameSpan> FrameSpans(const TRace& race) {
  std::vector<FrameSpan> spans;
  // One pass down the rows: a span starts whenever a runner's frame differs from the row above.
  // Example: frames 1, 1, 2 give {1, 0, 2} and {2, 2, 1}. Rows are capped at kRaceHorses.
  const int registered = std::min<int>(race.header.registered, kRaceHorses);
  for (int horse = 1; horse <= registered; ++horse) {
    const int frame = race.runners[static_cast<size_t>(horse)].frame;
    if (spans.empty() || spans.back().frame != frame)
      spans.push_back({frame, horse - 1, 0});
    ++spans.back().rows;
  }
  return spans;
}

FrameColors FrameColorsOf(const TConfig& config, int frame) {
  // A frame outside the range gets the FrameColors defaults. Inside it, the text is 0xFFFFFF when
  // WakuFontWhite is set for that frame, else 0.
  if (frame < 1 || frame > kRaceFrames)
    return {};
  const auto at = static_cast<size_t>(frame - 1);
  return {config.WakuColor[at], config.WakuFontWhite[at] ? 0xFFFFFF : 0};
}

void FillWeightCells(const MemberInfo& runner, std::string_view course, const TConfig& config,
                     DenmaRow& row) {
  row.body_weight.clear();
  row.weight_change.clear();
  row.weight_change_color = 0;
  // The cells are cleared first, so a reused row keeps no old text. A weight of 0 leaves the cells
  // empty.
  if (runner.body_weight == 0)
    return;
  if (runner.body_weight == UnmeasuredWeight(course)) {
    row.body_weight = "計量";
    row.weight_change = "不能";
    return;
  }
  row.body_weight = std::to_string(runner.body_weight);
  row.weight_change = runner.weight_change;
  row.weight_change_color = config.WeightChangeColor(runner.body_weight, runner.weight_change);
}

void FillOddsCells(const TRace& race, int horse, const TConfig& config, DenmaRow& row) {
  const MemberInfo& runner = race.runners[static_cast<size_t>(horse)];
  row.win_color = row.place_color = 0;
  // A scratched runner shows its state name in both odds cells, with colours left at 0.
  if (runner.scratch_state != 0) {
    row.win_odds = row.place_odds = AbnormalityName(Code(runner.scratch_state));
    return;
  }
  row.win_odds.clear();
  row.place_odds.clear();
  const OddsCell* win = race.Cell(kTansho, horse);
  const OddsCell* place = race.Cell(kFukusho, horse);
  // Stored odds are in tenths: 35 becomes 3.5 and shows as "  3.5". A missing cell counts as 0 and
  // leaves the cell empty.
  const double w = win != nullptr ? win->odds / 10.0 : 0;
  if (w != 0) {
    row.win_odds = Format("%5.1f", w);
    row.win_color = config.OddsEmphasisColor(w);
  }
  double p = 0;
  // A place cell at the 複勝 maximum shows 999.9 even without win odds; any other place odds appear
  // only when win odds are there.
  if (place != nullptr && place->lowest == OddsMaximum(kFukusho))
    p = 999.9;
  else if (place != nullptr && w != 0)
    p = place->odds / 10.0;
  if (p != 0) {
    row.place_odds = Format("%5.1f", p);
    row.place_color = config.OddsEmphasisColor(p);
  }
}

std::vector<DenmaRow> BuildDenmaRows(const TRace& race, const TConfig& config) {
  const RunnerField field = RunnerFieldOf(race);
  // Indexed by horse number, with slot 0 unused. When no runner has a value, the rank and
  // index-value cells stay empty for the whole race.
  std::array<double, kMaxRunners + 1> values{};
  bool any_value = false;
  for (int horse = 1; horse <= field.registered; ++horse) {
    values[static_cast<size_t>(horse)] = race.runners[static_cast<size_t>(horse)].index_value;
    any_value = any_value || values[static_cast<size_t>(horse)] != 0;
  }
  const auto ranks = RankIndexValues(field, values);
  // A distance of 200 is treated as ban'ei, so the carried weight is shown without decimals.
  const bool banei = race.header.distance == 200;
  std::vector<DenmaRow> rows;
  rows.reserve(static_cast<size_t>(field.registered));
  for (int horse = 1; horse <= field.registered; ++horse) {
    const MemberInfo& runner = race.runners[static_cast<size_t>(horse)];
    DenmaRow row;
    row.horse = horse;
    row.frame = runner.frame;
    row.scratched = runner.scratch_state != 0;
    row.name = runner.horse_name;
    row.sex_age = runner.sex_age;
    row.blinkers = runner.blinkers;
    row.jockey = runner.jockey_name;
    row.trainer = runner.trainer_name;
    if (runner.carried_weight > 0)
      row.carried = Format(banei ? "%.0f" : "%.1f", runner.carried_weight);
    // Once any runner has a value, every running runner gets a rank, even one whose own value is
    // 0. A value is truncated, not rounded: 57.8 shows as "57".
    if (any_value && !row.scratched) {
      row.rank = std::to_string(ranks[static_cast<size_t>(horse)]);
      if (runner.index_value != 0)
        row.index_value = Format("%.0f", std::trunc(runner.index_value));
    }
    FillOddsCells(race, horse, config, row);
    FillWeightCells(runner, race.header.course, config, row);
    rows.push_back(std::move(row));
  }
  return rows;
}

void FillValueCells(const TValueModel& model, double mark_minimum, std::vector<DenmaRow>& rows) {
  for (DenmaRow& row : rows) {
    row.fair_odds.clear();
    row.win_ev.clear();
    row.win_ev_marked = false;
    if (row.scratched)
      continue;
    // The model prices this horse's 単勝. A probability that is not above 0 (NaN included) leaves
    // the row's value cells empty.
    const RowValue v = model.ExpectedValueOf({kTansho, row.horse, 0, 0});
    if (!(v.probability > 0))
      continue;
    row.fair_odds = Format("%.1f", v.fair_odds);
    if (v.odds > 0) {
      // The expected value is shown per 100 yen but marked per yen: 1.23 shows "123" and is marked
      // when mark_minimum is 1.2.
      row.win_ev = Format("%.0f", v.expected_value * 100);
      row.win_ev_marked = v.expected_value >= mark_minimum;
    }
  }
}

int IndexValueColor(const IndexLineState& state) {
  return state.race_status == '2' ? 0xFF0000 : 0;  // 0x00BBGGRR: blue
}

std::array<std::string, 2> IndexNoticeTexts(const DateTime& race_day, const DateTime& today,
                                            const IndexLineState& state) {
  // A past race, or one whose line is final, shows no notice. Otherwise the text depends on
  // whether the day has any index lines yet.
  if (DateOnly(race_day) < DateOnly(today) || state.race_status == '2')
    return {};
  if (!state.day_has_lines)
    return {"新TQ値は第1レース発走", "25分前から表示されます"};
  return {"直前新TQ値(青)は投票締切", "25分前から表示されます"};
}

bool IsLargeDisplay(int width, int height) {
  return width >= 1280 && height >= 800;
}

int ScaledSize(int base, bool large) {
  // (base * 3 + 1) / 2 rounds half up: 20 becomes 30, and 9 becomes 14.
  return large ? (base * 3 + 1) / 2 : base;
}

int BaseColumnWidth(int column, int name_width) {
  // kWidths[0] is column 9. Columns outside 8 to 21 return 0.
  static constexpr int kWidths[] = {30, 42, 30, 42, 18, 32, 38, 32, 32, 30, 30, 52, 40};  // columns 9–21
  if (column == 8)
    return name_width;
  if (column >= 9 && column <= 21)
    return kWidths[column - 9];
  return 0;
}

}  // namespace turfline
