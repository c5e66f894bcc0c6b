// init: the program folder's tree and a settings file with every key at its default.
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

}  // namespace
}  // namespace turfline::cli
