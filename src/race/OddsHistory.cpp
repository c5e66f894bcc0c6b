#include "race/OddsHistory.h"

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace turfline {
namespace {

constexpr char kMagic[4] = {'O', 'D', 'H', '1'};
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
void PutVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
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

// The body: time, category, field size, vote totals, then each table's cells as differences to the
// race's previous snapshot (to 0 when there is none or its table has another size); compressed.
std::string EncodeBody(const OddsSnapshot& s, const OddsSnapshot* previous) {
  std::string raw;
  std::string time = s.time.substr(0, kTimeLength);
  time.resize(kTimeLength, ' ');
  raw += time;
  raw.push_back(s.category);
  raw.push_back(static_cast<char>(s.registered));
  for (int type = kTansho; type <= kSanrentan; ++type)
    PutVarint(raw, Zigzag(s.vote_totals[static_cast<size_t>(type)]));
  for (int type = kTansho; type <= kSanrentan; ++type) {
    const std::vector<int32_t>& cells = s.cells[static_cast<size_t>(type)];
    const std::vector<int32_t>* before =
        previous != nullptr ? &previous->cells[static_cast<size_t>(type)] : nullptr;
    const bool delta = before != nullptr && before->size() == cells.size();
    PutVarint(raw, cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
      PutVarint(raw, Zigzag(static_cast<int64_t>(cells[i]) - (delta ? (*before)[i] : 0)));
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string body;
  PutVarint(body, raw.size());
  const size_t head = body.size();
  body.resize(head + packed_size);
  if (compress2(reinterpret_cast<Bytef*>(body.data() + head), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return {};
  body.resize(head + packed_size);
  return body;
}

bool DecodeBody(std::string_view body, std::string_view key, const OddsSnapshot* previous, OddsSnapshot& s) {
  uint64_t raw_size = 0;
  if (!GetVarint(body, raw_size) || raw_size > kLargestBody * 4ull)
    return false;
  std::string raw(raw_size, '\0');
  uLongf unpacked = static_cast<uLongf>(raw_size);
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &unpacked, reinterpret_cast<const Bytef*>(body.data()),
                 static_cast<uLong>(body.size())) != Z_OK ||
      unpacked != raw_size || raw_size < kTimeLength + 2)
    return false;
  std::string_view in(raw);
  s.race_key = std::string(key);
  s.time = std::string(in.substr(0, kTimeLength));
  s.category = in[kTimeLength];
  s.registered = static_cast<unsigned char>(in[kTimeLength + 1]);
  in.remove_prefix(kTimeLength + 2);
  uint64_t value = 0;
  for (int type = kTansho; type <= kSanrentan; ++type) {
    if (!GetVarint(in, value))
      return false;
    s.vote_totals[static_cast<size_t>(type)] = Unzigzag(value);
  }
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

// Walks the whole frames of a day file; returns where they end. Each race's snapshots are decoded
// against the one before it, latest keeping the last per race, and each decoded one is handed to visit
// (all: every race is decoded, else only key's).
uint64_t Scan(std::string_view contents, std::string_view key, bool all,
              std::map<std::string, OddsSnapshot>& latest,
              const std::function<void(const OddsSnapshot&)>& visit = {}) {
  size_t at = 0;
  while (contents.size() - at >= kFrameHeader) {
    const char* head = contents.data() + at;
    if (!std::equal(kMagic, kMagic + 4, head))
      break;
    const uint32_t length = GetU32(head + 4);
    if (length > kLargestBody || contents.size() - at - kFrameHeader < length)
      break;
    const std::string frame_key(head + 12, kKeyLength);
    const std::string_view body(head + kFrameHeader, length);
    if (Crc(frame_key, body) != GetU32(head + 8))
      break;
    if (all || frame_key == key) {
      const auto previous = latest.find(frame_key);
      OddsSnapshot s;
      if (!DecodeBody(body, frame_key, previous != latest.end() ? &previous->second : nullptr, s))
        break;
      if (visit)
        visit(s);
      latest[frame_key] = std::move(s);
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
      latest_.clear();
      std::string contents(size, '\0');
      size_t read = 0;
      if (auto ec = file->ReadAt(0, contents, read))
        return ec;
      contents.resize(read);
      end = Scan(contents, snapshot.race_key, true, latest_);
    }
    // A torn frame from an append that was cut off: cut away, or the new frame would sit behind it.
    if (end < size) {
      if (auto ec = file->Truncate(end))
        return ec;
    }
    const auto previous = latest_.find(snapshot.race_key);
    const std::string body = EncodeBody(snapshot, previous != latest_.end() ? &previous->second : nullptr);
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
    latest_[snapshot.race_key] = snapshot;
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
    std::map<std::string, OddsSnapshot> latest;
    Scan(contents, race_key, all, latest, visit);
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
