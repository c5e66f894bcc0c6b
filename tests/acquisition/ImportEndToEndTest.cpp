// Imports of generated feeds through the real link, reflector, sorter and index builder: the set-up kind
// followed by updates equals updates alone, and a crash at any moment never makes the database lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "database/RecordFormats.h"
#include "feedgen/FeedGenerator.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ForwardingFileSystem.h"
#include "foundation/ResultCodes.h"
#include "platform/FileDataLink.h"
#include "support/TempDir.h"
#include "workstation/LinkStack.h"

namespace turfline {
namespace {

namespace rf = records;

class QuietSink final : public IImportSink {
 public:
  void AddLog(std::string_view line) override { log.emplace_back(line); }
  void SetStatus(int, std::string_view) override {}
  void SetDownloadBar(int64_t, int64_t) override {}
  void SetReadBar(int64_t, int64_t) override {}
  void ClearCounts() override {}
  void Sleep(int) override {}
  std::vector<std::string> log;
};

// One program folder with the link stack of one racing kind, assembled as the program does, over a chosen
// file system (the link's own cache stays on the real one).
struct Workstation {
  Workstation(const std::string& home, IFileSystem& fs, const std::string& feed, bool local)
      : clock(DateTime{2024, 3, 20, 10, 0, 0}),
        log(JoinPath(home, "Log"), false, DefaultFileSystem(), clock, dialogs),
        config(home, TConfig::Services{fs, clock, dialogs}),
        reader(home, fs, log, config),
        builder(reader) {
    log.SetShowDialogs(false);
    config.LoadSettings();
    reader.OpenAll();
    stack = std::make_unique<TLinkStack>(
        local,
        std::make_unique<TFileDataLink>(
            DefaultFileSystem(),
            DataLinkSettings{feed, JoinPath(home, local ? "LinkLocal" : "LinkCentral"), "0420"}),
        LinkStackServices{config, log, dialogs, fs, reader, sink, {}});
    driver = &stack->driver();
    choices = driver->FormCreate(0);
    choices.not_get_odds = false;
  }
  ~Workstation() {
    stack.reset();
    reader.CloseAll();
  }

  int Run(ShoriKubun kind) {
    choices.kind = kind;
    choices.start_year = "2024";
    choices.start_month = "2";
    return driver->RunImport(choices);
  }

