/*
 * Loads one race's fixed-width payout record through TReadStructure and turns it into text for the
 * results strip. LoadPayout builds the index key from the date, the course and a two-digit race
 * number, then reads the record and checks that the key inside it matches. ShowPayouts clears the
 * table and calls LoadPayout for the race set by SetResultRace. On success it hands the buffer to
 * FillFromRecord, which walks kKinds in order and fills each type's joined cells, its shown slots
 * and the entries list.
 */
#include "race/Haito.h"

#include <cstdio>
#include <exception>

#include "database/RecordFormats.h"
#include "foundation/ResultCodes.h"
#include "race/RaceText.h"

namespace turfline {

namespace rf = records;

namespace {

// The payout blocks in the strip's order, with the separator of their combination texts.
struct PayoutKind {
  int bet_type;
  const rf::PayoutBlock* block;
  int digits;      // per number: 1 for frames, else 2
  char separator;  // 0: a single number
};
// bet_type doubles as the index into the nine-element arrays of TSeisekiTable, where slot 0 stays
// unused.
constexpr PayoutKind kKinds[] = {
    {1, &rf::hr::kWin, 2, 0},
    {2, &rf::hr::kPlace, 2, 0},
    {3, &rf::hr::kBracketQuinella, 1, '-'},
    {4, &rf::hr::kQuinella, 2, '-'},
    {5, &rf::hr::kQuinellaPlace, 2, '-'},
    {6, &rf::hr::kExacta, 2, '>'},
    {7, &rf::hr::kTrio, 2, '-'},
    {8, &rf::hr::kTrifecta, 2, '>'},
};

std::string CombinationOf(std::string_view digits, int width, char separator) {
  std::string text;
  // Takes whole chunks of width characters and drops a shorter tail. Examples: "030712" with width
  // 2 and '>' gives "03>07>12"; "12" with width 1 and '-' gives "1-2".
  for (size_t at = 0; at + static_cast<size_t>(width) <= digits.size(); at += static_cast<size_t>(width)) {
    if (!text.empty() && separator != 0)
      text += separator;
    text += digits.substr(at, static_cast<size_t>(width));
  }
  return text;
}

// "#," of the amount: thousands separated by ",".
std::string YenText(int64_t amount) {
  // A comma goes before every digit that has a multiple of three digits after it. For 1234567 that
  // is before index 1 (six left) and index 4 (three left): "1,234,567円".
  const std::string digits = std::to_string(amount < 0 ? -amount : amount);
  std::string text(amount < 0 ? 1 : 0, '-');
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0)
      text += ',';
    text += digits[i];
  }
  return text + "円";
}

}  // namespace

int THaito::LoadPayout(std::string_view course, int race_number, TReadStructure& reader, std::string& buffer,
                       const DateTime& date) {
  try {
    // Set to blanks before anything can fail, so every early return leaves a blank record of full
    // length.
    buffer.assign(kPayoutRecordLength, ' ');
    if (const int opened = reader.OpenHRFile(); opened != result::kOk)
      return opened;
    char number[8];
    // "%.2d" zero-pads to two digits: race 5 becomes "05", and the key is FormatYmd(date), then
    // the course, then "05".
    std::snprintf(number, sizeof number, "%.2d", race_number);
    const std::string key = FormatYmd(date) + std::string(course) + number;
    const int64_t found = reader.FindHR(key);
    // A negative position means the key is not in the index; the file is closed on this path too.
    if (found < 0) {
      reader.CloseHRFile();
      return result::kNothing;
    }
    const int read = reader.ReadHRRecord(found, buffer);
    reader.CloseHRFile();
    if (read != result::kOk) {
      buffer.assign(kPayoutRecordLength, ' ');
      return read;
    }
    // Pads or cuts the record to exactly kPayoutRecordLength, the size RecordView reads.
    buffer.resize(kPayoutRecordLength, ' ');
    // Refuses a record whose own key differs from the key searched for.
    return rf::RecordView(buffer).MakeRaceKey().view() == key ? result::kOk : result::kOtherRaceKey;
  } catch (const std::exception& e) {
    // Any exception is logged with the race's text and turned into kFailed, so callers only ever
    // see result codes.
    reader.log().ReportError(result::kException, "ClassHaito - 払戻読込",
                             RaceDetailsText(date, course, race_number), e.what());
    return result::kFailed;
  }
}

int TSeisekiTable::Slots(int bet_type) {
  constexpr int kSlots[9] = {0, 3, 5, 3, 3, 7, 6, 3, 6};
  // Index sends an unknown bet type to 0, which has 0 slots.
  return kSlots[Index(bet_type)];
}

void TSeisekiTable::SetResultRace(std::string_view course, int race_number, const DateTime& date) {
  race_ = SeisekiRaceKey{DateOnly(date), std::string(course), race_number};
}

void TSeisekiTable::ClearTable() {
  for (size_t i = 0; i < combination_cells_.size(); ++i) {
    combination_cells_[i].clear();
    payout_cells_[i].clear();
    shown_[i].fill({});
  }
  not_sold_.fill(false);
  entries_.clear();
}

int TSeisekiTable::ShowPayouts(THaito& haito, TReadStructure& reader) {
  ClearTable();
  const int loaded = haito.LoadPayout(race_.course, race_.race_number, reader, buffer_, race_.date);
  if (loaded == result::kOk)
    FillFromRecord(buffer_);
  return loaded;
}

void TSeisekiTable::FillFromRecord(std::string_view record) {
  // Cleared here as well because FillFromRecord can be called directly with a record read
  // elsewhere.
  ClearTable();
  const rf::RecordView view(record);
  for (const PayoutKind& kind : kKinds) {
    const size_t type = static_cast<size_t>(kind.bet_type);
    std::string& combinations = combination_cells_[type];
    std::string& payouts = payout_cells_[type];
    for (int i = 0; i < kind.block->block.count; ++i) {
      const std::string_view digits = view.Text(kind.block->block.Part(i, kind.block->combination));
      // The first empty or blank combination ends that bet type's list; entries after it are not
      // read.
      if (digits.empty() || view.IsBlank(kind.block->block.Part(i, kind.block->combination)))
        break;
      if (digits.find_first_not_of('0') == std::string_view::npos) {
        // Not sold; for 複勝 only a zero first entry says so, a later one ends the list.
        if (kind.bet_type == 2 && i > 0)
          break;
        // The combination cell stays empty and only the payout cell shows 発売なし.
        payouts = "発売なし";
        not_sold_[type] = true;
        break;
      }
      const std::string text = CombinationOf(digits, kind.digits, kind.separator);
      // A payout that does not read as a number shows as 0円.
      const int64_t amount = view.NumberOr(kind.block->block.Part(i, kind.block->payout), 0);
      if (!combinations.empty()) {
        // Lines of one type are joined by "\r": two 複勝 winners give "03\r07".
        combinations += "\r";
        payouts += "\r";
      }
      combinations += text;
      payouts += YenText(amount);
      shown_[type][static_cast<size_t>(i)] = text;
      entries_.push_back(
          PayoutEntry{kind.bet_type, text, amount,
                      static_cast<int>(view.NumberOr(kind.block->block.Part(i, kind.block->popularity), 0))});
    }
  }
}

}  // namespace turfline
