#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "betting/RunnerField.h"
#include "race/Race.h"

namespace turfline {

class TConfig;
class TValueModel;
struct IndexValueLine;

// What the race card's runner grid shows, stated without a widget: the merged frame cells, the texts
// and colours of every runner row, the index-value ranks and notices and the large-display rule.
// Colours are 0x00BBGGRR as the settings keep them.

// One frame's run of rows (0-based row = horse number - 1).
struct FrameSpan {
  int frame = 0;
  int first_row = 0;
  int rows = 0;
};
// Going down the runner rows, one span per frame as drawn (a frame of one horse spans one row).
std::vector<FrameSpan> FrameSpans(const TRace& race);

struct FrameColors {
  int background = 0xFFFFFF;
  int text = 0;
};
// The frame's background and text colours from the settings (WakuColor, WakuFontWhite); white on black
// for a frame outside 1–8.
FrameColors FrameColorsOf(const TConfig& config, int frame);

// Texts and colours of one runner row.
struct DenmaRow {
  int horse = 0;
  int frame = 0;
  bool scratched = false;
  std::string name;
  std::string sex_age;
  std::string blinkers;  // "B" or empty
  std::string jockey;
  std::string carried;  // "%.1f", ban'ei "%.0f"
  std::string trainer;
  std::string rank;         // empty: no rank
  std::string index_value;  // empty: no value
  std::string win_odds, place_odds;
  int win_color = 0, place_color = 0;
  std::string body_weight, weight_change;
  int weight_change_color = 0;
  std::string fair_odds;  // of the runner's win probability; empty: none
  std::string win_ev;     // expected value per 100 yen of its win odds; empty: none
  bool win_ev_marked = false;
};

// The index-value line of the race as the card knows it: none, or its status ('1' or '2').
struct IndexLineState {
  bool day_has_lines = false;
  std::optional<char> race_status;
};

// Every runner row, in horse-number order (1 to registered). Odds come from the race's tables, whichever
// kind they hold; index values from the runners (0 = none) with their ranks.
std::vector<DenmaRow> BuildDenmaRows(const TRace& race, const TConfig& config);

// Columns 18 and 19: nothing for weight 0; "計量" / "不能" for a weight that could not be measured (999,
// 4095 at course 83); else the weight and the change text with the change's emphasis colour.
void FillWeightCells(const MemberInfo& runner, std::string_view course, const TConfig& config, DenmaRow& row);
// Columns 16 and 17 of a running runner: win odds "%5.1f" (empty at 0), place odds 999.9 for the stored
// 9999, else (only with win odds) the applied place odds; each coloured by the odds thresholds. A
// scratched runner shows its scratch state's name in both.
void FillOddsCells(const TRace& race, int horse, const TConfig& config, DenmaRow& row);

// The value cells of every running runner's row from the model's price of its 単勝: fair odds "%.1f" and
// the expected value per 100 yen "%.0f", marked from mark_minimum (per yen) up. Rows stay empty where
// the model has no probability.
void FillValueCells(const TValueModel& model, double mark_minimum, std::vector<DenmaRow>& rows);

// Index values shown in blue once final (status '2'), black before.
int IndexValueColor(const IndexLineState& state);
// The two notice labels under the grid; empty texts hide them. today and race day: dates only.
std::array<std::string, 2> IndexNoticeTexts(const DateTime& race_day, const DateTime& today,
                                            const IndexLineState& state);

// The large display: a card of at least 1280 × 800 pixels shows every size 1.5 times, rounded up.
bool IsLargeDisplay(int width, int height);
int ScaledSize(int base, bool large);

// Base widths of the grid's columns 8 to 21 (column 8 the name width setting); columns 0 to 7 follow the
// bet type's layout.
int BaseColumnWidth(int column, int name_width);
inline constexpr int kDenmaRowHeight = 20;
inline constexpr int kDenmaFontPoints = 9;

}  // namespace turfline
