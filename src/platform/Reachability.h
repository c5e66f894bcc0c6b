#pragma once

#include <optional>
#include <string>

#include "foundation/Config.h"
#include "foundation/FileSystem.h"

// Whether the machine can reach the data services, asked as the Windows connection state was: the
// machine has a route out (a default route), or a data link is served from a feed folder that can be read.
// No server is contacted, so a fresh program folder without web addresses still counts as connected.
namespace turfline {

// The kernel's route tables (Linux text format); tests point them at files of their own.
struct RouteTables {
  std::string ipv4 = "/proc/net/route";
  std::string ipv6 = "/proc/net/ipv6_route";
};

// Whether either table holds a default route that is up and not a reject route. A missing or
// unreadable table holds none.
bool HasDefaultRoute(const RouteTables& tables = {});

// Whether the folder is named, is a folder and can be listed.
bool IsFeedFolderReadable(IFileSystem& fs, const std::string& folder);

// The start-up's connection check. network: the desktop's own reachability answer, or nullopt when it has
// none, in which case the route tables decide. A readable feed folder of either link counts as connected.
bool IsMachineConnected(const TConfig& config, IFileSystem& fs, std::optional<bool> network,
                        const RouteTables& tables = {});

}  // namespace turfline
