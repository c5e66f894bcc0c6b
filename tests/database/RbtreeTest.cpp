/*
 * Tests TRbtree rewrites, which fold records of a fixed-length file that share a key by a
 * replacement rule, and write the result back in ascending key order. RewriteFile writes the
 * contents, runs Rewrite, checks that no temporary file is left, and splits the result by the
 * tree's record length. Fixed cases pin each record type's key and rule. Randomized cases compare
 * against Expected, which models the same fold with std::map. A fault-injecting file system
 * crashes a rewrite after each write in turn to check that the file stays whole.
 */
#include "database/Rbtree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "database/RecordFormats.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using records::RecordBuilder;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Meeting and day default to 1; they are not part of the RA key, as the first test shows.
std::string Race(const char* type, char kind, const char* created, const char* date, int course, int race,
                 int meeting = 1, int day = 1) {
  RecordBuilder b(type);
  b.SetHeader(kind, created).SetRace(date, course, meeting, day, race);
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

std::string Runner(char kind, const char* created, const char* date, int course, int race, int horse,
                   const char* registration) {
  RecordBuilder b("SE");
  b.SetHeader(kind, created).SetRace(date, course, 1, 1, race).SetNumber(records::se::kHorseNumber, horse);
  b.Set(records::se::kRegistrationNumber, registration);
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

// Records of a file in order, as the rewrite leaves them.
std::vector<std::string> Split(const std::string& bytes, size_t length) {
  std::vector<std::string> out;
  for (size_t at = 0; at + length <= bytes.size(); at += length)
    out.push_back(bytes.substr(at, length));
  return out;
}

class RbtreeTest : public ::testing::Test {
 protected:
  std::vector<std::string> RewriteFile(TRbtree& tree, const std::string& contents) {
    const std::string path = dir_.Path("file.DAT");
    WriteFileBytes(path, contents);
    // Rewrite returns an error_code that is empty on success, so EXPECT_FALSE means it worked.
    EXPECT_FALSE(tree.Rewrite(DefaultFileSystem(), path));
    EXPECT_FALSE(DefaultFileSystem().Exists(TemporaryPathFor(path)));
    return Split(ReadFileBytes(path), static_cast<size_t>(tree.record_length()));
  }
  TempDir dir_;
};

TEST_F(RbtreeTest, KeepsTheNewestDeliveryOfEachRaceInKeyOrder) {
  const std::string first = Race("RA", '2', "20240301", "20240310", 6, 11);
  const std::string newest = Race("RA", '7', "20240311", "20240310", 6, 11, 2, 4);  // meeting/day differ
  const std::string older = Race("RA", '5', "20240305", "20240310", 6, 11);
  const std::string earlier_race = Race("RA", '7', "20240311", "20240310", 6, 1);
  const std::string other_course = Race("RA", '7', "20240311", "20240310", 5, 12);
  TRbtreeRA tree;
  // Three deliveries share date, course 6 and race 11. The '7' of 20240311 wins even though its
  // meeting and day differ. The output runs course 5 race 12, course 6 race 1, course 6 race 11,
  // and the trailing partial record is dropped.
  auto out = RewriteFile(tree, first + newest + older + earlier_race + other_course + "RA7partial");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], other_course);
  EXPECT_EQ(out[1], earlier_race);
  EXPECT_EQ(out[2], newest);
}

