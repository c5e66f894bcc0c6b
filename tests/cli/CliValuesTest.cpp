// The value checks every command shares, through a parser of their own.
#include <gtest/gtest.h>

#include "app/cli/CliCommand.h"

namespace turfline::cli {
namespace {

// One field per shared value, each filled in by the parser.
struct Values {
  std::string date, timestamp, course;
  int race = 0;
  std::vector<int> horses;
};

// Parses words after a command made of every shared value; the fault's text, empty when they are good.
std::string Parse(const std::vector<std::string>& words, Values& values) {
  // A fresh CLI11 App on each call, so no value carries over between calls; date, course and race
  // are positional in that order, while --from and --horses are options.
  CLI::App command("values", "values");
  AddDateValue(command, "date", values.date, "race date");
  AddCourseValue(command, "course", values.course, "course code");
  AddRaceValue(command, "race", values.race, "race number");
  AddTimestampValue(command, "--from", values.timestamp, "a time");
  AddNumberList(command, "--horses", values.horses, 1, 18, "horse numbers");
  // "values" fills argv[0], which parse(argc, argv) takes as the program name and skips.
  std::vector<std::string> args{"values"};
  args.insert(args.end(), words.begin(), words.end());
  // The char pointers point into the strings of args, which stay alive until parse returns.
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  try {
    command.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    // The ParseError's text becomes the fault, and the tests compare it whole.
    return error.what();
  }
  return std::string();
}

TEST(CliValues, SharedValuesAreCheckedAndTheFaultNamesTheValue) {
  const struct {
    std::vector<std::string> words;
    std::string fault;
  } cases[] = {
      {{"20240229", "05", "11"}, ""},
      {{"20240229", "05", "01", "--from", "20240301093000", "--horses", "1,5,18"}, ""},
      {{"20230229", "05", "11"}, "date: 20230229 is not a real date in the form yyyymmdd"},
      {{"2024-2-29", "05", "11"}, "date: 2024-2-29 is not a real date in the form yyyymmdd"},
      {{"20240229", "5", "11"}, "course: 5 is not a course code of two digits, 01 to 99"},
      {{"20240229", "00", "11"}, "course: 00 is not a course code of two digits, 01 to 99"},
      {{"20240229", "05", "13"}, "race: 13 is not a whole number from 1 to 12"},
      {{"20240229", "05", "x"}, "race: x is not a whole number from 1 to 12"},
      {{"20240229", "05", "11", "--from", "20240301250000"},
       "--from: 20240301250000 is not a real time in the form yyyymmddhhnnss (or a day yyyymmdd)"},
      {{"20240229", "05", "11", "--horses", "1,19"}, "--horses: 19 is not a whole number from 1 to 18"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    Values values;
    EXPECT_EQ(Parse(c.words, values), c.fault);
  }
  Values values;
  // A day alone is accepted for --from and kept as written, and the horse list keeps the order it
  // was given, 3 before 1.
  ASSERT_EQ(Parse({"20240229", "05", "01", "--from", "20240301", "--horses", "3,1,18"}, values), "");
  EXPECT_EQ(values.date, "20240229");
  EXPECT_EQ(values.course, "05");
  EXPECT_EQ(values.race, 1);
  EXPECT_EQ(values.timestamp, "20240301");
  EXPECT_EQ(values.horses, (std::vector<int>{3, 1, 18}));
}

// A bet type and a method by number or by name: the value becomes the code the command reads.
TEST(CliValues, BetTypesAndMethodsByNumberOrName) {
  // Every spelling of a type or method maps to the same code as its number: the four spellings in
  // the first rows all give type 4 and method 2, and the leading zeros in 08 and 00 read as 8 and
  // 0.
  const struct {
    std::string type, method;
    std::string fault;
    int expected_type, expected_method;
  } cases[] = {
      {"4", "2", "", 4, 2},
      {"馬連", "ボックス", "", 4, 2},
      {"umaren", "box", "", 4, 2},
      {"Quinella", "BOX", "", 4, 2},
      {"3連単", "1,2着ながし", "", 8, 6},
      {"trifecta", "wheel-23", "", 8, 8},
      {"08", "00", "", 8, 0},
      {"単勝", "通常", "", 1, 0},
      {"0", "0", "--type: 0 is not a whole number from 1 to 8", 0, 0},
      {"umarenn", "0", "--type: umarenn is not a bet type (1-8 or a name of --help)", 0, 0},
      {"1", "9", "--method: 9 is not a whole number from 0 to 8", 0, 0},
      {"1", "umaren", "--method: umaren is not a method (0-8 or a name of --help)", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + c.method);
    CLI::App command("combos", "combos");
    int type = 0, method = 0;
    command.add_option("--type", type, BetTypeHelp())->transform(BetTypeValue());
    command.add_option("--method", method, MethodHelp())->transform(MethodValue());
    std::vector<std::string> args{c.method, "--method", c.type, "--type"};  // CLI11 reads them last first
    std::string fault;
    try {
      command.parse(args);
    } catch (const CLI::ParseError& error) {
      fault = error.what();
    }
    EXPECT_EQ(fault, c.fault);
    if (c.fault.empty()) {
      EXPECT_EQ(type, c.expected_type);
      EXPECT_EQ(method, c.expected_method);
    }
  }
  // The help names them all.
  for (const char* name : {"馬連", "umaren", "quinella", "３連単", "trifecta"})
    EXPECT_NE(BetTypeHelp().find(name), std::string::npos) << name;
  // Both help texts must carry the names in each spelling, full-width and half-width characters
  // included.
  for (const char* name : {"ボックス", "box", "ﾌｫｰﾒｰｼｮﾝ", "formation", "2,3着ながし"})
    EXPECT_NE(MethodHelp().find(name), std::string::npos) << name;
}

TEST(CliValues, NumbersAreDecimalWithLeadingZeros) {
  // Only decimal digits are read, with leading zeros dropped: 0012 is 12 and 001 is 1. Meanwhile
  // 013 (13) and 019 (19) exceed their ranges, 00 is 0 and falls below the race range, and 0x8, +8
  // and 0o7 are refused outright.
  const struct {
    std::string race, horses;
    std::string fault;
    int expected_race;
    std::vector<int> expected_horses;
  } cases[] = {
      {"08", "08", "", 8, {8}},
      {"09", "09,1", "", 9, {9, 1}},
      {"010", "010,0018", "", 10, {10, 18}},
      {"12", "12", "", 12, {12}},
      {"0012", "001", "", 12, {1}},
      {"013", "1", "race: 013 is not a whole number from 1 to 12", 0, {}},
      {"00", "1", "race: 00 is not a whole number from 1 to 12", 0, {}},
      {"0x8", "1", "race: 0x8 is not a whole number from 1 to 12", 0, {}},
      {"+8", "1", "race: +8 is not a whole number from 1 to 12", 0, {}},
      {"8", "019", "--horses: 019 is not a whole number from 1 to 18", 0, {}},
      {"8", "0o7", "--horses: 0o7 is not a whole number from 1 to 18", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.race + " " + c.horses);
    Values values;
    // The date and course stay fixed and valid, so any fault comes from the race or the horse
    // list.
    EXPECT_EQ(Parse({"20240229", "05", c.race, "--horses", c.horses}, values), c.fault);
    if (c.fault.empty()) {
      EXPECT_EQ(values.race, c.expected_race);
      EXPECT_EQ(values.horses, c.expected_horses);
    }
  }
}

}  // namespace
}  // namespace turfline::cli
