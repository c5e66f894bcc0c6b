// Feeds arbitrary bytes to the settings reader as Turfline.ini: it must never crash, every value must
// stay readable, and a save followed by a load must reproduce the saved file byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Config.h"
#include "foundation/IniFile.h"

namespace {

std::string ProgramFolder() {
  static std::string folder = [] {
    // tmpfs keeps the syncs of every save cheap.
    std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/turfline-ini-fuzz-XXXXXX"
                                                          : "/tmp/turfline-ini-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      std::abort();
    return pattern;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace turfline;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  IniFile ini = IniFile::ParseCp932(bytes);
  IniFile again = IniFile::Parse(ini.Serialize());
  if (again.Serialize() != ini.Serialize())
    std::abort();

  IFileSystem& fs = DefaultFileSystem();
  const std::string folder = ProgramFolder();
  FixedClock clock(DateTime{2026, 12, 16, 12, 0, 0});
  RecordingUserDialogs dialogs;
  if (WriteFileAtomically(fs, JoinPath(folder, "Turfline.ini"), bytes))
    std::abort();
  TConfig config(folder, TConfig::Services{fs, clock, dialogs});
  config.LoadSettings();
  if (!config.SaveSettings())
    std::abort();
  std::string saved;
  if (ReadWholeFile(fs, config.SettingsPath(), saved))
    std::abort();
  TConfig reloaded(folder, TConfig::Services{fs, clock, dialogs});
  reloaded.LoadSettings();
  if (!reloaded.SaveSettings())
    std::abort();
  std::string resaved;
  if (ReadWholeFile(fs, config.SettingsPath(), resaved) || resaved != saved)
    std::abort();
  return 0;
}
