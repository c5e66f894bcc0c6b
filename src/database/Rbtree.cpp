/*
 * Rewrites a file of fixed-length records in key order with one record per key. Each record's key
 * parts are packed into a 24-byte SortEntry so that a single memcmp orders them: descending parts
 * are stored as 0xFF minus each byte, and the unused tail is zeroed. The entries are sorted, with
 * the file index breaking ties. Each run of equal keys is then reduced by the subclass's Newer
 * rule and written in chunks through WriteFileAtomically. Subclasses supply only the record
 * length, the key parts and the replacement rule.
 */
#include "database/Rbtree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace turfline {

namespace {

// Turns memcmp's result into -1, 0 or 1.
int Sign(int value) {
  return (value > 0) - (value < 0);
}

// Byte comparison of one key part, ascending.
int ComparePart(const char* a, const char* b, records::Field part) {
  return Sign(std::memcmp(a + part.offset, b + part.offset, static_cast<size_t>(part.length)));
}

// Year, month-day, course (contiguous), then race number; meeting and day are not part of the key.
constexpr records::Field kDateAndCourse{records::common::kYear.offset, 10};
constexpr KeyPart kRaceKey[] = {{kDateAndCourse}, {records::common::kRaceNumber}};
// The date is inverted, so within one horse a later date sorts first.
constexpr KeyPart kByHorseKey[] = {{records::se::kRegistrationNumber},
                                   {records::common::kDate, true},  // newest race first
                                   {records::common::kCourse},
                                   {records::common::kRaceNumber}};
constexpr KeyPart kByRaceKey[] = {
    {kDateAndCourse}, {records::common::kRaceNumber}, {records::se::kRegistrationNumber}};
constexpr KeyPart kHorseKey[] = {{records::um::kRegistrationNumber}};

constexpr size_t kMaxKeyBytes = 24;

// A record's key as bytes that compare ascending with memcmp, and the record's place in its file.
struct SortEntry {
  unsigned char key[kMaxKeyBytes];
  uint32_t index;
};

// Records are written in chunks of about this size.
constexpr size_t kChunkBytes = 1 << 20;

}  // namespace

std::error_code TRbtree::Rewrite(IFileSystem& fs, const std::string& path) const {
  std::unique_ptr<IFile> file;
  if (auto ec = fs.Open(path, OpenMode::kRead, file))
    return ec;
  std::string_view bytes;
  if (auto ec = file->MapForReading(bytes))
    return ec;
  const size_t length = static_cast<size_t>(record_length_);
  // With a record length of 300, a 1000-byte file holds 3 records, and the last 100 bytes are
  // ignored.
  const size_t count = bytes.size() / length;  // a partial last record is ignored
  // Record positions are kept as uint32_t, so larger counts cannot be indexed.
  if (count > UINT32_MAX)
    return std::make_error_code(std::errc::file_too_large);
  size_t key_bytes = 0;
  for (const KeyPart& part : KeyParts())
    key_bytes += static_cast<size_t>(part.field.length);
  if (key_bytes > kMaxKeyBytes)
    return std::make_error_code(std::errc::invalid_argument);
  std::vector<SortEntry> entries(count);
  for (size_t i = 0; i < count; ++i) {
    const char* record = bytes.data() + i * length;
    SortEntry& entry = entries[i];
    size_t at = 0;
    for (const KeyPart& part : KeyParts()) {
      for (int b = 0; b < part.field.length; ++b) {
        const auto byte = static_cast<unsigned char>(record[part.field.offset + b]);
        // An inverted byte such as 0x32 becomes 0xCD, so higher values sort earlier.
        entry.key[at++] = part.descending ? static_cast<unsigned char>(0xFF - byte) : byte;
      }
    }
    // Every entry of a record type has the same key length, so the zero padding never changes the
    // order memcmp gives.
    std::memset(entry.key + at, 0, kMaxKeyBytes - at);
    entry.index = static_cast<uint32_t>(i);
  }
  // Equal keys stay in file order, so the replacement rule meets them as they were delivered.
  std::sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
    const int order = std::memcmp(a.key, b.key, kMaxKeyBytes);
    // Ties fall back to the file index, so this unstable sort behaves like a stable one.
    return order != 0 ? order < 0 : a.index < b.index;
  });
  const auto record_at = [&](const SortEntry& entry) { return bytes.data() + entry.index * length; };
  return WriteFileAtomically(fs, path, [&](IFile& out) {
    std::string chunk;
    chunk.reserve(kChunkBytes + length);
    for (size_t i = 0; i < count;) {
      // Of a run of equal keys, the record the load rule keeps.
      const char* kept = record_at(entries[i]);
      size_t next = i + 1;
      for (; next < count && std::memcmp(entries[next].key, entries[i].key, kMaxKeyBytes) == 0; ++next) {
        if (Newer(kept, record_at(entries[next])))
          kept = record_at(entries[next]);
      }
      chunk.append(kept, length);
      // The chunk can pass 1 MiB by at most one record, which the reserve above allows for, and is
      // flushed once it does.
      if (chunk.size() >= kChunkBytes) {
        if (auto ec = out.Append(chunk))
          return ec;
        chunk.clear();
      }
      i = next;
    }
    // Writes the records left over after the last full chunk.
    return chunk.empty() ? std::error_code{} : out.Append(chunk);
  });
}