TEST_F(RbtreeTest, DataKindRuleComesBeforeTheCreationDate) {
  const struct {
    const char* name;
    char stored_kind;
    const char* stored_date;
    char incoming_kind;
    const char* incoming_date;
    bool replaced;
  } cases[] = {
      {"central replaces local even when older", 'A', "20240310", '2', "20240301", true},
      {"local never replaces central", '2', "20240301", 'A', "20240310", false},
      {"later date replaces", '2', "20240301", '7', "20240302", true},
      {"equal date keeps the stored record", '2', "20240301", '7', "20240301", false},
      {"two local records: the date decides", 'A', "20240301", 'A', "20240302", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stored = Race("RA", c.stored_kind, c.stored_date, "20240310", 30, 1);
    const std::string incoming = Race("RA", c.incoming_kind, c.incoming_date, "20240310", 30, 1);
    TRbtreeRA ra;
    auto out = RewriteFile(ra, stored + incoming);
    ASSERT_EQ(out.size(), 1u);
    // RA applies the data-kind rule first and the later creation date second; an equal date keeps
    // the stored record.
    EXPECT_EQ(out[0], c.replaced ? incoming : stored);
    // HR looks at the creation date only.
    TRbtreeHR hr;
    const std::string hr_stored = Race("HR", c.stored_kind, c.stored_date, "20240310", 30, 1);
    const std::string hr_incoming = Race("HR", c.incoming_kind, c.incoming_date, "20240310", 30, 1);
    out = RewriteFile(hr, hr_stored + hr_incoming);
    ASSERT_EQ(out.size(), 1u);
    // HR replaces only on a strictly later creation date, whatever the kinds.
    EXPECT_EQ(out[0], std::string(c.incoming_date) > c.stored_date ? hr_incoming : hr_stored);
  }
}

TEST_F(RbtreeTest, RunnersByHorseNewestFirstAndByRaceByRegistrationNumber) {
  const std::string old_run = Runner('7', "20230101", "20221225", 6, 11, 3, "2019100001");
  const std::string new_run = Runner('7', "20240101", "20231224", 6, 11, 5, "2019100001");
  const std::string other_horse = Runner('7', "20240101", "20231224", 6, 11, 1, "2019100002");
  const std::string first_horse = Runner('7', "20240101", "20231224", 6, 11, 9, "2018100009");
  const std::string all = old_run + other_horse + new_run + first_horse;

  TRbtreeSE se;
  // SE orders by registration number, then by newest race date first. That gives horse 2018100009,
  // then 2019100001's run of 20231224 before its run of 20221225, then 2019100002.
  EXPECT_EQ(RewriteFile(se, all), (std::vector<std::string>{first_horse, new_run, old_run, other_horse}));
  TRbtreeSD sd;
  // SD orders by race first, then by registration number within a race: the 20221225 run first,
  // then the three runs of 20231224.
  EXPECT_EQ(RewriteFile(sd, all), (std::vector<std::string>{old_run, first_horse, new_run, other_horse}));
}

TEST_F(RbtreeTest, EmptyFileGivesAnEmptyFileAndAMissingFileIsAnError) {
  TRbtreeO1 tree;
  // An empty file rewrites to an empty file with no error, while a missing file returns an error.
  EXPECT_TRUE(RewriteFile(tree, "").empty());
  EXPECT_EQ(ReadFileBytes(dir_.Path("file.DAT")), "");
  TRbtreeO1 other;
  EXPECT_TRUE(other.Rewrite(DefaultFileSystem(), dir_.Path("missing.DAT")));
}

std::string FieldOf(const std::string& record, records::Field field) {
  return record.substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.length));
}

// The key of a race-keyed record as std::map orders it: date, course, race number.
std::string RaceKey(const std::string& record) {
  return FieldOf(record, records::common::kDate) + FieldOf(record, records::common::kCourse) +
         FieldOf(record, records::common::kRaceNumber);
}

// Runners by horse, the newest race first: the date's digits are turned round so it sorts descending.
std::string ByHorseKey(const std::string& record) {
  std::string date = FieldOf(record, records::common::kDate);
  // Each digit becomes '9' minus itself, so 20231224 turns into 79768775. Later dates give smaller
  // strings and sort first in ascending order.
  for (char& digit : date)
    digit = static_cast<char>('9' - (digit - '0'));
  return FieldOf(record, records::se::kRegistrationNumber) + date +
         FieldOf(record, records::common::kCourse) + FieldOf(record, records::common::kRaceNumber);
}

std::string ByRaceKey(const std::string& record) {
  return RaceKey(record) + FieldOf(record, records::se::kRegistrationNumber);
}

std::string HorseKey(const std::string& record) {
  return FieldOf(record, records::um::kRegistrationNumber);
}

// What a rewrite must leave: the records of contents folded by key with the replacement rule, in
// ascending key order, a trailing partial record dropped.
std::string Expected(const std::string& contents, size_t length, std::string (*key)(const std::string&),
                     bool (*newer)(const char*, const char*)) {
  std::map<std::string, std::string> kept;
  for (const std::string& record : Split(contents, length)) {
    // emplace keeps the first record of each key; a later record replaces it only when newer is
    // true with the stored record first and the incoming one second.
    auto [at, inserted] = kept.emplace(key(record), record);
    if (!inserted && newer(at->second.data(), record.data()))
      at->second = record;
  }
  // Iterating the std::map gives ascending key order, the order a rewrite must write.
  std::string out;
  for (const auto& [k, record] : kept)
    out += record;
  return out;
}

// Races in ascending, descending and random order over a grid of sizes, with keys that repeat, against
// std::map.
TEST_F(RbtreeTest, RewriteMatchesAnOrderedMapOverManySizes) {
  // The fixed seed makes every run draw the same sequence.
  std::mt19937 random(7);
  const char* created[] = {"20240301", "20240311", "20240312"};
  for (int size : {0, 1, 2, 3, 7, 100, 1000, 3000}) {
    for (int order = 0; order < 3; ++order) {
      SCOPED_TRACE(::testing::Message() << "size " << size << " order " << order);
      std::string contents;
      for (int i = 0; i < size; ++i) {
        // Order 0 ascends from 0, order 1 descends from size to 1, and order 2 draws keys from 0
        // to size with repeats.
        const int key = order == 0 ? i : order == 1 ? size - i : static_cast<int>(random() % (size + 1));
        char date[32];  // room for any int, so the compiler sees no truncation
        // The key spreads into race 1+key%12, day 1+key/12%10, month 1+key/120%12 and course
        // 1+key/1440%10. For example, key 1453 gives race 2, date 20240102, course 2.
        std::snprintf(date, sizeof date, "2024%02d%02d", 1 + key / 120 % 12, 1 + key / 12 % 10);
        // Creation dates are drawn at random, so repeated keys exercise the replacement rule.
        contents += Race("RA", '7', created[random() % 3], date, 1 + key / 1440 % 10, 1 + key % 12);
      }
      TRbtreeRA tree;
      const std::string expected = Expected(contents, records::ra::kLength, RaceKey, NewerByDataKind);
      EXPECT_EQ(RewriteFile(tree, contents), Split(expected, records::ra::kLength));
    }
  }
}

