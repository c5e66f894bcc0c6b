// init: the program folder's tree and a settings file with every key at its default.
// config: read or change settings of Turfline.ini from scripts.
#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "foundation/ProgramFolders.h"
#include "foundation/ResultCodes.h"

namespace turfline::cli {
namespace {

// The home folder and then each folder in kProgramFolders are created in turn, and the first
// failure ends the command with its system error text. The settings are written only after every
// folder exists.
int Init(CliRun& run) {
  IFileSystem& fs = DefaultFileSystem();
  if (auto ec = fs.CreateDirectories(run.home()))
    return run.Fail(result::kFailed, "cannot create " + run.home() + ": " + ec.message());
  for (const char* folder : kProgramFolders) {
    if (auto ec = fs.CreateDirectories(JoinPath(run.home(), folder)))
      return run.Fail(result::kFailed, "cannot create " + JoinPath(run.home(), folder) + ": " + ec.message());
  }
  // The environment is built once the folders exist. Its config supplies the settings path and
  // writes the file.
  CliEnvironment env(run.home());
  if (!env.config().SaveSettings())
    return run.Fail(result::kFailed, "cannot write " + env.config().SettingsPath());
  // The answer names the home, the settings file and the folders, so a script can find what was
  // made.
  run.answer["result"] = 0;
  run.answer["home"] = run.home();
  run.answer["settings"] = env.config().SettingsPath();
  run.answer["folders"] = kProgramFolders;
  return 0;
}

// Positional values bound by the config subcommands. Only set binds value.
struct SettingOptions {
  std::string section;
  std::string key;
  std::string value;
};

// A set goes through the settings object, so an unreadable value keeps its current value as it would at
// start, and the file is written once, atomically.
int Config(CliRun& run, const SettingOptions& options, bool set) {
  // For get nothing is written, and the value comes from the settings the environment loaded.
  CliEnvironment env(run.home());
  if (set) {
    env.config().SetValueText(options.section, options.key, options.value);
    if (!env.config().SaveSettings())
      return run.Fail(result::kFailed, "cannot write " + env.config().SettingsPath());
  }
  // Read back after a set, so the answer shows the value the settings object actually holds, not
  // the text that was given.
  const auto value = env.config().ValueText(options.section, options.key);
  run.answer["result"] = 0;
  run.answer["section"] = options.section;
  run.answer["key"] = options.key;
  // A key that is not there answers null rather than an empty string, so scripts can tell an
  // absent key from an empty value.
  run.answer["value"] = value ? Json(*value) : Json(nullptr);
  return 0;
}

void AddFoundationCommands(CliRegistry& cli) {
  cli.Add(
      "init",
      "create the program folder's tree (Log, Sokuho, Temp, FukuImage, CourseImage, Data) and Turfline.ini "
      "with every key at its default (kept values stay)",
      Init, CliFolderUse::kCreates);

  CLI::App& config = cli.AddGroup("config", "read or change one setting of Turfline.ini");
  // One options object is captured by both lambdas and bound by both subcommands. Only the
  // subcommand that is invoked parses into it.
  auto options = std::make_shared<SettingOptions>();
  CLI::App& get = cli.Add(config, "get", "read one setting ({\"value\":null} for a key that is not there)",
                          [options](CliRun& run) { return Config(run, *options, false); });
  CLI::App& set = cli.Add(config, "set", "change one setting (an unreadable value keeps the current one)",
                          [options](CliRun& run) { return Config(run, *options, true); });
  // section and key are declared on both subcommands, so get takes two positionals and set takes
  // three.
  for (CLI::App* command : {&get, &set}) {
    command->add_option("section", options->section, "section of Turfline.ini, e.g. Platform")->required();
    command->add_option("key", options->key, "key in that section, e.g. CentralFeedFolder")->required();
  }
  set.add_option("value", options->value, "the new value")->required();
}

// A namespace-scope object, so its constructor runs with AddFoundationCommands during static
// initialisation, before main.
const CliRoomRegistrar foundation_commands(AddFoundationCommands);

}  // namespace
}  // namespace turfline::cli
