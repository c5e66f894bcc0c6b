/*
 * Checks TOddsHistory, which appends odds snapshots to one file per day and reads them back for
 * one race or for a whole day. Snapshots are rebuilt from their step, so any test can recompute
 * what it wrote. Cases cover interleaved races, two writers, torn and crashed appends, failed
 * writes, the precision and size of long odds, hand-written frames of two earlier formats, and
 * malformed keys. Append, Read and ReadDay return a std::error_code that is empty on success,
 * which is why ASSERT_FALSE wraps them.
 */
#include "race/OddsHistory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/FileSystem.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::TempDir;
using Op = FaultInjectingFileSystem::Op;

// Both keys share their first eight digits, so they land in the same day file.
constexpr char kRaceA[] = "202403090601";
constexpr char kRaceB[] = "202403090602";

// A snapshot of a small field whose odds all move with step (the cells differ from one step to the next).
OddsSnapshot Snapshot(const std::string& key, int step, int registered = 6) {
  OddsSnapshot s;
  s.race_key = key;
  // Step 0 gives "09:10" and step 4 gives "09:14".
  s.time = "09:" + std::to_string(10 + step);
  // Steps below 5 use category '1' and later ones use '4'.
  s.category = step < 5 ? '1' : '4';
  s.registered = registered;
  for (int type = kTansho; type <= kSanrentan; ++type) {
    // With step 2, for example, a type's total is 1000 * type + 74.
    s.vote_totals[static_cast<size_t>(type)] = 1000 * type + step * 37;
    int i = 0;
    // i counts combinations across the whole table; Fukusho and Wide get three cells per
    // combination.
    ForEachOddsCombination(type, registered, [&](int, int, int) {
      const int copies = type == kFukusho || type == kWide ? 3 : 1;
      // Every seventh cell (i % 7 == 3) is 0, meaning no odds. A third of the other cells keep
      // their value while the rest fall by 1 or 2 per step, which stays above zero for the steps
      // used here.
      for (int k = 0; k < copies; ++k)
        s.cells[static_cast<size_t>(type)].push_back(
            i % 7 == 3 ? 0 : 15 + (i * 31 + type) % 9000 - step * (i % 3));
      ++i;
    });
  }
  return s;
}

// Odds below 200.0 come back exactly, longer ones within half a thousandth; "none" stays none.
bool WithinStoredPrecision(int32_t got, int32_t want) {
  // Below 2000 tenths, or when the result is none, the match must be exact. Otherwise the error
  // may be up to want / 2000: for 12345 a difference of 6 passes (12000 <= 12345) and 7 fails
  // (14000).
  if (want < 2000 || got <= 0)
    return got == want;
  return std::abs(got - want) * 2000 <= want;
}

// All fields except the cells must match exactly. The ASSERT on table sizes returns from this
// helper before any out-of-range index.
void ExpectSame(const OddsSnapshot& got, const OddsSnapshot& want) {
  EXPECT_EQ(got.race_key, want.race_key);
  EXPECT_EQ(got.time, want.time);
  EXPECT_EQ(got.category, want.category);
  EXPECT_EQ(got.registered, want.registered);
  EXPECT_EQ(got.vote_totals, want.vote_totals);
  for (int type = kTansho; type <= kSanrentan; ++type) {
    const auto& got_cells = got.cells[static_cast<size_t>(type)];
    const auto& want_cells = want.cells[static_cast<size_t>(type)];
    ASSERT_EQ(got_cells.size(), want_cells.size()) << "type " << type;
    for (size_t i = 0; i < got_cells.size(); ++i)
      EXPECT_PRED2(WithinStoredPrecision, got_cells[i], want_cells[i]) << "type " << type << " cell " << i;
  }
}

class OddsHistoryTest : public ::testing::Test {
 protected:
  // A new object on each call reads from disk, not from anything an appending object keeps in
  // memory.
  std::vector<OddsSnapshot> ReadBack(const std::string& key) {
    TOddsHistory history(DefaultFileSystem(), dir_.Path("Data"));
    std::vector<OddsSnapshot> snapshots;
    EXPECT_FALSE(history.Read(key, snapshots));
    return snapshots;
  }
  std::string Path() { return TOddsHistory(DefaultFileSystem(), dir_.Path("Data")).DayPath(kRaceA); }

  TempDir dir_;
};

