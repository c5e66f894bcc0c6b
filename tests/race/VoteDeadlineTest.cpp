/*
 * Checks the vote-deadline label and the deadline itself for a race starting at 15:40 on one fixed
 * day. The cases expect central course codes ("05", "10") to close one minute before the start and
 * local ones ("44", "11") two minutes before. Visibility, wording and red colour are traced minute
 * by minute and across fractions of a second.
 */
#include <gtest/gtest.h>

#include "race/VoteDeadline.h"

namespace turfline {
namespace {

// The race day carries only a date; At builds times on that day, or on a neighbouring day through
// its last argument.
const DateTime kRaceDay{2026, 12, 16};

DateTime At(int hour, int minute, int second, int day = 16) {
  return {2026, 12, day, hour, minute, second};
}

// Remaining time is rounded down to whole minutes, or to whole seconds under a minute. At
// 15:08:00.000, 31:00 remain and the label is hidden. One millisecond later only 30:59.999 remain,
// which rounds down to 30, and the label shows. So it appears only once less than 31 minutes
// remain.
TEST(VoteDeadlineTest, LabelThroughTheAfternoonOfACentralAndALocalRace) {
  const struct {
    const char* course;
    DateTime now;
    int millisecond;
    bool visible;
    std::string text;
    // Red starts once the rounded-down minutes reach 10. At 15:28:00, 11:00 remain and the label
    // stays plain; at 15:28:30, 10:30 remain and it turns red.
    bool red;
  } cases[] = {
      // Central 15:40, deadline 15:39:00.
      {"05", At(15, 8, 0), 0, false, "締切31分前", false},
      {"05", At(15, 8, 59), 0, true, "締切30分前", false},
      {"05", At(15, 28, 0), 0, true, "締切11分前", false},
      {"05", At(15, 28, 30), 0, true, "締切10分前", true},
      {"05", At(15, 38, 20), 0, true, "締切40秒前", true},
      {"05", At(15, 39, 0), 0, true, "締切0秒前", true},
      {"05", At(15, 39, 1), 0, true, "投票締切", true},
      {"10", At(15, 38, 59), 0, true, "締切1秒前", true},
      // Local 15:40, deadline 15:38:00.
      {"44", At(15, 7, 59), 0, true, "締切30分前", false},
      {"44", At(15, 37, 20), 0, true, "締切40秒前", true},
      {"44", At(15, 38, 1), 0, true, "投票締切", true},
      {"11", At(15, 38, 1), 0, true, "投票締切", true},
      // Fractions of a second: the deadline has passed at once, whole seconds and minutes are dropped.
      {"05", At(15, 39, 0), 500, true, "投票締切", true},
      {"05", At(15, 39, 0), 1, true, "投票締切", true},
      {"05", At(15, 38, 59), 999, true, "締切0秒前", true},
      {"05", At(15, 38, 20), 500, true, "締切39秒前", true},
      {"05", At(15, 38, 0), 1, true, "締切59秒前", true},
      {"05", At(15, 37, 59), 999, true, "締切1分前", true},
      {"05", At(15, 28, 59), 999, true, "締切10分前", true},
      {"05", At(15, 27, 59), 999, true, "締切11分前", false},
      {"05", At(15, 8, 0), 1, true, "締切30分前", false},
      {"44", At(15, 38, 0), 200, true, "投票締切", true},
  };
  // Every case uses post time 1540, so only the course code and the moment differ; the failure
  // message names both, with the milliseconds.
  for (const auto& c : cases) {
    const DeadlineLabelState state = DeadlineLabelAt(c.now, c.millisecond, kRaceDay, "1540", c.course);
    const std::string at =
        std::string(c.course) + " " + FormatTimestamp(c.now) + "." + std::to_string(c.millisecond);
    EXPECT_EQ(state.visible, c.visible) << at;
    EXPECT_EQ(state.text, c.text) << at;
    EXPECT_EQ(state.red, c.red) << at;
  }
}

// The label must stay hidden with empty text on any other day, even at the race's own hour. The
// same holds when the post time is too short, empty, or not a valid clock time.
TEST(VoteDeadlineTest, OtherDaysAndBrokenStartTimesKeepTheLabelHidden) {
  const struct {
    DateTime now;
    const char* post_time;
  } cases[] = {
      {At(0, 0, 0, 15), "1540"},                                 // the day before, all day
      {At(15, 30, 0, 15), "1540"},                               // the day before, at the race's hour
      {At(23, 59, 59, 15), "1540"}, {At(10, 0, 0, 17), "1540"},  // the day after
      {At(15, 30, 0), "15:4"},      {At(15, 30, 0), "2590"},    {At(15, 30, 0), ""},
  };
  for (const auto& c : cases) {
    const DeadlineLabelState state = DeadlineLabelAt(c.now, 0, kRaceDay, c.post_time, "05");
    EXPECT_FALSE(state.visible) << FormatTimestamp(c.now) << " " << c.post_time;
    EXPECT_TRUE(state.text.empty()) << FormatTimestamp(c.now) << " " << c.post_time;
  }
}

// A local start at 00:01 moves the deadline across midnight, so the expected date rolls back to
// the day before as well as the time.
TEST(VoteDeadlineTest, DeadlineIsTheStartLessOneMinuteCentralTwoLocal) {
  EXPECT_EQ(VoteDeadline(kRaceDay, "0001", "44"), (DateTime{2026, 12, 15, 23, 59, 0}));
  EXPECT_EQ(VoteDeadline(kRaceDay, "1540", "05"), At(15, 39, 0));
}

}  // namespace
}  // namespace turfline
