#pragma once

#include <string>
#include <vector>

#include "feedgen/FeedGenerator.h"

// The arguments of turfline-feedgen.
namespace turfline::feedgen {

inline constexpr const char* kUsage =
    "usage: turfline-feedgen --out DIR [--from yyyymmdd] [--days N] [--seed N] [--central] [--local]\n"
    "         [--central-meetings 1-3] [--local-meetings 1-4] [--races 1-12] [--recent-days N]\n"
    "         [--central-every-day] [--now yyyymmddhhnnss] [--lean] [--validate]\n";

inline constexpr const char* kHelp =
    "turfline-feedgen writes a deterministic synthetic feed: DIR/central and DIR/local are feed folders of\n"
    "the two data links, DIR/web holds the meeting list, the address list and index-value files.\n"
    "DIR must be empty, missing, or an earlier feed of this program (which is replaced).\n\n"
    "  --out DIR                the output folder (required)\n"
    "  --from yyyymmdd          the first race day (default 20240106)\n"
    "  --days N                 how many days from --from (default 1)\n"
    "  --seed N                 the same seed gives the same bytes (default 1)\n"
    "  --central, --local       only that racing kind (default: both)\n"
    "  --central-meetings 1-3   central courses per race day (default 3)\n"
    "  --local-meetings 1-4     local courses per day (default 2)\n"
    "  --races 1-12             races per meeting (default 12)\n"
    "  --recent-days N          the last N days get odds, real-time and index-value files (default 7)\n"
    "  --central-every-day      central meetings on weekdays too, not only on Saturdays and Sundays\n"
    "  --now yyyymmddhhnnss     leave out deliveries announced after this time\n"
    "  --lean                   older days keep only each race's last delivery\n"
    "  --validate               check every record and payout after writing\n"
    "  -h, --help               this help\n";

struct CommandLine {
  FeedOptions options;
  bool validate = false;
  bool help = false;  // -h or --help: print kHelp and do nothing else
};

// Reads the arguments after the program name. An unknown option, a missing value or a number that does
// not fit its option's type is refused here; GenerateFeed checks the ranges. False with error saying
// what was refused.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line, std::string& error);

}  // namespace turfline::feedgen
