/*
 * Tests a synthetic race-feed generator and the code around it: the validator that checks
 * generated files, the command-line parser, a file-backed data link that serves a generated feed
 * record by record, and the odds and payout model. One suite builds a single feed once into a
 * shared temporary folder, and its tests only read that feed. The other tests build their own
 * feeds into fresh temporary folders, starting from OneDay and changing a few options. The checks
 * cover repeatable output for a seed, the marker rule that keeps the generator out of folders it
 * did not make, the cut-off of deliveries after a given time, and that damaged files are reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/RecordFormats.h"
#include "feedgen/CommandLine.h"
#include "feedgen/FeedGenerator.h"
#include "feedgen/FeedValidator.h"
#include "feedgen/RaceModel.h"
#include "foundation/General.h"
#include "platform/FileDataLink.h"
#include "support/TempDir.h"

namespace turfline::feedgen {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// One Saturday of both racing kinds, small enough for every test.
FeedOptions OneDay(const std::string& out) {
  // Every test starts from these values and changes only the fields it studies. The fixed seed
  // makes the generated bytes repeat from run to run, and the sizes keep each generation quick.
  FeedOptions options;
  options.out = out;
  options.from = DateTime{2024, 1, 6, 0, 0, 0};
  options.days = 1;
  options.seed = 42;
  options.central_meetings = 2;
  options.races = 6;
  return options;
}

// Keeps the first four characters of each manifest line, so a line starting "RACE\t…" counts as
// kind RACE. The set collapses the many lines of one kind into a single entry.
std::set<std::string> ManifestKinds(const std::string& feed) {
  std::set<std::string> kinds;
  std::istringstream manifest(ReadFileBytes(feed + "/manifest.tsv"));
  for (std::string line; std::getline(manifest, line);)
    kinds.insert(line.substr(0, 4));
  return kinds;
}

// Joins the report's problems one per line. The result serves as the failure message and as the
// text searched in DamagedRecordsAreReported.
std::string Problems(const ValidationReport& report) {
  std::string text;
  for (const std::string& problem : report.problems)
    text += problem + "\n";
  return text;
}

class GeneratedFeedTest : public ::testing::Test {
 protected:
  // Runs once before every test of the suite, so the feed is generated only once. The tests share
  // it and must not change it, and TearDownTestSuite deletes the folder afterwards.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    FeedStats stats;
    std::string error;
    ASSERT_EQ(GenerateFeed(DefaultFileSystem(), OneDay(dir_->path()), stats, error), 0) << error;
    ASSERT_GT(stats.runners, 0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    // Cleared after deletion so the static pointer never refers to a removed folder.
    dir_ = nullptr;
  }
  // Maps a kind such as "central", "local" or "web" onto its folder inside the shared feed.
  static std::string Feed(const char* kind) { return dir_->Path(kind); }

  static TempDir* dir_;
};
TempDir* GeneratedFeedTest::dir_ = nullptr;

// Both feeds must validate with a real amount of content. The central manifest carries seven kinds
// and the local one only three. Five real-time folders must exist, and the web folder must point
// at the files through a file URL.
TEST_F(GeneratedFeedTest, EveryFeedPassesTheValidator) {
  for (const char* kind : {"central", "local"}) {
    SCOPED_TRACE(kind);
    ValidationReport report = ValidateFeed(DefaultFileSystem(), Feed(kind));
    EXPECT_TRUE(report.ok()) << Problems(report);
    EXPECT_GT(report.records, 500);
    EXPECT_GT(report.payouts_checked, 10);
  }
  ValidationReport web = ValidateWebFolder(DefaultFileSystem(), Feed("web"));
  EXPECT_TRUE(web.ok()) << Problems(web);
  EXPECT_GT(web.records, 0);

  EXPECT_EQ(ManifestKinds(Feed("central")),
            (std::set<std::string>{"BLOD", "DIFF", "RACE", "RCOV", "SLOP", "TOKU", "YSCH"}));
  EXPECT_EQ(ManifestKinds(Feed("local")), (std::set<std::string>{"DIFF", "RACE", "YSCH"}));
  for (const char* realtime : {"0B11", "0B12", "0B14", "0B15", "0B30"}) {
    EXPECT_TRUE(std::filesystem::is_directory(Feed("central") + "/realtime/" + realtime)) << realtime;
  }
  // rfind with a start position of 0 can only match at the beginning, so this is a prefix test.
  EXPECT_EQ(ReadFileBytes(Feed("web") + "/URL.txt").rfind("file://", 0), 0u);
}

TEST_F(GeneratedFeedTest, TheFileLinkServesTheFeedRecordByRecord) {
  // The link reads from the central feed and keeps its own copies in a separate store folder under
  // the same temporary directory.
  DataLinkSettings settings{Feed("central"), dir_->Path("store"), "0420"};
  TFileDataLink link(DefaultFileSystem(), settings);
  ASSERT_EQ(link.Init("SID/Turfline/Ver.1.0.0"), 0);
  int to_read = 0, to_download = 0;
  std::string last;
  // Open reports through its out-parameters how many files there are to read and to download, and
  // the timestamp of the newest delivery it covers.
  ASSERT_EQ(link.Open("RACE", "20231201000000", 1, to_read, to_download, last), 0);
  EXPECT_EQ(last, "20240108120000");  // the final results of Saturday, delivered on Monday
  // Spins until the link reports every file downloaded. Reading starts only after that.
  while (link.Status() < to_download) {
  }
  std::string record, name;
  int files = 0;
  std::set<std::string> types;
  // Read returns 0 at the end, -1 at a file boundary, and otherwise the record's length. Any other
  // negative code fails the assert. Counting the -1 answers must give the number of files that
  // Open promised.
  for (int code; (code = link.Read(record, name)) != 0;) {
    ASSERT_GE(code, -1);
    if (code == -1) {
      ++files;
      continue;
    }
    std::string type = record.substr(0, 2);
    types.insert(type);
    // Each record's length must match the fixed length of its two-character type.
    EXPECT_EQ(code, records::RecordLength(type)) << name;
  }
  EXPECT_EQ(files, to_read);
  EXPECT_EQ(types, (std::set<std::string>{"HR", "O1", "O2", "O3", "O4", "O5", "O6", "RA", "SE"}));
  link.Close();
}

// Runs a and b share seed 42 and must match byte for byte in both the manifest and a runner file.
// Run c uses seed 43 and must differ. With local turned off, no local folder is made.
TEST(FeedGeneratorTest, TheSameSeedGivesTheSameBytes) {
  TempDir a, b, c;
  FeedStats stats;
  std::string error;
  FeedOptions options = OneDay(a.path());
  options.local = false;
  ASSERT_EQ(GenerateFeed(DefaultFileSystem(), options, stats, error), 0);
  options.out = b.path();
  ASSERT_EQ(GenerateFeed(DefaultFileSystem(), options, stats, error), 0);
  options.out = c.path();
  options.seed = 43;
  ASSERT_EQ(GenerateFeed(DefaultFileSystem(), options, stats, error), 0);
  const std::string file = "/central/RACE/2024/SEVR20240106.jvd";
  EXPECT_EQ(ReadFileBytes(a.path() + "/central/manifest.tsv"),
            ReadFileBytes(b.path() + "/central/manifest.tsv"));
  EXPECT_EQ(ReadFileBytes(a.path() + file), ReadFileBytes(b.path() + file));
  EXPECT_NE(ReadFileBytes(a.path() + file), ReadFileBytes(c.path() + file));
  EXPECT_FALSE(std::filesystem::exists(a.path() + "/local"));
}

TEST(FeedGeneratorTest, AnEarlierFeedIsReplacedAndOtherFoldersAreLeftAlone) {
  TempDir dir;
  FeedOptions options = OneDay(dir.path());
  FeedStats stats;
  std::string error;
  ASSERT_EQ(GenerateFeed(DefaultFileSystem(), options, stats, error), 0);
  // A stale file is planted in each feed's real-time folder, and a user folder is added beside the
  // feeds. The second run may only remove what belongs to a feed it regenerates.
  WriteFileBytes(dir.Path("central/realtime/0B12/19990101.jvd"), "stale");
  std::filesystem::create_directories(dir.Path("mine"));
  WriteFileBytes(dir.Path("mine/notes.txt"), "keep");
  options.central = false;  // only the local feed and the web files are made again
  WriteFileBytes(dir.Path("local/realtime/0B12/19990101.jvd"), "stale");
  ASSERT_EQ(GenerateFeed(DefaultFileSystem(), options, stats, error), 0);
  // The local feed was made again, so its stale file is gone. The central feed was not requested,
  // so its stale file stays.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("local/realtime/0B12/19990101.jvd")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("central/realtime/0B12/19990101.jvd")));
  EXPECT_EQ(ReadFileBytes(dir.Path("mine/notes.txt")), "keep");
  EXPECT_TRUE(std::filesystem::exists(dir.Path("web/URL.txt")));
}

// Each case plants a file that makes a folder look generated, but without the marker. Generation
// must then fail, name the folder in its error, and write nothing at all.
TEST(FeedGeneratorTest, AFolderWithoutTheMarkerIsNeverRemovedOrWrittenInto) {
  const struct {
    const char* folder;
    const char* file;  // what makes the folder look like one of ours
    bool central;
    bool local;
  } cases[] = {
      {"central", "manifest.tsv", true, false},
      {"local", "manifest.tsv", false, true},
      {"web", "URL.txt", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    TempDir dir;
    const std::string theirs = dir.Path(std::string(c.folder) + "/" + c.file);
    WriteFileBytes(theirs, "not a feed");
    FeedOptions options = OneDay(dir.path());
    options.central = c.central;
    options.local = c.local;
    FeedStats stats;
    std::string error;
    EXPECT_NE(GenerateFeed(DefaultFileSystem(), options, stats, error), 0);
    EXPECT_NE(error.find(c.folder), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(theirs), "not a feed");
    // Counting directory entries shows that the planted file is still the only thing in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path(c.folder)), {}), 1);
    // Nothing else appears in the output folder, even when the other feeds were also requested.
    // The refusal therefore comes before any writing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // nothing else made
  }

  // An empty folder is used, and every folder made carries the marker.
  TempDir dir;
  // An empty existing folder carries neither marker nor look-alike file, so it is accepted and
  // then marked.
  std::filesystem::create_directories(dir.Path("central"));
  FeedStats stats;
  std::string error;
  ASSERT_EQ(GenerateFeed(DefaultFileSystem(), OneDay(dir.path()), stats, error), 0) << error;
  for (const char* folder : {"central", "local", "web"})
    EXPECT_TRUE(std::filesystem::exists(dir.Path(std::string(folder) + "/.turfline-feed"))) << folder;
}

// With "now" set to 11:00 on the race day, the manifest must list that day's card but not its
// result delivery.
TEST(FeedGeneratorTest, DeliveriesAfterNowAreLeftOut) {
  TempDir dir;
  FeedOptions options = OneDay(dir.path());
  options.now = DateTime{2024, 1, 6, 11, 0, 0};  // after the second race of the morning
  FeedStats stats;
  std::string error;
  ASSERT_EQ(GenerateFeed(DefaultFileSystem(), options, stats, error), 0);
  std::string manifest = ReadFileBytes(dir.Path("central/manifest.tsv"));
  EXPECT_NE(manifest.find("RAVD20240106"), std::string::npos);  // the card
  EXPECT_EQ(manifest.find("RAVR20240106"), std::string::npos);  // no results yet
  // Real-time results only for the races already run; odds of a later race are not final.
  std::string results = ReadFileBytes(dir.Path("central/realtime/0B12/20240106.jvd"));
  // The real-time results file must exist and hold some results, while the odds file of a later
  // race is still written.
  EXPECT_NE(results.find("HR5"), std::string::npos);
  std::string later = ReadFileBytes(dir.Path("central/realtime/0B30/202401060606.jvd"));
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(later.substr(0, 3), "O11");
  EXPECT_TRUE(ValidateFeed(DefaultFileSystem(), dir.Path("central")).ok());
}

// Eight days from Saturday 6 January reach Saturday 13 January. With recent_days at 1, only the
// later Saturday is recent.
TEST(FeedGeneratorTest, EarlierDaysGetTheOddsFilesAskedForAsFinalOdds) {
  TempDir dir;
  FeedOptions options = OneDay(dir.path());
  options.days = 8;  // two Saturdays; only the second is recent
  options.recent_days = 1;
  options.local = false;
  // The digits pick the odds types given for earlier days. "15" yields O1 and O5, and the loops
  // below check that the other four types are absent.
  options.history_odds = "15";
  FeedStats stats;
  std::string error;
  ASSERT_EQ(GenerateFeed(DefaultFileSystem(), options, stats, error), 0) << error;
  const std::string manifest = ReadFileBytes(dir.Path("central/manifest.tsv"));
  for (const char* type : {"O1", "O5"}) {
    SCOPED_TRACE(type);
    const std::string earlier = std::string(type) + "VR20240106";
    ASSERT_NE(manifest.find(earlier), std::string::npos);
    const std::string records = ReadFileBytes(dir.Path("central/RACE/2024/" + earlier + ".jvd"));
    EXPECT_EQ(records.substr(2, 1), "4");  // final odds
  }
  for (const char* type : {"O2", "O3", "O4", "O6"})
    EXPECT_EQ(manifest.find(std::string(type) + "VR20240106"), std::string::npos) << type;
  EXPECT_NE(manifest.find("O6VR20240113"), std::string::npos);  // the recent day has all six
  EXPECT_TRUE(ValidateFeed(DefaultFileSystem(), dir.Path("central")).ok());

  // Generation fails with "17", whose second digit names no type among the six odds files.
  options.history_odds = "17";
  EXPECT_NE(GenerateFeed(DefaultFileSystem(), options, stats, error), 0);
}

// The race records of one delivered RA file, as name and condition texts.
std::vector<std::pair<std::string, std::string>> RaceNames(const std::string& file) {
  // getline splits at LF, so each record keeps its trailing CR. RecordView then reads the two text
  // fields by their fixed positions.
  std::vector<std::pair<std::string, std::string>> names;
  std::istringstream lines(ReadFileBytes(file));
  for (std::string record; std::getline(lines, record);) {
    const records::RecordView race(record);
    names.emplace_back(race.TextUtf8(records::ra::kRaceName), race.TextUtf8(records::ra::kConditionName));
  }
  return names;
}

// The local races on a Wednesday always come out. A central card for that day is written only when
// central_every_day is set.
TEST(FeedGeneratorTest, AWeekdayGetsCentralMeetingsOnRequestAndLocalRacesCarryNamesAndConditions) {
  for (const bool every_day : {false, true}) {
    SCOPED_TRACE(every_day);
    TempDir dir;
    FeedOptions options = OneDay(dir.path());
    options.from = DateTime{2024, 3, 6, 0, 0, 0};  // a Wednesday
    options.central_meetings = 1;
    options.local_meetings = 1;
    options.races = 12;
    options.central_every_day = every_day;
    FeedStats stats;
    std::string error;
    ASSERT_EQ(GenerateFeed(DefaultFileSystem(), options, stats, error), 0) << error;
    EXPECT_EQ(std::filesystem::exists(dir.Path("central/RACE/2024/RAVD20240306.jvd")), every_day);

    const auto local = RaceNames(dir.Path("local/RACE/2024/RAVD20240306.jvd"));
    ASSERT_EQ(local.size(), 12u);
    std::set<std::string> names, conditions;
    for (const auto& [name, condition] : local) {
      EXPECT_FALSE(name.empty());
      names.insert(name);
      conditions.insert(condition);
    }
    // All twelve race names must differ, and at least six distinct condition texts are expected.
    // The first races begin at the lowest class.
    EXPECT_EQ(names.size(), 12u);
    EXPECT_GE(conditions.size(), 6u);
    EXPECT_EQ(local[0].first, "Ｃ３－１");
    EXPECT_EQ(local[0].second, "一般　Ｃ３");
    EXPECT_EQ(local[1].first, "Ｃ３－２");
    EXPECT_EQ(local[11].second, "一般　Ａ１");
    EXPECT_TRUE(ValidateFeed(DefaultFileSystem(), dir.Path("local")).ok());
  }
}

// A folder holding other files and no feed marker is refused, and its two entries are all that
// remain.
TEST(FeedGeneratorTest, AFolderThatIsNotAFeedIsLeftAlone) {
  TempDir dir;
  WriteFileBytes(dir.Path("Turfline.ini"), "[System]\r\n");
  std::filesystem::create_directories(dir.Path("Data"));
  FeedStats stats;
  std::string error;
  EXPECT_NE(GenerateFeed(DefaultFileSystem(), OneDay(dir.path()), stats, error), 0);
  EXPECT_NE(error.find("is not a feed of turfline-feedgen"), std::string::npos) << error;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// The first case accepts the largest 64-bit seed. The others must each be refused, with the error
// containing the named argument or value.
TEST(FeedGeneratorTest, CommandLineRefusesWhatItCannotReadAndNamesIt) {
  const struct {
    std::vector<std::string> arguments;
    bool ok;
    int days;
    uint64_t seed;
    const char* named;  // what the refusal names
  } cases[] = {
      {{"--out", "x", "--days", "30", "--seed", "18446744073709551615"}, true, 30, 18446744073709551615u, ""},
      {{"--out", "x", "--days", "4294967297"}, false, 0, 0, "--days"},  // would wrap to 1
      {{"--out", "x", "--days", "99999999999999999999"}, false, 0, 0, "--days"},
      {{"--out", "x", "--races", "-4294967284"}, false, 0, 0, "-4294967284"},
      {{"--out", "x", "--seed", "-1"}, false, 0, 0, "-1"},
      {{"--out", "x", "--seed", "18446744073709551616"}, false, 0, 0, "--seed"},
      {{"--out", "x", "--days"}, false, 0, 0, "--days"},
      {{"--out", "x", "--days", "3x"}, false, 0, 0, "--days"},
      {{"--out", "x", "--from", "20241332"}, false, 0, 0, "--from"},
      {{"--out", "x", "--now", "2024x101120000"}, false, 0, 0, "--now"},
      {{"--out", "x", "--bogus"}, false, 0, 0, "--bogus"},
      {{"--out", "x", "extra"}, false, 0, 0, "extra"},
      {{"--days", "3"}, false, 0, 0, "--out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    CommandLine line;
    std::string error;
    ASSERT_EQ(ParseCommandLine(c.arguments, line, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(line.options.days, c.days);
      EXPECT_EQ(line.options.seed, c.seed);
    } else {
      EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
  }
  // The flag options set fields directly. --local alone turns the central feed off.
  CommandLine line;
  std::string bad;
  ASSERT_TRUE(ParseCommandLine({"--out", "x", "--local", "--validate", "--central-every-day"}, line, bad));
  EXPECT_FALSE(line.options.central);
  EXPECT_TRUE(line.options.local);
  EXPECT_TRUE(line.validate);
  EXPECT_TRUE(line.options.central_every_day);
  for (const char* help : {"-h", "--help"}) {
    // Help is answered even without --out, which every other call requires.
    ASSERT_TRUE(ParseCommandLine({help}, line, bad));  // no --out needed
    EXPECT_TRUE(line.help);
  }
}

// The validator must notice a broken feed: each case damages one generated file.
TEST(FeedValidatorTest, DamagedRecordsAreReported) {
  namespace se = records::se;
  namespace hr = records::hr;
  // Each case names a file within the central feed, a function that damages its bytes, and a piece
  // of text the validator's report must contain.
  const struct {
    const char* name;
    const char* file;
    void (*damage)(std::string& bytes);
    const char* problem;
  } cases[] = {
      {"short record", "RACE/2024/RAVR20240106.jvd", [](std::string& b) { b.erase(100, 1); },
       "bytes, expected"},
      {"line feed inside a record", "RACE/2024/SEVR20240106.jvd", [](std::string& b) { b[50] = '\n'; },
       "line end is not a single CR LF"},
      {"letter in a number", "RACE/2024/SEVR20240106.jvd",
       [](std::string& b) { b[se::kHorseNumber.offset] = 'x'; }, "horse number is not digits"},
      {"win paid to the wrong horse", "RACE/2024/HRVR20240106.jvd",
       [](std::string& b) {
         // Raising one digit of the win payout changes the amount paid. A '9' becomes '8' instead,
         // so the byte stays a digit.
         char& digit = b[hr::kWin.block.offset + 1];
         digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
       },
       "win payouts do not match"},
      {"refund without a scratch", "RACE/2024/HRVR20240106.jvd",
       [](std::string& b) { b[hr::kRefundedHorses.offset + 27] = '1'; }, "refund flag of horse 28"},
      {"path out of the feed", "manifest.tsv",
       [](std::string& b) { b += "RACE\t20240106120000\t../outside.jvd\n"; }, "malformed"},
  };
  // Each case builds a fresh feed so that only one kind of damage is present at a time.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FeedOptions options = OneDay(dir.path());
    options.local = false;
    FeedStats stats;
    std::string error;
    ASSERT_EQ(GenerateFeed(DefaultFileSystem(), options, stats, error), 0);
    // The real-time copy of the results would still agree; keep only the damaged delivery.
    std::filesystem::remove_all(dir.Path("central/realtime"));
    std::string path = dir.Path(std::string("central/") + c.file);
    std::string bytes = ReadFileBytes(path);
    // The damaged bytes are written back over the delivery before validating.
    c.damage(bytes);
    WriteFileBytes(path, bytes);
    ValidationReport report = ValidateFeed(DefaultFileSystem(), dir.Path("central"));
    EXPECT_NE(Problems(report).find(c.problem), std::string::npos) << Problems(report);
  }
}

TEST(RaceModelTest, OddsFollowOneProbabilityModelAndDeadHeatsPayEveryWinningCombination) {
  RaceField field;
  // Strength falls from 9 for horse 1 to 1 for horse 9, so horse 1 should be the favourite.
  field.runners = 9;
  for (int h = 1; h <= 9; ++h) {
    field.strength[static_cast<size_t>(h)] = 10.0 - h;  // horse 1 strongest
    field.frame[static_cast<size_t>(h)] = FrameOfHorse(h, 9);
  }
  const std::array<double, 9> payback{0, 0.8, 0.8, 0.775, 0.775, 0.775, 0.75, 0.75, 0.725};
  RaceOdds odds = ComputeOdds(field, payback, 100000, true);
  ASSERT_EQ(odds.place_count, 3);
  ASSERT_TRUE(odds.bracket_sold);
  // Every kind's probabilities add up to the places it pays for.
  const struct {
    int type;
    double total;
  } totals[] = {{kWin, 1},  {kPlace, 3},  {kBracket, 1}, {kQuinella, 1},
                {kWide, 3}, {kExacta, 1}, {kTrio, 1},    {kTrifecta, 1}};
  // Place and wide sums reach 3 because three horses place and three pairs form among them. Every
  // other kind has exactly one winning outcome.
  for (const auto& t : totals) {
    double sum = 0;
    for (const OddsEntry& entry : odds.by_type[static_cast<size_t>(t.type)])
      sum += entry.probability;
    EXPECT_NEAR(sum, t.total, 1e-9) << "bet type " << t.type;
  }
  // The win entries come in horse order, and popularity follows strength. Odds are 0.8/p × 10,
  // truncated, so p = 0.25 gives 32.
  for (int h = 1; h <= 9; ++h) {
    const OddsEntry& win = odds.by_type[kWin][static_cast<size_t>(h - 1)];
    EXPECT_EQ(win.popularity, h);
    EXPECT_EQ(win.odds, static_cast<int>(0.8 / win.probability * 10));
  }

  // Horses 3 and 5 dead-heat for first, horse 1 third.
  std::array<int, kMaxHorses + 1> position{};
  // Indexed by horse number: horses 3 and 5 finish first together and horse 1 finishes third.
  const int finish[] = {0, 3, 4, 1, 5, 1, 6, 7, 8, 9};
  for (int h = 1; h <= 9; ++h)
    position[static_cast<size_t>(h)] = finish[h];
  RaceResult result = ComputePayouts(field, position, odds);
  // Collects each bet type's paid combinations, dropping the zero second and third slots. Every
  // payout must be at least 100 yen and have a popularity rank.
  auto paid = [&](int type) {
    std::set<std::vector<int>> combinations;
    for (const Payout& payout : result.by_type[static_cast<size_t>(type)]) {
      std::vector<int> c{payout.combination.first};
      if (payout.combination.second)
        c.push_back(payout.combination.second);
      if (payout.combination.third)
        c.push_back(payout.combination.third);
      combinations.insert(c);
      EXPECT_GE(payout.yen, 100);
      EXPECT_GT(payout.popularity, 0);
    }
    return combinations;
  };
  using Set = std::set<std::vector<int>>;
  // In the dead heat, win pays both horses, exacta and trifecta pay both orders of 3 and 5, and
  // place and wide cover all three horses in the frame.
  EXPECT_EQ(paid(kWin), (Set{{3}, {5}}));
  EXPECT_EQ(paid(kPlace), (Set{{1}, {3}, {5}}));
  EXPECT_EQ(paid(kQuinella), (Set{{3, 5}}));
  EXPECT_EQ(paid(kWide), (Set{{1, 3}, {1, 5}, {3, 5}}));
  EXPECT_EQ(paid(kExacta), (Set{{3, 5}, {5, 3}}));
  EXPECT_EQ(paid(kTrio), (Set{{1, 3, 5}}));
  EXPECT_EQ(paid(kTrifecta), (Set{{3, 5, 1}, {5, 3, 1}}));
  EXPECT_EQ(paid(kBracket), (Set{{FrameOfHorse(3, 9), FrameOfHorse(5, 9)}}));
}

}  // namespace
}  // namespace turfline::feedgen
