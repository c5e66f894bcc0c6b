/*
 * Tests the companion service that refreshes the data link's cache on a Saturday and leaves it
 * alone on the other six days, and its OpenAndWait step, which opens one kind of data and polls
 * its download. A scripted link writes each call into a shared journal and answers Open and Status
 * from settable fields. Each test then compares the journal, the number of links created and the
 * recorded waits against the sequence it expects. The fixture builds a ServiceEnvironment from a
 * link factory, a fixed clock, a wait callback that only records milliseconds, and a SID string. A
 * last test runs the service against a file-backed link reading a feed folder.
 */
#include "companion/CacheRefresher.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FileDataLink.h"
#include "support/TempDir.h"

namespace turfline::companion {
namespace {

// A link that writes every call into a shared journal and answers from scripts.
class ScriptedLink final : public IDataLink {
 public:
  explicit ScriptedLink(std::vector<std::string>& journal) : journal_(journal) {}

  int Init(std::string_view sid) override {
    journal_.push_back("Init " + std::string(sid));
    return 0;
  }
  // Logs the dataspec, from-time and option, then throws for the one kind named in throwing_open.
  // Otherwise it reports open_downloads as both the files to read and the files to download, and
  // returns open_code.
  int Open(std::string_view dataspec, std::string_view from_time, int option, int& files_to_read,
           int& files_to_download, std::string& last_file_timestamp) override {
    journal_.push_back("Open " + std::string(dataspec) + " " + std::string(from_time) + " " +
                       std::to_string(option));
    if (dataspec == throwing_open)
      throw std::runtime_error("link failure");
    files_to_read = open_downloads;
    files_to_download = open_downloads;
    last_file_timestamp = "20240106090000";
    return open_code;
  }
  int Status() override {
    journal_.push_back("Status");
    if (status_throws)
      throw std::runtime_error("link failure");
    // With no scripted statuses left, Status reports the full announced count, so the next poll
    // ends the download at once.
    if (statuses.empty())
      return open_downloads;
    int answer = statuses.front();
    statuses.pop_front();
    return answer;
  }
  int Read(std::string&, std::string&) override {
    journal_.push_back("Read");
    return 0;
  }
  void Skip() override { journal_.push_back("Skip"); }
  void Cancel() override { journal_.push_back("Cancel"); }
  int Close() override {
    journal_.push_back("Close");
    return 0;
  }
  // These members write nothing to the journal and only answer fixed values.
  int RTOpen(std::string_view, std::string_view) override { return -1; }
  int SettingsDialog() override { return 0; }
  int SilksImage(std::string_view, const std::string&) override { return -1; }
  int CourseImage(std::string_view, std::string&, std::string&) override { return -1; }
  int CourseImageCopy(std::string_view, const std::string&) override { return -1; }
  std::string StorageFolder() const override { return ""; }
  std::string Version() const override { return "0420"; }
  int64_t TotalReadSize() const override { return 0; }
  int64_t CurrentFileSize() const override { return 0; }
  intptr_t ParentWindow() const override { return 0; }
  void SetParentWindow(intptr_t) override {}

  // By default Open reports nothing new (-1) with nothing to download, which is the case the
  // Saturday test expects.
  int open_code = -1;
  int open_downloads = 0;
  std::deque<int> statuses;
  std::string_view throwing_open;  // Open of this kind throws
  bool status_throws = false;

 private:
  // Held by reference, so every link a test creates, including ones built by hand, appends to the
  // same journal, which must outlive them.
  std::vector<std::string>& journal_;
};

// The fields from open_code_ to status_throws_ are copied into each link when it is created, so a
// test must set them before running the service.
class CacheRefresherTest : public ::testing::Test {
 protected:
  // 2024-01-06 was a Saturday.
  CacheRefresherTest()
      : clock_(DateTime{2024, 1, 6, 10, 30, 15}),
        environment_{[this]() -> std::unique_ptr<IDataLink> {
                       // Counted before the installed check, so a missing link still counts as one
                       // creation.
                       ++links_created_;
                       if (!installed_)
                         return nullptr;
                       auto link = std::make_unique<ScriptedLink>(journal_);
                       link->open_code = open_code_;
                       link->open_downloads = open_downloads_;
                       link->throwing_open = throwing_open_;
                       link->status_throws = status_throws_;
                       return link;
                     },
                     clock_, [this](int milliseconds) { waits_.push_back(milliseconds); },
                     "SID/Rebound/Ver.0.9.0"} {}