TEST_F(OddsHistoryTest, SnapshotsOfInterleavedRacesReadBackExactly) {
  TOddsHistory history(DefaultFileSystem(), dir_.Path("Data"));
  // The key 202403090601 names the year 2024 and the day 0309.
  EXPECT_EQ(history.DayPath(kRaceA), dir_.Path("Data") + "/OH/2024/0309.DAT");
  std::vector<OddsSnapshot> a, b;
  for (int step = 0; step < 4; ++step) {
    a.push_back(Snapshot(kRaceA, step));
    b.push_back(Snapshot(kRaceB, step, 9));
  }
  // A field that grows (a late entry): its tables change size, so no difference to the one before.
  a.push_back(Snapshot(kRaceA, 4, 7));
  b.push_back(Snapshot(kRaceB, 4, 9));
  // Appending A and B in turn interleaves the two races' frames in one file.
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_FALSE(history.Append(a[i]));
    ASSERT_FALSE(history.Append(b[i]));
  }
  for (const auto& [key, wanted] : {std::pair{kRaceA, &a}, std::pair{kRaceB, &b}}) {
    const std::vector<OddsSnapshot> got = ReadBack(key);
    ASSERT_EQ(got.size(), wanted->size());
    for (size_t i = 0; i < got.size(); ++i)
      ExpectSame(got[i], (*wanted)[i]);
  }
  // An unknown race in an existing file and a day with no file both read as empty with no error.
  EXPECT_TRUE(ReadBack("202403090603").empty());
  EXPECT_TRUE(ReadBack("202403100601").empty());  // no file that day
}

TEST_F(OddsHistoryTest, ADayIsReadOnceForAllItsRacesInTheOrderAppended) {
  TOddsHistory history(DefaultFileSystem(), dir_.Path("Data"));
  std::vector<OddsSnapshot> appended;
  for (int step = 0; step < 3; ++step) {
    appended.push_back(Snapshot(kRaceA, step));
    appended.push_back(Snapshot(kRaceB, step, 9));
  }
  for (const OddsSnapshot& s : appended)
    ASSERT_FALSE(history.Append(s));
  std::vector<OddsSnapshot> visited;
  // Any race of the day names the file.
  ASSERT_FALSE(history.ReadDay("202403090612", [&](const OddsSnapshot& s) { visited.push_back(s); }));
  // ReadDay visits all six snapshots in append order across both races, although 202403090612
  // itself was never appended.
  ASSERT_EQ(visited.size(), appended.size());
  for (size_t i = 0; i < visited.size(); ++i)
    ExpectSame(visited[i], appended[i]);
  visited.clear();
  // A day without a file is no error and calls the visitor zero times.
  EXPECT_FALSE(history.ReadDay("202403100601", [&](const OddsSnapshot& s) { visited.push_back(s); }));
  EXPECT_TRUE(visited.empty());
}

TEST_F(OddsHistoryTest, AppendsOfTwoProgramsOnOneDayFileInterleave) {
  // Each object keeps what it wrote last; a file another one wrote to since is read again.
  TOddsHistory desktop(DefaultFileSystem(), dir_.Path("Data"));
  TOddsHistory command_line(DefaultFileSystem(), dir_.Path("Data"));
  // Every switch of writer means that the object appending must cope with a file another object
  // has grown since its own last write.
  TOddsHistory* order[] = {&desktop, &command_line, &command_line, &desktop, &desktop};
  for (int step = 0; step < 5; ++step)
    ASSERT_FALSE(order[step]->Append(Snapshot(kRaceA, step)));
  const std::vector<OddsSnapshot> got = ReadBack(kRaceA);
  ASSERT_EQ(got.size(), 5u);
  for (int step = 0; step < 5; ++step)
    ExpectSame(got[static_cast<size_t>(step)], Snapshot(kRaceA, step));
}

