#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/FileSystem.h"
#include "race/Race.h"

// The odds history: every odds fetch of a race appends a snapshot of its eight odds tables to the day's
// file Data/OH/<yyyy>/<mmdd>.DAT, so the movement of the odds before the race can be shown. A file of
// our own: one frame per snapshot (magic, length, CRC, race key, body); a body holds each table's cells as
// corrections to what the race's previous snapshots in the file predict (a table that did not move costs a
// bit), range-coded with models that learn within the frame, so a morning of snapshots stays small. Odds
// below 200.0 and a race's first snapshot are kept exactly, longer ones within half a thousandth. Files of
// the earlier formats (cells as plain differences; the same corrections deflated) are read, and appended
// to in the current one. An append that was cut off (a kill, a full disk) leaves a torn last frame:
// readers stop before it and the next append cuts it away, so at most that snapshot is lost.
namespace turfline {

// One snapshot of a race's odds.
struct OddsSnapshot {
  std::string race_key;  // yyyymmdd + course + race number "%.2d"
  std::string time;      // "hh:mm", the odds' announcement time
  char category = ' ';   // the odds data category ("4", "5": final)
  int registered = 0;    // the runners the tables are laid out for
  std::array<int64_t, 9> vote_totals{};
  // Per bet type 1–8 the cells in combination order (see ForEachOddsCombination); 複勝 and ワイド hold
  // three values per combination: applied odds, lowest, highest. Odds in tenths, 0 = none; as read back,
  // within the file's precision (above).
  std::array<std::vector<int32_t>, 9> cells;
};

// Calls visit(first, second, third) for every combination of a bet type in a field of registered runners,
// in the order of a snapshot's cells: 枠連, 馬連, ワイド, ３連複 ascending; 馬単, ３連単 by first, second,
// third number.
template <class Visit>
void ForEachOddsCombination(int bet_type, int registered, Visit&& visit) {
  const int n = registered;
  switch (bet_type) {
    case kTansho:
    case kFukusho:
      for (int a = 1; a <= n; ++a)
        visit(a, 0, 0);
      break;
    case kWakuren:
      for (int f = 1; f <= kRaceFrames; ++f)
        for (int g = f; g <= kRaceFrames; ++g)
          visit(f, g, 0);
      break;
    case kUmaren:
    case kWide:
      for (int a = 1; a <= n; ++a)
        for (int b = a + 1; b <= n; ++b)
          visit(a, b, 0);
      break;
    case kUmatan:
      for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b)
          if (a != b)
            visit(a, b, 0);
      break;
    case kSanrenpuku:
      for (int a = 1; a <= n; ++a)
        for (int b = a + 1; b <= n; ++b)
          for (int c = b + 1; c <= n; ++c)
            visit(a, b, c);
      break;
    case kSanrentan:
      for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b)
          for (int c = 1; c <= n; ++c)
            if (a != b && a != c && b != c)
              visit(a, b, c);
      break;
    default:
      break;
  }
}

// The snapshot of the race's tables as they are now.
OddsSnapshot SnapshotOf(const TRace& race);

// TOddsHistory: the day files of the odds history under a Data folder. Single-threaded; nothing throws.
class TOddsHistory {
 public:
  // REQUIRES: fs outlives the object. data_folder: the program's Data folder.
  TOddsHistory(IFileSystem& fs, std::string data_folder) : fs_(fs), data_folder_(std::move(data_folder)) {}

  // The day file of a race key (Data/OH/<yyyy>/<mmdd>.DAT); empty for a key that is not 12 digits.
  std::string DayPath(std::string_view race_key) const;

  // Appends the snapshot to its day's file and syncs it; a torn last frame is cut away first. An error
  // leaves the file's earlier snapshots as they were.
  std::error_code Append(const OddsSnapshot& snapshot);

  // Every whole snapshot of the race in the order appended (none when the file is missing).
  std::error_code Read(std::string_view race_key, std::vector<OddsSnapshot>& snapshots);
  // Every whole snapshot of the day file of race_key's day, of every race, in the order appended: the
  // file read once for all its races.
  std::error_code ReadDay(std::string_view race_key, const std::function<void(const OddsSnapshot&)>& visit);

 private:
  // The whole frames of race_key's day file, decoded (all: every race's, else race_key's) and visited.
  std::error_code ScanDay(std::string_view race_key, bool all,
                          const std::function<void(const OddsSnapshot&)>& visit);

  IFileSystem& fs_;
  std::string data_folder_;
  // The day file this object appended to last, its size then and each race's last few snapshots in it, so
  // the next append need not read the file again unless someone else wrote to it.
  std::string cached_path_;
  uint64_t cached_end_ = 0;
  std::map<std::string, std::deque<OddsSnapshot>> recent_;
};

// After an odds fetch: the race's odds read again from the day files (the real odds, whatever the card
// shows) and appended as a snapshot; nothing is appended when the race has no odds. The tables are left
// holding the real odds: the caller reloads them in the card's mode.
std::error_code AppendFetchedOdds(TRace& race, TOddsHistory& history);

}  // namespace turfline
