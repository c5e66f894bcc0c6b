/*
 * Checks how the account form's rows are validated and saved. SaveIpatAccounts checks each row,
 * reports a problem with one dialog plus a focus on the row and field, and otherwise stores the
 * slots in protected form through store_. It also sets the checked slot as the account in use in
 * config_. IpatAccountRowsOf reads the slots back into rows, including a slot stored as a plain
 * comma list, which the next save then protects.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "VotingFixture.h"
#include "voting/IpatAccounts.h"

namespace turfline::testing {
namespace {

using IpatAccountsTest = VotingFixture;

// Rows are counted from 1, so RowsWith(3, ...) fills index 2 and leaves the other rows default.
IpatAccountRows RowsWith(int row, bool use, IpatAccount account) {
  IpatAccountRows rows;
  rows[row - 1] = {use, std::move(account)};
  return rows;
}

TEST_F(IpatAccountsTest, TheOkButtonChecksEveryRowInOrder) {
  const IpatAccount good{"main", kInetId, kSubscriber, kPin, kPars};
  auto with = [&](auto change) {
    IpatAccount a = good;
    change(a);
    return a;
  };
  const struct {
    IpatAccountRows rows;
    const char* message;
    IpatAccountField field;
  } cases[] = {
      {RowsWith(3, true, with([](auto& a) { a.inet_id = "SHORT"; })), "INET-IDは8文字でなければなりません",
       IpatAccountField::kInetId},
      {RowsWith(3, false, with([](auto& a) { a.subscriber_number = "123456789"; })),
       "加入者番号は8文字でなければなりません", IpatAccountField::kSubscriberNumber},
      {RowsWith(3, true, with([](auto& a) { a.pin = "12"; })), "暗証番号は4文字でなければなりません",
       IpatAccountField::kPin},
      {RowsWith(3, true, with([](auto& a) { a.pars_number = ""; })), "P-ARS番号は4文字でなければなりません",
       IpatAccountField::kParsNumber},
      // A checked row with only a name.
      {RowsWith(3, true, IpatAccount{"only a name", "", "", "", ""}), "選択された口座の項目に不備があります",
       IpatAccountField::kNone},
      {RowsWith(3, true, with([](auto& a) { a.name = "a,b"; })), "識別名と認証コードにカンマは使えません",
       IpatAccountField::kName},
  };
  for (const auto& c : cases) {
    dialogs_.Clear();
    IpatAccountFocus focus;
    EXPECT_FALSE(SaveIpatAccounts(c.rows, dialogs_, config_, store_, protector_, focus));
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text, c.message);
    EXPECT_EQ(focus.row, 3);
    EXPECT_EQ(focus.field, c.field) << c.message;
  }
  // No failing case may create the store file.
  EXPECT_FALSE(std::filesystem::exists(store_.FilePath()));
}

TEST_F(IpatAccountsTest, SavedSlotsAreProtectedAndBecomeTheAccountInUse) {
  IpatAccountRows rows;
  rows[0] = {false, {"name only", "", "", "", ""}};  // accepted and saved
  rows[3] = {true, {"main", kInetId, kSubscriber, kPin, kPars}};
  IpatAccountFocus focus;
  ASSERT_TRUE(SaveIpatAccounts(rows, dialogs_, config_, store_, protector_, focus));
  EXPECT_EQ(config_.current_ipat_slot, 4);
  EXPECT_EQ(config_.current_ipat_account.pin, kPin);
  EXPECT_EQ(config_.ipat_slots[0].name, "name only");
  const std::string stored = ReadFileBytes(store_.FilePath());
  // None of the four codes, nor the name, may appear as plain text in the stored file.
  for (const char* secret : {kInetId, kSubscriber, kPin, kPars, "name only"})
    EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
  IpatAccountRows opened = IpatAccountRowsOf(config_);
  EXPECT_TRUE(opened[3].use);
  EXPECT_EQ(opened[3].account, rows[3].account);

  // A value stored as a plain comma list is read, and written back protected by the next save.
  ASSERT_TRUE(store_.Write("IPATCODE2", "1,plain,ZZ999999,11111111,2222,3333"));
  config_.ReloadIpatAccounts();
  EXPECT_EQ(config_.current_ipat_slot, 4);  // the highest checked slot wins
  opened = IpatAccountRowsOf(config_);
  EXPECT_EQ(opened[1].account.inet_id, "ZZ999999");
  ASSERT_TRUE(SaveIpatAccounts(opened, dialogs_, config_, store_, protector_, focus));
  EXPECT_EQ(ReadFileBytes(store_.FilePath()).find("ZZ999999"), std::string::npos);
}

TEST_F(IpatAccountsTest, NoSelectionAsksBeforeClosing) {
  IpatAccountRows rows;
  rows[0] = {false, {"", kInetId, kSubscriber, kPin, kPars}};
  IpatAccountFocus focus;
  // With no checked row a question is asked first: answering No makes the save return false, and
  // Yes saves with no account in use.
  dialogs_.QueueAnswer(DialogAnswer::kNo);
  EXPECT_FALSE(SaveIpatAccounts(rows, dialogs_, config_, store_, protector_, focus));
  EXPECT_EQ(dialogs_.shown().at(0).text, "使用する口座が選択されていませんが終了しますか？");
  dialogs_.QueueAnswer(DialogAnswer::kYes);
  EXPECT_TRUE(SaveIpatAccounts(rows, dialogs_, config_, store_, protector_, focus));
  EXPECT_EQ(config_.current_ipat_slot, 0);
  EXPECT_EQ(config_.ipat_slots[0].inet_id, kInetId);
}

}  // namespace
}  // namespace turfline::testing
