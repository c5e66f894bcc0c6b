/*
 * Checks that BuildTickets turns ticked bet rows into fixed-width ticket strings for central and
 * local races, and that TTohyoKaime merges compatible tickets. A central ticket has an
 * 11-character head: "0", the last four date digits, the course, the two-digit race, then a merge
 * digit and the bet type. Three 18-character horse sets follow from offset 11, then five digits of
 * 100-yen units at 65 and two closing digits. A local ticket puts its bet code before the merge
 * digit, uses 24-character sets from offset 11 and ends with a seven-digit amount at 83. Merging
 * folds rows that share their leading horses and their unit count into the later set of one
 * ticket.
 */
#include "betting/TohyoKaime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ResultCodes.h"

namespace turfline {
namespace {

// The tests treat kCentralRace as central and kLocalRace as local; besides the race number, only
// the course string differs.
const TicketRace kCentralRace{"20261124", "05", 11};
const TicketRace kLocalRace{"20261124", "44", 3};

// Horse numbers must lie in 1–18, since each one marks the character at index h − 1.
std::string Set18(std::initializer_list<int> horses) {
  std::string set(18, '0');
  for (int h : horses)
    set[h - 1] = '1';
  return set;
}

// Fails the calling test when BuildTickets is not kOk and shows its message; the tickets come back
// either way.
std::vector<std::string> Build(const TicketRace& race, std::vector<TicketRow> rows, bool merge) {
  std::vector<std::string> tickets;
  std::string message;
  EXPECT_EQ(BuildTickets(race, rows, merge, tickets, message), result::kOk) << message;
  return tickets;
}

TEST(TicketTest, CentralQuinellaTicketIsLaidOutFieldByField) {
  const auto tickets = Build(kCentralRace, {{true, 4, 1, 2, 0, 500}}, false);
  ASSERT_EQ(tickets.size(), 1u);
  // 500 yen is written as "00005", a count of 100-yen units; the unused third set stays all zeros.
  const std::string expected =
      "0"
      "1124"
      "05"
      "11"
      "0"
      "4" +
      Set18({1}) + Set18({2}) + std::string(18, '0') +
      "00005"
      "0"
      "0";
  EXPECT_EQ(tickets[0], expected);
  EXPECT_EQ(tickets[0].size(), kCentralTicketLength);
}

TEST(TicketTest, LocalTicketMapsTheBetTypeAndSetsOnlyHorsesUpTo16) {
  const struct {
    int bet_type;
    char code;
  } codes[] = {{1, '1'}, {2, '2'}, {3, '3'}, {4, '5'}, {5, '7'}, {6, '6'}, {7, '8'}, {8, '9'}};
  for (const auto& c : codes)
    EXPECT_EQ(LocalBetTypeCode(c.bet_type), c.code) << c.bet_type;

  // The row is bet type 8 with horses 16, 17 and 2 for 1200 yen.
  const auto tickets = Build(kLocalRace, {{true, 8, 16, 17, 2, 1200}}, false);
  ASSERT_EQ(tickets.size(), 1u);
  const std::string& t = tickets[0];
  ASSERT_EQ(t.size(), kLocalTicketLength);
  // The head reads "0", "1124", "44", race 3 padded to "03", bet type 8 coded as '9', then the
  // merge digit "0".
  EXPECT_EQ(t.substr(0, 11),
            "0112444039"
            "0");
  EXPECT_EQ(t.substr(11, 24), std::string(15, '0') + "1" + std::string(8, '0'));
  EXPECT_EQ(t.substr(35, 24), std::string(24, '0'));  // horse 17 cannot be set
  EXPECT_EQ(t.substr(59, 24), "01" + std::string(22, '0'));
  // Unlike the central unit count, the local amount holds 1200 as written, in seven digits.
  EXPECT_EQ(t.substr(83), "0001200");
}

TEST(TicketTest, RowsWithoutAWholeUnitOrUntickedGiveNoTicket) {
  // 50 yen falls short of one 100-yen unit, and an unticked row is skipped; 250 yen keeps 2 whole
  // units.
  const auto tickets =
      Build(kCentralRace, {{true, 1, 3, 0, 0, 50}, {false, 1, 4, 0, 0, 500}, {true, 1, 5, 0, 0, 250}}, false);
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_EQ(tickets[0].substr(11, 18), Set18({5}));
  EXPECT_EQ(tickets[0].substr(65, 5), "00002");
}

TEST(TicketTest, RefusalsCarryTheirMessage) {
  std::vector<std::string> tickets;
  std::string message;
  // The same tickets and message are reused across the calls below, so each check reads the latest
  // call.
  const std::vector<TicketRow> too_many(kCentralTicketLimit + 1, TicketRow{true, 1, 1, 0, 0, 100});
  EXPECT_EQ(BuildTickets(kCentralRace, too_many, false, tickets, message), result::kFailed);
  EXPECT_EQ(message, "2700点を超える投票はできません");

  // Exactly kLocalTicketLimit rows still pass; only one more is refused.
  const std::vector<TicketRow> local_limit(kLocalTicketLimit, TicketRow{true, 1, 1, 0, 0, 100});
  EXPECT_EQ(BuildTickets(kLocalRace, local_limit, false, tickets, message), result::kOk);
  EXPECT_EQ(tickets.size(), size_t{kLocalTicketLimit});
  const std::vector<TicketRow> local_over(kLocalTicketLimit + 1, TicketRow{true, 1, 1, 0, 0, 100});
  EXPECT_EQ(BuildTickets(kLocalRace, local_over, false, tickets, message), result::kFailed);
  EXPECT_EQ(message, "3000点を超える投票はできません");

  // Ten million yen on one row is refused with some message.
  const std::vector<TicketRow> huge{{true, 1, 1, 0, 0, int64_t{10'000'000}}};
  EXPECT_EQ(BuildTickets(kCentralRace, huge, false, tickets, message), result::kFailed);
  EXPECT_FALSE(message.empty());
  const std::vector<TicketRow> bad_type{{true, 9, 1, 0, 0, 100}};
  EXPECT_EQ(BuildTickets(kCentralRace, bad_type, false, tickets, message), result::kFailed);
  // A seven-character date and a course that is not two digits are refused even with no rows.
  EXPECT_EQ(BuildTickets(TicketRace{"2026112", "05", 1}, {}, false, tickets, message), result::kFailed);
  EXPECT_EQ(BuildTickets(TicketRace{"20261124", "5/", 1}, {}, false, tickets, message), result::kFailed);
}

TEST(TicketMergeTest, CentralPairsCollectTheSecondHorseInTheThirdSet) {
  const auto tickets = Build(kCentralRace,
                             {{true, 4, 1, 2, 0, 100},
                              {true, 4, 1, 3, 0, 100},
                              {true, 4, 2, 3, 0, 100},
                              {true, 4, 1, 5, 0, 100},
                              {true, 4, 1, 6, 0, 200}},
                             true);
  // 1-2, 1-3 and 1-5 share first horse 1 and one unit, so they fold into one ticket with merge
  // digit "3". 2-3 has a different first horse, and 1-6 stakes two units.
  ASSERT_EQ(tickets.size(), 3u);
  EXPECT_EQ(tickets[0].substr(9, 2), "34");
  EXPECT_EQ(tickets[0].substr(11, 18), Set18({1}));
  EXPECT_EQ(tickets[0].substr(29, 18), std::string(18, '0'));
  EXPECT_EQ(tickets[0].substr(47, 18), Set18({2, 3, 5}));
  EXPECT_EQ(tickets[1].substr(11, 18), Set18({2}));  // 2-3 stays on its own
  EXPECT_EQ(tickets[1].substr(47, 18), Set18({3}));
  EXPECT_EQ(tickets[2].substr(47, 18), Set18({6}));  // other units do not merge
  // The two-unit row keeps its own unit count.
  EXPECT_EQ(tickets[2].substr(65, 5), "00002");
}

TEST(TicketMergeTest, TriplesMergeOnlyWithTheSameFirstTwoPositions) {
  const auto tickets =
      Build(kCentralRace, {{true, 8, 1, 2, 3, 100}, {true, 8, 1, 2, 4, 100}, {true, 8, 1, 3, 4, 100}}, true);
  // 1-2-3 and 1-2-4 share the first two horses and merge with digit "6"; 1-3-4 does not.
  ASSERT_EQ(tickets.size(), 2u);
  EXPECT_EQ(tickets[0].substr(9, 2), "68");
  EXPECT_EQ(tickets[0].substr(29, 18), Set18({2}));
  EXPECT_EQ(tickets[0].substr(47, 18), Set18({3, 4}));
  EXPECT_EQ(tickets[1].substr(29, 18), Set18({3}));
}

TEST(TicketMergeTest, SinglesStayAndAHorseAlreadyHeldIsStoredSeparately) {
  TTohyoKaime merger;
  // Clears the list and allows at most 10 stored tickets.
  merger.ResetTickets(10);
  const std::string win = CentralTicket(kCentralRace, 1, 3, 0, 0, 1);
  EXPECT_TRUE(merger.AddCentralTicket(win));
  // Win tickets never merge, so the duplicate is stored as a second identical ticket.
  EXPECT_TRUE(merger.AddCentralTicket(win));
  const std::string pair = CentralTicket(kCentralRace, 6, 1, 2, 0, 1);
  EXPECT_TRUE(merger.AddCentralTicket(pair));
  // Horse 2 is already in the first pair ticket's set, so this copy is stored as a new ticket.
  EXPECT_TRUE(merger.AddCentralTicket(pair));
  // 1-4 merges into the first 1-2 ticket, whose third set becomes {2, 4}.
  EXPECT_TRUE(merger.AddCentralTicket(CentralTicket(kCentralRace, 6, 1, 4, 0, 1)));
  ASSERT_EQ(merger.tickets().size(), 4u);
  EXPECT_EQ(merger.tickets()[0], win);
  EXPECT_EQ(merger.tickets()[1], win);
  EXPECT_EQ(merger.tickets()[2].substr(47, 18), Set18({2, 4}));
  EXPECT_EQ(merger.tickets()[3].substr(47, 18), Set18({2}));

  EXPECT_FALSE(merger.AddCentralTicket("short"));
  EXPECT_FALSE(merger.AddCentralTicket(std::string(kCentralTicketLength, '0')));  // bet type 0
  // Empties the list and leaves a single slot.
  merger.ResetTickets(1);
  EXPECT_TRUE(merger.AddCentralTicket(win));
  EXPECT_FALSE(merger.AddCentralTicket(win));  // no slot left
  EXPECT_EQ(merger.tickets().size(), 1u);
}

TEST(TicketMergeTest, LocalMergesIntoTheSecondSetForPairsAndTheThirdForTriples) {
  const auto tickets = Build(kLocalRace,
                             {{true, 5, 1, 2, 0, 100},
                              {true, 5, 1, 4, 0, 100},
                              {true, 7, 1, 2, 3, 100},
                              {true, 7, 1, 2, 5, 100},
                              {true, 5, 1, 17, 0, 100},
                              {true, 5, 1, 17, 0, 100}},
                             true);
  // The two type-5 pairs merge into the second set with digit '1'. The two type-7 triples merge
  // into the third set with digit '6'. Each 1-17 row stays a ticket of its own.
  ASSERT_EQ(tickets.size(), 4u);
  EXPECT_EQ(tickets[0].substr(9, 2), "71");
  EXPECT_EQ(tickets[0].substr(35, 24), "0101" + std::string(20, '0'));
  EXPECT_EQ(tickets[0].substr(59, 24), std::string(24, '0'));
  EXPECT_EQ(tickets[1].substr(9, 2), "86");
  EXPECT_EQ(tickets[1].substr(59, 24), "00101" + std::string(19, '0'));
  // A horse the set cannot hold never merges away.
  EXPECT_EQ(tickets[2].substr(35, 24), std::string(24, '0'));
  EXPECT_EQ(tickets[3].substr(35, 24), std::string(24, '0'));
}

}  // namespace
}  // namespace turfline
