#pragma once

#include <array>
#include <string>

#include "foundation/Config.h"
#include "foundation/UserDialogs.h"
#include "foundation/UserStore.h"

// The IPAT account dialog without its widgets: the five rows as the settings hold them, the checks of
// its OK button and the save into the per-user values IPATCODE1…5, always protected (a value is never
// written in the clear).
namespace turfline {

struct IpatAccountRow {
  bool use = false;  // the row's radio button
  IpatAccount account;
};
using IpatAccountRows = std::array<IpatAccountRow, 5>;

enum class IpatAccountField { kNone, kName, kInetId, kSubscriberNumber, kPin, kParsNumber };

// Where the dialog puts the focus after a failed check (row 1–5).
struct IpatAccountFocus {
  int row = 0;
  IpatAccountField field = IpatAccountField::kNone;
};

// The rows on opening: the stored slots, the slot in use checked.
IpatAccountRows IpatAccountRowsOf(const TConfig& config);

// The OK button. Checks every row, asks when no account is selected, stores the five slots and reloads
// them into the settings (the current account with them). True when the dialog closes with OK; false
// keeps it open, with focus set when a field is at fault.
bool SaveIpatAccounts(const IpatAccountRows& rows, IUserDialogs& dialogs, TConfig& config,
                      IUserValueStore& store, ITextProtector& protector, IpatAccountFocus& focus);

}  // namespace turfline
