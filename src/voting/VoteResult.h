#pragma once

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "betting/TohyoKaime.h"
#include "foundation/UserDialogs.h"

// What the voting room shares about vote blocks (the result record TohyoKekkaWork comes with the
// tickets): the local service also gives the purchasable count in values[1] and the purchase limit in
// values[3] after the vote.
namespace turfline {

inline constexpr int kLinesPerBlock = 50;

// Ticket lines b×50 … b×50+49 run together, as one block is sent.
inline std::string BlockText(std::span<const std::string> lines, int block) {
  std::string text;
  const size_t first = static_cast<size_t>(block) * kLinesPerBlock;
  for (size_t i = first; i < std::min(lines.size(), first + kLinesPerBlock); ++i)
    text += lines[i];
  return text;
}

// value as width digits with leading zeros ("%.*d").
inline std::string ZeroPadded(int value, int width) {
  char text[24];
  std::snprintf(text, sizeof text, "%.*d", width, value);
  return text;
}

// The absolute value of a service's code as five digits ("%.5d"), which the 807 and logout rules read.
inline std::string FiveDigitCode(int code) {
  return ZeroPadded(code == INT_MIN ? INT_MAX : std::abs(code), 5);
}

// Keeps the hourglass on for one operation, also when it leaves early or throws.
class BusyCursor {
 public:
  explicit BusyCursor(IUserDialogs& dialogs) : dialogs_(dialogs) { dialogs_.SetBusyCursor(true); }
  ~BusyCursor() { dialogs_.SetBusyCursor(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  IUserDialogs& dialogs_;
};

}  // namespace turfline