// For every record type, repeated keys of every data kind and creation date in random order against
// std::map.
TEST_F(RbtreeTest, RewriteMatchesAnOrderedMapForEveryRecordType) {
  std::mt19937 random(11);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char kinds[] = {'1', '2', '7', 'A', '9'};
  const char* created[] = {"20240301", "20240311", "20240312"};
  const char* dates[] = {"20230105", "20240310", "20240317"};
  const char* horses[] = {"2019100001", "2019100002", "2020100003"};
  const struct {
    const char* type;
    std::unique_ptr<TRbtree> (*make)();
    std::string (*key)(const std::string&);
    bool (*newer)(const char*, const char*);
  } cases[] = {
      {"RA", [] { return std::unique_ptr<TRbtree>(new TRbtreeRA); }, RaceKey, NewerByDataKind},
      {"SE", [] { return std::unique_ptr<TRbtree>(new TRbtreeSE); }, ByHorseKey, NewerByDataKind},
      {"SD", [] { return std::unique_ptr<TRbtree>(new TRbtreeSD); }, ByRaceKey, NewerByDataKind},
      {"HR", [] { return std::unique_ptr<TRbtree>(new TRbtreeHR); }, RaceKey, NewerByCreationDate},
      {"O1", [] { return std::unique_ptr<TRbtree>(new TRbtreeO1); }, RaceKey, NewerByCreationDate},
      {"O6", [] { return std::unique_ptr<TRbtree>(new TRbtreeO6); }, RaceKey, NewerByCreationDate},
      {"UM", [] { return std::unique_ptr<TRbtree>(new TRbtreeUM); }, HorseKey, NewerByCreationDate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // SD trees are fed SE records, the same bytes ordered by race.
    const std::string type = std::string_view(c.type) == "SD" ? "SE" : c.type;
    std::string contents;
    for (int i = 0; i < 150; ++i) {
      RecordBuilder b(type);
      b.SetHeader(kinds[pick(5)], created[pick(3)]).SetRace(dates[pick(3)], 5 + pick(2), 1, 1, 1 + pick(3));
      if (type == "SE")
        b.Set(records::se::kRegistrationNumber, horses[pick(3)]).SetNumber(records::se::kHorseNumber, i % 18);
      if (type == "UM")
        b.Set(records::um::kRegistrationNumber, horses[pick(3)]).Set({30, 4}, std::to_string(1000 + i));
      ASSERT_TRUE(b.ok());
      contents += b.bytes();
    }
    const auto tree = c.make();
    const size_t length = static_cast<size_t>(tree->record_length());
    const std::string expected = Expected(contents, length, c.key, c.newer);
    // A trailing partial record is appended, and the rewrite must drop it.
    EXPECT_EQ(RewriteFile(*tree, contents + "partial"), Split(expected, length));
    EXPECT_LT(expected.size(), contents.size());  // repeated keys were folded
  }
}

// A crash after any write of a rewrite leaves the old file or the new one, never a mix or nothing.
TEST_F(RbtreeTest, CrashAtAnyPointLeavesTheOldOrTheNewFile) {
  const std::string path = dir_.Path("RA.DAT");
  std::string old_contents;
  // The old contents run from race 12 down to 1 and the rewrite sorts them from 1 up to 12, so a
  // half-written file would match neither.
  for (int race = 12; race >= 1; --race)
    old_contents += Race("RA", '7', "20240311", "20240310", 6, race);
  std::string new_contents;
  for (int race = 1; race <= 12; ++race)
    new_contents += Race("RA", '7', "20240311", "20240310", 6, race);

  // crash_at grows by one each round until a rewrite finishes without crashing, and the bound of
  // 20 stops the loop if that never happens.
  for (int crash_at = 0;; ++crash_at) {
    SCOPED_TRACE(crash_at);
    WriteFileBytes(path, old_contents);
    FaultInjectingFileSystem fs(DefaultFileSystem());
    fs.CrashAfter(crash_at);
    TRbtreeRA tree;
    std::error_code ec = tree.Rewrite(fs, path);
    const bool crashed = fs.crashed();
    // Dropping unsynced data models a power loss, so only synced writes count toward the contents
    // read back.
    fs.DropUnsyncedData();
    const std::string after = ReadFileBytes(path);
    EXPECT_TRUE(after == old_contents || after == new_contents);
    if (!crashed) {
      EXPECT_FALSE(ec);
      EXPECT_EQ(after, new_contents);
      break;
    }
    EXPECT_TRUE(ec);
    ASSERT_LT(crash_at, 20);
  }
}

}  // namespace
}  // namespace turfline