TEST_F(OddsHistoryTest, TornLastFrameIsSkippedAndCutAwayByTheNextAppend) {
  // The bytes of one frame, to cut short.
  std::string frame;
  {
    // A lone Append in a scratch folder makes the whole file exactly one frame's bytes.
    TempDir other;
    TOddsHistory scratch(DefaultFileSystem(), other.Path("Data"));
    ASSERT_FALSE(scratch.Append(Snapshot(kRaceA, 2)));
    ASSERT_FALSE(ReadWholeFile(DefaultFileSystem(), scratch.DayPath(kRaceA), frame));
  }
  ASSERT_GT(frame.size(), 40u);
  // Cuts range from one byte to one byte short of the whole frame, so each leaves an incomplete
  // frame.
  const size_t cuts[] = {1, 11, 23, 24, 25, frame.size() / 2, frame.size() - 1};
  for (size_t cut : cuts) {
    TempDir dir;
    TOddsHistory history(DefaultFileSystem(), dir.Path("Data"));
    ASSERT_FALSE(history.Append(Snapshot(kRaceA, 0)));
    ASSERT_FALSE(history.Append(Snapshot(kRaceA, 1)));
    std::unique_ptr<IFile> file;
    ASSERT_FALSE(DefaultFileSystem().Open(history.DayPath(kRaceA), OpenMode::kReadWrite, file));
    // The partial frame is appended straight through the file API, as a write interrupted midway
    // would leave it.
    ASSERT_FALSE(file->Append(std::string_view(frame).substr(0, cut)));
    file.reset();

    std::vector<OddsSnapshot> got;
    // Read skips the torn tail and returns only the two intact snapshots.
    ASSERT_FALSE(history.Read(kRaceA, got));
    ASSERT_EQ(got.size(), 2u) << "cut " << cut;
    // The next Append must drop the torn bytes; otherwise its frame would follow garbage and not
    // read back as the third snapshot.
    ASSERT_FALSE(history.Append(Snapshot(kRaceA, 3)));
    ASSERT_FALSE(history.Read(kRaceA, got));
    ASSERT_EQ(got.size(), 3u) << "cut " << cut;
    ExpectSame(got[1], Snapshot(kRaceA, 1));
    ExpectSame(got[2], Snapshot(kRaceA, 3));
  }
}

TEST_F(OddsHistoryTest, AKillAtEachWriteStepLosesAtMostThatSnapshot) {
  bool completed = false;
  // The crash point moves forward until an Append completes untouched; 20 bounds the loop, and
  // completed must end true so that a full append was reached.
  for (int crash_point = 0; !completed && crash_point < 20; ++crash_point) {
    TempDir dir;
    TOddsHistory clean(DefaultFileSystem(), dir.Path("Data"));
    ASSERT_FALSE(clean.Append(Snapshot(kRaceA, 0)));
    ASSERT_FALSE(clean.Append(Snapshot(kRaceB, 0)));

    FaultInjectingFileSystem faulty(DefaultFileSystem());
    faulty.CrashAfter(crash_point);
    TOddsHistory dying(faulty, dir.Path("Data"));
    const std::error_code ec = dying.Append(Snapshot(kRaceA, 1));
    completed = !ec && !faulty.crashed();
    // After the attempt, data that was never synced is discarded before the file is read with the
    // real file system.
    faulty.DropUnsyncedData();

    std::vector<OddsSnapshot> got;
    ASSERT_FALSE(clean.Read(kRaceA, got));
    // The kill may lose the new snapshot but nothing else, and if Append reported success the
    // snapshot must be there.
    ASSERT_TRUE(got.size() == 1 || got.size() == 2) << crash_point;
    if (!ec) {
      EXPECT_EQ(got.size(), 2u) << crash_point;
    }
    ExpectSame(got[0], Snapshot(kRaceA, 0));
    // The next run appends on top of whatever the kill left.
    ASSERT_FALSE(clean.Append(Snapshot(kRaceA, 2)));
    ASSERT_FALSE(clean.Read(kRaceA, got));
    ExpectSame(got.back(), Snapshot(kRaceA, 2));
    // Race B's single snapshot must survive every crash point.
    ASSERT_FALSE(clean.Read(kRaceB, got));
    ASSERT_EQ(got.size(), 1u);
    ExpectSame(got[0], Snapshot(kRaceB, 0));
  }
  EXPECT_TRUE(completed);
}

TEST_F(OddsHistoryTest, FailedWritesAndSyncsReportAndKeepEarlierSnapshots) {
  const struct {
    Op op;
    int error;
  } cases[] = {{Op::kWrite, ENOSPC}, {Op::kSync, EIO}};
  for (const auto& c : cases) {
    TempDir dir;
    TOddsHistory clean(DefaultFileSystem(), dir.Path("Data"));
    ASSERT_FALSE(clean.Append(Snapshot(kRaceA, 0)));
    FaultInjectingFileSystem faulty(DefaultFileSystem());
    // The failure is sticky, so any retry inside Append fails too; the returned code must be the
    // injected errno in the generic category.
    faulty.FailNth(c.op, 1, c.error, /*sticky=*/true);
    EXPECT_EQ(TOddsHistory(faulty, dir.Path("Data")).Append(Snapshot(kRaceA, 1)),
              std::error_code(c.error, std::generic_category()));
    std::vector<OddsSnapshot> got;
    ASSERT_FALSE(clean.Read(kRaceA, got));
    // The snapshot appended before the failure must still read back.
    ASSERT_GE(got.size(), 1u);
    ExpectSame(got[0], Snapshot(kRaceA, 0));
  }
}

