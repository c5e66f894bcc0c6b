#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "database/ReadStructure.h"
#include "database/RecordFormats.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/Text.h"
#include "history/HistoryJudge.h"
#include "history/VoteHistory.h"
#include "support/TempDir.h"
#include "voting/IpatBridge.h"
#include "voting/VoteLog.h"

// A program folder whose database holds the payout records a test adds, its history day files, and a
// reader over it.
namespace turfline::testing {

namespace hr = records::hr;

// An 18-character selection mask with the numbers marked.
inline std::string Mask(std::initializer_list<int> numbers) {
  std::string mask(18, '0');
  for (int n : numbers)
    mask[n - 1] = '1';
  return mask;
}

// A history line as the converter files it, for one central combination or a grouped line.
inline std::string HistoryLine(const char* date, int course, int race, int bet_type, int a, int b, int c,
                               int units, char method = '0', const std::string& masks = "") {
  std::string ticket = CentralTicket({date, ZeroPadded(course, 2), race}, bet_type, a, b, c, units);
  ticket[9] = method;
  if (!masks.empty())
    ticket.replace(11, 54, masks);
  return JoinCommaText(IpatLogItems(ticket, date, DateTime{2026, 12, 16, 9, 0, 0}, "AB123456", 1));
}

// A payout record of a race: builder calls set payouts and refunds, Bytes() gives the record.
class PayoutRecord {
 public:
  PayoutRecord(const char* date, int course, int race, int registered = 16) : builder_("HR") {
    builder_.SetHeader('2', date)
        .SetRace(date, course, 1, 1, race)
        .SetNumber(hr::kRegisteredRunners, registered);
    for (int i = 0; i < hr::kRefundByBetType.count; ++i)
      builder_.Set(hr::kRefundByBetType.Entry(i), "0");
  }
  // Entry i of a bet type's block: combination number as the record writes it ("0102", "7").
  PayoutRecord& Pay(const records::PayoutBlock& block, int i, int64_t combination, int64_t per_100) {
    builder_.SetNumber(block.block.Part(i, block.combination), combination);
    builder_.SetNumber(block.block.Part(i, block.payout), per_100);
    return *this;
  }
  PayoutRecord& Refund(int bet_type_slot) {
    builder_.Set(hr::kRefundByBetType.Entry(bet_type_slot), "1");
    return *this;
  }
  PayoutRecord& Flag(const records::Block& block, int n) {
    builder_.Set(block.Entry(n - 1), "1");
    return *this;
  }
  std::string Bytes() const {
    EXPECT_TRUE(builder_.ok());
    return builder_.bytes();
  }
  std::string Key() const { return std::string(builder_.view().MakeRaceKey().view()); }

 private:
  records::RecordBuilder builder_;
};

class HistoryFixture : public ::testing::Test {
 protected:
  HistoryFixture()
      : clock_(DateTime{2026, 12, 16, 10, 0, 0}),
        log_(dir_.Path("Log"), false, DefaultFileSystem(), clock_, dialogs_),
        config_(dir_.path(), TConfig::Services{DefaultFileSystem(), clock_, dialogs_}) {
    log_.SetShowDialogs(false);
    StorePayouts();
  }

  // Replaces the payout file and its index with these records and opens a fresh reader.
  void StorePayouts(const std::vector<PayoutRecord>& payouts = {}) {
    std::map<std::string, std::string> by_key;
    for (const auto& p : payouts)
      by_key[p.Key()] = p.Bytes();
    std::string data, index;
    int number = 0;
    for (const auto& [key, bytes] : by_key) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%.8d", number++);
      data += bytes;
      index += key + digits + "\r\n";
    }
    WriteFileBytes(dir_.Path("Data/HR/HR.DAT"), data);
    WriteFileBytes(dir_.Path("Data/HR/HR.IDX"), index);
    reader_ = std::make_unique<TReadStructure>(dir_.path(), DefaultFileSystem(), log_, config_);
    payouts_ = std::make_unique<TDatabasePayouts>(*reader_);
  }

  // A day file by its name (skjra<yyyymmdd>.txt) with these lines.
  void WriteDay(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
      text += l + "\r\n";
    WriteFileBytes(DayPath(name), text);
  }
  std::string DayPath(const std::string& name) const {
    return dir_.Path("TohyoLog/" + name.substr(5, 4) + "/" + name.substr(9, 2) + "/" + name);
  }
  std::vector<std::vector<std::string>> DayItems(const std::string& name) const {
    std::vector<std::vector<std::string>> items;
    ForEachLine(ReadFileBytes(DayPath(name)),
                [&](std::string_view l) { items.push_back(SplitCommaText(l)); });
    return items;
  }

  // Votes on every day of a month: per day a win ticket and a quinella box on races 1 to 3 of course
  // 05 and a win ticket on race 1 of course 44. Every race but those of the last day has its payouts,
  // and the days run through wins, losses and a refund.
  void WriteMonthOfVotes(int year, int month) {
    std::vector<PayoutRecord> payouts;
    const int last = DaysInMonth(year, month);
    for (int day = 1; day <= last; ++day) {
      const std::string text = FormatYmd(DateTime{year, month, day});
      const char* date = text.c_str();
      std::vector<std::string> central;
      for (int race = 1; race <= 3; ++race) {
        const int winner = (day * 5 + race * 3) % 12 + 1;
        const int second = winner % 12 + 1;
        central.push_back(HistoryLine(date, 5, race, 1, (day + race) % 12 + 1, 0, 0, race));
        central.push_back(HistoryLine(date, 5, race, 4, 0, 0, 0, 1, '2',
                                      Mask({winner, second, (winner + 5) % 12 + 1}) + Mask({}) + Mask({})));
        if (day == last)
          continue;
        const auto [low, high] = std::minmax(winner, second);
        payouts.push_back(PayoutRecord(date, 5, race, 12)
                              .Pay(hr::kWin, 0, winner, 150 + 37 * day)
                              .Pay(hr::kQuinella, 0, low * 100 + high, 900 + 11 * day));
      }
      WriteDay(std::string("skjra") + date + ".txt", central);
      WriteDay(std::string("sknar") + date + ".txt", {HistoryLine(date, 44, 1, 1, day % 10 + 1, 0, 0, 3)});
      if (day == last)
        continue;
      PayoutRecord local(date, 44, 1, 10);
      local.Pay(hr::kWin, 0, day % 7 + 1, 420);
      if (day % 9 == 0)
        local.Refund(0).Flag(hr::kRefundedHorses, day % 10 + 1);
      payouts.push_back(local);
    }
    StorePayouts(payouts);
  }

  TVoteHistory History() { return TVoteHistory(dir_.path(), DefaultFileSystem(), log_, dialogs_, *payouts_); }
  static HistoryPeriod Whole() { return {{1986, 1, 1}, {2099, 12, 31}}; }

  TempDir dir_;
  FixedClock clock_;
  RecordingUserDialogs dialogs_;
  TErrorLog log_;
  TConfig config_;
  std::unique_ptr<TReadStructure> reader_;
  std::unique_ptr<TDatabasePayouts> payouts_;
};

}  // namespace turfline::testing
