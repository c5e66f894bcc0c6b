#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "database/ReadStructure.h"
#include "database/RecordFormats.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "history/HistoryJudge.h"
#include "support/TempDir.h"

// A program folder whose database holds the payout records a test adds, and a reader over it.
namespace turfline::testing {

namespace hr = records::hr;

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

  TempDir dir_;
  FixedClock clock_;
  RecordingUserDialogs dialogs_;
  TErrorLog log_;
  TConfig config_;
  std::unique_ptr<TReadStructure> reader_;
  std::unique_ptr<TDatabasePayouts> payouts_;
};

}  // namespace turfline::testing
