// turfline-cli dashboard on a generated, imported race day with a ticket of the user's in a vote log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/ImportedDay.h"

namespace turfline::testing {
namespace {

class DashboardCommandsTest : public ImportedDayTest {
 protected:
  // A vote-log line of 300 yen on horse `horse` to win race 1 of the day.
  void StoreWinTicket(int horse) {
    std::string mask(54, '0');
    mask[static_cast<size_t>(horse - 1)] = '1';
    DefaultFileSystem().CreateDirectories(home_ + "/TohyoLog");
    WriteFileBytes(home_ + "/TohyoLog/ipat240309090000.log", "XIPATLOG001,20240309,0000,09:00,00,20240309," +
                                                                 course_ + ",01,1,0," + mask +
                                                                 ",0,00003,AB1*****,2\r\n");
  }
};

TEST_F(DashboardCommandsTest, TheDayAsJsonWithCountdownStakeAndProfit) {
  Import();
  const nlohmann::json payout = Answer(Run({"payout", "20240309", course_, "1"}));
  ASSERT_EQ(payout["result"], 0);
  const int winner = std::stoi(payout["payouts"][0]["combination"].get<std::string>());
  const int64_t win_yen = payout["payouts"][0]["amount"];
  StoreWinTicket(winner);

  const ProcessResult run = Run({"dashboard", "20240309", "--now", "20240309080000"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const nlohmann::json out = Answer(run);
  std::vector<std::string> keys;
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(run.out);
  for (const auto& item : ordered.items())
    keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"result", "date", "now", "ev_threshold", "next", "races"}));
  EXPECT_EQ(out["date"], "20240309");
  EXPECT_EQ(out["now"], "20240309080000");
  ASSERT_EQ(out["races"].size(), 1u);
  const nlohmann::json& race = out["races"][0];
  const std::string key = "20240309" + course_ + "01";
  EXPECT_EQ(out["next"], key);
  EXPECT_EQ(race["race"], key);
  EXPECT_EQ(race["race_number"], 1);
  EXPECT_TRUE(race["next"].get<bool>());
  EXPECT_FALSE(race["closed"].get<bool>());
  EXPECT_TRUE(race["card"].get<bool>());
  EXPECT_TRUE(race["results"].get<bool>());
  EXPECT_EQ(race["tickets"], 1);
  EXPECT_EQ(race["voted_yen"], 300);
  EXPECT_EQ(race["profit"], win_yen * 3 - 300);
  EXPECT_FALSE(race["flagged"].get<bool>());
  // The countdown follows the race's post time: voting closes a minute before it.
  const std::string post = race["post_time"];
  const int deadline = std::stoi(post.substr(0, 2)) * 60 + std::stoi(post.substr(2, 2)) - 1;  // minutes
  char deadline_text[32];
  std::snprintf(deadline_text, sizeof deadline_text, "20240309%02d%02d00", deadline / 60, deadline % 60);
  EXPECT_EQ(race["deadline"], deadline_text);
  EXPECT_EQ(race["seconds_to_deadline"], (deadline - 8 * 60) * 60);

  // After the deadline nothing is left to close.
  const nlohmann::json late = Answer(Run({"dashboard", "20240309", "--now", "20240309235900"}));
  EXPECT_EQ(late["next"], nullptr);
  EXPECT_EQ(late["races"][0]["countdown"], "投票締切");
  EXPECT_TRUE(late["races"][0]["closed"].get<bool>());

  // A day without races lists none; a date that is not one is a usage fault.
  const nlohmann::json empty = Answer(Run({"dashboard", "20240310"}));
  EXPECT_EQ(empty["result"], 0);
  EXPECT_TRUE(empty["races"].empty());
  EXPECT_EQ(Run({"dashboard", "20240230"}).exit_code, 2);
  EXPECT_EQ(Run({"dashboard", "20240309", "--now", "x"}).exit_code, 2);
}

}  // namespace
}  // namespace turfline::testing
