// The odds tables of TRace: loading the day's odds files, the cells, the payout rates, look-ups and the
// combination list.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "database/RecordFormats.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"
#include "foundation/Text.h"
#include "race/Race.h"
#include "race/RaceText.h"

namespace turfline {

namespace rf = records;

namespace {

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

struct OddsFileSpec {
  const char* type;
  const char* place;  // the error entry's source
};
constexpr OddsFileSpec kOddsFiles[7] = {
    {"", ""},
    {"O1", "RaceClass - 単複枠オッズ読込"},
    {"O2", "RaceClass - 馬連オッズ読込"},
    {"O3", "RaceClass - ワイドオッズ読込"},
    {"O4", "RaceClass - 馬単オッズ読込"},
    {"O5", "RaceClass - ３連複オッズ読込"},
    {"O6", "RaceClass - ３連単オッズ読込"},
};

// The block of each bet type in its odds record, and where the record keeps its vote total.
struct OddsLayout {
  rf::OddsBlock block;
  rf::Field votes;
};
const OddsLayout& LayoutOf(int bet_type) {
  static const OddsLayout kLayouts[9] = {
      {rf::o1::kWin, rf::o1::kWinVotes},     {rf::o1::kWin, rf::o1::kWinVotes},
      {rf::o1::kPlace, rf::o1::kPlaceVotes}, {rf::o1::kBracketQuinella, rf::o1::kBracketVotes},
      {rf::o2::kQuinella, rf::o2::kVotes},   {rf::o3::kQuinellaPlace, rf::o3::kVotes},
      {rf::o4::kExacta, rf::o4::kVotes},     {rf::o5::kTrio, rf::o5::kVotes},
      {rf::o6::kTrifecta, rf::o6::kVotes},
  };
  return kLayouts[std::clamp(bet_type, 0, 8)];
}

// A mean of lowest and highest or one of them, by a "…Tekiyo" setting.
int32_t Applied(int setting, int32_t lowest, int32_t highest) {
  if (setting == 1)
    return static_cast<int32_t>((static_cast<int64_t>(lowest) + highest) / 2);
  return setting == 2 ? highest : lowest;
}

// The numbers as the tables and the list keep them: 枠連, 馬連, ワイド and ３連複 ascending.
Triple StoredOrder(int bet_type, int first, int second, int third) {
  if (bet_type == kWakuren || bet_type == kUmaren || bet_type == kWide) {
    const auto [low, high] = OrderPair(first, second);
    return Triple{low, high, third};
  }
  return bet_type == kSanrenpuku ? SortTriple(first, second, third) : Triple{first, second, third};
}

// Eight bytes of an entry as one word, the first byte lowest.
static_assert(std::endian::native == std::endian::little);
inline uint64_t EightBytes(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// True when all eight bytes are digits.
inline bool EightDigits(uint64_t word) {
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0;
  return ((word & kHigh) | (((word + 0x0606060606060606) & kHigh) >> 4)) == 0x3333333333333333;
}

// Eight digits as a number, all at once. REQUIRES: EightDigits(word).
inline uint32_t EightDigitNumber(uint64_t word) {
  uint64_t value = word - 0x3030303030303030;
  value = value * 10 + (value >> 8);  // two-digit numbers in the even bytes
  value = ((value & 0x000000FF000000FF) * (100 + (1000000ull << 32)) +
           ((value >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32))) >>
          32;
  return static_cast<uint32_t>(value);
}

// The entries of one odds block whose entries start with kNumbers two-digit horse numbers followed by
// an odds value of kOddsWidth digits (at most 8, ending at kOddsEnd, at least 8 bytes into the entry).
// An entry as delivered (all those bytes digits, the numbers a combination of the table: cell_of
// answers its cell) goes straight into its cell; any other (a blank, "----", numbers out of order or
// range) through StoreOddsEntry, so that every entry ends as StoreOddsEntry would leave it.
template <int kNumbers, int kOddsEnd, int kOddsWidth, class CellOf>
void StoreOddsBlock(TRace& race, int bet_type, const rf::OddsBlock& b, std::string_view record,
                    const CellOf& cell_of) {
  static_assert(kOddsWidth <= 8 && kOddsEnd >= 8 && kOddsEnd - kOddsWidth >= 2 * kNumbers);
  // The bytes before the odds in the odds word read as '0'.
  constexpr uint64_t kLead = kOddsWidth == 8 ? 0 : (uint64_t{1} << (8 * (8 - kOddsWidth))) - 1;
  const int32_t maximum = OddsMaximum(bet_type);
  const size_t size = static_cast<size_t>(b.block.size);
  const char* entry = record.data() + b.block.offset;
  for (int i = 0; i < b.block.count; ++i, entry += size) {
    if (*entry == ' ')
      continue;
    const uint64_t head = EightBytes(entry);  // the numbers, then digits of the odds
    const uint64_t odds_word = (EightBytes(entry + kOddsEnd - 8) & ~kLead) | (0x3030303030303030 & kLead);
    OddsCell* cell = nullptr;
    if (EightDigits(head) && EightDigits(odds_word)) {
      const uint64_t digits = head - 0x3030303030303030;
      const uint64_t pairs = digits * 10 + (digits >> 8);  // horse numbers in bytes 0, 2 and 4
      int n[3] = {0, 0, 0};
      for (int k = 0; k < kNumbers; ++k)
        n[k] = static_cast<int>((pairs >> (16 * k)) & 0xFF);
      cell = cell_of(n);
    }
    if (cell == nullptr) {
      race.StoreOddsEntry(bet_type, std::string_view(entry, size));
      continue;
    }
    const uint32_t odds = EightDigitNumber(odds_word);
    cell->odds = odds == 0 ? maximum : static_cast<int32_t>(odds);
  }
}

// A horse number the tables have a place for (1–24).
bool Horse(int n) {
  return static_cast<unsigned>(n - 1) < static_cast<unsigned>(kRaceHorses);
}

}  // namespace

int32_t OddsMaximum(int bet_type) {
  switch (bet_type) {
    case kTansho:
    case kFukusho:
      return 9999;
    case kWakuren:
    case kWide:
      return 99999;
    case kSanrentan:
      return 9999999;
    default:
      return 999999;
  }
}

// ---- Cells

const OddsCell* TRace::Cell(int bet_type, int first, int second, int third) const {
  return CellOf(*this, bet_type, first, second, third);
}

OddsCell* TRace::Cell(int bet_type, int first, int second, int third) {
  if (bet_type == kSanrenpuku || bet_type == kSanrentan)
    trio_extent_ = kRaceHorses;  // the caller may write any cell
  return CellOf(*this, bet_type, first, second, third);
}

template <class Race>
auto TRace::CellOf(Race& race, int bet_type, int first, int second, int third) -> decltype(&race.tansho[0]) {
  const auto u = [](int value) { return static_cast<size_t>(value); };
  switch (bet_type) {
    case kTansho:
    case kFukusho:
      if (!InRange(first, 1, kRaceHorses))
        return nullptr;
      return &(bet_type == kTansho ? race.tansho : race.fukusho)[u(first - 1)];
    case kWakuren: {
      const auto [low, high] = OrderPair(first, second);
      if (!InRange(low, 1, kRaceFrames) || !InRange(high, 1, kRaceFrames))
        return nullptr;
      return &race.wakuren[u(low - 1)][u(high - 1)];
    }
    case kUmaren:
    case kWide: {
      const auto [low, high] = OrderPair(first, second);
      if (low < 1 || low >= high || high > kRaceHorses)
        return nullptr;
      return &(bet_type == kUmaren ? race.umaren : race.wide)[u(low - 1)][u(high - 2)];
    }
    case kUmatan:
      if (!InRange(first, 1, kRaceHorses) || !InRange(second, 1, kRaceHorses) || first == second)
        return nullptr;
      return &race.umatan[u(first - 1)][u(second - 1)];
    case kSanrenpuku: {
      const Triple t = SortTriple(first, second, third);
      if (t.first < 1 || t.first >= t.second || t.second >= t.third || t.third > kRaceHorses)
        return nullptr;
      return &race.sanrenpuku[u(t.first - 1)][u(t.second - 2)][u(t.third - 3)];
    }
    case kSanrentan:
      if (!InRange(first, 1, kRaceHorses) || !InRange(second, 1, kRaceHorses) ||
          !InRange(third, 1, kRaceHorses) || first == second || first == third || second == third)
        return nullptr;
      return &race.sanrentan[u(first - 1)][u(second - 1)][u(third - 1)];
    default:
      return nullptr;
  }
}

void TRace::ClearOdds() {
  ClearOddsTables();
  sale.fill(0);
  vote_totals.fill(0);
  odds_category = ' ';
  odds_time.clear();
  payout_rates.fill(0);
  list_composite = 0;
}

void TRace::ClearOddsTables() {
  // The two tables of three numbers (about 400 KB) only as far as they were written.
  const auto e = static_cast<size_t>(trio_extent_);
  for (size_t a = 0; a + 2 < e; ++a) {
    for (size_t b = 0; b + 2 < e; ++b)
      sanrenpuku[a][b].fill({});
  }
  for (size_t a = 0; a < e; ++a) {
    for (size_t b = 0; b < e; ++b)
      sanrentan[a][b].fill({});
  }
  trio_extent_ = 0;
  tansho.fill({});
  fukusho.fill({});
  for (auto& row : wakuren)
    row.fill({});
  for (auto& row : umaren)
    row.fill({});
  for (auto& row : wide)
    row.fill({});
  for (auto& row : umatan)
    row.fill({});
}

// ---- Loading

void TRace::StoreOddsEntry(int bet_type, std::string_view entry) {
  if (bet_type < kTansho || bet_type > kSanrentan)
    return;
  const rf::RecordView view(entry);
  const rf::OddsBlock& b = LayoutOf(bet_type).block;
  int64_t odds_number = 0;
  if (entry.empty() || entry[0] < '0' || entry[0] > '9' || !view.Number(b.odds, odds_number))
    return;
  const std::string_view numbers = view.Text(b.combination);
  const int width = bet_type == kWakuren ? 1 : 2;
  const int count = std::min<int>(3, static_cast<int>(numbers.size()) / width);
  int n[3] = {0, 0, 0};
  int64_t digits = 0;
  if (view.Number(b.combination, digits)) {  // as delivered: all digits, taken apart by arithmetic
    const int64_t base = width == 1 ? 10 : 100;
    for (int i = count - 1; i >= 0; --i, digits /= base)
      n[i] = static_cast<int>(digits % base);
  } else {
    // Anything else (blanks, a sign) number by number, as ParseInteger reads it.
    for (int i = 0; i < count; ++i) {
      const rf::Field number{b.combination.offset + i * width, width};
      n[i] = view.Number(number, digits) ? static_cast<int>(digits)
                                         : ParseInteger(view.Text(number)).value_or(0);
    }
  }
  if (bet_type == kSanrenpuku && (n[0] == 0 || n[1] == 0 || n[2] == 0))
    return;
  OddsCell* cell = CellOf(*this, bet_type, n[0], n[1], n[2]);
  if (cell == nullptr)
    return;
  if (bet_type == kSanrenpuku || bet_type == kSanrentan)
    trio_extent_ = std::max({trio_extent_, n[0], n[1], n[2]});
  // Odds of all zeros stand for the maximum; an odds text that is not a number for none.
  const int32_t maximum = OddsMaximum(bet_type);
  const auto odds_of = [maximum](int64_t number) {
    return number == 0 ? maximum : static_cast<int32_t>(number);
  };
  const int32_t odds = odds_of(odds_number);
  if (bet_type == kFukusho || bet_type == kWide) {
    cell->lowest = odds;
    int64_t highest = 0;
    cell->highest = view.Number(b.odds_high, highest) ? odds_of(highest) : 0;
    const TConfig& config = reader_.config();
    cell->odds = Applied(bet_type == kFukusho ? config.DenmaFukushoTekiyo : config.DenmaWideTekiyo,
                         cell->lowest, cell->highest);
  } else {
    cell->odds = odds;
  }
  if (bet_type == kTansho)
    cell->popularity = static_cast<int32_t>(view.NumberOr(b.popularity, 99));
}

// Day files up to this size are searched in memory.
constexpr size_t kWholeFileSearch = 128 * 1024;

int TRace::FindOddsRecord(int length, std::error_code& error) {
  IFileSystem& fs = reader_.fs();
  const int course = Code(header.course).value();
  const auto is_race = [&](std::string_view record) {
    const rf::RecordView view(record);
    return view.NumberOr(rf::common::kCourse, -1) == course &&
           view.NumberOr(rf::common::kRaceNumber, -1) == header.race_number;
  };
  // Reads length bytes of record i; false (error set, a short read as io_error) when it cannot.
  const auto read_whole = [&](uint64_t i, std::span<char> out) {
    size_t read = 0;
    error = fs.ReadRange(odds_path_, i * static_cast<uint64_t>(length), out, read);
    if (!error && read != out.size())
      error = std::make_error_code(std::errc::io_error);
    return !error;
  };
  record_.resize(static_cast<size_t>(length));
  const auto read_record = [&](uint64_t i) { return read_whole(i, std::span<char>(record_)); };
  // A small file (the day's 単複枠 file) is read whole into whole_file_ and searched in memory: one
  // read costs less than opening it again for every probe. Answers the read's error, or else whether
  // the race's record was found.
  if (whole_file_.size() < kWholeFileSearch + 1)
    whole_file_.resize(kWholeFileSearch + 1);  // once: a resize would fill the buffer every time
  size_t whole = 0;                            // the bytes of the file in whole_file_
  const auto read_and_search = [&](size_t most) {
    if ((error = fs.ReadRange(odds_path_, 0, std::span<char>(whole_file_.data(), most), whole)))
      return error == std::errc::no_such_file_or_directory ? 0 : -1;
    const size_t step = static_cast<size_t>(length);
    for (size_t at = 0; at + step <= whole; at += step) {
      const std::string_view record = std::string_view(whole_file_).substr(at, step);
      if (is_race(record)) {
        odds_position_ = static_cast<int64_t>(at / step);
        record_.assign(record);
        return 1;
      }
    }
    return 0;
  };
  if (odds_position_ >= 0) {
    // A day file holds one record per race (the sort and the real-time writes keep it so): the record
    // where the race was in the file before is the race's record when its key says so. One read
    // instead of a search, the usual case for the files after the first.
    if (read_record(static_cast<uint64_t>(odds_position_)) && is_race(record_))
      return 1;
  } else {
    // The race's first file: a read of one byte more than a file searched in memory may hold takes a
    // smaller file whole without asking its size first.
    const int found = read_and_search(kWholeFileSearch + 1);
    if (found != 0 || whole <= kWholeFileSearch)
      return found;
  }
  char head[rf::common::kRaceNumber.end()];
  // The course and race of record i as numbers; false when it cannot be read.
  const auto read_head = [&](uint64_t i, int64_t& head_course, int64_t& head_race) {
    if (!read_whole(i, std::span<char>(head, sizeof head)))
      return false;
    const rf::RecordView view(std::string_view(head, sizeof head));
    head_course = view.NumberOr(rf::common::kCourse, -1);
    head_race = view.NumberOr(rf::common::kRaceNumber, -1);
    return true;
  };
  // Each read opens the file again, so a real-time fetch may replace it during the search: the record
  // found must still be the race's, or the search runs again on the new file.
  for (int attempt = 0; attempt < 2; ++attempt) {
    uint64_t size = 0;
    if ((error = fs.FileSize(odds_path_, size)))
      return error == std::errc::no_such_file_or_directory ? 0 : -1;
    if (size <= kWholeFileSearch)
      return read_and_search(kWholeFileSearch);
    const uint64_t count = size / static_cast<uint64_t>(length);
    // A day file is kept in key order, so the race is searched by halves; a file not (yet) in order is
    // read head by head, the first record of the race winning.
    int64_t found = -1;
    int64_t low = 0, high = static_cast<int64_t>(count) - 1;
    while (low <= high) {
      const int64_t mid = low + (high - low) / 2;
      int64_t c = 0, r = 0;
      if (!read_head(static_cast<uint64_t>(mid), c, r))
        return -1;
      const int order = c != course               ? (c < course ? -1 : 1)
                        : r != header.race_number ? (r < header.race_number ? -1 : 1)
                                                  : 0;
      if (order == 0) {
        found = mid;
        high = mid - 1;  // the first of equal keys
      } else if (order < 0) {
        low = mid + 1;
      } else {
        high = mid - 1;
      }
    }
    for (uint64_t i = 0; found < 0 && i < count; ++i) {
      int64_t c = 0, r = 0;
      if (!read_head(i, c, r))
        return -1;
      if (c == course && r == header.race_number)
        found = static_cast<int64_t>(i);
    }
    if (found < 0)
      return 0;
    odds_position_ = found;
    if (!read_record(static_cast<uint64_t>(found)))
      return -1;
    if (is_race(record_))
      return 1;
  }
  error = std::make_error_code(std::errc::io_error);
  return -1;
}

int TRace::LoadOddsFile(int odds_type, int part) {
  const OddsFileSpec& spec = kOddsFiles[odds_type];
  try {
    const int length = rf::RecordLength(spec.type);
    // Data/O6/yyyy/mmdd.DAT, built in a buffer kept between loads.
    char name[32];
    std::snprintf(name, sizeof name, "%s/%04d/%02d%02d.DAT", spec.type, header.date.year, header.date.month,
                  header.date.day);
    odds_path_.assign(data_folder_).append(name);
    std::error_code error;
    const int found = FindOddsRecord(length, error);
    if (found < 0) {
      reader_.log().LogError(result::kException, spec.place, RaceDetails(), error.message());
      return result::kFailed;
    }
    if (found == 0)
      return result::kOk;
    return StoreOddsRecord(odds_type, part, record_);
  } catch (const std::exception& e) {
    reader_.log().LogError(result::kException, spec.place, RaceDetails(), e.what());
    return result::kFailed;
  }
}

int TRace::StoreOddsRecord(int odds_type, int part, std::string_view record) {
  if (odds_type < 1 || odds_type > 6 ||
      static_cast<int>(record.size()) < rf::RecordLength(kOddsFiles[odds_type].type))
    return result::kFailed;
  part = std::clamp(part, 0, 3);
  try {
    const rf::RecordView view(record);
    int first_type = kUmaren + odds_type - 2;
    int last_type = first_type;
    if (odds_type == 1) {
      sale[kTansho] = view.Text(rf::o1::kWinSaleFlag) == "7";
      sale[kFukusho] = view.Text(rf::o1::kPlaceSaleFlag) == "7";
      sale[kWakuren] = view.Text(rf::o1::kBracketSaleFlag) == "7";
      odds_category = view.DataKind();
      const std::string_view announced = view.Text(rf::odds::kAnnouncementTime);
      odds_time = announced.size() == 8
                      ? std::string(announced.substr(4, 2)) + ":" + std::string(announced.substr(6, 2))
                      : std::string();
      const int64_t place_key = view.NumberOr(rf::o1::kPlacePayoutKey, 0);
      if (place_key != 0 && place_key != place_count)
        place_count = PlaceCountFor(header.registered);
      first_type = part == 0 ? kTansho : part;
      last_type = part == 0 ? kWakuren : part;
    } else {
      sale[static_cast<size_t>(first_type)] = 1;
    }
    for (int bet_type = first_type; bet_type <= last_type; ++bet_type) {
      if (sale[static_cast<size_t>(bet_type)] == 0)
        continue;
      const OddsLayout& layout = LayoutOf(bet_type);
      if (!StoreOddsBlockAsDelivered(bet_type, record)) {
        for (int i = 0; i < layout.block.block.count; ++i) {
          const std::string_view entry = view.Text(layout.block.block.Entry(i));
          if (!entry.empty() && entry[0] != ' ')
            StoreOddsEntry(bet_type, entry);
        }
      }
      vote_totals[static_cast<size_t>(bet_type)] = view.NumberOr(layout.votes, 0);
    }
    return result::kOk;
  } catch (const std::exception& e) {
    reader_.log().LogError(result::kException, kOddsFiles[odds_type].place, RaceDetails(), e.what());
    return result::kFailed;
  }
}

bool TRace::StoreOddsBlockAsDelivered(int bet_type, std::string_view record) {
  const auto u = [](int n) { return static_cast<size_t>(n); };
  // The layouts the loops below are written for.
  static_assert(rf::o2::kQuinella.combination.length == 4 && rf::o2::kQuinella.odds.length == 6);
  static_assert(rf::o4::kExacta.combination.length == 4 && rf::o4::kExacta.odds.length == 6);
  static_assert(rf::o5::kTrio.combination.length == 6 && rf::o5::kTrio.odds.length == 6);
  static_assert(rf::o6::kTrifecta.combination.length == 6 && rf::o6::kTrifecta.odds.length == 7);
  int highest = 0;  // the highest horse number written into a table of three numbers
  const auto covers = [&record](const rf::OddsBlock& b) {
    return b.combination.offset == 0 &&
           static_cast<size_t>(b.block.offset + b.block.count * b.block.size) <= record.size();
  };
  switch (bet_type) {
    case kUmaren:
      if (!covers(rf::o2::kQuinella))
        return false;
      StoreOddsBlock<2, rf::o2::kQuinella.odds.end(), 6>(
          *this, bet_type, rf::o2::kQuinella, record, [this, u](const int(&n)[3]) {
            return Horse(n[0]) && Horse(n[1]) && n[0] < n[1] ? &umaren[u(n[0] - 1)][u(n[1] - 2)] : nullptr;
          });
      return true;
    case kUmatan:
      if (!covers(rf::o4::kExacta))
        return false;
      StoreOddsBlock<2, rf::o4::kExacta.odds.end(), 6>(
          *this, bet_type, rf::o4::kExacta, record, [this, u](const int(&n)[3]) {
            return Horse(n[0]) && Horse(n[1]) && n[0] != n[1] ? &umatan[u(n[0] - 1)][u(n[1] - 1)] : nullptr;
          });
      return true;
    case kSanrenpuku:
      if (!covers(rf::o5::kTrio))
        return false;
      StoreOddsBlock<3, rf::o5::kTrio.odds.end(), 6>(
          *this, bet_type, rf::o5::kTrio, record, [this, u, &highest](const int(&n)[3]) {
            const bool valid = Horse(n[0]) && Horse(n[2]) && n[0] < n[1] && n[1] < n[2];
            highest = valid ? std::max(highest, n[2]) : highest;
            return valid ? &sanrenpuku[u(n[0] - 1)][u(n[1] - 2)][u(n[2] - 3)] : nullptr;
          });
      trio_extent_ = std::max(trio_extent_, highest);
      return true;
    case kSanrentan:
      if (!covers(rf::o6::kTrifecta))
        return false;
      StoreOddsBlock<3, rf::o6::kTrifecta.odds.end(), 7>(
          *this, bet_type, rf::o6::kTrifecta, record, [this, u, &highest](const int(&n)[3]) {
            const bool valid =
                Horse(n[0]) && Horse(n[1]) && Horse(n[2]) && n[0] != n[1] && n[0] != n[2] && n[1] != n[2];
            highest = valid ? std::max({highest, n[0], n[1], n[2]}) : highest;
            return valid ? &sanrentan[u(n[0] - 1)][u(n[1] - 1)][u(n[2] - 1)] : nullptr;
          });
      trio_extent_ = std::max(trio_extent_, highest);
      return true;
    default:
      return false;
  }
}

int TRace::LoadOddsO1(int part) {
  return LoadOddsFile(1, std::clamp(part, 0, 3));
}
int TRace::LoadOddsO2() {
  return LoadOddsFile(2, 0);
}
int TRace::LoadOddsO3() {
  return LoadOddsFile(3, 0);
}
int TRace::LoadOddsO4() {
  return LoadOddsFile(4, 0);
}
int TRace::LoadOddsO5() {
  return LoadOddsFile(5, 0);
}
int TRace::LoadOddsO6() {
  return LoadOddsFile(6, 0);
}

int TRace::LoadAllOdds() {
  // A reload starts from empty tables: a cell the new records leave out (a scratch, "----") or a
  // predicted value must not survive it.
  ClearOdds();
  if (const int loaded = LoadOddsO1(0); loaded != result::kOk)
    return loaded;
  if (sale[kTansho] == 0)
    return result::kNothing;
  for (int odds_type = 2; odds_type <= 6; ++odds_type) {
    if (LoadOddsFile(odds_type, 0) != result::kOk)
      return result::kFailed;
  }
  SetPayoutRates();
  ComputeRunnerComposites();
  return result::kOk;
}

int TRace::RefreshOdds(int mode) {
  if (const int loaded = LoadAllOdds(); loaded != result::kOk)
    return loaded;
  ComputeSupportShares(!IsLocal());
  if (mode == 1) {
    ComputePredictedOdds();
    ComputePredictedComposites();
  }
  return result::kOk;
}

// ---- Payout rates

void TRace::SetPayoutRates() {
  payout_rates.fill(73.8);
  const int course = Code(header.course).value();
  const DateTime& d = header.date;
  const bool local_2014 = d >= DateTime{2014, 4, 1};
  // 単勝 and 複勝, 枠連, 馬連, ワイド, 馬単, ３連複, ３連単.
  using Row = std::array<double, 7>;
  const auto set = [this](const Row& row) {
    payout_rates[0] = payout_rates[1] = row[0];
    payout_rates[2] = row[1];
    for (size_t i = 2; i < row.size(); ++i)
      payout_rates[i + 2] = row[i];
  };
  if (course >= 0 && course <= 10) {
    set(d < DateTime{2014, 6, 7} ? Row{78.8, 73.8, 73.8, 73.8, 73.8, 73.8, 73.8}
                                 : Row{80, 77.5, 77.5, 77.5, 75, 75, 72.5});
  } else if (local_2014) {
    const Row common{80, 75, 75, 75, 75, 72.5, 72.5};
    switch (course) {
      case 30:
      case 58:
        set({80, 75, 75, 80, 75, 70, 70});
        break;
      case 33:
      case 83:
        set({80, 73.8, 75, 73.8, 75, 72.5, 72.5});
        break;
      case 44:
        set(d <= DateTime{2014, 4, 19} ? Row{75, 75, 75, 75, 75, 75, 75} : common);
        break;
      case 35:
      case 36:
      case 42:
      case 43:
      case 45:
      case 46:
      case 47:
      case 48:
      case 54:
        set(common);
        break;
      case 50:
        set(d <= DateTime{2015, 3, 31} ? Row{80, 77.5, 77.5, 77.5, 75, 75, 72.5}
                                       : Row{80, 75, 77.5, 75, 75, 72.5, 72.5});
        break;
      case 55:
        set({80, 75, 75, 75, 75, 75, 72.5});
        break;
      default:
        break;
    }
    if (course >= 42 && course <= 46)
      payout_rates[3] = 75;
  }
}

// ---- Look-ups and the combination list

bool TRace::LookUpOdds(int bet_type, int first, int second, int third, double& odds, std::string& text) {
  try {
    const OddsCell* cell = std::as_const(*this).Cell(bet_type, first, second, third);
    if (cell == nullptr)
      throw std::out_of_range("no such combination");
    const auto [a, b, c] = StoredOrder(bet_type, first, second, third);
    odds = cell->odds / 10.0;
    text = CombinationText(bet_type, a, b, c).value_or("");
    return true;
  } catch (const std::exception& e) {
    reader_.log().ReportError(result::kException, "RaceClass - オッズ参照関数",
                              RaceDetails() + "\r\n賭式 = " + BetTypeName(bet_type).value_or("") +
                                  "\r\n目 = " + std::to_string(first) + "," + std::to_string(second) + "," +
                                  std::to_string(third),
                              e.what());
    return false;
  }
}

void TRace::ClearCombinationList(int /*capacity*/) {
  std::fill(combinations.begin(), combinations.begin() + combination_count, CombinationEntry{});
  combination_count = 0;
}

bool TRace::IsRunning(int horse) const {
  return InRange(horse, 1, kRaceHorses) && runners[static_cast<size_t>(horse)].scratch_state == 0;
}

bool TRace::IsValidCombination(int bet_type, int first, int second, int third) const {
  const int registered = header.registered;
  if (first > registered || second > registered || third > registered || !IsBetTypeOnSale(bet_type))
    return false;
  switch (bet_type) {
    case kTansho:
    case kFukusho:
      return IsRunning(first);
    case kWakuren: {
      if (!InRange(first, 1, kRaceFrames) || !InRange(second, 1, kRaceFrames))
        return false;
      const auto active = [this](int frame) { return header.frames[static_cast<size_t>(frame - 1)].active; };
      if (first == second)
        return active(first) >= 2;
      return second > first && active(first) > 0 && active(second) > 0;
    }
    case kUmaren:
    case kWide:
      return first > 0 && first < second && IsRunning(first) && IsRunning(second);
    case kUmatan:
      return first > 0 && second > 0 && first != second && IsRunning(first) && IsRunning(second);
    case kSanrenpuku:
      return first > 0 && first < second && second < third && IsRunning(first) && IsRunning(second) &&
             IsRunning(third);
    case kSanrentan:
      return first > 0 && second > 0 && third > 0 && first != second && first != third && second != third &&
             IsRunning(first) && IsRunning(second) && IsRunning(third);
    default:
      return false;
  }
}

bool TRace::AddCombination(int bet_type, int first, int second, int third) {
  try {
    const auto [a, b, c] = StoredOrder(bet_type, first, second, third);
    if (!IsBetTypeOnSale(bet_type) || !IsValidCombination(bet_type, a, b, c) ||
        combination_count >= kCombinationCapacity)
      return false;
    const OddsCell* cell = std::as_const(*this).Cell(bet_type, a, b, c);
    CombinationEntry& entry = combinations[static_cast<size_t>(combination_count++)];
    entry = CombinationEntry{1,
                             static_cast<uint8_t>(bet_type),
                             static_cast<uint8_t>(a),
                             static_cast<uint8_t>(b),
                             static_cast<uint8_t>(c),
                             cell ? cell->odds : 0,
                             0};
    return true;
  } catch (const std::exception& e) {
    reader_.log().ReportError(result::kException, "RaceClass - 買い目追加関数",
                              RaceDetails() + "\r\n賭式 = " + BetTypeName(bet_type).value_or("") +
                                  "\r\n買い目カウント = " + std::to_string(combination_count) +
                                  "\r\n目 = " + std::to_string(first) + "," + std::to_string(second) + "," +
                                  std::to_string(third),
                              e.what());
    return false;
  }
}

}  // namespace turfline
