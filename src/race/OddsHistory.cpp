#include "race/OddsHistory.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "race/RangeCoder.h"

namespace turfline {
namespace {

constexpr char kMagic[4] = {'O', 'D', 'H', '3'};
constexpr char kSecondMagic[4] = {'O', 'D', 'H', '2'};
constexpr char kFirstMagic[4] = {'O', 'D', 'H', '1'};
constexpr char kSecondSameTable = 0, kSecondPredictedTable = 1;
constexpr uint64_t kLargestTable = 3 * kRaceHorses * (kRaceHorses - 1) * (kRaceHorses - 2);
constexpr size_t kRemembered = 9;
constexpr int64_t kRatioFrom = 1000;
constexpr int64_t kExactBelow = 1000;
constexpr int64_t kRelativeStep = 1000;
constexpr uint64_t kLargestStored = uint64_t{1} << 40;
constexpr int64_t kPreciseBelow = 2000;
constexpr int64_t kPrecision = 2000;
constexpr size_t kKeyLength = 12;
constexpr size_t kFrameHeader = 4 + 4 + 4 + kKeyLength;  // magic, body length, CRC of key and body
constexpr uint32_t kLargestBody = 16u << 20;
constexpr size_t kTimeLength = 5;

void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}
uint32_t GetU32(const char* bytes) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}
bool GetVarint(std::string_view& in, uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
    const auto byte = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0)
      return true;
  }
  return false;
}
uint64_t Zigzag(int64_t value) {
  return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}
int64_t Unzigzag(uint64_t value) {
  return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}
uint32_t Crc(std::string_view key, std::string_view body) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(key.data()), static_cast<uInt>(key.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return static_cast<uint32_t>(crc);
}

bool IsRaceKey(std::string_view key) {
  return key.size() == kKeyLength &&
         std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Uncompresses a body into raw and reads its head: time, category, field size and the vote totals (as
// differences to votes_before when given); in: the rest. Both formats begin so.
bool UnpackHead(std::string_view body, std::string_view key, const std::array<int64_t, 9>* votes_before,
                std::string& raw, std::string_view& in, OddsSnapshot& s) {
  uint64_t raw_size = 0;
  if (!GetVarint(body, raw_size) || raw_size > kLargestBody * 4ull)
    return false;
  raw.assign(raw_size, '\0');
  uLongf unpacked = static_cast<uLongf>(raw_size);
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &unpacked, reinterpret_cast<const Bytef*>(body.data()),
                 static_cast<uLong>(body.size())) != Z_OK ||
      unpacked != raw_size || raw_size < kTimeLength + 2)
    return false;
  s.race_key = std::string(key);
  s.time = raw.substr(0, kTimeLength);
  s.category = raw[kTimeLength];
  s.registered = static_cast<unsigned char>(raw[kTimeLength + 1]);
  in = std::string_view(raw).substr(kTimeLength + 2);
  for (int type = kTansho; type <= kSanrentan; ++type) {
    uint64_t value = 0;
    if (!GetVarint(in, value))
      return false;
    const auto at = static_cast<size_t>(type);
    s.vote_totals[at] = Unzigzag(value) + (votes_before != nullptr ? (*votes_before)[at] : 0);
  }
  return true;
}

// The first format: each table's cells as differences to the race's previous snapshot, compressed. Only
// read now; files of the first releases hold such frames.
bool DecodeFirstBody(std::string_view body, std::string_view key, const OddsSnapshot* previous,
                     OddsSnapshot& s) {
  std::string raw;
  std::string_view in;
  if (!UnpackHead(body, key, nullptr, raw, in, s))
    return false;
  uint64_t value = 0;
  for (int type = kTansho; type <= kSanrentan; ++type) {
    uint64_t count = 0;
    if (!GetVarint(in, count) || count > in.size())
      return false;
    std::vector<int32_t>& cells = s.cells[static_cast<size_t>(type)];
    const std::vector<int32_t>* before =
        previous != nullptr ? &previous->cells[static_cast<size_t>(type)] : nullptr;
    const bool delta = before != nullptr && before->size() == count;
    cells.resize(count);
    for (size_t i = 0; i < count; ++i) {
      if (!GetVarint(in, value))
        return false;
      cells[i] = static_cast<int32_t>(Unzigzag(value) + (delta ? (*before)[i] : 0));
    }
  }
  return in.empty();
}

