#include "platform/Reachability.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/DataLink.h"

namespace turfline {
namespace {

constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT: the "unreachable" routes the kernel adds itself

std::optional<unsigned long long> Hex(const std::string& text) {
  unsigned long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
  if (ec != std::errc() || ptr != end || text.empty())
    return std::nullopt;
  return value;
}

bool IsUsable(const std::string& flags_text, const std::string& interface) {
  const auto flags = Hex(flags_text);
  return flags && (*flags & kRouteUp) != 0 && (*flags & kRouteReject) == 0 && interface != "lo";
}

// Calls `is_default` with the blank-separated fields of every line but the header lines.
template <class Test>
bool AnyLine(const std::string& path, size_t header_lines, Test is_default) {
  // The kernel's tables report a size of 0, so they are read as a stream, not through the file system.
  std::ifstream table(path);
  std::string line;
  for (size_t i = 0; i < header_lines && std::getline(table, line); ++i) {
  }
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string field; words >> field;)
      fields.push_back(field);
    if (is_default(fields))
      return true;
  }
  return false;
}

}  // namespace

bool HasDefaultRoute(const RouteTables& tables) {
  // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
  const bool ipv4 = AnyLine(tables.ipv4, 1, [](const std::vector<std::string>& f) {
    return f.size() >= 8 && Hex(f[1]) == 0ULL && Hex(f[7]) == 0ULL && IsUsable(f[3], f[0]);
  });
  // Destination PrefixLength Source PrefixLength NextHop Metric RefCnt Use Flags Iface
  return ipv4 || AnyLine(tables.ipv6, 0, [](const std::vector<std::string>& f) {
           return f.size() >= 10 && f[0] == std::string(32, '0') && Hex(f[1]) == 0ULL && IsUsable(f[8], f[9]);
         });
}

bool IsFeedFolderReadable(IFileSystem& fs, const std::string& folder) {
  std::vector<DirectoryEntry> entries;
  return !folder.empty() && fs.IsDirectory(folder) && !fs.List(folder, entries);
}

bool IsMachineConnected(const TConfig& config, IFileSystem& fs, std::optional<bool> network,
                        const RouteTables& tables) {
  for (const DataLinkSettings& link : {CentralLinkSettings(config), LocalLinkSettings(config)}) {
    if (IsFeedFolderReadable(fs, link.feed_folder))
      return true;
  }
  return network ? *network : HasDefaultRoute(tables);
}

}  // namespace turfline
