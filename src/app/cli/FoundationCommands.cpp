// init: the program folder's tree and a settings file with every key at its default.
// config: read or change settings of Turfline.ini from scripts.
#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "foundation/ResultCodes.h"

namespace turfline::cli {
namespace {

int Init(CliContext& context, JsonWriter& out) {
  IFileSystem& fs = DefaultFileSystem();
  if (auto ec = fs.CreateDirectories(context.home)) {
    return Fail(out, result::kFailed, "cannot create " + context.home + ": " + ec.message());
  }
  for (const char* folder : kProgramFolders) {
    if (auto ec = fs.CreateDirectories(JoinPath(context.home, folder))) {
      return Fail(out, result::kFailed,
                  "cannot create " + JoinPath(context.home, folder) + ": " + ec.message());
    }
  }
  CliEnvironment env(context.home);
  if (!env.config().SaveSettings())
    return Fail(out, result::kFailed, "cannot write " + env.config().SettingsPath());
  out.BeginObject()
      .Field("result", 0)
      .Field("home", context.home)
      .Field("settings", env.config().SettingsPath());
  out.Key("folders").BeginArray();
  for (const char* folder : kProgramFolders)
    out.String(folder);
  out.EndArray().EndObject();
  return 0;
}

CliCommandRegistrar init_command("init",
                                 "init                      folder tree and Turfline.ini with every default",
                                 Init);

// config get SECTION KEY | config set SECTION KEY VALUE. A set goes through the settings object, so an
// unreadable value keeps its current value as it would at start, and the file is written once, atomically.
int Config(CliContext& context, JsonWriter& out) {
  const auto& args = context.args;
  const bool is_get = args.size() == 3 && args[0] == "get";
  const bool is_set = args.size() == 4 && args[0] == "set";
  if (!is_get && !is_set) {
    return Fail(out, result::kFailed, "usage: config get SECTION KEY | config set SECTION KEY VALUE");
  }
  const std::string& section = args[1];
  const std::string& key = args[2];
  CliEnvironment env(context.home);
  if (is_set) {
    env.config().SetValueText(section, key, args[3]);
    if (!env.config().SaveSettings())
      return Fail(out, result::kFailed, "cannot write " + env.config().SettingsPath());
  }
  auto value = env.config().ValueText(section, key);
  out.BeginObject().Field("result", 0).Field("section", section).Field("key", key).Key("value");
  if (value) {
    out.String(*value);
  } else {
    out.Null();
  }
  out.EndObject();
  return 0;
}

CliCommandRegistrar config_command(
    "config", "config get SECTION KEY | config set SECTION KEY VALUE   read or change a setting", Config);

}  // namespace
}  // namespace turfline::cli
