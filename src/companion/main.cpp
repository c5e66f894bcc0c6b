// TurflineService: the central link's cache refresher. No window, no output but its help; the exit code
// tells.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "companion/CacheRefresher.h"
#include "foundation/Config.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"

namespace {

constexpr const char* kHelp =
    "usage: TurflineService [--home DIR]\n"
    "On Saturdays has the central link download five kinds of stored data of the last seven days into\n"
    "its cache; on other days only checks that the link is installed. Writes nothing; the exit code tells:\n"
    "  33   done (the cache refreshed on a Saturday, the link found on other days)\n"
    "  999  the central link is not installed (a shell sees 231)\n"
    "  2    a usage fault\n\n"
    "  --home DIR   the program folder (default: $TURFLINE_HOME, else the program's own folder)\n"
    "  -h, --help   this help\n";

constexpr int kExitUsage = 2;

// The program folder: --home DIR, else TURFLINE_HOME, else the executable's folder.
std::string ProgramFolder(const std::string& home) {
  if (!home.empty())
    return home;
  if (const char* env = std::getenv("TURFLINE_HOME"); env != nullptr && *env != '\0')
    return env;
  return turfline::ExecutableFolder();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace turfline;
  std::string home;
  bool help = false;
  CLI::App app("TurflineService");
  app.set_help_flag();  // kHelp is the help; the flag below only asks for it
  app.add_flag("-h,--help", help);
  app.add_option("--home", home);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& fault) {
    std::cerr << "TurflineService: " << fault.what() << '\n' << kHelp;
    return kExitUsage;
  }
  if (help) {
    std::cout << kHelp;
    return 0;
  }
  const std::string folder = ProgramFolder(home);
  try {
    IFileSystem& fs = DefaultFileSystem();
    SystemClock clock;
    RecordingUserDialogs dialogs;  // the program has no window to show a box in
    TConfig config(folder, TConfig::Services{fs, clock, dialogs});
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