// The tables of a type in the race's latest snapshots, newest first, as far back as they keep one size.
std::vector<const std::vector<int32_t>*> TablesBefore(const std::deque<OddsSnapshot>& recent, int type,
                                                      size_t count) {
  std::vector<const std::vector<int32_t>*> tables;
  for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
    const std::vector<int32_t>& cells = it->cells[static_cast<size_t>(type)];
    if (cells.size() != count)
      break;
    tables.push_back(&cells);
  }
  return tables;
}

int64_t RoundedQuotient(int64_t value, int64_t divisor) {
  return (2 * value + (value < 0 ? -divisor : divisor)) / (2 * divisor);
}

// A cell's expected value from the race's snapshots before. Pools move smoothly: a long price by its ratio
// over the last 8 (or 4, 2, 1) steps, taken per step through square roots (exact in IEEE arithmetic, so the
// writer and every reader agree); a short one by its mean step (a tenth or two, rounding would swamp a
// ratio). A long span evens out the rounding of the odds before. What is stored is a small correction.
int64_t Predicted(const std::vector<const std::vector<int32_t>*>& tables, size_t i) {
  if (tables.empty())
    return 0;
  const int64_t last = (*tables.front())[i];
  size_t span = 1;
  while (span * 2 < tables.size() && span < kRemembered - 1)
    span *= 2;
  const int64_t oldest = span < tables.size() ? (*tables[span])[i] : 0;
  if (span >= tables.size() || last == 0 || oldest == 0)
    return last;
  if (last < kRatioFrom)
    return last + RoundedQuotient(last - oldest, static_cast<int64_t>(span));
  double ratio = static_cast<double>(last) / static_cast<double>(oldest);
  for (size_t s = span; s > 1; s /= 2)
    ratio = std::sqrt(ratio);
  return std::llround(static_cast<double>(last) * ratio);
}

// The step odds are kept in around a predicted value: a tenth, or a thousandth of a prediction from 100.0 up.
// Steps counted from the prediction, not from 0: a prediction a little off still costs nothing.
int64_t StepNear(int64_t predicted) {
  return predicted >= kExactBelow ? predicted / kRelativeStep : 1;
}

