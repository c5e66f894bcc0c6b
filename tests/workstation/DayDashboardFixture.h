#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race/RaceFixture.h"

// A generated race day for the day dashboard, 2024-03-16: a race run with the user's tickets judged by its
// payouts, a race open for voting with a scratch and a jockey change over the user's tickets, a local race
// and a later race with only its card.
namespace turfline::testing {

// A flash line as the real-time fetch writes it: the record without its CR LF, then CR LF.
inline std::string FlashLine(rf::RecordBuilder& b) {
  EXPECT_TRUE(b.ok());
  return b.bytes().substr(0, b.bytes().size() - 2) + "\r\n";
}

// A central vote-log line voted on 2024-03-16: bet type, method, the horses of the first mask (and of
// the second, for a 流し), units of 100 yen.
inline std::string TicketLine(int course, int race, int bet_type, char method, const std::vector<int>& first,
                              int units, const std::vector<int>& second = {}) {
  std::string mask(54, '0');
  for (int horse : first)
    mask[static_cast<size_t>(horse - 1)] = '1';
  for (int horse : second)
    mask[static_cast<size_t>(18 + horse - 1)] = '1';
  return "XIPATLOG001,20240316,0000,09:30,00,20240316," + Digits(course, 2) + "," + Digits(race, 2) + "," +
         std::to_string(bet_type) + "," + method + "," + mask + ",0," + Digits(units, 5) + ",AB1*****,2\r\n";
}

class DayDashboardFixture : public RaceFixture {
 protected:
  static RaceSpec Spec(int course, int race, const char* start, char kind) {
    RaceSpec s;
    s.course = course;
    s.race = race;
    s.registered = 10;
    s.start = start;
    s.kind = kind;
    return s;
  }

  // 06 R1 at 10:00 is run (horse 3 wins, 250 yen per 100); 06 R2 at 11:00 has win odds of 10:45 on
  // four runners; 05 R1 at 12:00 only its card. The local 44 R3 at 10:40 has its card only.
  void StoreDay() {
    const RaceSpec run = Spec(6, 1, "1000", '7');
    const RaceSpec open = Spec(6, 2, "1100", '2');
    const RaceSpec later = Spec(5, 1, "1200", '2');
    const RaceSpec local = Spec(44, 3, "1040", '2');
    std::vector<std::string> records;
    for (const RaceSpec* s : {&run, &open, &later, &local})
      for (std::string& r : RaceAndField(*s, 10))
        records.push_back(std::move(r));
    records.push_back(PayoutRecord(run, {{1, {"03"}, {250}}}));
    OddsSpec odds;
    odds.announced = "03161045";
    const auto win = [](int horse, int tenths, int popularity) {
      return Digits(horse, 2) + Digits(tenths, 4) + Digits(popularity, 2);
    };
    records.push_back(
        MakeO1Record(open, {win(1, 30, 1), win(2, 40, 2), win(4, 50, 3), win(6, 60, 4)}, {}, {}, odds));
    Import(records);
  }

  // Horse 4 of 06 R2 is scratched and horse 2 gets another jockey.
  void StoreFlash() {
    rf::RecordBuilder av("AV");
    av.SetHeader('1', "20240316").SetRace("20240316", 6, 1, 6, 2).SetNumber(rf::av::kHorseNumber, 4);
    rf::RecordBuilder jc("JC");
    jc.SetHeader('1', "20240316")
        .SetRace("20240316", 6, 1, 6, 2)
        .SetNumber(rf::jc::kHorseNumber, 2)
        .Set(rf::jc::kWeightCarriedAfter, "540")
        .SetNumber(rf::jc::kJockeyCodeAfter, 5678)
        .SetUtf8(rf::jc::kJockeyNameAfter, "川田将雅");
    DefaultFileSystem().CreateDirectories(dir_.Path("Sokuho/20240316"));
    WriteFileBytes(dir_.Path("Sokuho/20240316/AV0602.dat"), FlashLine(av));
    WriteFileBytes(dir_.Path("Sokuho/20240316/JC0602.dat"), FlashLine(jc));
  }

  // 06 R1: 1,000 yen on horse 3 (filed) and 500 on horse 5 (waiting in a log). 06 R2: a 馬連 box
  // 1-4-6 of 200 yen each, 300 yen on horse 2 and 100 on horse 7.
  void StoreTickets() {
    DefaultFileSystem().CreateDirectories(dir_.Path("TohyoLog/2024/03"));
    WriteFileBytes(dir_.Path("TohyoLog/2024/03/skjra20240316.txt"), TicketLine(6, 1, 1, '0', {3}, 10));
    WriteFileBytes(dir_.Path("TohyoLog/ipat240316093000.log"),
                   TicketLine(6, 1, 1, '0', {5}, 5) + TicketLine(6, 2, 4, '2', {1, 4, 6}, 2) +
                       TicketLine(6, 2, 1, '0', {2}, 3) + TicketLine(6, 2, 1, '0', {7}, 1) +
                       TicketLine(5, 1, 1, '0', {1}, 1).replace(35, 8, "20240317"));  // race date
  }
};

}  // namespace turfline::testing
