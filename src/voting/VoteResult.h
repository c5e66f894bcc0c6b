#pragma once

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

// The result of one vote block as the betting service answered it.
namespace turfline {

struct _TohyoKekkaWork {
  int result = 0;
  // [0] the amount the service accepted for the block (0 = nothing bought); the local service also
  // gives the purchasable count in [1] and the purchase limit in [3] after the vote.
  std::array<int, 4> values{};
  std::string status;  // one character per ticket line, "0" = accepted
};

inline constexpr int kLinesPerBlock = 50;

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

}  // namespace turfline
