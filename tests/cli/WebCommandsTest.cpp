// meetings and tqv driven as a process over file:// endpoints in the test's folder.
#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "cli/CliProcess.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::Answer;
using testing::Cli;
using testing::ProcessResult;
using testing::TempDir;

// Shifts the current time by whole days of 86400 seconds and formats it in local time as eight
// digits, YYYYMMDD. This is the form that meeting lines and tqv arguments carry, so the test
// matches whatever day it runs on.
std::string DayText(int days_from_today) {
  std::time_t now = std::time(nullptr) + days_from_today * 86400;
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

TEST(WebCommands, MeetingsFetchedWhenTheEndpointAnswersElseStored) {
  TempDir home;
  ASSERT_EQ(Cli(home, {"init"}).exit_code, 0);
  ASSERT_EQ(
      Cli(home, {"config", "set", "Platform", "MeetingListURL", "file://" + home.Path("web/")}).exit_code, 0);
  const std::string today = DayText(0);
  const std::string tomorrow = DayText(1);
  // Each endpoint line is the date, a two-digit course, a two-digit race, a four-digit start and
  // two-digit runners. So tomorrow + "4412205009" reads as course 44, race 12, start 2050, 9
  // runners, as the second expectation checks.
  testing::WriteFileBytes(home.Path("web/NAR-VAN/speedKaisaiInfo.txt"),
                          today + "0501101016\r\n" + tomorrow + "4412205009\r\nbroken line\r\n");

  ProcessResult run = Cli(home, {"meetings"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  nlohmann::json answer = Answer(run);
  EXPECT_EQ(answer["result"], 0);
  EXPECT_EQ(answer["source"], "fetched");
  // Only two lines survive; the trailing "broken line" yields none.
  ASSERT_EQ(answer["lines"].size(), 2u);
  EXPECT_EQ(answer["lines"][1],
            (nlohmann::json{
                {"date", tomorrow}, {"course", "44"}, {"race", 12}, {"start", "2050"}, {"runners", 9}}));
  // Today's course 05 sets only central_today, and tomorrow's course 44 sets only local_tomorrow.
  EXPECT_EQ(answer["flags"], (nlohmann::json{{"central_today", true},
                                             {"local_today", false},
                                             {"central_tomorrow", false},
                                             {"local_tomorrow", true}}));

  // The endpoint is gone: the stored copy answers.
  std::remove(home.Path("web/NAR-VAN/speedKaisaiInfo.txt").c_str());
  // The file the URL points at no longer exists, so the two lines must come from the copy kept by
  // the first run.
  run = Cli(home, {"meetings"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  answer = Answer(run);
  EXPECT_EQ(answer["source"], "stored");
  EXPECT_EQ(answer["lines"].size(), 2u);
}

TEST(WebCommands, TqvNeedsTheRaceInTheDatabase) {
  TempDir home;
  ASSERT_EQ(Cli(home, {"init"}).exit_code, 0);
  // Against a freshly initialised, empty database the race lookup ends with process code 1 and
  // answer result -902. Leaving out the race-number argument ends with code 2 instead.
  ProcessResult run = Cli(home, {"tqv", DayText(0), "05", "11"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Answer(run)["result"], -902);
  EXPECT_EQ(Cli(home, {"tqv", DayText(0), "05"}).exit_code, 2);
}

}  // namespace
}  // namespace turfline
