#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "foundation/DateTime.h"

// The command line's framework: CLI11 parses, each command writes one JSON answer.
//
// A room adds its commands in its own file src/app/cli/<Room>Commands.cpp, without touching the
// dispatcher: a function that adds them to the registry, and a static CliRoomRegistrar that names it.
//
//   namespace {
//   struct CardOptions { std::string date, course, odds = "real"; int race = 0; };
//
//   int Card(CliRun& run, const CardOptions& options) {
//     if (...) return run.Fail(result::kNothing, "no race " + options.date);  // exit 1
//     run.answer["result"] = 0;                                                // "result" first
//     run.answer["date"] = options.date;
//     return 0;
//   }
//
//   void AddCardCommands(CliRegistry& cli) {
//     auto options = std::make_shared<CardOptions>();
//     CLI::App& card = cli.Add("card", "the race card of one race",
//                              [options](CliRun& run) { return Card(run, *options); });
//     AddDateValue(card, "date", options->date, "race date yyyymmdd");
//     AddCourseValue(card, "course", options->course, "course code CC");
//     AddRaceValue(card, "race", options->race, "race number RR");
//     card.add_option("--odds", options->odds, "real or predicted odds")
//         ->check(CLI::IsMember({"real", "predicted"}));
//   }
//   const CliRoomRegistrar card_commands(AddCardCommands);
//   }  // namespace
//
// A name without dashes is a positional value (required), "--name" an option; CLI11 checks types, ranges
// and required values before the command runs, and a fault there exits 2 with the command's usage.
namespace turfline::cli {

// Keeps the fields in the order a command writes them.
using Json = nlohmann::ordered_json;

// One run of one command: the program folder and the JSON answer the command fills.
class CliRun {
 public:
  explicit CliRun(std::string home) : home_(std::move(home)) {}

  const std::string& home() const { return home_; }
  Json answer = Json::object();

  // A failure of the work: message on stderr and in the answer, code as the result (never 0), exit 1.
  int Fail(int code, const std::string& message);
  // A usage fault only the command can see (values that are wrong together): exit 2 with the usage.
  int UsageFail(const std::string& message);
  bool usage_fault() const { return usage_fault_; }

 private:
  std::string home_;
  bool usage_fault_ = false;
};

// The command's work; returns the result code (0 = success).
using CliBody = std::function<int(CliRun& run)>;

enum class CliFolderUse {
  kExisting,  // refuses a folder without Turfline.ini
  kCreates,   // makes the program folder (init)
};

// Adds commands to the program's parser and finds the one the arguments chose.
class CliRegistry {
 public:
  explicit CliRegistry(CLI::App& app) : app_(app) {}

  // A command under the program (or under parent, for a command of a group such as config get).
  CLI::App& Add(const std::string& name, const std::string& description, CliBody body,
                CliFolderUse folder = CliFolderUse::kExisting);
  CLI::App& Add(CLI::App& parent, const std::string& name, const std::string& description, CliBody body,
                CliFolderUse folder = CliFolderUse::kExisting);
  // A command that only groups others (config get|set): one of them must follow.
  CLI::App& AddGroup(const std::string& name, const std::string& description);

  struct Command {
    CLI::App* app;
    CliBody body;
    CliFolderUse folder;
  };
  // The command the parsed arguments chose, or nullptr.
  const Command* Chosen() const;

 private:
  CLI::App& app_;
  std::vector<Command> commands_;
};

// A room's function that adds its commands.
using CliRoom = void (*)(CliRegistry& registry);
const std::vector<CliRoom>& CliRooms();

struct CliRoomRegistrar {
  explicit CliRoomRegistrar(CliRoom room);
};

// A whole number from low to high in decimal digits, leading zeros allowed ("08" is eight), with a message
// that names the value when it is not one. It rewrites the text to the plain number, so it is added with
// ->transform(): the parser's own conversion reads a leading zero as octal.
CLI::Validator WholeNumber(int low, int high);
// A bet type: 1-8 or one of its names (単勝, tansho, win …); the text becomes the code.
CLI::Validator BetTypeValue();
// A method: 0-8 or one of its names (ボックス, box …); the text becomes the code.
CLI::Validator MethodValue();
// The names of every bet type and method, for the options' help.
std::string BetTypeHelp();
std::string MethodHelp();

// Values many commands take, checked by the parser. Each returns the option for ->required() and the like.
// A date yyyymmdd that is a real day.
CLI::Option* AddDateValue(CLI::App& command, const std::string& name, std::string& date,
                          const std::string& meaning);
// A time yyyymmddhhnnss, or a day yyyymmdd (from its start).
CLI::Option* AddTimestampValue(CLI::App& command, const std::string& name, std::string& timestamp,
                               const std::string& meaning);
// The time such a value names (a bare day is its midnight); the clock's now when the option was not given.
DateTime TimestampValueOr(const std::string& timestamp, const DateTime& now);
// A course code CC: two digits, 01 to 99.
CLI::Option* AddCourseValue(CLI::App& command, const std::string& name, std::string& course,
                            const std::string& meaning);
// A race number RR, 1 to 12 ("01" and "1" alike).
CLI::Option* AddRaceValue(CLI::App& command, const std::string& name, int& race, const std::string& meaning);
// A comma list of numbers, each from low to high ("1,5,12").
CLI::Option* AddNumberList(CLI::App& command, const std::string& name, std::vector<int>& numbers, int low,
                           int high, const std::string& meaning);

}  // namespace turfline::cli