  // Keeps only the entries that start with Open; rfind at position 0 is a prefix test.
  std::vector<std::string> Opens() const {
    std::vector<std::string> opens;
    for (const std::string& entry : journal_) {
      if (entry.rfind("Open", 0) == 0)
        opens.push_back(entry);
    }
    return opens;
  }

  FixedClock clock_;
  bool installed_ = true;
  int open_code_ = -1;
  int open_downloads_ = 0;
  std::string_view throwing_open_;
  bool status_throws_ = false;
  int links_created_ = 0;
  std::vector<std::string> journal_;
  std::vector<int> waits_;
  // Declared last because it holds clock_ and lambdas that read the fields above; declaration
  // order makes sure all of them exist before environment_ is built.
  ServiceEnvironment environment_;
};

TEST_F(CacheRefresherTest, OnOtherDaysOnlyTheInstallationIsChecked) {
  // Each weekday makes exactly one link, the installation check, and no call reaches it. journal_
  // is not cleared between days, so it has to stay empty across all six.
  for (int day = 7; day <= 12; ++day) {  // Sunday to Friday
    SCOPED_TRACE(day);
    clock_.Set(DateTime{2024, 1, day, 10, 0, 0});
    links_created_ = 0;
    EXPECT_EQ(RunTurflineService(environment_), kExitNormal);
    EXPECT_EQ(links_created_, 1);
    EXPECT_TRUE(journal_.empty());
  }
}

TEST_F(CacheRefresherTest, SaturdayWithNothingNewOpensAndClosesFiveKindsOfTheLastSevenDays) {
  EXPECT_EQ(RunTurflineService(environment_), kExitNormal);
  // One Init comes before the five kinds, then each kind gets its own Init, Open and Close. The
  // from-time 20231230103015 is the clock's 2024-01-06 10:30:15 minus seven days, and the option
  // is 1.
  const std::string sid = "Init SID/Rebound/Ver.0.9.0";
  std::vector<std::string> expected = {sid};
  for (const char* kind : {"TOKU", "BLOD", "MING", "SLOP", "YSCH"}) {
    expected.insert(expected.end(), {sid, std::string("Open ") + kind + " 20231230103015 1", "Close"});
  }
  EXPECT_EQ(journal_, expected);
  // Open answers -1 with nothing to download, so there is no poll and no wait.
  EXPECT_TRUE(waits_.empty());
}

TEST_F(CacheRefresherTest, MissingLinkEndsWith999AndNoRefresh) {
  installed_ = false;
  // The factory returns nullptr, so the service stops after one creation attempt and never calls
  // Init.
  EXPECT_EQ(RunTurflineService(environment_), kExitLinkMissing);
  EXPECT_EQ(links_created_, 1);
  EXPECT_TRUE(journal_.empty());
}

TEST_F(CacheRefresherTest, FailingOpensStillCloseAndTheRefreshGoesOn) {
  // The OpenAndWait table treats -504 as fatal, yet the service still closes each kind and goes on
  // through all five.
  open_code_ = -504;
  EXPECT_EQ(RunTurflineService(environment_), kExitNormal);
  EXPECT_EQ(Opens().size(), 5u);
  EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "Close"), 5);
}

TEST_F(CacheRefresherTest, AThrowingOpenSetsTheLinkUpAgainAndTheRefreshGoesOn) {
  throwing_open_ = "BLOD";
  EXPECT_EQ(RunTurflineService(environment_), kExitNormal);
  const std::string sid = "Init SID/Rebound/Ver.0.9.0";
  std::vector<std::string> expected = {sid};
  for (const char* kind : {"TOKU", "BLOD", "MING", "SLOP", "YSCH"}) {
    // After the throw, an extra Init follows BLOD's Open before its Close; the other kinds keep
    // the plain sequence.
    expected.insert(expected.end(), {sid, std::string("Open ") + kind + " 20231230103015 1"});
    if (std::string_view(kind) == "BLOD")
      expected.push_back(sid);
    expected.push_back("Close");
  }
  EXPECT_EQ(journal_, expected);

  ScriptedLink link(journal_);
  link.throwing_open = "TOKU";
  // Called directly, OpenAndWait turns the thrown exception into 0 instead of letting it escape.
  EXPECT_EQ(TfrmInitJVLink(link, environment_).OpenAndWait("TOKU", "20231230103015", 1), 0);
}

