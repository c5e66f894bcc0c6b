#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/Config.h"

// The options dialog without its window: the table of its controls (name, setting key, kind of input)
// in the order the dialog copies them, the values read from the settings and the copy back with its
// stop at the first box that does not hold a whole number. Every value is the control's text: numbers
// and colours (0x00BBGGRR) in decimal, choices as their index, ticks as "1" or "0".
namespace turfline {

enum class OptionInput {
  kDigits,  // a number box that takes only digits
  kNumber,  // a number box that takes any text (converted when copied back)
  kText,    // a box whose setting is text
  kColor,   // a colour sample
  kChoice,  // a radio group
  kTick,    // a check box
};

struct OptionControl {
  std::string name;  // the control's name ("edtDenmaColBameiWidth", "chkKaimeRuleUmarenMaru1", …)
  std::string key;   // its setting in section
  OptionInput input;
  int max_length;  // 0: no limit
  std::string section = "CustomSetting";
};

// Every control of the dialog in copy order.
const std::vector<OptionControl>& OptionControls();
// The index of a control in OptionControls(), or -1.
int OptionControlIndex(std::string_view name);

// The controls' values from the settings, in OptionControls() order.
std::vector<std::string> ReadOptionValues(TConfig& config);

// What stopped a copy: the control that holds no whole number and the conversion message.
struct OptionCopyError {
  int control = -1;
  std::string message;
};

// Copies every value that differs from its setting into config, in table order. A number box whose
// text is not a whole number stops the copy there (the values before it stay copied) and answers
// false with the error. REQUIRES: values.size() == OptionControls().size().
bool WriteOptionValues(const std::vector<std::string>& values, TConfig& config, OptionCopyError& error);

// The conversion message of a text that is not a whole number.
std::string NotAnIntegerMessage(std::string_view text);

}  // namespace turfline
