// TurflineService: the central link's cache refresher. No window, no output; the exit code tells.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "companion/CacheRefresher.h"
#include "foundation/Config.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"

namespace {

// The program folder: --home DIR, else TURFLINE_HOME, else the executable's folder.
std::string ProgramFolder(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--home")
      return argv[i + 1];
  }
  if (const char* env = std::getenv("TURFLINE_HOME"); env != nullptr && *env != '\0')
    return env;
  return turfline::ExecutableFolder();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace turfline;
  try {
    IFileSystem& fs = DefaultFileSystem();
    SystemClock clock;
    RecordingUserDialogs dialogs;  // the program has no window to show a box in
    TConfig config(ProgramFolder(argc, argv), TConfig::Services{fs, clock, dialogs});
    config.LoadSettings();
    companion::ServiceEnvironment environment{
        [&] { return CreateDataLink(fs, CentralLinkSettings(config)); }, clock,
        [](int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); },
        IdentificationString(config.CentralSid, "Rebound", "0.9.0")};
    return companion::RunTurflineService(environment);
  } catch (...) {
    return companion::kExitNormal;
  }
}
