#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/ReadStructure.h"
#include "foundation/DateTime.h"

// THaito reads the payout record of one race; TSeisekiTable turns it into the content of the results
// strip (combination and payout cells per bet type, and the combination texts the bet navigator compares
// its rows with). The record layout is RecordFormats' hr namespace. Single-threaded; nothing throws.
namespace turfline {

inline constexpr int kPayoutRecordLength = 719;

class THaito {
 public:
  // Fills buffer with the race's payout record (719 bytes, blanks first): 0; the reader's code when the
  // payout file cannot be opened; -902 when the key is not in the index; -927 when the record found
  // carries another race key; -900 after a failure.
  // REQUIRES: the reader's payout index is open.
  int LoadPayout(std::string_view course, int race_number, TReadStructure& reader, std::string& buffer,
                 const DateTime& date);
};

// One winning combination as the record holds it.
struct PayoutEntry {
  int bet_type = 0;
  std::string combination;  // as shown: "03", "1-2", "01-05", "03>07", "01-05-12", "03>01>12"
  int64_t amount = 0;       // yen per 100 yen
  int popularity = 0;
};

struct SeisekiRaceKey {
  DateTime date;
  std::string course;
  int race_number = 0;
};

// The results strip without its grid: bet types in the strip's order, each with its combination cell
// and payout cell (lines joined by "\r") and the texts shown.
class TSeisekiTable {
 public:
  // Combination slots per bet type (index 1–8): 単勝 3, 複勝 5, 枠連 3, 馬連 3, ワイド 7, 馬単 6,
  // ３連複 3, ３連単 6.
  static int Slots(int bet_type);

  void SetResultRace(std::string_view course, int race_number, const DateTime& date);
  // Loads the payout of the race set and fills the cells; on failure the cells stay empty. Returns
  // LoadPayout's result.
  int ShowPayouts(THaito& haito, TReadStructure& reader);
  // The cells from a payout record already read.
  void FillFromRecord(std::string_view record);
  void ClearTable();

  const SeisekiRaceKey& race() const { return race_; }
  // By bet type 1–8.
  const std::string& combination_cell(int bet_type) const { return combination_cells_[Index(bet_type)]; }
  const std::string& payout_cell(int bet_type) const { return payout_cells_[Index(bet_type)]; }
  const std::array<std::string, 7>& shown(int bet_type) const { return shown_[Index(bet_type)]; }
  bool not_sold(int bet_type) const { return not_sold_[Index(bet_type)]; }
  // Every winning combination in the strip's order (what the cells show, as data).
  const std::vector<PayoutEntry>& entries() const { return entries_; }

 private:
  static size_t Index(int bet_type) {
    return bet_type >= 1 && bet_type <= 8 ? static_cast<size_t>(bet_type) : 0;
  }

  SeisekiRaceKey race_;
  std::array<std::string, 9> combination_cells_;
  std::array<std::string, 9> payout_cells_;
  std::array<std::array<std::string, 7>, 9> shown_;
  std::array<bool, 9> not_sold_{};
  std::vector<PayoutEntry> entries_;
  std::string buffer_;
};

}  // namespace turfline
