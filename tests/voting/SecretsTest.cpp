#include <gtest/gtest.h>

#include <filesystem>

#include "VotingFixture.h"
#include "voting/IpatAccounts.h"

namespace turfline::testing {
namespace {

using SecretsTest = VotingFixture;

// Votes, balance queries, failures and the log conversion; then no file the program wrote may hold the
// PIN, the subscriber or P-ARS number, or the whole INET-ID.
TEST_F(SecretsTest, NoFileTheProgramWroteHoldsAnAccountCode) {
  WriteSandboxIni("[Control]\nIPATBet=0,-501\n");
  IpatAccountRows rows;
  rows[1] = {true, {"main", kInetId, kSubscriber, kPin, kPars}};
  IpatAccountFocus focus;
  ASSERT_TRUE(SaveIpatAccounts(rows, dialogs_, config_, store_, protector_, focus));
  std::vector<TohyoKekkaWork> results;
  auto central = CentralLines(80);
  EXPECT_EQ(Central().VoteCentral(Cleared(central, 80, "20261216"), results), -501);
  EXPECT_EQ(Central().QueryBalance(), 0);
  config_.current_ipat_account.pin = "9999";
  EXPECT_EQ(Central().QueryBalance(), -807);
  auto local = LocalLines(5);
  EXPECT_EQ(Local().VoteLocal(Cleared(local, 5, "20261216"), results), 0);
  EXPECT_EQ(ConvertVoteLogs(dir_.Path("TohyoLog"), DefaultFileSystem(), log_), 0);
  config_.SaveSettings();
  ASSERT_FALSE(log_.Flush());

  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
    if (!entry.is_regular_file())
      continue;
    ++files;
    const std::string bytes = ReadFileBytes(entry.path().string());
    for (const char* secret : {kPin, kSubscriber, kPars, kInetId})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << entry.path();
  }
  EXPECT_GE(files, 6);  // settings, error log, value store, key, ledger, history files
  for (const auto& shown : dialogs_.shown())
    for (const char* secret : {kPin, kSubscriber, kPars, kInetId})
      EXPECT_EQ(shown.text.find(secret), std::string::npos);
}

}  // namespace
}  // namespace turfline::testing