  FixedClock clock;
  RecordingUserDialogs dialogs;
  TErrorLog log;
  TConfig config;
  TReadStructure reader;
  TMakeIndex builder;  // the index rebuild's own
  QuietSink sink;
  std::unique_ptr<TLinkStack> stack;
  TImportDriver* driver = nullptr;
  ImportChoices choices;
};

// Every key found through an index with the record it reads, and every odds record by day file and race.
// Problems: an index line whose record is missing or has another key, a key with two lines, an odds day
// file out of order.
struct Snapshot {
  std::map<std::string, std::string> records;
  std::vector<std::string> problems;
};

// SE.IDX's lines followed by the delta's lines that count, as the reader loads them: whole lines ending
// in CR LF, the last one of a runner, none of a runner SE.IDX already has.
// An index's lines and its delta's, as lookups see them: a delta line counts unless the index has its
// entry, and of an entry's delta lines the last one counts.
std::string WithDelta(const std::string& index, const std::string& delta, size_t length,
                      std::string (*entry)(const std::string& line)) {
  std::set<std::string> indexed;
  for (size_t at = 0; at + length <= index.size(); at += length)
    indexed.insert(entry(index.substr(at, length)));
  std::map<std::string, std::string> latest;
  for (size_t at = 0; at + length <= delta.size(); at += length) {
    const std::string line = delta.substr(at, length);
    if (line.substr(length - 2) == "\r\n" && !indexed.count(entry(line)))
      latest[entry(line)] = line;
  }
  std::string lines = index.substr(0, index.size() - index.size() % length);
  for (const auto& [key, line] : latest)
    lines += line;
  return lines;
}

Snapshot TakeSnapshot(const std::string& home) {
  Snapshot shot;
  const std::string data = JoinPath(home, "Data");
  auto read = [&](const std::string& relative) {
    std::string bytes;
    ReadWholeFile(DefaultFileSystem(), JoinPath(data, relative), bytes);
    return bytes;
  };
  struct Index {
    const char* name;
    const char* path;
    int line;
    int key;
    int record_length;
  } const indexes[] = {{"RA", "RA/RA.IDX", 22, 12, rf::ra::kLength},
                       {"HR", "HR/HR.IDX", 22, 12, rf::hr::kLength},
                       {"UM", "UM/UM.IDX", 20, 10, rf::um::kLength},
                       {"SE", "SE/SE.IDX", 37, 24, rf::se::kLength},
                       {"SD", "SD/SD.IDX", 37, 24, rf::se::kLength}};
  std::map<std::string, std::string> files;
  for (const Index& index : indexes) {
    const std::string name = index.name;
    const std::string lines =
        name == "SE"
            ? WithDelta(read(index.path), read("SE/SEDelta.IDX"), 37,
                        [](const std::string& line) { return line.substr(0, 22) + line.substr(24, 3); })
        : name == "UM" ? WithDelta(read(index.path), read("UM/UMDelta.IDX"), 20,
                                   [](const std::string& line) { return line.substr(0, 10); })
                       : read(index.path);
    for (size_t at = 0; at + static_cast<size_t>(index.line) <= lines.size();
         at += static_cast<size_t>(index.line)) {
      const std::string line = lines.substr(at, static_cast<size_t>(index.line));
      const std::string key = line.substr(0, static_cast<size_t>(index.key));
      std::string file = index.path;
      file = file.substr(0, 3) + (index.line == 37 ? line.substr(24, 3) : std::string(index.name)) + ".DAT";
      if (!files.count(file))
        files[file] = read(file);
      const int64_t number = std::stoll(line.substr(static_cast<size_t>(index.line) - 10, 8));
      const std::string record =
          files[file].substr(std::min(files[file].size(), static_cast<size_t>(number) * index.record_length),
                             static_cast<size_t>(index.record_length));
      const rf::RecordView view(record);
      std::string record_key;
      if (record.size() == static_cast<size_t>(index.record_length)) {
        if (index.line == 22)
          record_key = std::string(view.MakeRaceKey().view());
        else if (index.line == 20)
          record_key = std::string(view.Text(rf::um::kRegistrationNumber));
        else
          record_key = std::string(index.name == std::string("SE") ? view.MakeByHorseKey().view()
                                                                   : view.MakeByRaceKey().view());
      }
      if (record_key != key)
        shot.problems.push_back(std::string(index.name) + " line " + key + " reads " + record_key);
      // One line per runner, whatever its horse number.
      std::string match = key;
      if (index.line == 37)
        match.erase(index.name == std::string("SE") ? 22 : 12, 2);
      if (!shot.records.emplace(std::string(index.name) + match, record).second)
        shot.problems.push_back(std::string(index.name) + " key " + key + " has two lines");
    }
  }
  for (int type = 1; type <= 6; ++type) {
    const std::string folder = "O" + std::to_string(type);
    const int length = rf::RecordLength(folder);
    std::vector<DirectoryEntry> years;
    DefaultFileSystem().List(JoinPath(data, folder), years);
    for (const auto& year : years) {
      std::vector<DirectoryEntry> days;
      DefaultFileSystem().List(JoinPath(JoinPath(data, folder), year.name), days);
      for (const auto& day : days) {
        const std::string relative = folder + "/" + year.name + "/" + day.name;
        if (day.name.find(".DAT") == std::string::npos || day.name.size() != 8)
          continue;
        const std::string bytes = read(relative);
        std::string previous;
        for (size_t at = 0; at + static_cast<size_t>(length) <= bytes.size();
             at += static_cast<size_t>(length)) {
          const std::string record = bytes.substr(at, static_cast<size_t>(length));
          const std::string key(rf::RecordView(record).MakeRaceKey().view());
          if (key <= previous)
            shot.problems.push_back(relative + " out of order at " + key);
          previous = key;
          shot.records[relative + key] = record;
        }
      }
    }
  }
  return shot;
}

feedgen::FeedOptions SmallFeed(const std::string& out) {
  feedgen::FeedOptions options;
  options.out = out;
  options.from = DateTime{2024, 3, 1, 0, 0, 0};
  options.days = 4;
  options.seed = 11;
  options.central_meetings = 1;
  options.local_meetings = 1;
  options.races = 3;
  options.recent_days = 4;
  return options;
}

void Generate(feedgen::FeedOptions options) {
  feedgen::FeedStats stats;
  std::string error;
  ASSERT_EQ(feedgen::GenerateFeed(DefaultFileSystem(), options, stats, error), 0) << error;
}

// Records equal, or (where the set-up sort and the update rules differ on purpose) a different delivery
// of the same creation date.
void ExpectSameDatabase(const Snapshot& expected, const Snapshot& actual) {
  EXPECT_TRUE(expected.problems.empty()) << expected.problems.front();
  EXPECT_TRUE(actual.problems.empty()) << actual.problems.front();
  ASSERT_EQ(expected.records.size(), actual.records.size());
  for (const auto& [key, record] : expected.records) {
    auto it = actual.records.find(key);
    ASSERT_NE(it, actual.records.end()) << key;
    if (it->second != record) {
      EXPECT_EQ(it->second.substr(3, 8), record.substr(3, 8)) << key;
    }
  }
}

TEST(ImportEndToEndTest, SetupThenUpdatesEqualsUpdatesAlone) {
  testing::TempDir dir;
  feedgen::FeedOptions early = SmallFeed(dir.Path("early"));
  early.now = DateTime{2024, 3, 2, 18, 0, 0};
  Generate(early);
  Generate(SmallFeed(dir.Path("full")));
  for (const char* racing : {"central", "local"}) {
    SCOPED_TRACE(racing);
    const bool local = racing == std::string("local");
    const std::string setup_home = dir.Path(std::string("setup-") + racing);
    const std::string update_home = dir.Path(std::string("update-") + racing);
    {
      Workstation setup(setup_home, DefaultFileSystem(), dir.Path(std::string("early/") + racing), local);
      ASSERT_EQ(setup.Run(ShoriKubun::kSetup), 0);
      EXPECT_FALSE(setup.config.RAImportFlg || setup.config.SEImportFlg || setup.config.SDImportFlg);
      setup.config.SaveSettings();
    }
    for (const char* home : {setup_home.c_str(), update_home.c_str()}) {
      Workstation update(home, DefaultFileSystem(), dir.Path(std::string("full/") + racing), local);
      // The set-up run stores no timestamp: the updates start where the early feed ended.
      const std::string from = home == setup_home ? "20240302180000" : "20240101000000";
      if (local)
        update.config.RACENV = update.config.DIFFNV = from;
      else
        update.config.RACE = update.config.DIFF = from;
      ASSERT_EQ(update.Run(ShoriKubun::kSabun), 0);
    }
    const Snapshot updated = TakeSnapshot(update_home);
    EXPECT_GT(updated.records.size(), 100u);
    ExpectSameDatabase(updated, TakeSnapshot(setup_home));
  }
}

// Counts the settings file put in place (each time a write of it is synced and renamed).
class SettingsWrites final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::error_code Rename(const std::string& from, const std::string& to) override {
    if (to.ends_with("Turfline.ini"))
      ++count;
    return ForwardingFileSystem::Rename(from, to);
  }
  int count = 0;
};

TEST(ImportEndToEndTest, AnUpdateSavesEveryEntrysTimestampInOneWriteOfTheSettings) {
  testing::TempDir dir;
  feedgen::FeedOptions options = SmallFeed(dir.Path("feed"));
  options.local = false;
  Generate(options);
  SettingsWrites fs(DefaultFileSystem());
  const std::string home = dir.Path("home");
  {
    Workstation station(home, fs, dir.Path("feed/central"), false);
    station.config.RACE = station.config.DIFF = "20240101000000";
    station.config.SaveSettings();
    fs.count = 0;
    ASSERT_EQ(station.Run(ShoriKubun::kSabun), 0);
    EXPECT_EQ(fs.count, 1);
  }
  Workstation reopened(home, DefaultFileSystem(), dir.Path("feed/central"), false);
  EXPECT_GT(reopened.config.RACE, "20240101000000");
  EXPECT_GT(reopened.config.DIFF, "20240101000000");
}

constexpr const char* kIndexes[] = {"RA", "HR", "UM", "SE", "SD"};

// The bytes of the data files (.DAT) under Data.
uint64_t DataBytes(const std::string& home) {
  uint64_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(JoinPath(home, "Data"))) {
    if (entry.is_regular_file() && entry.path().extension() == ".DAT")
      total += entry.file_size();
  }
  return total;
}

