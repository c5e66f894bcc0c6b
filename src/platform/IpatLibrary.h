#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The central betting library as the voting room sees it: three calls that answer 0 for success or the
// library's own code. Account codes and ticket texts are ASCII; nothing throws. The owner window is the
// parent of whatever the library shows of its own.
namespace turfline {

class IIpatLibrary {
 public:
  virtual ~IIpatLibrary() = default;

  // ticket_text: up to 50 central ticket lines (72 characters each) run together; flag is 0. The caller
  // zeroes values and clears status; values[0] is the amount bought (0 = nothing), values[1] the
  // purchasable count and values[3] the purchase limit after the block; status holds one character per
  // line ("0" = accepted).
  virtual int IPATBet(intptr_t owner, std::string_view inet_id, std::string_view subscriber_number,
                      std::string_view pin, std::string_view pars_number, std::string_view ticket_text,
                      int flag, std::array<int, 4>& values, std::string& status) = 0;
  virtual int IPATDLLGetZandaka(intptr_t owner, std::string_view inet_id, std::string_view subscriber_number,
                                std::string_view pin, std::string_view pars_number, int& purchase_limit,
                                int& todays_purchases, int& todays_payouts, int& purchasable_count,
                                int& fifth_value) = 0;
  // The instant deposit through the library's own user interface.
  virtual int IPATDLLSokuPatNyukin(intptr_t owner, std::string_view inet_id,
                                   std::string_view subscriber_number, std::string_view pin,
                                   std::string_view pars_number) = 0;
};

}  // namespace turfline
