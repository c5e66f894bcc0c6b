/*
 * Loads the five IPAT account rows from the settings and, on OK, checks and stores them.
 * SaveIpatAccounts runs its checks in a fixed order: the code lengths of every non-empty row, then
 * the completeness of a used row, then commas. It stops at the first failure with an error box and
 * a focus. Only after every check passes is each row joined into a comma list, protected and
 * written as IPATCODE1 to IPATCODE5. The settings are reloaded afterwards, whether writing
 * succeeded or not.
 */
#include "voting/IpatAccounts.h"

#include <sodium.h>

namespace turfline {
namespace {

bool CodesEmpty(const IpatAccount& a) {
  return a.inet_id.empty() && a.subscriber_number.empty() && a.pin.empty() && a.pars_number.empty();
}

bool CodesFilled(const IpatAccount& a) {
  return !a.inet_id.empty() && !a.subscriber_number.empty() && !a.pin.empty() && !a.pars_number.empty();
}

}  // namespace

IpatAccountRows IpatAccountRowsOf(const TConfig& config) {
  IpatAccountRows rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].account = config.ipat_slots[i];
    // Slots are numbered from 1, so current_ipat_slot 0 checks no row and 3 checks the third.
    rows[i].use = config.current_ipat_slot == static_cast<int>(i) + 1;
  }
  return rows;
}

bool SaveIpatAccounts(const IpatAccountRows& rows, IUserDialogs& dialogs, TConfig& config,
                      IUserValueStore& store, ITextProtector& protector, IpatAccountFocus& focus) {
  auto fail = [&](int row, IpatAccountField field, const char* text) {
    dialogs.Show(DialogKind::kError, text, DialogButtons::kOk);
    focus = {row, field};
    return false;
  };
  int selected = 0;
  for (int r = 1; r <= 5; ++r) {
    const IpatAccount& a = rows[r - 1].account;
    // A row whose four codes are all empty skips the length checks even when its name is set.
    if (CodesEmpty(a))
      continue;
    if (a.inet_id.size() != 8)
      return fail(r, IpatAccountField::kInetId, "INET-IDは8文字でなければなりません");
    if (a.subscriber_number.size() != 8)
      return fail(r, IpatAccountField::kSubscriberNumber, "加入者番号は8文字でなければなりません");
    if (a.pin.size() != 4)
      return fail(r, IpatAccountField::kPin, "暗証番号は4文字でなければなりません");
    if (a.pars_number.size() != 4)
      return fail(r, IpatAccountField::kParsNumber, "P-ARS番号は4文字でなければなりません");
    // If several rows were marked for use, selected keeps the last one.
    if (rows[r - 1].use)
      selected = r;
  }
  for (int r = 1; r <= 5; ++r) {
    // A row with any code filled has already passed all four length checks, so this only catches a
    // used row whose four codes are all empty.
    if (rows[r - 1].use && !CodesFilled(rows[r - 1].account))
      return fail(r, IpatAccountField::kNone, "選択された口座の項目に不備があります");
  }
  // The stored value is a comma list: a comma of the free name would shift every code after it.
  for (int r = 1; r <= 5; ++r) {
    const IpatAccount& a = rows[r - 1].account;
    for (const std::string* item : {&a.name, &a.inet_id, &a.subscriber_number, &a.pin, &a.pars_number}) {
      if (item->find(',') != std::string::npos)
        return fail(r, item == &a.name ? IpatAccountField::kName : IpatAccountField::kNone,
                    "識別名と認証コードにカンマは使えません");
    }
  }
  // Declining keeps the dialog open with nothing written.
  if (selected == 0 &&
      dialogs.Show(DialogKind::kConfirmation, "使用する口座が選択されていませんが終了しますか？",
                   DialogButtons::kYesNo) != DialogAnswer::kYes)
    return false;

  for (int r = 1; r <= 5; ++r) {
    const IpatAccount& a = rows[r - 1].account;
    // The used row starts with "1", every other row with "0". An empty unused row with no name
    // stores "0,,,,,".
    std::string text = std::string(r == selected ? "1" : "0") + "," + a.name + "," + a.inet_id + "," +
                       a.subscriber_number + "," + a.pin + "," + a.pars_number;
    auto sealed = protector.Protect(text);
    // The plain text is wiped straight after protection, whether or not protection succeeded.
    sodium_memzero(text.data(), text.size());
    // A failure at row r leaves the rows before it already written. The reload brings the settings
    // in line with whatever was stored.
    if (!sealed || !store.Write("IPATCODE" + std::to_string(r), *sealed)) {
      config.ReloadIpatAccounts();
      return fail(r, IpatAccountField::kNone, "IPAT認証コードを保存できませんでした");
    }
  }
  config.ReloadIpatAccounts();
  return true;
}

}  // namespace turfline