int EnvOr(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// Imports of each kind killed or failed (a full disk, an I/O error, once or from then on) at random
// moments, then run again and rebuilt: every time the indexes find the records a clean import finds, no
// key twice, no line naming a missing record, and the data files no larger than the clean import's.
// TURFLINE_TRIAL_SEED and TURFLINE_TRIAL_ROUNDS change the trial.
TEST(ImportEndToEndTest, KilledAndFailedImportsNeverMakeTheDatabaseLie) {
  testing::TempDir dir;
  feedgen::FeedOptions options = SmallFeed(dir.Path("feed"));
  options.days = 2;
  options.local = false;
  options.races = 2;
  Generate(options);
  const std::string feed = dir.Path("feed/central");
  const ShoriKubun kinds[] = {ShoriKubun::kSabun, ShoriKubun::kKobetsu, ShoriKubun::kSetup};
  auto prepare = [](Workstation& station) {
    station.config.RACE = station.config.DIFF = "20240101000000";
    for (auto& box : station.choices.kobetsu) {
      box.date = "20240101";
      box.time = "000000";
    }
  };
  // Clean runs of each kind: the expected databases and the number of writes to fail among.
  Snapshot expected[3];
  int operations[3];
  uint64_t bytes[3];
  for (int k = 0; k < 3; ++k) {
    FaultInjectingFileSystem counting(DefaultFileSystem());
    const std::string home = dir.Path("clean" + std::to_string(k));
    Workstation clean(home, counting, feed, false);
    prepare(clean);
    ASSERT_EQ(clean.Run(kinds[k]), 0);
    operations[k] = counting.mutating_operations();
    expected[k] = TakeSnapshot(home);
    bytes[k] = DataBytes(home);
    ASSERT_TRUE(expected[k].problems.empty());
  }
  const int seed = EnvOr("TURFLINE_TRIAL_SEED", 5);
  const int rounds = EnvOr("TURFLINE_TRIAL_ROUNDS", 30);
  std::mt19937 random(static_cast<unsigned>(seed));
  for (int round = 0; round < rounds; ++round) {
    const int k = round % 3;
    const int at = std::uniform_int_distribution<int>(1, operations[k])(random);
    const int way = std::uniform_int_distribution<int>(0, 4)(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ", kind " +
                 std::to_string(k) + ", way " + std::to_string(way) + " at " + std::to_string(at));
    const std::string home = dir.Path("trial" + std::to_string(round));
    FaultInjectingFileSystem fault(DefaultFileSystem());
    {
      Workstation first(home, fault, feed, false);
      prepare(first);
      first.config.SaveSettings();
      switch (way) {
        case 0:  // killed
        case 1:  // killed, and what was not synced is lost (a power cut)
          fault.CrashAfter(at);
          break;
        case 2:
          fault.FailNth(FaultInjectingFileSystem::Op::kWrite, at, ENOSPC, true);
          break;
        case 3:
          fault.FailNth(FaultInjectingFileSystem::Op::kWrite, std::max(1, at / 2), EIO);
          break;
        default:
          fault.FailNth(FaultInjectingFileSystem::Op::kSync, std::max(1, at / 8), ENOSPC);
          break;
      }
      first.Run(kinds[k]);
    }
    if (way == 1)
      fault.DropUnsyncedData();
    fault.Reset();
    const Snapshot after_failure = TakeSnapshot(home);
    EXPECT_TRUE(after_failure.problems.empty()) << after_failure.problems.front();
    {
      Workstation again(home, fault, feed, false);
      prepare(again);
      EXPECT_EQ(again.Run(kinds[k]), 0);
      ExpectSameDatabase(expected[k], TakeSnapshot(home));
      // Copies of the failed run's records are cut, unless it left every index empty (a lost index is
      // not cut against).
      const bool indexed = std::all_of(std::begin(kIndexes), std::end(kIndexes), [&](const char* name) {
        auto it = after_failure.records.lower_bound(name);
        return it != after_failure.records.end() && it->first.compare(0, 2, name) == 0;
      });
      if (indexed) {
        EXPECT_LE(DataBytes(home), bytes[k]) << "copies piled up";
      }
      // Every index rebuilt from the data files finds the same records.
      EXPECT_EQ(ExecIndexRemake(IndexRemakeChoices{}, again.config, again.builder, again.sink, *again.driver),
                0);
      ExpectSameDatabase(expected[k], TakeSnapshot(home));
    }
    if (::testing::Test::HasFailure())
      break;
  }
}

}  // namespace
}  // namespace turfline