TEST_F(CacheRefresherTest, AThrowingStatusEndsTheWholeRefresh) {
  // Open succeeds and announces two files, so the first Status poll throws. The service still
  // exits normally but opens no further kind.
  open_code_ = 0;
  open_downloads_ = 2;
  status_throws_ = true;
  EXPECT_EQ(RunTurflineService(environment_), kExitNormal);
  EXPECT_EQ(Opens().size(), 1u);  // the remaining kinds are skipped
}

TEST_F(CacheRefresherTest, OpenAndWaitPollsEvery500MillisecondsUntilTheDownloadEnds) {
  const struct {
    const char* name;
    int open_code;
    int downloads;
    std::vector<int> statuses;
    int result;
    int waits;
  } cases[] = {
      {"complete after three polls", 0, 3, {0, 2, 3}, 0, 2},
      {"nothing to download: no poll", 0, 0, {}, 0, 0},
      {"nothing new", -1, 0, {}, -902, 0},
      {"maintenance is fatal", -504, 0, {}, -905, 0},
      {"bad dataspec is not fatal", -111, 0, {}, -900, 0},
      {"status error", 0, 3, {1, -502}, -905, 1},
      {"more files than announced", 0, 2, {1, 3}, -900, 1},
  };
  // A 500 ms wait follows each poll that reports fewer files than announced. With 3 announced,
  // statuses 0 and 2 each wait and 3 ends the download: two waits for three polls. A status above
  // the count (3 of 2) ends with -900, and a negative status (-502) ends with -905.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The journal and waits are shared by all cases, so both are cleared before each one.
    journal_.clear();
    waits_.clear();
    ScriptedLink link(journal_);
    link.open_code = c.open_code;
    link.open_downloads = c.downloads;
    link.statuses.assign(c.statuses.begin(), c.statuses.end());
    TfrmInitJVLink refresh(link, environment_);
    EXPECT_EQ(refresh.OpenAndWait("TOKU", "20231230103015", 1), c.result);
    EXPECT_EQ(waits_, std::vector<int>(c.waits, 500));
    // The number of Status calls equals the length of the scripted list, so OpenAndWait stops
    // exactly at the status that decides the result and never calls Read.
    EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "Status"), static_cast<long>(c.statuses.size()));
    EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "Read"), 0);
  }
}

TEST(CacheRefresherFeedTest, SaturdayRunFillsTheLinksCacheFromTheFeed) {
  testing::TempDir dir;
  // The file-backed link finds feed files through manifest lines that pair a kind and a timestamp
  // with a path, and stores copies under store/cache.
  DataLinkSettings settings{dir.Path("feed"), dir.Path("store"), "0420"};
  std::filesystem::create_directories(dir.Path("feed/TK"));
  std::filesystem::create_directories(dir.Path("feed/YS"));
  testing::WriteFileBytes(dir.Path("feed/TK/TKVM20240105.jvd"), "TK\r\n");
  testing::WriteFileBytes(dir.Path("feed/YS/YSVM20231201.jvd"), "YS\r\n");
  testing::WriteFileBytes(dir.Path("feed/manifest.tsv"),
                          "TOKU\t20240105120000\tTK/TKVM20240105.jvd\n"
                          "YSCH\t20231201120000\tYS/YSVM20231201.jvd\n");
  // At 2024-01-06 08:00 the seven-day window starts at 2023-12-30 08:00. So the TOKU file of
  // 2024-01-05 is copied and the YSCH file of 2023-12-01 is not.
  FixedClock clock(DateTime{2024, 1, 6, 8, 0, 0});
  ServiceEnvironment environment{[&] { return CreateDataLink(DefaultFileSystem(), settings); }, clock,
                                 [](int) {}, "SID/Rebound/Ver.0.9.0"};
  EXPECT_EQ(RunTurflineService(environment), kExitNormal);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("store/cache/TK/TKVM20240105.jvd")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("store/cache/YS/YSVM20231201.jvd")));  // older than a week
}

}  // namespace
}  // namespace turfline::companion
