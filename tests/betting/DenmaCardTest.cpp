/*
 * Tests the race card TDenmaCard, built over the fixture's reader, config, log, dialogs, file
 * system and clock. Races are imported from RaceSpec records and drawn through an IDenmaView,
 * which RecordingView replaces to log each step it is asked for. The tests check the drawing order
 * with and without the latest-data fetch, that a missing race still ends the drawing, and that
 * ticks and marks survive reloads and revisits. They also check when results count as in and what
 * the grid shows: frame spans, weight and odds cells with their colours, index ranks, index
 * notices and large-display scaling.
 */
#include "betting/DenmaCard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "race/RaceFixture.h"

namespace turfline {
namespace {

using testing::RaceSpec;

// Records each step the card asks of its window, in order.
class RecordingView final : public IDenmaView {
 public:
  void BeginShow() override { steps.push_back("begin"); }
  void ShowRace() override { steps.push_back("race"); }
  void ShowBetType() override { steps.push_back("bet type"); }
  void ShowPayouts(bool results) override { steps.push_back(results ? "payouts" : "no payouts"); }
  void RunNavigator() override { steps.push_back("navigator"); }
  void StartDeadline() override { steps.push_back("deadline"); }
  void ShowCourseImage() override { steps.push_back("course"); }
  // Returning fetch_result lets a case make the fetch fail.
  int FetchLatest() override {
    steps.push_back("fetch");
    return fetch_result;
  }
  void EndShow() override { steps.push_back("end"); }

  std::vector<std::string> steps;
  int fetch_result = 0;
};

class DenmaCardTest : public testing::RaceFixture {
 protected:
  // The race record comes first, then one record per runner, with the scratched numbers passed to
  // MakeField.
  void ImportRace(const RaceSpec& spec, int runners, const std::vector<int>& scratched = {}) {
    std::vector<std::string> records = {testing::MakeRaceRecord(spec)};
    for (const std::string& runner : testing::MakeField(spec, runners, scratched))
      records.push_back(runner);
    Import(records);
  }
  DenmaRaceKey KeyOf(const RaceSpec& spec, int runners) const {
    // Three bytes hold two digits and the terminator; "%02d" turns course 6 into "06".
    char course[3], race[3];
    std::snprintf(course, sizeof course, "%02d", spec.course);
    std::snprintf(race, sizeof race, "%02d", spec.race);
    return {spec.date, course, race, spec.start, runners};
  }

