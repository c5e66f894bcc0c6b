#include <gtest/gtest.h>

#include "HistoryFixture.h"
#include "betting/TohyoKaime.h"
#include "history/PaperJudge.h"
#include "platform/DataProtection.h"
#include "platform/SandboxBetting.h"

namespace turfline::testing {
namespace {

using PaperSettlementTest = HistoryFixture;

// Tickets bought in the sandbox are paid from the race's official payouts once they are in the database.
TEST_F(PaperSettlementTest, TheSandboxPaysARaceOnceFromItsPayoutRecord) {
  DataProtection protector(dir_.Path("user"));
  auto balance = [&](TSandboxBetting& sandbox) {
    int limit = 0, purchases = 0, payouts = 0, count = 0, fifth = 0;
    EXPECT_EQ(sandbox.IPATDLLGetZandaka(0, "AB123456", "98765432", "4711", "8642", limit, purchases, payouts,
                                        count, fifth),
              0);
    return std::pair{limit, payouts};
  };
  const TicketRace race{"20261216", "05", 11};
  // 単勝 7 (wins 350 per 100), 馬連 流し 3 with 7 and 8 as one grouped line (3-7 wins 1,250), 単勝 4
  // (refunded).
  std::string grouped = CentralTicket(race, 4, 3, 0, 8, 1);
  grouped[9] = '3';
  grouped[47 + 7 - 1] = '1';
  const std::string text = CentralTicket(race, 1, 7, 0, 0, 2) + grouped + CentralTicket(race, 1, 4, 0, 0, 1);
  {
    TPaperJudge judge(*payouts_);
    TSandboxBetting sandbox(dir_.Path("sb"), {DefaultFileSystem(), clock_, protector, judge});
    std::array<int, 4> values{};
    std::string status;
    ASSERT_EQ(sandbox.IPATBet(0, "AB123456", "98765432", "4711", "8642", text, 0, values, status), 0);
    EXPECT_EQ(status, "000");
    EXPECT_EQ(values[0], 200 + 200 + 100);  // the grouped line stands for two combinations
    EXPECT_EQ(balance(sandbox), (std::pair{100000 - 500, 0}));
  }
  StorePayouts({PayoutRecord("20261216", 5, 11)
                    .Pay(hr::kWin, 0, 7, 350)
                    .Pay(hr::kQuinella, 0, 307, 1250)
                    .Refund(0)
                    .Flag(hr::kRefundedHorses, 4)});
  for (int contact = 0; contact < 2; ++contact) {
    TPaperJudge judge(*payouts_);
    TSandboxBetting sandbox(dir_.Path("sb"), {DefaultFileSystem(), clock_, protector, judge});
    EXPECT_EQ(balance(sandbox), (std::pair{100000 - 500 + 700 + 1250 + 100, 700 + 1250 + 100})) << contact;
  }
}

}  // namespace
}  // namespace turfline::testing
