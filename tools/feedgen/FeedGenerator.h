#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/DateTime.h"
#include "foundation/FileSystem.h"

// turfline-feedgen: synthetic but consistent racing data for the two file-backed data links, the web
// files and the demo. Deterministic: the same options give the same bytes.
//
// Output folder:
//   central/   feed folder of the central link (RACE DIFF BLOD SLOP YSCH TOKU RCOV, real-time files)
//   local/     feed folder of the local link (RACE DIFF YSCH, real-time files)
//   web/NAR-VAN/speedKaisaiInfo.txt, web/URL.txt, web/tqv/newdata1/<yyyymmdd><course>.txt
// Each of the three folders holds the marker file .turfline-feed. A later run replaces a folder with the
// marker as a whole and refuses to write into a folder without it that is not empty. The output folder
// itself must be an earlier feed, empty, or hold nothing but those three folders.
namespace turfline::feedgen {

inline constexpr std::string_view kFeedMarker = ".turfline-feed";

struct FeedOptions {
  std::string out;
  DateTime from{2024, 1, 6, 0, 0, 0};
  int days = 1;
  uint64_t seed = 1;
  bool central = true;
  bool local = true;
  // Central meetings on every day, not only on Saturdays and Sundays (a demo that runs on a weekday).
  bool central_every_day = false;
  int central_meetings = 3;  // courses per central racing day (1–3)
  int local_meetings = 2;    // courses per local racing day (1–4)
  int races = 12;            // races per meeting (1–12)
  // The last days of the range also get odds records, real-time files and index values.
  int recent_days = 7;
  // Deliveries announced after this moment are left out (demo: the real clock). Unset: everything.
  std::optional<DateTime> now;
  // Before the recent days, only the last delivery of each race (smaller history for benchmarks).
  bool lean = false;
  // Odds files (digits 1–6 of O1–O6) that the earlier days get too, as final odds: "15" gives every race
  // its 単複枠 and ３連複 odds (a database to backtest over). Empty: only the recent days have odds.
  std::string history_odds;
};

struct FeedStats {
  int64_t files = 0;
  int64_t bytes = 0;
  int64_t records = 0;
  int64_t races = 0;
  int64_t runners = 0;
};

// Writes the feed. Returns 0, or -900 with error set when an option is out of range or a file cannot
// be written.
int GenerateFeed(IFileSystem& fs, const FeedOptions& options, FeedStats& stats, std::string& error);

}  // namespace turfline::feedgen
