/*
 * Exercises the vote history: judging a ticket's combinations against the raw bytes of a race's
 * payout record, judging day-file lines once payouts are stored and writing the results back into
 * the file, keeping races without payouts in separate open totals, choosing lines by period and
 * detail filter, ordering the lines of a race, rendering ticket text, and turning date fields into
 * a period or a warning. The fixture's WriteDay and StorePayouts lay out the day files and the
 * payout store. Each History() gives a fresh TVoteHistory whose Search reads them, so a test that
 * stores payouts searches again with a new object to see them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "HistoryFixture.h"
#include "history/VoteHistory.h"

namespace turfline::testing {
namespace {

using VoteHistoryTest = HistoryFixture;

TEST_F(VoteHistoryTest, JudgingFindsHitsRefundsAndLargePayouts) {
  // One record drives every case: win on 7, quinella 307 and bracket 22 paid per unit, horse 4
  // flagged as refunded and bracket 6 flagged for same-bracket refunds; the expectations treat a
  // unit as 100 yen of stake, so three refunded win units give back 300.
  const PayoutRecord race = PayoutRecord("20261216", 5, 11, 12)
                                .Pay(hr::kWin, 0, 7, 999999999)
                                .Pay(hr::kQuinella, 0, 307, 1250)
                                .Pay(hr::kBracketQuinella, 0, 22, 3000)
                                .Refund(0)
                                .Refund(2)
                                .Flag(hr::kRefundedHorses, 4)
                                .Flag(hr::kSameBracketRefunds, 6);
  // JudgeCombinations reads the record as these bytes; the one TCombinationSet is rebuilt by Build
  // for each case before it is judged.
  const std::string bytes = race.Bytes();
  TCombinationSet set;
  // Each case is one ticket (bet type, method character, three horse masks, units) and the hits,
  // payout, refunds and refund yen expected back.
  const struct {
    int bet_type;
    char method;
    std::string masks;
    int64_t units;
    Judgement expected;
  } cases[] = {
      // One winning ticket of 99,999 units passes 2^31 yen.
      {1, '0', Mask({7}) + Mask({}) + Mask({}), 99999, {1, int64_t{999999999} * 99999, 0, 0}},
      // A win ticket on a refunded horse: one refund, no hit.
      {1, '0', Mask({4}) + Mask({}) + Mask({}), 3, {0, 0, 1, 300}},
      // Quinella 3-7 in a 流し: one hit among three combinations; quinella has no refund.
      {4, '3', Mask({3}) + Mask({}) + Mask({7, 8, 4}), 2, {1, 2500, 0, 0}},
      // Bracket 2-2 wins; 6-6 is refunded by its same-frame flag.
      {3, '2', Mask({2, 6}) + Mask({}) + Mask({}), 1, {0, 0, 0, 0}},
      {3, '3', Mask({2}) + Mask({}) + Mask({2, 6}), 1, {1, 3000, 0, 0}},
      {3, '3', Mask({6}) + Mask({}) + Mask({6}), 1, {0, 0, 1, 100}},
  };
  for (const auto& c : cases) {
    set.Build(c.bet_type, c.method, c.masks, false);
    // Payout is the per-unit price times units, e.g. 1,250 × 2 = 2,500 for the quinella 流し, and
    // must hold 64 bits since 999,999,999 × 99,999 is far past 2^31; the bracket box over 2 and 6
    // is expected to yield neither the 2-2 hit nor the 6-6 refund.
    Judgement j = JudgeCombinations(set, c.bet_type, c.units, bytes);
    EXPECT_EQ(j.hits, c.expected.hits) << c.bet_type << c.method;
    EXPECT_EQ(j.payout, c.expected.payout) << c.bet_type << c.method;
    EXPECT_EQ(j.refunds, c.expected.refunds) << c.bet_type << c.method;
    EXPECT_EQ(j.refund_amount, c.expected.refund_amount) << c.bet_type << c.method;
  }
}

TEST_F(VoteHistoryTest, LinesAreJudgedOnceThePayoutsArriveAndWrittenBack) {
  // Race 11 has 2 units on 7 and a quinella 流し from 3 to 7 and 8 for 1 unit, counted as two
  // combinations, so 200 + 200 yen; race 12 has 5 units on horse 4.
  WriteDay("skjra20261216.txt",
           {HistoryLine("20261216", 5, 11, 1, 7, 0, 0, 2),
            HistoryLine("20261216", 5, 11, 4, 0, 0, 0, 1, '3', Mask({3}) + Mask({}) + Mask({7, 8})),
            HistoryLine("20261216", 5, 12, 1, 4, 0, 0, 5)});
  TVoteHistory history = History();
  ASSERT_TRUE(history.Search(Whole(), {}));
  ASSERT_EQ(history.races().size(), 2u);
  // Counted but not judged: the race counts, the sums do not.
  EXPECT_EQ(history.races()[0].purchase, 200 + 200);
  EXPECT_FALSE(history.races()[0].judged);
  EXPECT_EQ(history.totals().races, 2);
  // With no payouts stored, the judged sums stay at zero and all 900 yen of both races sits in
  // open_purchase.
  EXPECT_EQ(history.totals().purchase, 0);
  EXPECT_EQ(history.totals().open_races, 2);
  EXPECT_EQ(history.totals().open_purchase, 200 + 200 + 500);
  auto items = DayItems("skjra20261216.txt");
  // After the search the quinella line holds 24 fields: 15 and 16 carry its 2 combinations and 200
  // yen, and 17 reads 0 while its race has no payouts.
  ASSERT_EQ(items[1].size(), 24u);
  EXPECT_EQ(items[1][15], "2");
  EXPECT_EQ(items[1][16], "200");
  EXPECT_EQ(items[1][17], "0");

  // Race 11 pays 350 per unit on 7 and 1,250 on 3-7; race 12 refunds horse 4, turning its 5 units
  // into 500 yen back.
  StorePayouts({PayoutRecord("20261216", 5, 11).Pay(hr::kWin, 0, 7, 350).Pay(hr::kQuinella, 0, 307, 1250),
                PayoutRecord("20261216", 5, 12).Refund(0).Flag(hr::kRefundedHorses, 4)});
  TVoteHistory again = History();
  ASSERT_TRUE(again.Search(Whole(), {}));
  items = DayItems("skjra20261216.txt");
  // Fields 17 to 21 move to their judged values: the win line shows one hit paying 350 × 2 = 700,
  // the race 12 line one refund of 500.
  EXPECT_EQ(std::vector<std::string>(items[0].begin() + 17, items[0].begin() + 22),
            (std::vector<std::string>{"1", "1", "700", "0", "0"}));
  EXPECT_EQ(std::vector<std::string>(items[2].begin() + 17, items[2].begin() + 22),
            (std::vector<std::string>{"1", "0", "0", "1", "500"}));
  // The race of 11 hit; the race of 12 was refunded in full and stays out of the hit-rate divisor.
  const HistoryTotals& t = again.totals();
  EXPECT_EQ(t.races, 2);
  EXPECT_EQ(t.rated_races, 1);
  EXPECT_EQ(t.open_races, 0);
  EXPECT_EQ(t.open_purchase, 0);
  EXPECT_EQ(t.hit_races, 1);
  // Purchase keeps race 12's refunded stake: 400 + 500 = 900.
  EXPECT_EQ(t.purchase, 900);
  EXPECT_EQ(t.payout, 700 + 1250);
  EXPECT_EQ(t.refund, 500);
  // Balance is payout plus refund less purchase: 1,950 + 500 − 900 = 1,550.
  EXPECT_EQ(t.balance(), 1550);
  EXPECT_EQ(t.HitRateText(), "100.0%");
  // The return rate counts refunds with payouts, (1,950 + 500) / 900 = 272.2%, while the hit rate
  // is 1 hit over 1 rated race.
  EXPECT_EQ(t.ReturnRateText(), "272.2%");
  EXPECT_EQ(payouts_->lookups(), 2);  // one look-up per run of lines of a race

  // Judged lines are read as stored: the file does not change again.
  const auto before = std::filesystem::last_write_time(DayPath("skjra20261216.txt"));
  ASSERT_TRUE(History().Search(Whole(), {}));
  EXPECT_EQ(std::filesystem::last_write_time(DayPath("skjra20261216.txt")), before);
}

// Races still waiting for their results stay out of the sums and out of the hit rate: they are counted
// on their own, races and yen, beside the totals of the judged races.
TEST_F(VoteHistoryTest, OpenRacesAreCountedBesideTheJudgedTotals) {
  // Four races: race 1 is 2 units on 7, race 2 one unit on 3, race 3 five units on 4, and race 4
  // two lines of 100 and 30 units, 13,000 yen together.
  WriteDay("skjra20261216.txt",
           {HistoryLine("20261216", 5, 1, 1, 7, 0, 0, 2), HistoryLine("20261216", 5, 2, 1, 3, 0, 0, 1),
            HistoryLine("20261216", 5, 3, 1, 4, 0, 0, 5), HistoryLine("20261216", 5, 4, 1, 1, 0, 0, 100),
            HistoryLine("20261216", 5, 4, 1, 2, 0, 0, 30)});
  const struct {
    const char* name;
    std::vector<PayoutRecord> payouts;
    int64_t rated, hits, purchase, open_races, open_purchase;
    const char* hit_rate;
  } cases[] = {
      {"nothing run yet", {}, 0, 0, 0, 4, 200 + 100 + 500 + 13000, "0.0%"},
      // One hit of two races run: an open race is no miss.
      {"two races run",
       {PayoutRecord("20261216", 5, 1).Pay(hr::kWin, 0, 7, 350), PayoutRecord("20261216", 5, 2)},
       2,
       1,
       300,
       2,
       500 + 13000,
       "50.0%"},
      // A race refunded in full is no miss either.
      {"three run, one refunded",
       {PayoutRecord("20261216", 5, 1).Pay(hr::kWin, 0, 7, 350), PayoutRecord("20261216", 5, 2),
        PayoutRecord("20261216", 5, 3).Refund(0).Flag(hr::kRefundedHorses, 4)},
       2,
       1,
       800,
       1,
       13000,
       "50.0%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case stores the payouts of every race it treats as run, so earlier races' records come
    // again in later cases.
    StorePayouts(c.payouts);
    TVoteHistory history = History();
    ASSERT_TRUE(history.Search(Whole(), {}));
    const HistoryTotals& t = history.totals();
    EXPECT_EQ(t.races, 4);
    // rated_races leaves out races refunded in full; with none rated, the hit rate text still
    // reads 0.0%.
    EXPECT_EQ(t.rated_races, c.rated);
    EXPECT_EQ(t.hit_races, c.hits);
    // In the last case purchase is 200 + 100 + 500 = 800: race 3's refunded stake stays in the
    // judged purchase though the race is not rated.
    EXPECT_EQ(t.purchase, c.purchase);
    EXPECT_EQ(t.open_races, c.open_races);
    EXPECT_EQ(t.open_purchase, c.open_purchase);
    EXPECT_EQ(t.HitRateText(), c.hit_rate);
    // Every race is either judged or open, and every yen is in one of the two sums.
    int64_t all = 0;
    for (const RaceBetInfo& race : history.races())
      all += race.purchase;
    EXPECT_EQ(t.purchase + t.open_purchase, all);
  }
}

TEST_F(VoteHistoryTest, ThePeriodAndTheDetailFiltersChooseTheLines) {
  // Two central lines on the 16th, one on course 44 that day, one central line in the next year
  // and one in skwin520261216.txt; the whole period counts 3 races and 4 tickets, so that last
  // file's line is not counted.
  WriteDay("skjra20261216.txt",
           {HistoryLine("20261216", 5, 11, 1, 7, 0, 0, 1), HistoryLine("20261216", 5, 11, 8, 1, 2, 3, 1)});
  WriteDay("sknar20261216.txt", {HistoryLine("20261216", 44, 3, 1, 2, 0, 0, 1)});
  WriteDay("skjra20270110.txt", {HistoryLine("20270110", 6, 1, 4, 1, 2, 0, 1)});
  WriteDay("skwin520261216.txt", {HistoryLine("20261216", 5, 11, 1, 1, 0, 0, 1)});
  const struct {
    HistoryPeriod period;
    HistoryFilter filter;
    size_t races;
    size_t tickets;
  } cases[] = {
      {Whole(), {}, 3, 4},
      {{{2026, 12, 1}, {2026, 12, 31}}, {}, 2, 3},
      {{{2027, 1, 10}, {2027, 1, 10}}, {}, 1, 1},
      {Whole(), {true, "中央", 0, 0}, 2, 3},
      {Whole(), {true, "地方", 0, 0}, 1, 1},
      {Whole(), {true, "", 44, 0}, 1, 1},
      {Whole(), {true, "", 0, 8}, 1, 1},
      {Whole(), {false, "地方", 0, 8}, 3, 4},  // the conditions count only in 詳細 mode
  };
  for (const auto& c : cases) {
    TVoteHistory history = History();
    history.Search(c.period, c.filter);
    EXPECT_EQ(history.races().size(), c.races) << c.filter.area << c.filter.course << c.filter.bet_type;
    EXPECT_EQ(history.details().size(), c.tickets);
  }
  dialogs_.Clear();
  TVoteHistory history = History();
  // A period with no lines answers false and shows the notice; the same object can then search
  // again.
  EXPECT_FALSE(history.Search({{2025, 1, 1}, {2025, 12, 31}}, {}));
  EXPECT_EQ(dialogs_.shown().at(0).text, "該当する投票履歴データがありません");
  // Races come sorted by date, course and race.
  ASSERT_TRUE(history.Search(Whole(), {}));
  EXPECT_EQ(history.races()[0].course, "05");
  EXPECT_EQ(history.races()[1].course, "44");
  EXPECT_EQ(history.races()[2].race_date, "20270110");
}

TEST_F(VoteHistoryTest, TheLinesOfARaceComeInTheOrderOfTheirTextWithCaseFolded) {
  // Complete lines as a search leaves them, whose receipt numbers differ in case, and quoted where the
  // file holds a blank or a quote: those sort by their quoted text.
  WriteDay("skjra20261216.txt", {HistoryLine("20261216", 5, 11, 1, 7, 0, 0, 1)});
  ASSERT_TRUE(History().Search(Whole(), {}));
  // The line written back by a search supplies the other 23 fields; only field 2, the receipt
  // number, differs per line.
  const std::vector<std::string> line = DayItems("skjra20261216.txt").at(0);
  ASSERT_EQ(line.size(), 24u);
  std::vector<std::string> lines;
  for (const char* receipt : {"b", "A", "a c", "C", "Ab", "a", "q\"r", "a,b"}) {
    std::vector<std::string> items = line;
    items[2] = receipt;
    lines.push_back(JoinCommaText(items));
  }
  WriteDay("skjra20261216.txt", lines);
  TVoteHistory history = History();
  ASSERT_TRUE(history.Search(Whole(), {}));
  // Quoted lines begin with a quote and sort first; among them the blank in "a c" sorts before the
  // comma in "a,b".
  std::vector<std::string> receipts;
  for (const DetailBetInfo& d : history.details())
    receipts.push_back(d.receipt_number);
  // A quote sorts before letters; "A" and "a" fold to one text and keep the file's order.
  EXPECT_EQ(receipts, (std::vector<std::string>{"a c", "a,b", "q\"r", "A", "a", "Ab", "b", "C"}));
  EXPECT_EQ(history.races().size(), 1u);
  // Index 3 is the "A" line; its date, vote time and first mask come from the copied fields.
  EXPECT_EQ(history.details()[3].race_date, "20261216");
  EXPECT_EQ(history.details()[3].vote_time, line[3]);
  EXPECT_EQ(history.details()[3].masks[0], Mask({7}));
}

TEST(HistoryTextTest, TicketTextsAndTheDetailOrder) {
  // Builds a detail with only the fields TicketText reads in these cases.
  auto ticket = [](int bet_type, char method, std::string a, std::string b, std::string c, int multi = 0) {
    DetailBetInfo d;
    d.bet_type = bet_type;
    d.method = method;
    d.masks[0] = a;
    d.masks[1] = b;
    d.masks[2] = c;
    d.multi = multi;
    return d;
  };
  const std::string none = Mask({});
  const struct {
    DetailBetInfo ticket;
    const char* text;
  } cases[] = {
      {ticket(1, '0', Mask({7}), none, none), "単勝  7"},
      {ticket(8, '3', Mask({5}), none, Mask({1, 2, 3}), 1), "３連単 1着流し 5>1,2,3 マルチ"},
      {ticket(4, '2', Mask({1, 2, 3, 4}), none, none), "馬連 BOX 1,2,3,4"},
      {ticket(7, '6', Mask({1}), Mask({2}), Mask({3, 4})), "３連複 軸2頭流し 1-2-3,4"},
      {ticket(6, '4', Mask({5}), none, Mask({1})), "馬単 2着流し 5>1"},
      {ticket(7, '9', Mask({5}), none, Mask({1, 2})), "３連複 軸1頭流しマルチ 5-1,2"},
      {ticket(8, 'A', Mask({5}), Mask({1}), Mask({2})), "３連単 軸2頭流しマルチ 5>1>2"},
      {ticket(4, '7', Mask({1}), Mask({2}), none), "馬連  1-2"},
  };
  // Methods '0' and '7' render no method name, leaving two blanks before the horses; multi appends
  // マルチ, and types 6 and 8 join masks with > while 4 and 7 use -.
  for (const auto& c : cases)
    EXPECT_EQ(TicketText(c.ticket), c.text);
}

TEST(HistoryPeriodTest, DateFieldsGiveThePeriodOrAWarning) {
  // Each case gives the first date fields, whether a range is asked, the second fields, then the
  // expected period or warning and the field to focus.
  const struct {
    HistoryDateFields first;
    bool range;
    HistoryDateFields second;
    DateTime start, end;
    const char* warning;
    HistoryDateField focus;
  } cases[] = {
      {{"", "", ""}, false, {}, {1986, 1, 1}, {2099, 12, 31}, nullptr, HistoryDateField::kNone},
      {{"*", "*", "*"}, false, {}, {1986, 1, 1}, {2099, 12, 31}, nullptr, HistoryDateField::kNone},
      {{"2010", "3", ""}, false, {}, {2010, 3, 1}, {2010, 3, 31}, nullptr, HistoryDateField::kNone},
      {{"2010", "3", ""},
       true,
       {"2010", "12", ""},
       {2010, 3, 1},
       {2010, 12, 31},
       nullptr,
       HistoryDateField::kNone},
      {{"1980", "", ""}, false, {}, {1986, 1, 1}, {1980, 12, 31}, nullptr, HistoryDateField::kNone},
      {{"2010", "", "5"},
       false,
       {},
       {},
       {},
       "日を指定する場合は月の指定も必要です",
       HistoryDateField::kMonth1},
      {{"", "4", ""}, false, {}, {}, {}, "月を指定する場合は年の指定も必要です", HistoryDateField::kYear1},
      {{"x", "", ""}, false, {}, {}, {}, "年を正しく指定して下さい", HistoryDateField::kYear1},
      {{"2010", "", ""},
       true,
       {"2011", "1x", ""},
       {},
       {},
       "月を正しく指定して下さい",
       HistoryDateField::kMonth2},
      {{"2010", "2", "30"}, false, {}, {}, {}, "日付の値が不正です", HistoryDateField::kDay1},
  };
  for (const auto& c : cases) {
    RecordingUserDialogs dialogs;
    HistoryDateField focus;
    // Empty or * fields span 1986-01-01 to 2099-12-31; a year and month alone span that month; a
    // lone year before 1986 keeps the 1986 start with its own year end, so start follows end
    // without a warning.
    auto period = HistoryPeriodOf(c.first, c.range, c.second, dialogs, focus);
    // Focus is checked in every case: kNone without a warning, otherwise the field the warning
    // concerns, such as kMonth2 for the second month "1x" or kDay1 for February 30.
    EXPECT_EQ(focus, c.focus) << c.first.year << "/" << c.first.month << "/" << c.first.day;
    if (c.warning == nullptr) {
      ASSERT_TRUE(period);
      EXPECT_EQ(period->start, c.start);
      EXPECT_EQ(period->end, c.end);
      EXPECT_TRUE(dialogs.shown().empty());
    } else {
      // A warning leaves no period and shows exactly one dialog, of warning kind.
      EXPECT_FALSE(period);
      ASSERT_EQ(dialogs.shown().size(), 1u);
      EXPECT_EQ(dialogs.shown()[0].text, c.warning);
      EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::kWarning);
    }
  }
}

}  // namespace
}  // namespace turfline::testing