  TDenmaCard card_{DenmaCardServices{*reader_, config_, log_, dialogs_, DefaultFileSystem(), clock_}};
  RecordingView view_;
};

TEST_F(DenmaCardTest, ShowingARaceRunsTheStepsInTheCardsOrder) {
  const struct {
    bool fetch_setting;
    int fetch_result;
    std::vector<std::string> steps;
  } cases[] = {
      {false,
       0,
       {"begin", "race", "bet type", "no payouts", "navigator", "deadline", "course", "race", "no payouts",
        "end"}},
      {true,
       0,
       {"begin", "race", "bet type", "no payouts", "navigator", "deadline", "course", "fetch", "race",
        "no payouts", "end"}},
      // A failed fetch leaves the first drawing as it is.
      {true,
       -1,
       {"begin", "race", "bet type", "no payouts", "navigator", "deadline", "course", "fetch", "end"}},
  };
  RaceSpec spec;
  spec.registered = 12;
  ImportRace(spec, 12, {4});
  // Without the setting, the card redraws the race and payouts after the course image with no
  // fetch. With it, the fetch comes first, and a result of -1 skips the redraw and goes straight
  // to "end".
  for (const auto& c : cases) {
    config_.DenmaGetBataijuOdds = c.fetch_setting;
    view_.steps.clear();
    view_.fetch_result = c.fetch_result;
    EXPECT_EQ(card_.ShowRace(KeyOf(spec, 12), view_), result::kOk);
    EXPECT_EQ(view_.steps, c.steps);
    EXPECT_EQ(card_.race().header.registered, 12);
    // Horse 4 was scratched at import, and the card's selection field carries that over.
    EXPECT_TRUE(card_.selection().field().scratched[4]);
    EXPECT_EQ(card_.selection().bet_type(), kSanrentan);  // DenmaKakeshiki's default when nothing is on sale
  }
}

TEST_F(DenmaCardTest, AMissingRaceStillRestoresTheWindow) {
  RaceSpec spec;
  ImportRace(spec, 16);
  DenmaRaceKey key = KeyOf(spec, 16);
  // The key now names a race number for which no record was imported.
  key.race_number = "05";
  card_.ShowRace(key, view_);
  ASSERT_FALSE(view_.steps.empty());
  EXPECT_EQ(view_.steps.front(), "begin");
  EXPECT_EQ(view_.steps.back(), "end");
  // The header stays empty, so registered reads 0.
  EXPECT_EQ(card_.race().header.registered, 0);
}

TEST_F(DenmaCardTest, AReloadOfTheSameFieldKeepsTheTicks) {
  RaceSpec spec;
  ImportRace(spec, 16);
  card_.ShowRace(KeyOf(spec, 16), view_);
  card_.ChangeBetType(kUmaren);
  // ClickCheckBox reports whether the tick was taken, and the reload must keep it.
  ASSERT_TRUE(card_.selection().ClickCheckBox(kColumnA, 3, true));
  ASSERT_EQ(card_.ReloadRace(), result::kOk);
  EXPECT_TRUE(card_.selection().Ticked(kColumnA, 3));
  // Changing the bet type also stores its name in the config.
  EXPECT_EQ(config_.DenmaKakeshiki, "馬連");
}

TEST_F(DenmaCardTest, ResultsAreInForDataKindsAboveTwoExceptNine) {
  const struct {
    char kind;
    bool results;
  } cases[] = {{'1', false}, {'2', false}, {'5', true}, {'7', true}, {'9', false}, {'A', false}};
  for (const auto& c : cases) {
    // data_category is a single character; '1', '2', '9' and 'A' all mean no results.
    card_.race().header.data_category = c.kind;
    EXPECT_EQ(card_.HasResults(), c.results) << c.kind;
  }
}

TEST_F(DenmaCardTest, MarksOfTheRaceAreReadBackWhenItIsShownAgain) {
  RaceSpec spec;
  ImportRace(spec, 16);
  card_.ShowRace(KeyOf(spec, 16), view_);
  card_.ChooseMark(5, kMarkNijumaru);
  card_.ChooseMark(2, kMarkNijumaru);      // unique: runner 5 loses it
  card_.ShowRace(KeyOf(spec, 16), view_);  // leaving the race saves
  EXPECT_EQ(card_.marks()[2], kMarkNijumaru);
  EXPECT_EQ(card_.marks()[5], kNoMark);
  // Saving on leaving the race clears the changed flag.
  EXPECT_FALSE(card_.marks_changed());
}

// ---- What the grid shows

class DenmaRowsTest : public DenmaCardTest {
 protected:
  void SetUp() override {
    RaceSpec spec;
    spec.registered = 18;
    // 18 runners, with 7 and 9 scratched.
    ImportRace(spec, 18, {7, 9});
    card_.ShowRace(KeyOf(spec, 18), view_);
  }
  MemberInfo& Runner(int horse) { return card_.race().runners[static_cast<size_t>(horse)]; }
  // Rows are zero-based, so horse h is row h - 1.
  DenmaRow Row(int horse) { return card_.Rows().at(static_cast<size_t>(horse - 1)); }
};

TEST_F(DenmaRowsTest, FramesSpanTheirRowsWithThreeHorsesInTheLastFrames) {
  const std::vector<FrameSpan> spans = FrameSpans(card_.race());
  ASSERT_EQ(spans.size(), 8u);
  const struct {
    int frame, first_row, rows;
  } expected[] = {{1, 0, 2}, {2, 2, 2}, {6, 10, 2}, {7, 12, 3}, {8, 15, 3}};
  for (const auto& e : expected) {
    const FrameSpan& span = spans[static_cast<size_t>(e.frame - 1)];
    EXPECT_EQ(span.frame, e.frame);
    EXPECT_EQ(span.first_row, e.first_row) << e.frame;
    EXPECT_EQ(span.rows, e.rows) << e.frame;
  }
  const FrameColors second = FrameColorsOf(config_, 2);
  EXPECT_EQ(second.background, 0);
  EXPECT_EQ(second.text, 0xFFFFFF);
  EXPECT_EQ(ColorToHtml(FrameColorsOf(config_, 7).background), "#FF9900");
}

TEST_F(DenmaRowsTest, WeightCellsShowUnmeasuredWeightsAndColourLargeChanges) {
  const struct {
    int weight;
    const char* change;
    const char* course;
    const char* weight_text;
    const char* change_text;
    int color;
  } cases[] = {
      {0, "", "06", "", "", 0},
      {999, "", "06", "計量", "不能", 0},
      {4095, "", "83", "計量", "不能", 0},
      {999, "+2", "83", "999", "+2", 0},
      {480, "+12", "06", "480", "+12", 255},
      {480, "+10", "06", "480", "+10", 255},
      {480, "+9", "06", "480", "+9", 0},
      {480, "-10", "06", "480", "-10", 255},
  };
  // Weight 0 shows blank cells, while 999 on course "06" and 4095 on "83" show 計量/不能; 999 with a
  // change of "+2" shows the numbers instead. A change of 10 or more either way takes colour 255,
  // and +9 does not.
  for (const auto& c : cases) {
    MemberInfo runner;
    runner.body_weight = c.weight;
    runner.weight_change = c.change;
    DenmaRow row;
    FillWeightCells(runner, c.course, config_, row);
    EXPECT_EQ(row.body_weight, c.weight_text) << c.weight;
    EXPECT_EQ(row.weight_change, c.change_text) << c.weight << c.change;
    EXPECT_EQ(row.weight_change_color, c.color) << c.change;
  }
}

TEST_F(DenmaRowsTest, OddsCellsTakeTheThresholdColoursAndScratchNames) {
  const struct {
    int horse;
    int win, place_lowest, place;
    const char* win_text;
    const char* place_text;
    int win_color_index;  // -1 black
  } cases[] = {
      {1, 15, 11, 12, "  1.5", "  1.2", 0},
      {2, 50, 20, 25, "  5.0", "  2.5", 1},
      {3, 1500, 300, 400, "150.0", " 40.0", 3},
      {4, 0, 20, 25, "", "", -1},           // no win odds: no place odds either
      {5, 0, 9999, 9999, "", "999.9", -1},  // the all-zeros place value
  };
  // Odds are stored in tenths and right-aligned to five characters, so 15 shows "  1.5". The win
  // colour index climbs with the odds: 1.5 takes 0, 5.0 takes 1 and 150.0 takes 3. With no win
  // odds, both cells are blank.
  for (const auto& c : cases) {
    *card_.race().Cell(kTansho, c.horse) = {c.win, 0, 0, 1};
    *card_.race().Cell(kFukusho, c.horse) = {c.place, c.place_lowest, c.place, 0};
    const DenmaRow row = Row(c.horse);
    EXPECT_EQ(row.win_odds, c.win_text) << c.horse;
    EXPECT_EQ(row.place_odds, c.place_text) << c.horse;
    EXPECT_EQ(row.win_color, c.win_color_index < 0 ? 0 : config_.DenmaKyochoColorOdds[c.win_color_index]);
  }
  // A scratch_state of 2 shows 除外, while horse 7, scratched at import, shows 取消 even with odds
  // set.
  Runner(9).scratch_state = 2;
  *card_.race().Cell(kTansho, 7) = {30, 0, 0, 1};
  EXPECT_EQ(Row(7).win_odds, "取消");
  EXPECT_EQ(Row(7).place_odds, "取消");
  EXPECT_EQ(Row(9).win_odds, "除外");
  EXPECT_TRUE(Row(7).scratched);
}

TEST_F(DenmaRowsTest, EqualIndexValuesRankInHorseNumberOrder) {
  // Index 0 is unused so that values[h] belongs to horse h.
  const double values[] = {0, 60, 75, 75, 50, 75, 40, 90, 30, 20};  // by horse; 7 and 9 are scratched
  for (int horse = 1; horse <= 9; ++horse)
    Runner(horse).index_value = values[horse];
  const struct {
    int horse;
    const char* rank;
    const char* value;
  } expected[] = {{2, "1", "75"}, {3, "2", "75"}, {5, "3", "75"}, {1, "4", "60"}, {4, "5", "50"},
                  {6, "6", "40"}, {8, "7", "30"}, {7, "", ""},    {9, "", ""}};
  // Ties at 75 rank in horse order: 2, 3 and 5 take 1, 2 and 3. Horse 7's 90 is skipped because it
  // is scratched, so scratched runners show neither rank nor value.
  for (const auto& e : expected) {
    EXPECT_EQ(Row(e.horse).rank, e.rank) << e.horse;
    EXPECT_EQ(Row(e.horse).index_value, e.value) << e.horse;
  }
  for (MemberInfo& runner : card_.race().runners)
    runner.index_value = 0;
  EXPECT_EQ(Row(1).rank, "");  // a race without values shows no ranks
}

TEST(DenmaDisplayTest, IndexNoticesHideForPastRacesAndFinalValues) {
  const DateTime today{2024, 3, 16, 10, 0, 0};
  const DateTime race_day{2024, 3, 16};
  const struct {
    DateTime race_day;
    IndexLineState state;
    const char* first;
    const char* second;
  } cases[] = {
      {race_day, {true, '1'}, "直前新TQ値(青)は投票締切", "25分前から表示されます"},
      {race_day, {true, std::nullopt}, "直前新TQ値(青)は投票締切", "25分前から表示されます"},
      {race_day, {false, std::nullopt}, "新TQ値は第1レース発走", "25分前から表示されます"},
      {race_day, {true, '2'}, "", ""},
      {DateTime{2024, 3, 17}, {false, std::nullopt}, "新TQ値は第1レース発走", "25分前から表示されます"},
      {DateTime{2024, 3, 15}, {true, '1'}, "", ""},
  };
  // On race day, a first flag of true with '1' or no second character shows the 直前 notice; false
  // shows the first-race notice, and '2' hides both lines. A later race day still shows the
  // notice, while an earlier one hides it.
  for (const auto& c : cases) {
    const auto texts = IndexNoticeTexts(c.race_day, today, c.state);
    EXPECT_EQ(texts[0], c.first);
    EXPECT_EQ(texts[1], c.second);
  }
  EXPECT_EQ(IndexValueColor({true, '2'}), 0xFF0000);  // blue as 0x00BBGGRR
  EXPECT_EQ(IndexValueColor({true, '1'}), 0);
}

TEST(DenmaDisplayTest, TheLargeDisplayScalesSizesByOneAndAHalfRoundedUp) {
  const struct {
    int width, height;
    bool large;
  } frames[] = {{1280, 800, true}, {1920, 1080, true}, {1279, 800, false}, {1280, 799, false}};
  // The large display starts at 1280 × 800; one pixel less in either direction is normal.
  for (const auto& f : frames)
    EXPECT_EQ(IsLargeDisplay(f.width, f.height), f.large) << f.width << "x" << f.height;
  // Sizes are multiplied by 1.5 and rounded up, so 9 gives 13.5, which becomes 14, while 8 gives
  // exactly 12.
  const struct { int base, large; } sizes[] = {{9, 14}, {10, 15}, {8, 12}, {20, 30}, {144, 216}, {18, 27}};
  for (const auto& s : sizes) {
    EXPECT_EQ(ScaledSize(s.base, true), s.large);
    EXPECT_EQ(ScaledSize(s.base, false), s.base);
  }
  // A first argument of 8 keeps the full 144, while 9, 15 and 19 give the narrower widths shown.
  EXPECT_EQ(BaseColumnWidth(8, 144), 144);
  EXPECT_EQ(BaseColumnWidth(9, 144), 30);
  EXPECT_EQ(BaseColumnWidth(15, 144), 38);
  EXPECT_EQ(BaseColumnWidth(19, 144), 30);
}

}  // namespace
}  // namespace turfline