// A cell's code: 0 for none, 1 where the steps would miss the odds by more than the precision kept (odds
// below 200.0 exact, longer ones within half a thousandth) and the odds follow as they are, else 2 + the
// zigzag of its steps from the prediction. kept: the odds the reader will get back.
uint64_t CellCode(int64_t odds, int64_t predicted, int64_t step, int32_t& kept) {
  kept = 0;
  if (odds <= 0)
    return 0;
  const int64_t steps = RoundedQuotient(odds - predicted, step);
  const int64_t near = predicted + steps * step;
  const int64_t miss = near > odds ? near - odds : odds - near;
  if (odds < kPreciseBelow ? miss != 0 : miss * kPrecision > odds) {
    kept = static_cast<int32_t>(odds);
    return 1;
  }
  kept = static_cast<int32_t>(near);
  return Zigzag(steps) + 2;
}
// The odds of a cell's code (exact: what followed a code 1); false for a code no writer makes.
bool OddsOfCode(uint64_t code, uint64_t exact, int64_t predicted, int64_t step, int32_t& odds) {
  odds = 0;
  if (code == 0)
    return true;
  int64_t value = 0;
  if (code == 1) {
    if (exact > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      return false;
    value = static_cast<int64_t>(exact);
  } else {
    if (code > kLargestStored)
      return false;
    value = predicted + Unzigzag(code - 2) * step;
  }
  odds = static_cast<int32_t>(value);
  return value > 0 && value <= std::numeric_limits<int32_t>::max();
}

// Where a table has no snapshot before it of its size, a cell is predicted by the one before it in the
// table (neighbouring combinations pay alike) and kept exactly: a race's first odds come back as announced.
int64_t PredictedInTable(const std::vector<const std::vector<int32_t>*>& tables,
                         const std::vector<int32_t>& cells, size_t i, int32_t& neighbour) {
  if (!tables.empty())
    return Predicted(tables, i);
  if (i > 0 && cells[i - 1] > 0)
    neighbour = cells[i - 1];
  return neighbour;
}

// The models of one frame: every frame is coded afresh, so a frame decodes with the race's snapshots
// before it and nothing else. A cell's model is chosen by how far its neighbour missed its prediction and by
// the size of its odds (short odds move in tenths, long ones by their ratio).
struct FrameModels {
  NumberModel totals, count, exact;
  BitModel same_table;
  std::array<NumberModel, 7> cells;

  NumberModel& CellModel(bool history, uint64_t code_before, int64_t predicted) {
    if (!history)
      return cells[6];
    const size_t missed = code_before == 2 ? 0 : code_before <= 4 && code_before >= 3 ? 1 : 2;
    return cells[missed + (predicted < kExactBelow ? 0 : 3)];
  }
};

constexpr int kByteBits = 8;

// The body: time, category and field size, the vote totals as differences to the race's snapshot before,
// then per table its cell count, whether it is the table before unchanged, else each cell's code; all
// through the range coder.
std::string EncodeBody(const OddsSnapshot& s, const std::deque<OddsSnapshot>& recent, OddsSnapshot& kept) {
  kept = s;
  FrameModels models;
  RangeEncoder out;
  std::string head = s.time.substr(0, kTimeLength);
  head.resize(kTimeLength, ' ');
  head.push_back(s.category);
  head.push_back(static_cast<char>(s.registered));
  for (char c : head)
    out.Plain(static_cast<unsigned char>(c), kByteBits);
  for (int type = kTansho; type <= kSanrentan; ++type) {
    const int64_t before = recent.empty() ? 0 : recent.back().vote_totals[static_cast<size_t>(type)];
    out.Number(models.totals, Zigzag(s.vote_totals[static_cast<size_t>(type)] - before));
  }
  for (int type = kTansho; type <= kSanrentan; ++type) {
    const std::vector<int32_t>& cells = s.cells[static_cast<size_t>(type)];
    const auto tables = TablesBefore(recent, type, cells.size());
    out.Number(models.count, cells.size());
    const bool same = !tables.empty() && *tables.front() == cells;
    out.Bit(models.same_table, same);
    if (same)
      continue;
    std::vector<int32_t>& kept_cells = kept.cells[static_cast<size_t>(type)];
    uint64_t code = 2;
    int32_t neighbour = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
      const int64_t predicted = PredictedInTable(tables, kept_cells, i, neighbour);
      NumberModel& model = models.CellModel(!tables.empty(), code, predicted);
      code = CellCode(cells[i], predicted, tables.empty() ? 1 : StepNear(predicted), kept_cells[i]);
      out.Number(model, code);
      if (code == 1)
        out.Number(models.exact, static_cast<uint64_t>(cells[i]));
    }
  }
  return out.Finish();
}

bool DecodeBody(std::string_view body, std::string_view key, const std::deque<OddsSnapshot>& recent,
                OddsSnapshot& s) {
  FrameModels models;
  RangeDecoder in(body);
  std::string head;
  for (size_t i = 0; i < kTimeLength + 2; ++i)
    head.push_back(static_cast<char>(in.Plain(kByteBits)));
  s.race_key = std::string(key);
  s.time = head.substr(0, kTimeLength);
  s.category = head[kTimeLength];
  s.registered = static_cast<unsigned char>(head[kTimeLength + 1]);
  for (int type = kTansho; type <= kSanrentan; ++type) {
    uint64_t value = 0;
    if (!in.Number(models.totals, value))
      return false;
    const int64_t before = recent.empty() ? 0 : recent.back().vote_totals[static_cast<size_t>(type)];
    s.vote_totals[static_cast<size_t>(type)] = Unzigzag(value) + before;
  }
  for (int type = kTansho; type <= kSanrentan; ++type) {
    uint64_t count = 0;
    // A table is never larger than ３連単 of a full field.
    if (!in.Number(models.count, count) || count > kLargestTable)
      return false;
    const auto tables = TablesBefore(recent, type, count);
    std::vector<int32_t>& cells = s.cells[static_cast<size_t>(type)];
    if (in.Bit(models.same_table)) {
      if (tables.empty())
        return false;
      cells = *tables.front();
      continue;
    }
    cells.assign(count, 0);
    uint64_t code = 2;
    int32_t neighbour = 0;
    for (size_t i = 0; i < count; ++i) {
      const int64_t predicted = PredictedInTable(tables, cells, i, neighbour);
      uint64_t exact = 0;
      if (!in.Number(models.CellModel(!tables.empty(), code, predicted), code) ||
          (code == 1 && !in.Number(models.exact, exact)) ||
          !OddsOfCode(code, exact, predicted, tables.empty() ? 1 : StepNear(predicted), cells[i]))
        return false;
    }
  }
  return in.ok();
}

