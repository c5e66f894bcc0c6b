/*
 * Builds the command-line layer on CLI11. A registry keeps each command's parser node with its
 * body and folder use, and later finds the one the parse chose. A static list of room functions
 * lets each command file add itself during static initialisation. The value helpers attach CLI11
 * validators through transform(), so a check can rewrite the text before CLI11 converts it,
 * turning leading zeros and names into plain numbers. CliRun carries the JSON answer, which Fail
 * and UsageFail overwrite with only a result and a message.
 */
#include "app/cli/CliCommand.h"

#include <iostream>

#include "betting/BetNames.h"
#include "betting/CombinationGenerator.h"
#include "foundation/DateTime.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"

namespace turfline::cli {

// The answer is replaced rather than merged, so any fields the command wrote before failing are
// dropped and only result and message remain.
int CliRun::Fail(int code, const std::string& message) {
  if (code == result::kOk)
    code = result::kFailed;  // a failure never reads as success
  std::cerr << message << '\n';
  answer = Json::object();
  answer["result"] = code;
  answer["message"] = message;
  return code;
}

// Unlike Fail, nothing is printed here and the result is always kFailed. The flag read through
// usage_fault() is what marks the run as a usage fault rather than a work failure.
int CliRun::UsageFail(const std::string& message) {
  usage_fault_ = true;
  answer = Json::object();
  answer["result"] = result::kFailed;
  answer["message"] = message;
  return result::kFailed;
}

CLI::App& CliRegistry::Add(const std::string& name, const std::string& description, CliBody body,
                           CliFolderUse folder) {
  // The top-level form delegates to the parent form, using the program's own app as the parent.
  return Add(app_, name, description, std::move(body), folder);
}

CLI::App& CliRegistry::Add(CLI::App& parent, const std::string& name, const std::string& description,
                           CliBody body, CliFolderUse folder) {
  // CLI11 owns the subcommand, and the registry keeps only its pointer, which stays valid as long
  // as app_ lives.
  CLI::App* command = parent.add_subcommand(name, description);
  // Groups from AddGroup never enter commands_, so Chosen can only return a command that has a
  // body.
  commands_.push_back(Command{command, std::move(body), folder});
  return *command;
}

CLI::App& CliRegistry::AddGroup(const std::string& name, const std::string& description) {
  CLI::App* group = app_.add_subcommand(name, description);
  // With require_subcommand(1), parsing fails unless exactly one subcommand follows the group's
  // name.
  group->require_subcommand(1);
  return *group;
}

// Commands are scanned in registration order. For "config get" the group's node is also parsed,
// but only the nested get command is in commands_, so get is found.
const CliRegistry::Command* CliRegistry::Chosen() const {
  for (const Command& command : commands_) {
    if (command.app->parsed())
      return &command;
  }
  // Reached when no registered command was parsed, for example when the arguments named no command
  // at all.
  return nullptr;
}

namespace {

// A function-local static is built on first use. Registrars in other files push during static
// initialisation, in an unspecified order, and a plain global vector might not yet be constructed
// when they do.
std::vector<CliRoom>& Rooms() {
  static std::vector<CliRoom> rooms;
  return rooms;
}

// Positional values are required; an option is required only when the command says so. The check may
// rewrite the text before it is converted (WholeNumber does).
template <typename Value>
CLI::Option* AddValue(CLI::App& command, const std::string& name, Value& value, const std::string& meaning,
                      const CLI::Validator& check) {
  CLI::Option* option = command.add_option(name, value, meaning)->transform(check);
  // A name that does not start with '-' is positional and is made required: "date" is required,
  // while "--now" is optional.
  if (name.rfind('-', 0) != 0)
    option->required();
  return option;
}

// A check of a text value; fault completes "<value> is not ...".
CLI::Validator TextCheck(bool (*valid)(const std::string& text), const std::string& fault,
                         const std::string& form) {
  // An empty string tells CLI11 the value passed. Otherwise the text itself starts the message,
  // e.g. "x is not a real date…". The form argument is what the help shows as the value's shape.
  return CLI::Validator(
      [valid, fault](std::string& text) { return valid(text) ? std::string() : text + " is not " + fault; },
      form);
}

// A code by its number in low-high or by a name that code_of knows.
CLI::Validator NamedCode(int low, int high, std::optional<int> (*code_of)(std::string_view),
                         const std::string& what) {
  // The number check is built once and captured by value, so each call reuses its range and
  // message.
  const CLI::Validator number = WholeNumber(low, high);
  return CLI::Validator(
      [number, code_of, what, low, high](std::string& text) {
        // Names are tried before digits, so a text that code_of knows wins even when it is all
        // digits.
        if (const std::optional<int> code = code_of(text)) {
          // The name becomes the decimal text of its code, which CLI11 then converts like a typed
          // number.
          text = std::to_string(*code);
          return std::string();
        }
        // A digits-only text that is not a name gets WholeNumber's range check and message, so an
        // out-of-range number is reported as such.
        if (IsAsciiDigits(text))
          return number(text);  // a number keeps its own check and fault
        // Any other text is refused, with a message naming both accepted forms.
        return text + " is not a " + what + " (" + std::to_string(low) + "-" + std::to_string(high) +
               " or a name of --help)";
      },
      std::to_string(low) + "-" + std::to_string(high) + " or name");
}

}  // namespace

const std::vector<CliRoom>& CliRooms() {
  return Rooms();
}

// Each static registrar appends one room function. The order of rooms across files follows static
// initialisation and is not fixed.
CliRoomRegistrar::CliRoomRegistrar(CliRoom room) {
  Rooms().push_back(room);
}

CLI::Validator WholeNumber(int low, int high) {
  return CLI::Validator(
      [low, high](std::string& text) {
        // IsAsciiDigits rules out signs and spaces before parsing, so "-3" and " 5" fail here
        // instead of being read.
        const auto number = IsAsciiDigits(text) ? ParseInteger(text) : std::nullopt;
        // With WholeNumber(1, 12), "13" and "0" are refused, while "012" parses as 12 and passes.
        if (!number || *number < low || *number > high)
          return text + " is not a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        // The parser would read "08" as octal and fail, and "010" as eight.
        text = std::to_string(*number);
        return std::string();
      },
      std::to_string(low) + "-" + std::to_string(high));
}

CLI::Validator BetTypeValue() {
  // The range comes from the first and last bet-type constants, so a number outside them is
  // refused.
  return NamedCode(kTansho, kSanrentan, BetTypeCode, "bet type");
}

CLI::Validator MethodValue() {
  // The method range runs from the first to the last method constant.
  return NamedCode(kTsujo, kNagashi23, MethodCode, "method");
}

std::string BetTypeHelp() {
  return "bet type: " + BetTypeNamesText();
}

std::string MethodHelp() {
  return "method: " + MethodNamesText();
}

CLI::Option* AddDateValue(CLI::App& command, const std::string& name, std::string& date,
                          const std::string& meaning) {
  // Only the day form is accepted here; a text that ParseYmd cannot read, such as a month 13, is
  // refused.
  const auto real_date = [](const std::string& text) { return ParseYmd(text).has_value(); };
  return AddValue(command, name, date, meaning,
                  TextCheck(real_date, "a real date in the form yyyymmdd", "yyyymmdd"));
}

CLI::Option* AddTimestampValue(CLI::App& command, const std::string& name, std::string& timestamp,
                               const std::string& meaning) {
  // Either form passes: a bare day is tried first, then a full timestamp.
  const auto real_time = [](const std::string& text) { return ParseYmd(text) || ParseTimestamp(text); };
  return AddValue(
      command, name, timestamp, meaning,
      TextCheck(real_time, "a real time in the form yyyymmddhhnnss (or a day yyyymmdd)", "yyyymmdd[hhnnss]"));
}

DateTime TimestampValueOr(const std::string& timestamp, const DateTime& now) {
  // An option that was not given stays empty and means the clock's time.
  if (timestamp.empty())
    return now;
  // The full timestamp is tried first. A bare day then gives its midnight, and a text that neither
  // parser reads falls back to now.
  if (std::optional<DateTime> time = ParseTimestamp(timestamp))
    return *time;
  return ParseYmd(timestamp).value_or(now);
}

CLI::Option* AddCourseValue(CLI::App& command, const std::string& name, std::string& course,
                            const std::string& meaning) {
  const auto course_code = [](const std::string& text) {
    // Exactly two digits and not "00": "05" passes, while "5", "7a" and "100" are refused.
    return text.size() == 2 && IsAsciiDigits(text) && text != "00";
  };
  return AddValue(command, name, course, meaning,
                  TextCheck(course_code, "a course code of two digits, 01 to 99", "CC"));
}

CLI::Option* AddRaceValue(CLI::App& command, const std::string& name, int& race, const std::string& meaning) {
  // The type name "RR" replaces the range in the help. WholeNumber turns "01" into "1", so both
  // give race 1.
  return AddValue(command, name, race, meaning, WholeNumber(1, 12))->type_name("RR");
}

CLI::Option* AddNumberList(CLI::App& command, const std::string& name, std::vector<int>& numbers, int low,
                           int high, const std::string& meaning) {
  // The delimiter splits "1,5,12" into three items, and each is checked and rewritten on its own.
  // Because this bypasses AddValue, a positional list is not made required by its name.
  return command.add_option(name, numbers, meaning)
      ->delimiter(',')
      ->transform(WholeNumber(low, high))
      ->type_name("N,N,...");
}

}  // namespace turfline::cli