// Only a strictly later creation date replaces, and the byte comparison orders fixed-width digit
// dates correctly.
bool NewerByCreationDate(const char* stored, const char* incoming) {
  return ComparePart(incoming, stored, records::common::kCreationDate) > 0;
}

// A stored local record is replaced by a central one, and a stored central record is never
// replaced by a local one; when both kinds agree, the creation date decides.
bool NewerByDataKind(const char* stored, const char* incoming) {
  const int kind = records::common::kDataKind.offset;
  const bool stored_local = stored[kind] == records::kind::kLocal;
  const bool incoming_local = incoming[kind] == records::kind::kLocal;
  if (stored_local != incoming_local)
    return stored_local;
  return NewerByCreationDate(stored, incoming);
}

TRbtreeRA::TRbtreeRA() : TRbtree(records::ra::kLength) {}

std::span<const KeyPart> TRbtreeRA::KeyParts() const {
  return kRaceKey;
}

TRbtreeSE::TRbtreeSE() : TRbtree(records::se::kLength) {}

std::span<const KeyPart> TRbtreeSE::KeyParts() const {
  return kByHorseKey;
}

TRbtreeSD::TRbtreeSD() : TRbtree(records::se::kLength) {}

std::span<const KeyPart> TRbtreeSD::KeyParts() const {
  return kByRaceKey;
}

std::span<const KeyPart> TRbtreeRaceKeyed::KeyParts() const {
  return kRaceKey;
}

TRbtreeHR::TRbtreeHR() : TRbtreeRaceKeyed(records::hr::kLength) {}
TRbtreeO1::TRbtreeO1() : TRbtreeRaceKeyed(records::o1::kLength) {}
TRbtreeO2::TRbtreeO2() : TRbtreeRaceKeyed(records::o2::kLength) {}
TRbtreeO3::TRbtreeO3() : TRbtreeRaceKeyed(records::o3::kLength) {}
TRbtreeO4::TRbtreeO4() : TRbtreeRaceKeyed(records::o4::kLength) {}
TRbtreeO5::TRbtreeO5() : TRbtreeRaceKeyed(records::o5::kLength) {}
TRbtreeO6::TRbtreeO6() : TRbtreeRaceKeyed(records::o6::kLength) {}

TRbtreeUM::TRbtreeUM() : TRbtree(records::um::kLength) {}

std::span<const KeyPart> TRbtreeUM::KeyParts() const {
  return kHorseKey;
}

}  // namespace turfline
