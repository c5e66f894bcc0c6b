/*
 * Tests the sandbox betting account: how an account opens and checks its codes, the status given
 * to each ticket line, return codes scripted by a control file, refusal of a damaged ledger,
 * settlement once results arrive, and deposits. Each sandbox is built on a temporary "sb" folder
 * with a fixed clock, a data protector and FakeJudge. The judge decides how many combinations a
 * line makes and what it returns, so a test can move the clock or set results_in between calls and
 * watch the balance change.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/Clock.h"
#include "platform/DataProtection.h"
#include "platform/SandboxBetting.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Horse n puts a '1' at position n-1. Any n outside 1..18, such as 0, gives all zeros, which makes
// a line that picks no horse.
std::string Mask(int n) {
  std::string mask(18, '0');
  if (n >= 1 && n <= 18)
    mask[n - 1] = '1';
  return mask;
}

// A central 単勝 line on horse on race 11 of course 05, 16 December.
std::string WinLine(int horse, int units, std::string_view course = "05",
                    std::string_view month_day = "1216") {
  // The layout is "0", month-day, course, "1101", the 18-character mask, 36 zeros, the units
  // zero-padded to five digits, then "00". That is 72 characters. For example, WinLine(3, 2) ends
  // in "0000200".
  std::string units_text = std::to_string(units);
  return "0" + std::string(month_day) + std::string(course) + "1101" + Mask(horse) + std::string(36, '0') +
         std::string(5 - units_text.size(), '0') + units_text + "00";
}

// A line with a horse makes one combination; races of 16 December have paid 250 yen per line.
class FakeJudge final : public IPaperJudge {
 public:
  // Offsets 11 to 64 cover the mask (after 1+4+2+4 leading characters) and the 36 zeros after it.
  // A single '1' anywhere there makes one combination.
  int Combinations(TicketKind, std::string_view line) override {
    return line.substr(11, 54).find('1') == std::string_view::npos ? 0 : 1;
  }
  // Every call is counted in asked. A line pays 250 only once results_in is set, and only for race
  // date 20261216.
  std::optional<int64_t> Returned(TicketKind, std::string_view, std::string_view race_date) override {
    ++asked;
    if (!results_in || race_date != "20261216")
      return std::nullopt;
    return 250;
  }
  bool results_in = false;
  int asked = 0;
};

class SandboxTest : public ::testing::Test {
 protected:
  // The clock starts on 16 December, the same day as WinLine's default month-day.
  SandboxTest() : clock_(DateTime{2026, 12, 16, 9, 30, 0}), protector_(dir_.Path("user")) {}

  TSandboxBetting Make() {
    return TSandboxBetting(dir_.Path("sb"), {DefaultFileSystem(), clock_, protector_, judge_});
  }

  // All bets use the same INET-ID and account codes. The default PIN matches the one the account
  // was opened with.
  int Bet(TSandboxBetting& s, const std::string& text, std::array<int, 4>& values, std::string& status,
          const char* pin = "4711") {
    return s.IPATBet(0, "AB123456", "98765432", pin, "8642", text, 0, values, status);
  }
  int Limit(TSandboxBetting& s, const char* pin = "4711") {
    int limit = 0, purchases = 0, payouts = 0, count = 0, fifth = 0;
    int code =
        s.IPATDLLGetZandaka(0, "AB123456", "98765432", pin, "8642", limit, purchases, payouts, count, fifth);
    // Returns the limit on success and the error code otherwise, so one comparison covers both
    // outcomes.
    return code == 0 ? limit : code;
  }

  TempDir dir_;
  FixedClock clock_;
  DataProtection protector_;
  FakeJudge judge_;
};

TEST_F(SandboxTest, AnAccountOpensOnFirstContactAndChecksItsCodesLater) {
  // StartingBalance sets the opening balance; without this file the other tests open at 100000.
  WriteFileBytes(dir_.Path("sb/sandbox.ini"), "[Sandbox]\nStartingBalance=5000\n");
  TSandboxBetting sandbox = Make();
  // This first call opens the account under these codes, so later calls with other codes are
  // refused.
  EXPECT_EQ(Limit(sandbox), 5000);
  EXPECT_EQ(Limit(sandbox, "1234"), sandbox::kWrongPin);
  int limit = 0, purchases = 0, payouts = 0, count = 0, fifth = 0;
  EXPECT_EQ(sandbox.IPATDLLGetZandaka(0, "AB123456", "11111111", "4711", "8642", limit, purchases, payouts,
                                      count, fifth),
            sandbox::kWrongAccount);
  // A short account code is reported as malformed, not as the wrong account.
  EXPECT_EQ(sandbox.IPATDLLGetZandaka(0, "AB123456", "987", "4711", "8642", limit, purchases, payouts, count,
                                      fifth),
            sandbox::kBadAccountCodes);
  // Another INET-ID is another account.
  EXPECT_EQ(sandbox.IPATDLLGetZandaka(0, "ZZ999999", "11111111", "0000", "0000", limit, purchases, payouts,
                                      count, fifth),
            0);
  // The ledger names no code in the clear, nor the INET-ID.
  const std::string ledger = ReadFileBytes(sandbox.LedgerPath());
  for (const char* secret : {"AB123456", "98765432", "4711", "8642", "ZZ999999", "11111111"})
    EXPECT_EQ(ledger.find(secret), std::string::npos) << secret;
}

TEST_F(SandboxTest, EveryLineGetsItsStatus) {
  TSandboxBetting sandbox = Make();
  const struct {
    std::string line;
    char status;
  } cases[] = {
      {WinLine(3, 2), '0'},
      {WinLine(3, 2).substr(1) + "0", '1'},
      {WinLine(3, 2, "05", "0230"), '2'},
      {WinLine(3, 2, "11"), '3'},
      {WinLine(0, 2), '5'},
      {WinLine(3, 0), '6'},
      {WinLine(3, 1000), '7'},  // 100,000 yen is more than is left
  };
  std::string text;
  std::string expected;
  for (const auto& c : cases) {
    text += c.line;
    expected += c.status;
  }
  std::array<int, 4> values{};
  std::string status;
  EXPECT_EQ(Bet(sandbox, text, values, status), 0);
  EXPECT_EQ(status, expected);
  // Only the first line is accepted; its 2 units cost 200, so a unit costs 100 yen.
  EXPECT_EQ(values[0], 200);
  EXPECT_EQ(values[3], 100000 - 200);
  // The only line picks no horse, so nothing is accepted.
  EXPECT_EQ(Bet(sandbox, WinLine(0, 1), values, status), sandbox::kNothingAccepted);
  // Cutting five characters leaves 499 characters, which is not a whole number of 72-character
  // lines.
  EXPECT_EQ(Bet(sandbox, text.substr(5), values, status), sandbox::kBadTicketText);
  std::string too_many;
  // These are 51 well-formed lines, yet the whole text is refused, so the number of lines is
  // capped below 51.
  for (int i = 0; i < 51; ++i)
    too_many += WinLine(1, 1);
  EXPECT_EQ(Bet(sandbox, too_many, values, status), sandbox::kBadTicketText);
}

TEST_F(SandboxTest, TheControlFileAnswersGivenCodesInTurn) {
  // The listed codes are returned in order, one per call. When a call's list runs out, that call
  // behaves normally.
  WriteFileBytes(dir_.Path("sb/sandbox.ini"), "[Control]\nIPATBet=0,-777\nIPATDLLGetZandaka=10807\n");
  TSandboxBetting sandbox = Make();
  std::array<int, 4> values{};
  std::string status;
  EXPECT_EQ(Bet(sandbox, WinLine(1, 1), values, status), 0);
  EXPECT_EQ(Bet(sandbox, WinLine(1, 1), values, status), -777);
  EXPECT_EQ(Bet(sandbox, WinLine(1, 1), values, status), 0);
  EXPECT_EQ(Limit(sandbox), 10807);
  // This limit comes from the ledger, and it shows that two of the three bets were charged.
  EXPECT_EQ(Limit(sandbox), 100000 - 200);
}

TEST_F(SandboxTest, ADamagedLedgerIsRefusedAndKept) {
  TSandboxBetting sandbox = Make();
  EXPECT_EQ(Limit(sandbox), 100000);
  WriteFileBytes(sandbox.LedgerPath(), "not a ledger\n");
  std::array<int, 4> values{};
  std::string status;
  // The bet is refused before anything is written: values stay at zero and the damaged file is
  // left byte for byte.
  EXPECT_EQ(Bet(sandbox, WinLine(1, 1), values, status), sandbox::kLedgerFailed);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(ReadFileBytes(sandbox.LedgerPath()), "not a ledger\n");
}

TEST_F(SandboxTest, ARaceIsPaidOnceWhenItsResultsArrive) {
  TSandboxBetting sandbox = Make();
  std::array<int, 4> values{};
  std::string status;
  // Two lines race on the 16th and one on the 17th, at 100 yen each.
  ASSERT_EQ(Bet(sandbox, WinLine(1, 1) + WinLine(2, 1) + WinLine(3, 1, "05", "1217"), values, status), 0);
  EXPECT_EQ(Limit(sandbox), 100000 - 300);
  judge_.results_in = true;
  // Each of the two lines on the 16th pays 250. Asking again leaves the balance at the same
  // 100200, so a race is paid only once.
  EXPECT_EQ(Limit(sandbox), 100000 - 300 + 500);
  EXPECT_EQ(Limit(sandbox), 100000 - 300 + 500);
  int limit = 0, purchases = 0, payouts = 0, count = 0, fifth = 0;
  ASSERT_EQ(sandbox.IPATDLLGetZandaka(0, "AB123456", "98765432", "4711", "8642", limit, purchases, payouts,
                                      count, fifth),
            0);
  EXPECT_EQ(purchases, 300);
  EXPECT_EQ(payouts, 500);
  // The next business day starts its counters afresh; every ticket stays in the ledger, the record of
  // what was accepted, the 17th's still unsettled.
  clock_.Set({2026, 12, 16, 18, 30, 0});
  ASSERT_EQ(sandbox.IPATDLLGetZandaka(0, "AB123456", "98765432", "4711", "8642", limit, purchases, payouts,
                                      count, fifth),
            0);
  EXPECT_EQ(purchases, 0);
  EXPECT_EQ(payouts, 0);
  // The balance of 100000 - 300 + 500 is kept across the counter reset.
  EXPECT_EQ(limit, 100200);
  TSandboxBetting::Ledger ledger;
  ASSERT_TRUE(ParseSandboxLedger(ReadFileBytes(sandbox.LedgerPath()), ledger));
  ASSERT_EQ(ledger.size(), 1u);
  const auto& tickets = ledger.begin()->second.tickets;
  ASSERT_EQ(tickets.size(), 3u);
  EXPECT_TRUE(tickets[0].settled && tickets[1].settled);
  EXPECT_FALSE(tickets[2].settled);
  EXPECT_EQ(tickets[2].race_date, "20261217");
  std::vector<AcceptedTicket> accepted;
  // A separate TSandboxRecord reads the same folder and lists the accepted tickets in the order
  // they were placed.
  ASSERT_EQ(TSandboxRecord(dir_.Path("sb"), DefaultFileSystem()).AcceptedTickets(accepted), 0);
  ASSERT_EQ(accepted.size(), 3u);
  EXPECT_EQ(accepted[2].line, WinLine(3, 1, "05", "1217"));
  EXPECT_EQ(accepted[0].cost, 100);
}

TEST_F(SandboxTest, DepositsPayInTheAmountGiven) {
  TSandboxBetting sandbox = Make();
  EXPECT_EQ(sandbox.IPATDLLSokuPatNyukin(0, "AB123456", "98765432", "4711", "8642"), 0);
  // Without SetDepositAmount, a deposit pays 10000.
  EXPECT_EQ(Limit(sandbox), 110000);
  sandbox.SetDepositAmount(2500);
  EXPECT_EQ(sandbox.IPATDLLSokuPatNyukin(0, "AB123456", "98765432", "4711", "8642"), 0);
  EXPECT_EQ(Limit(sandbox), 112500);
}

}  // namespace
}  // namespace turfline