TEST_F(OddsHistoryTest, AMorningOfSmoothlyMovingOddsReadsBackWithinItsPrecisionAndStaysSmall) {
  // Odds that drift by a ratio per snapshot (long prices lengthen, short ones shorten), rounded to tenths as
  // announced, with cells that come and go: what every snapshot reads back and what it costs.
  const struct {
    int32_t start;
    double ratio;
  } cells[] = {{14, 0.999},    {35, 1.0},      {199, 1.0005},   {1999, 1.002}, {2001, 0.998},
               {12345, 1.004}, {987654, 1.01}, {9999999, 0.99}, {0, 1.0}};
  constexpr int kSnapshots = 60;
  TOddsHistory history(DefaultFileSystem(), dir_.Path("Data"));
  std::vector<OddsSnapshot> wanted;
  for (int step = 0; step < kSnapshots; ++step) {
    OddsSnapshot s;
    s.race_key = kRaceA;
    // Times wrap after 50 steps, so later snapshots repeat earlier times; they are still expected
    // back in append order.
    s.time = "10:" + std::to_string(10 + step % 50);
    s.category = '1';
    s.registered = 4;
    s.vote_totals[kTansho] = 1000 + step * 10;
    // Each snapshot holds 200 × 9 = 1800 trifecta cells; copy % 3 shifts the exponent so that
    // neighbouring copies differ.
    for (int copy = 0; copy < 200; ++copy) {
      for (const auto& c : cells) {
        // The 12345 cell is none at steps 5, 22, 39 and 56.
        const bool gone = c.start == 12345 && step % 17 == 5;  // a cell without odds for a moment
        s.cells[kSanrentan].push_back(
            gone ? 0 : static_cast<int32_t>(std::floor(c.start * std::pow(c.ratio, step + copy % 3))));
      }
    }
    ASSERT_FALSE(history.Append(s));
    wanted.push_back(std::move(s));
  }
  const std::vector<OddsSnapshot> got = ReadBack(kRaceA);
  ASSERT_EQ(got.size(), wanted.size());
  for (size_t i = 0; i < got.size(); ++i)
    ExpectSame(got[i], wanted[i]);
  // The cells of a snapshot after the first few cost well under a byte each.
  uint64_t size = 0;
  ASSERT_FALSE(DefaultFileSystem().FileSize(Path(), size));
  // The bound is 1800 × 60 / 2 = 54000 bytes: on average under half a byte per cell, counting
  // frame overhead and the first snapshot.
  EXPECT_LT(size, 1800u * kSnapshots / 2);
}

// Seven bits per byte, low bits first, with the high bit set while more bytes follow; 300 becomes
// 0xAC 0x02.
void Varint(std::string& out, uint64_t v) {
  for (; v >= 0x80; v >>= 7)
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
  out.push_back(static_cast<char>(v));
}
// Maps 0, -1, 1, -2 to 0, 1, 2, 3, so small negative differences stay short; v >> 63 is all ones
// for a negative v.
uint64_t Zigzag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}

// A frame of the earlier formats around raw, its deflated body, written here byte by byte.
std::string DeflatedFrame(const char* magic, const std::string& key, const std::string& raw) {
  // The body is the raw length as a varint followed by zlib's compress output, trimmed to its
  // actual size.
  std::string body;
  Varint(body, raw.size());
  uLongf packed = compressBound(static_cast<uLong>(raw.size()));
  std::string zipped(packed, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(zipped.data()), &packed,
                     reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size())),
            Z_OK);
  body += zipped.substr(0, packed);
  auto u32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  // The CRC-32 covers the key and then the body, but not the magic or the size field.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(key.data()), static_cast<uInt>(key.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  // Layout: magic, little-endian body size, little-endian CRC, key, body.
  std::string frame = magic;
  u32(frame, static_cast<uint32_t>(body.size()));
  u32(frame, static_cast<uint32_t>(crc));
  return frame + key + body;
}

// A day file of the first releases: frames "ODH1" whose cells are plain differences to the race's
// snapshot before.
std::string FirstFormatFrame(const OddsSnapshot& s, const OddsSnapshot* before) {
  // The registered count is written as a single byte.
  std::string raw = s.time + s.category + static_cast<char>(s.registered);
  for (int type = kTansho; type <= kSanrentan; ++type)
    Varint(raw, Zigzag(s.vote_totals[static_cast<size_t>(type)]));
  for (int type = kTansho; type <= kSanrentan; ++type) {
    const auto& cells = s.cells[static_cast<size_t>(type)];
    Varint(raw, cells.size());
    // Each cell is the zigzag of its difference to before's cell at the same index, or to 0 in a
    // race's first frame; before must have tables of the same size.
    for (size_t i = 0; i < cells.size(); ++i)
      Varint(raw, Zigzag(cells[i] - (before != nullptr ? before->cells[static_cast<size_t>(type)][i] : 0)));
  }
  return DeflatedFrame("ODH1", s.race_key, raw);
}

