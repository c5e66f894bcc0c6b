/*
 * Builds, once, the ordered table of option-dialog controls, each tying a control name to a
 * configuration key, an input kind, a length limit and a section, and converts between that table
 * and a parallel vector of value texts. ReadOptionValues fills the vector in table order from
 * TConfig and WriteOptionValues takes one in the same order, so an index names the same control
 * there and in OptionControlIndex. Writing skips unchanged values, checks number inputs and stops
 * at the first text that is not an integer.
 */
#include "foundation/OptionValues.h"

#include "foundation/Text.h"

namespace turfline {

namespace {

std::vector<OptionControl> MakeOptionControls() {
  std::vector<OptionControl> controls;
  // add and edit leave the section to OptionControl's default; only the value and history helpers
  // below name one.
  auto add = [&](std::string name, std::string key, OptionInput input, int max_length = 0) {
    controls.push_back({std::move(name), std::move(key), input, max_length});
  };
  auto edit = [&](const std::string& key, OptionInput input, int max_length = 0) {
    // An edit control's name is "edt" followed by its key.
    add("edt" + key, key, input, max_length);
  };
  edit("DenmaColBameiWidth", OptionInput::kDigits, 3);
  edit("DenmaKyochoBorderOdds1", OptionInput::kDigits, 6);
  // These five get no length limit (0).
  for (const char* key : {"DenmaKyochoBorderOdds2_1", "DenmaKyochoBorderOdds2_2", "DenmaKyochoBorderOdds3_1",
                          "DenmaKyochoBorderOdds3_2", "DenmaKyochoBorderOdds4"}) {
    edit(key, OptionInput::kDigits);
  }
  for (int i = 1; i <= 4; ++i) {
    const std::string key = "DenmaKyochoColorOdds" + std::to_string(i);
    // Colour settings use "lbl" control names.
    add("lbl" + key, key, OptionInput::kColor);
  }
  edit("DenmaKyochoBorderBataijyu1", OptionInput::kDigits, 2);
  edit("DenmaKyochoBorderBataijyu2", OptionInput::kDigits, 2);
  for (const char* key : {"DenmaKyochoColorBataijyu1", "DenmaKyochoColorBataijyu2"})
    add(std::string("lbl") + key, key, OptionInput::kColor);
  add("rgrFukushoTekiyo", "DenmaFukushoTekiyo", OptionInput::kChoice);
  add("rgrWideTekiyo", "DenmaWideTekiyo", OptionInput::kChoice);
  for (const char* key : {"TotalHyosuTansyo", "TotalHyosuUmaren", "TotalHyosuUmatan", "TotalHyosuSanrenpuku",
                          "TotalHyosuSanrentan"}) {
    edit(key, OptionInput::kNumber, 11);
  }
  constexpr std::string_view kRulePrefix = "KaimeRule";
  // The control name drops as many leading characters of the key as kRulePrefix holds; the number
  // of rule keys shifts the index of every control added after them.
  for (const std::string& key : TConfig::KaimeRuleKeys())
    add("chk" + key.substr(kRulePrefix.size()), key, OptionInput::kTick);
  // One control per field size from 3 to 18, sixteen in all.
  for (int runners = 3; runners <= 18; ++runners)
    edit("TQVToShirushi" + std::to_string(runners), OptionInput::kDigits, 2);
  add("chkDispTQVShisusa", "TQVDispShisusaCheck", OptionInput::kTick);
  add("edtDispTQVShisusa", "TQVDispShisusaNum", OptionInput::kText, 2);
  // The value columns' page: section Value.
  const auto value = [&](std::string name, std::string key, OptionInput input, int max_length = 0) {
    controls.push_back({std::move(name), std::move(key), input, max_length, "Value"});
  };
  value("chkValueColumns", "ValueColumns", OptionInput::kTick);
  value("rgrValueWinSource", "ValueWinSource", OptionInput::kChoice);
  for (const char* key : {"ValueLambda2", "ValueLambda3", "ValueIndexTemperature", "ValueMarkEv"})
    value(std::string("edt") + key, key, OptionInput::kDigits, 4);
  value("chkValueAfterStake", "ValueAfterStake", OptionInput::kTick);
  for (const char* mark : {"None", "Nijumaru", "Maru", "Kurosankaku", "Sankaku", "Batsu", "Chu"})
    value(std::string("edtValueMarkWeight") + mark, std::string("ValueMarkWeight") + mark,
          OptionInput::kDigits, 4);
  // The odds history's page: section OddsHistory.
  const auto history = [&](std::string name, std::string key, OptionInput input, int max_length = 0) {
    controls.push_back({std::move(name), std::move(key), input, max_length, "OddsHistory"});
  };
  for (const char* key : {"OddsRefreshMinutes", "OddsRefreshWithin", "OddsDriftPercent"})
    history(std::string("edt") + key, key, OptionInput::kDigits, 3);
  history("rgrOddsDriftBase", "OddsDriftBase", OptionInput::kChoice);
  return controls;
}

bool IsNumberInput(OptionInput input) {
  return input == OptionInput::kDigits || input == OptionInput::kNumber;
}

}  // namespace

const std::vector<OptionControl>& OptionControls() {
  // Built on first use; a function-local static is initialised once even with concurrent callers
  // and never changes afterwards, so indices stay stable.
  static const std::vector<OptionControl> controls = MakeOptionControls();
  return controls;
}

int OptionControlIndex(std::string_view name) {
  const auto& controls = OptionControls();
  // Linear search by control name; -1 when none matches.
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].name == name)
      return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> ReadOptionValues(TConfig& config) {
  std::vector<std::string> values;
  for (const OptionControl& control : OptionControls())
    values.push_back(config.ValueText(control.section, control.key).value_or(""));
  return values;
}

std::string NotAnIntegerMessage(std::string_view text) {
  return "'" + std::string(text) + "' は有効な整数値ではありません";
}

bool WriteOptionValues(const std::vector<std::string>& values, TConfig& config, OptionCopyError& error) {
  const auto& controls = OptionControls();
  // Only the overlap of the two lengths is handled; surplus values are ignored and controls
  // without a value keep their stored text.
  for (size_t i = 0; i < controls.size() && i < values.size(); ++i) {
    const OptionControl& control = controls[i];
    // Comparing the optional with a text: a key with no stored value always counts as changed.
    if (config.ValueText(control.section, control.key) == values[i])
      continue;
    if (IsNumberInput(control.input) && !ParseInteger(values[i])) {
      // Controls before index i have already been written when this fails; error carries the index
      // and a message quoting the text.
      error = {static_cast<int>(i), NotAnIntegerMessage(values[i])};
      return false;
    }
    // A number is stored as the integer it reads as ("007" is 7).
    config.SetValueText(control.section, control.key,
                        IsNumberInput(control.input) ? std::to_string(*ParseInteger(values[i])) : values[i]);
  }
  return true;
}

}  // namespace turfline
