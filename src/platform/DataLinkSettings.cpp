/*
 * Builds each link's settings from the configuration: the feed folder as the configuration
 * resolves it, a storage folder fixed under the program folder, and the configured version.
 */
#include "foundation/Config.h"
#include "platform/DataLink.h"

namespace turfline {
namespace {

DataLinkSettings SettingsOf(const TConfig& config, const std::string& feed_folder, const std::string& version,
                            const char* storage) {
  DataLinkSettings settings;
  settings.feed_folder = config.ResolveFolder(feed_folder);
  settings.storage_folder = JoinPath(JoinPath(config.program_folder(), "LinkStorage"), storage);
  // Copied unchecked; TFileDataLink::Version ignores a version that is not four digits.
  settings.version = version;
  return settings;
}

}  // namespace

DataLinkSettings CentralLinkSettings(const TConfig& config) {
  return SettingsOf(config, config.CentralFeedFolder, config.CentralLinkVersion, "Central");
}

DataLinkSettings LocalLinkSettings(const TConfig& config) {
  return SettingsOf(config, config.LocalFeedFolder, config.LocalLinkVersion, "Local");
}

}  // namespace turfline