// Frames "ODH2" of the second format: vote totals as differences to the snapshot before, then per table
// a mark "unchanged" (0) or "predicted" (1) and each cell's code. A race's first table has no prediction:
// its codes are 2 + the zigzag of the odds in tenths (0: none). unchanged: every table is before's.
std::string SecondFormatFrame(const OddsSnapshot& s, const OddsSnapshot* before) {
  std::string raw = s.time + s.category + static_cast<char>(s.registered);
  for (int type = kTansho; type <= kSanrentan; ++type) {
    const auto at = static_cast<size_t>(type);
    Varint(raw, Zigzag(s.vote_totals[at] - (before != nullptr ? before->vote_totals[at] : 0)));
  }
  for (int type = kTansho; type <= kSanrentan; ++type) {
    const auto& cells = s.cells[static_cast<size_t>(type)];
    Varint(raw, cells.size());
    // With before the table is marked unchanged and carries no codes; only a first frame writes
    // codes.
    raw.push_back(before != nullptr ? 0 : 1);
    if (before != nullptr)
      continue;
    // Odds of 15 tenths give 30 + 2 = 32; none gives 0.
    for (int32_t odds : cells)
      Varint(raw, odds == 0 ? 0 : Zigzag(odds) + 2);
  }
  return DeflatedFrame("ODH2", s.race_key, raw);
}

TEST_F(OddsHistoryTest, DayFilesOfTheEarlierFormatsAreReadAndAppendedTo) {
  const OddsSnapshot first = Snapshot(kRaceA, 0), other = Snapshot(kRaceB, 0);
  // The second format's frame after the first: every table unchanged, the totals and the time moved.
  OddsSnapshot unchanged = first;
  // Only the time and the Umaren total differ from first, which is what "unchanged" tables with
  // moved totals encode.
  unchanged.time = "09:12";
  unchanged.vote_totals[kUmaren] += 500;
  const struct {
    const char* format;
    std::string (*frame)(const OddsSnapshot&, const OddsSnapshot*);
    OddsSnapshot second;
  } cases[] = {{"ODH1", FirstFormatFrame, Snapshot(kRaceA, 1)}, {"ODH2", SecondFormatFrame, unchanged}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // Each case rewrites the whole day file, and the fresh object then appends a current-format
    // frame after the old ones.
    ASSERT_FALSE(DefaultFileSystem().CreateDirectories(ParentPath(Path())));
    ASSERT_FALSE(
        WriteFileAtomically(DefaultFileSystem(), Path(),
                            c.frame(first, nullptr) + c.frame(other, nullptr) + c.frame(c.second, &first)));
    TOddsHistory history(DefaultFileSystem(), dir_.Path("Data"));
    ASSERT_FALSE(history.Append(Snapshot(kRaceA, 2)));
    // Race A reads two old frames and the new one, and race B keeps its single old frame.
    const std::vector<OddsSnapshot> got = ReadBack(kRaceA);
    ASSERT_EQ(got.size(), 3u);
    ExpectSame(got[0], first);
    ExpectSame(got[1], c.second);
    ExpectSame(got[2], Snapshot(kRaceA, 2));
    const std::vector<OddsSnapshot> b = ReadBack(kRaceB);
    ASSERT_EQ(b.size(), 1u);
    ExpectSame(b[0], other);
  }
}

TEST_F(OddsHistoryTest, KeysThatAreNotDigitsNameNoFile) {
  TOddsHistory history(DefaultFileSystem(), dir_.Path("Data"));
  // A letter, path characters, 11 digits and 13 digits each give an empty path and
  // invalid_argument.
  for (const char* key : {"2024030906a1", "../../etc/pa", "20240309060", "2024030906011"}) {
    EXPECT_EQ(history.DayPath(key), "") << key;
    OddsSnapshot s = Snapshot(kRaceA, 0);
    s.race_key = key;
    EXPECT_EQ(history.Append(s), std::make_error_code(std::errc::invalid_argument)) << key;
  }
  // No refused key may have created anything under Data.
  EXPECT_FALSE(DefaultFileSystem().Exists(dir_.Path("Data")));
}

}  // namespace
}  // namespace turfline