// Frames of the second format: the same codes as varints, compressed. Only read now.
bool DecodeSecondBody(std::string_view body, std::string_view key, const std::deque<OddsSnapshot>& recent,
                      OddsSnapshot& s) {
  std::string raw;
  std::string_view in;
  if (!UnpackHead(body, key, recent.empty() ? nullptr : &recent.back().vote_totals, raw, in, s))
    return false;
  for (int type = kTansho; type <= kSanrentan; ++type) {
    uint64_t count = 0;
    if (!GetVarint(in, count) || in.empty())
      return false;
    const char mode = in.front();
    in.remove_prefix(1);
    const auto tables = TablesBefore(recent, type, count);
    std::vector<int32_t>& cells = s.cells[static_cast<size_t>(type)];
    if (mode == kSecondSameTable) {
      if (tables.empty())
        return false;
      cells = *tables.front();
      continue;
    }
    if (mode != kSecondPredictedTable || count > in.size())
      return false;
    cells.resize(count);
    for (size_t i = 0; i < count; ++i) {
      uint64_t code = 0, exact = 0;
      if (!GetVarint(in, code) || (code == 1 && !GetVarint(in, exact)) ||
          !OddsOfCode(code, exact, Predicted(tables, i), StepNear(Predicted(tables, i)), cells[i]))
        return false;
    }
  }
  return in.empty();
}

// The race's snapshots the next one is encoded against, oldest first.
void Remember(std::deque<OddsSnapshot>& recent, OddsSnapshot snapshot) {
  recent.push_back(std::move(snapshot));
  if (recent.size() > kRemembered)
    recent.pop_front();
}

// Walks the whole frames of a day file; returns where they end. Each race's snapshots are decoded
// against the ones before it, recent keeping the last few per race, and each decoded one is handed to
// visit (all: every race is decoded, else only key's). Frames of the first format are read too.
uint64_t Scan(std::string_view contents, std::string_view key, bool all,
              std::map<std::string, std::deque<OddsSnapshot>>& recent,
              const std::function<void(const OddsSnapshot&)>& visit = {}) {
  size_t at = 0;
  while (contents.size() - at >= kFrameHeader) {
    const char* head = contents.data() + at;
    const bool first_format = std::equal(kFirstMagic, kFirstMagic + 4, head);
    const bool second_format = std::equal(kSecondMagic, kSecondMagic + 4, head);
    if (!first_format && !second_format && !std::equal(kMagic, kMagic + 4, head))
      break;
    const uint32_t length = GetU32(head + 4);
    if (length > kLargestBody || contents.size() - at - kFrameHeader < length)
      break;
    const std::string frame_key(head + 12, kKeyLength);
    const std::string_view body(head + kFrameHeader, length);
    if (Crc(frame_key, body) != GetU32(head + 8))
      break;
    if (all || frame_key == key) {
      std::deque<OddsSnapshot>& before = recent[frame_key];
      OddsSnapshot s;
      if (first_format ? !DecodeFirstBody(body, frame_key, before.empty() ? nullptr : &before.back(), s)
                       : !(second_format ? DecodeSecondBody : DecodeBody)(body, frame_key, before, s))
        break;
      if (visit)
        visit(s);
      Remember(before, std::move(s));
    }
    at += kFrameHeader + length;
  }
  return at;
}

}  // namespace

