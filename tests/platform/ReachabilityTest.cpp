/*
 * Checks HasDefaultRoute and IsMachineConnected against IPv4 and IPv6 route tables written as real
 * files in a temporary folder. The fixture's Tables helper removes both table files and rewrites
 * only the ones a case supplies, so cases can share one loop. The second test also varies the
 * configured feed folders, an optional network answer and a file system that refuses to list one
 * folder.
 */
#include "platform/Reachability.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ForwardingFileSystem.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

// The column header row; the data rows below use the same tab-separated column order.
constexpr char kIpv4Header[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// Destination and mask are both zero, which the first case expects to count as a default route.
constexpr char kIpv4Default[] = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
constexpr char kIpv4Subnet[] = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
// Identical to kIpv4Default except for the flags field, and the cases expect it not to count.
constexpr char kIpv4DefaultDown[] = "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
// A destination of 0 under a narrower mask is not a default route.
constexpr char kIpv4ZeroNotDefault[] = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n";
// IPv6 rows are space-separated; a zero destination with prefix length 00 is the default.
constexpr char kIpv6Default[] =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
// A route with a nonzero prefix length; cases put it before a default row, so it must neither
// count nor hide the row after it.
constexpr char kIpv6Link[] =
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000002 00000000 00000001     eth0\n";
// The kernel's own "unreachable" default on the loopback interface.
constexpr char kIpv6Unreachable[] =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

// Fails the listing of one folder, as for a folder the user may not read.
class UnlistableFolder : public ForwardingFileSystem {
 public:
  // The second test passes an empty folder when every listing should succeed.
  UnlistableFolder(IFileSystem& base, std::string folder) : ForwardingFileSystem(base), folder_(folder) {}
  // Only the stored folder fails, with permission_denied; every other folder is listed by the
  // wrapped file system.
  std::error_code List(const std::string& folder, std::vector<DirectoryEntry>& entries) override {
    if (folder == folder_)
      return std::make_error_code(std::errc::permission_denied);
    return ForwardingFileSystem::List(folder, entries);
  }

 private:
  std::string folder_;
};

class ReachabilityTest : public ::testing::Test {
 protected:
  // A null pointer leaves that table absent. Both files are removed first so that a table written
  // by an earlier case cannot leak into this one.
  RouteTables Tables(const std::string* ipv4, const std::string* ipv6) {
    RouteTables tables{dir_.Path("route"), dir_.Path("ipv6_route")};
    std::filesystem::remove(tables.ipv4);
    std::filesystem::remove(tables.ipv6);
    if (ipv4 != nullptr)
      WriteFileBytes(tables.ipv4, *ipv4);
    if (ipv6 != nullptr)
      WriteFileBytes(tables.ipv6, *ipv6);
    return tables;
  }

  TempDir dir_;
};

TEST_F(ReachabilityTest, DefaultRouteFromTheRouteTables) {
  const std::string header = kIpv4Header;
  const struct {
    const char* name;
    std::optional<std::string> ipv4, ipv6;
    bool expected;
  } cases[] = {
      {"IPv4 default route", header + kIpv4Subnet + kIpv4Default, std::nullopt, true},
      {"only a subnet route", header + kIpv4Subnet, kIpv6Link, false},
      {"default route down", header + kIpv4DefaultDown, std::nullopt, false},
      {"zero destination under a mask", header + kIpv4ZeroNotDefault, std::nullopt, false},
      {"header only", header, std::string(), false},
      {"IPv6 default route", header, std::string(kIpv6Link) + kIpv6Default, true},
      {"IPv6 unreachable route only", header + kIpv4Subnet, std::string(kIpv6Link) + kIpv6Unreachable, false},
      {"no tables", std::nullopt, std::nullopt, false},
      {"garbled lines", std::string("Iface\nxyz\n\t\t\neth0 zz 0 0003 0 0 0 00000000\n"), "0 0 0\n", false},
  };
  for (const auto& c : cases) {
    // An empty optional becomes a null pointer, so "no tables" gets no files, while "header only"
    // gets an IPv6 file that exists but is empty.
    const RouteTables tables = Tables(c.ipv4 ? &*c.ipv4 : nullptr, c.ipv6 ? &*c.ipv6 : nullptr);
    EXPECT_EQ(HasDefaultRoute(tables), c.expected) << c.name;
  }
}

TEST_F(ReachabilityTest, AReadableFeedFolderOrTheNetworkConnects) {
  const std::string feed = dir_.Path("feed");
  std::filesystem::create_directories(feed);
  // Gives the "feed names a file" case a path that exists but is not a folder.
  WriteFileBytes(dir_.Path("plain-file"), "x");
  const std::string routed = std::string(kIpv4Header) + kIpv4Default;
  const std::string unrouted = kIpv4Header;
  const struct {
    const char* name;
    std::string central_feed, local_feed;
    bool listable;
    std::optional<bool> network;
    // Only the IPv4 table is written for these cases; Tables is given no IPv6 table.
    const std::string* route;
    bool expected;
  } cases[] = {
      {"nothing: no feed, no network answer, no route", "", "", true, std::nullopt, &unrouted, false},
      {"default route", "", "", true, std::nullopt, &routed, true},
      {"the desktop's answer outranks the routes", "", "", true, false, &routed, false},
      {"the desktop says online", "", "", true, true, &unrouted, true},
      {"central feed folder", feed, "", true, false, &unrouted, true},
      {"local feed folder, relative to the program folder", "", "feed", true, false, &unrouted, true},
      {"feed folder missing", dir_.Path("gone"), "", true, false, &unrouted, false},
      {"feed names a file", dir_.Path("plain-file"), "", true, false, &unrouted, false},
      {"feed folder unreadable", feed, "", false, false, &unrouted, false},
  };
  for (const auto& c : cases) {
    // Each case builds its own dialogs, clock and config so that no setting carries over between
    // cases.
    RecordingUserDialogs dialogs;
    FixedClock clock{DateTime{2026, 3, 15, 9, 0, 0}};
    // The program folder is dir_.path(), so the relative local feed "feed" and the central feed
    // dir_/feed name the same folder.
    TConfig config(dir_.path(), TConfig::Services{DefaultFileSystem(), clock, dialogs});
    config.CentralFeedFolder = c.central_feed;
    config.LocalFeedFolder = c.local_feed;
    // When listable is false, only the feed folder refuses to be listed, so the case tests that
    // the folder can be read and not merely that it exists.
    UnlistableFolder fs(DefaultFileSystem(), c.listable ? "" : feed);
    EXPECT_EQ(IsMachineConnected(config, fs, c.network, Tables(c.route, nullptr)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace turfline
