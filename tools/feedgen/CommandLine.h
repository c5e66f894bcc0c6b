#pragma once

#include <string>
#include <vector>

#include "feedgen/FeedGenerator.h"

// The arguments of turfline-feedgen.
namespace turfline::feedgen {

inline constexpr const char* kUsage =
    "usage: turfline-feedgen --out DIR [--from yyyymmdd] [--days N] [--seed N] [--central] [--local]\n"
    "         [--central-meetings 1-3] [--local-meetings 1-4] [--races 1-12] [--recent-days N]\n"
    "         [--now yyyymmddhhnnss] [--lean] [--validate]\n";

struct CommandLine {
  FeedOptions options;
  bool validate = false;
};

// Reads the arguments after the program name. A number that does not fit its option's type is refused
// here; GenerateFeed checks the ranges. False with bad_argument set to the word that was refused.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& bad_argument);

}  // namespace turfline::feedgen
