// turfline-cli: every core capability without a window. One JSON answer on stdout, messages on stderr;
// exit 0 on success, 1 when the work fails, 2 for a usage fault.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "app/cli/CliCommand.h"
#include "foundation/Config.h"
#include "foundation/FileSystem.h"
#include "foundation/ResultCodes.h"

namespace {

using namespace turfline;
using namespace turfline::cli;

// Exit codes: 0 when the command's code is result::kOk, kExitFailed for any other code, and
// kExitUsage for parse faults and usage faults a command raises.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The command the arguments reached, however far the parser got.
const CLI::App* DeepestCommand(const CLI::App& app) {
  // In CLI11, get_subcommands() with no argument gives only the subcommands that were parsed.
  // Following the first one at each level ends at the last command reached, for example get in
  // "config get"; if none was reached it is the program itself.
  const CLI::App* command = &app;
  while (!command->get_subcommands().empty())
    command = command->get_subcommands().front();
  return command;
}

std::string CommandPath(const CLI::App& program, const CLI::App* command) {
  std::string path;
  // Names are prepended while walking up to the program, so the path reads outermost first, such
  // as "config get"; the program alone gives an empty path.
  for (; command != nullptr && command != &program; command = command->get_parent())
    path = command->get_name() + (path.empty() ? "" : " " + path);
  return path;
}

// CLI11's words for the fault, with the command it belongs to and what was not understood.
std::string UsageMessage(const CLI::App& program, const CLI::App* command, const CLI::ParseError& error) {
  const std::string path = CommandPath(program, command);
  const std::string prefix = path.empty() ? "" : path + ": ";
  // For leftover arguments, or when no command was reached, the first leftover word is named. A
  // word starting with '-' is an unknown option; otherwise it is an unknown command at top level,
  // or an unexpected argument inside a command.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr || path.empty()) {
    const std::vector<std::string> extras = program.remaining(true);
    if (!extras.empty()) {
      const std::string& word = extras.front();
      if (word.rfind('-', 0) == 0)
        return prefix + "unknown option " + word;
      return path.empty() ? "unknown command " + word : prefix + "unexpected argument " + word;
    }
  }
  // A command left out, of the program or of a group such as config.
  const std::vector<const CLI::App*> choices = command->get_subcommands([](const CLI::App*) { return true; });
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && !choices.empty() &&
      command->get_subcommands().empty()) {
    std::string names;
    for (const CLI::App* choice : choices)
      names += (names.empty() ? "" : ", ") + choice->get_name();
    return prefix + "a command must follow: " + names;
  }
  return prefix + error.what();
}

void Print(const Json& answer, bool pretty) {
  // Indent 2 when pretty, one compact line otherwise; invalid UTF-8 in any string is replaced
  // rather than making dump throw.
  std::cout << answer.dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace) << std::endl;
}

int UsageFault(const Json& answer, const CLI::App& command, bool pretty) {
  // The usage line names the whole way to the command: "turfline-cli config get".
  std::string way;
  // Unlike CommandPath, this walk goes on through the program itself, so the help of get is headed
  // "turfline-cli config".
  for (const CLI::App* parent = command.get_parent(); parent != nullptr; parent = parent->get_parent())
    way = parent->get_name() + (way.empty() ? "" : " " + way);
  // The message and help go to stderr while the JSON answer still goes to stdout, so a usage fault
  // also yields exactly one answer.
  std::cerr << answer.value("message", std::string()) << "\n\n" << command.help(way);
  Print(answer, pretty);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App program(
      "Turfline from the command line: every core capability without a window. Prints one JSON "
      "answer on stdout (exit 0 on success, 1 when the work fails, 2 for a usage fault), messages "
      "and progress on stderr.",
      "turfline-cli");
  program.set_version_flag("--version", std::string("turfline-cli ") + TURFLINE_VERSION);
  std::string home;
  // Pretty output is on by default when stdout is a terminal; the flag can only turn it on.
  bool pretty = isatty(fileno(stdout)) != 0;
  program
      .add_option("--home", home,
                  "the program folder (default: $TURFLINE_HOME, else the program's own folder)")
      ->envname("TURFLINE_HOME")
      ->type_name("DIR");
  program.add_flag("--pretty", pretty, "indent the JSON answer (always when stdout is a terminal)");
  program.require_subcommand(1);
  // With fallthrough, options a subcommand does not know are passed up to the program for
  // matching.
  program.fallthrough();  // --home and --pretty may follow the command too
  CliRegistry registry(program);
  for (CliRoom room : CliRooms())
    room(registry);

  try {
    program.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version arrive as parse errors with exit code 0; program.exit prints them and
    // returns that code.
    if (error.get_exit_code() == 0)
      return program.exit(error);  // --help, --version
    const CLI::App* command = DeepestCommand(program);
    Json answer = Json::object();
    answer["result"] = result::kFailed;
    answer["message"] = UsageMessage(program, command, error);
    return UsageFault(answer, *command, pretty);
  }

  // A parse that succeeded without choosing a command falls back to the program's own help as a
  // usage fault.
  const CliRegistry::Command* chosen = registry.Chosen();
  if (chosen == nullptr) {
    Json answer = Json::object();
    answer["result"] = result::kFailed;
    answer["message"] = "no command given";
    return UsageFault(answer, program, pretty);
  }
  if (home.empty())
    home = ExecutableFolder();
  // Trailing slashes are trimmed but a lone "/" is kept, so "/data/tl//" becomes "/data/tl".
  while (home.size() > 1 && home.back() == '/')
    home.pop_back();

  CliRun run(home);
  int code = result::kFailed;
  // Commands that need an existing folder are refused before their body runs when the folder has
  // no settings file, and the message names the init command to run first.
  if (chosen->folder == CliFolderUse::kExisting &&
      !DefaultFileSystem().Exists(TConfig::SettingsPathIn(home))) {
    code = run.Fail(result::kFailed,
                    home +
                        " is not a Turfline program folder (no Turfline.ini); run `turfline-cli "
                        "--home " +
                        home + " init` first");
  } else {
    try {
      code = chosen->body(run);
    } catch (const std::exception& error) {
      // Any std::exception from a body becomes a failed JSON answer instead of ending the process.
      code = run.Fail(result::kFailed, std::string("unexpected failure: ") + error.what());
    }
  }
  // A body can mark its own usage fault, which prints that command's help and exits 2 even after
  // the body ran.
  if (run.usage_fault())
    return UsageFault(run.answer, *chosen->app, pretty);
  // A body that wrote no answer still gets one holding only its code.
  if (run.answer.empty())
    run.answer["result"] = code;
  Print(run.answer, pretty);
  return code == result::kOk ? 0 : kExitFailed;
}