OddsSnapshot SnapshotOf(const TRace& race) {
  OddsSnapshot s;
  s.race_key = race.RaceKey();
  s.time = race.odds_time;
  s.category = race.odds_category;
  s.registered = std::clamp<int>(race.header.registered, 0, kRaceHorses);
  s.vote_totals = race.vote_totals;
  for (int type = kTansho; type <= kSanrentan; ++type) {
    std::vector<int32_t>& cells = s.cells[static_cast<size_t>(type)];
    const bool range = type == kFukusho || type == kWide;
    ForEachOddsCombination(type, s.registered, [&](int a, int b, int c) {
      const OddsCell* cell = race.Cell(type, a, b, c);
      cells.push_back(cell != nullptr ? cell->odds : 0);
      if (range) {
        cells.push_back(cell != nullptr ? cell->lowest : 0);
        cells.push_back(cell != nullptr ? cell->highest : 0);
      }
    });
  }
  return s;
}

std::string TOddsHistory::DayPath(std::string_view race_key) const {
  if (!IsRaceKey(race_key))
    return {};
  return JoinPath(data_folder_, "OH/" + std::string(race_key.substr(0, 4)) + "/" +
                                    std::string(race_key.substr(4, 4)) + ".DAT");
}

std::error_code TOddsHistory::Append(const OddsSnapshot& snapshot) {
  try {
    const std::string path = DayPath(snapshot.race_key);
    if (path.empty())
      return std::make_error_code(std::errc::invalid_argument);
    if (auto ec = fs_.CreateDirectories(ParentPath(path)))
      return ec;
    const bool created = !fs_.Exists(path);
    std::unique_ptr<IFile> file;
    if (auto ec = fs_.Open(path, OpenMode::kReadWrite, file))
      return ec;
    uint64_t size = 0;
    if (auto ec = file->Size(size))
      return ec;
    // The file as this object left it: no need to read it again.
    uint64_t end = size;
    if (path != cached_path_ || size != cached_end_) {
      cached_path_.clear();
      recent_.clear();
      std::string contents(size, '\0');
      size_t read = 0;
      if (auto ec = file->ReadAt(0, contents, read))
        return ec;
      contents.resize(read);
      end = Scan(contents, snapshot.race_key, true, recent_);
    }
    // A torn frame from an append that was cut off: cut away, or the new frame would sit behind it.
    if (end < size) {
      if (auto ec = file->Truncate(end))
        return ec;
    }
    std::deque<OddsSnapshot>& recent = recent_[snapshot.race_key];
    OddsSnapshot kept;
    const std::string body = EncodeBody(snapshot, recent, kept);
    if (body.empty() || body.size() > kLargestBody)
      return std::make_error_code(std::errc::value_too_large);
    std::string frame(kMagic, 4);
    PutU32(frame, static_cast<uint32_t>(body.size()));
    PutU32(frame, Crc(snapshot.race_key, body));
    frame += snapshot.race_key;
    frame += body;
    if (auto ec = file->Append(frame)) {
      file->Truncate(end);
      return ec;
    }
    if (auto ec = file->Sync())
      return ec;
    cached_path_ = path;
    cached_end_ = end + frame.size();
    Remember(recent, std::move(kept));
    return created ? fs_.SyncDirectory(ParentPath(path)) : std::error_code();
  } catch (const std::exception&) {
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

std::error_code TOddsHistory::Read(std::string_view race_key, std::vector<OddsSnapshot>& snapshots) {
  snapshots.clear();
  return ScanDay(race_key, false, [&](const OddsSnapshot& s) { snapshots.push_back(s); });
}

std::error_code TOddsHistory::ReadDay(std::string_view race_key,
                                      const std::function<void(const OddsSnapshot&)>& visit) {
  return ScanDay(race_key, true, visit);
}

std::error_code TOddsHistory::ScanDay(std::string_view race_key, bool all,
                                      const std::function<void(const OddsSnapshot&)>& visit) {
  try {
    const std::string path = DayPath(race_key);
    if (path.empty())
      return std::make_error_code(std::errc::invalid_argument);
    if (!fs_.Exists(path))
      return {};
    std::string contents;
    if (auto ec = ReadWholeFile(fs_, path, contents))
      return ec;
    std::map<std::string, std::deque<OddsSnapshot>> recent;
    Scan(contents, race_key, all, recent, visit);
    return {};
  } catch (const std::exception&) {
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

std::error_code AppendFetchedOdds(TRace& race, TOddsHistory& history) {
  if (race.LoadAllOdds() != 0)
    return {};
  return history.Append(SnapshotOf(race));
}

}  // namespace turfline
