#include "acquisition/Startup.h"

#include <gtest/gtest.h>

#include <deque>

#include "foundation/Clock.h"
#include "foundation/ResultCodes.h"
#include "platform/DataLink.h"
#include "support/ScriptedAlarms.h"
#include "support/TempDir.h"

namespace turfline::testing {
namespace {

// Answers the alarm dialogs and link checks from queues and records what was shown.
class ScriptedWindows final : public IStartupWindows, public ScriptedAlarms {
 public:
  int ShowAlarm(const AlarmDialog& dialog) override { return Answer(dialog); }
  void ShowProgress(std::string_view) override { ++progress_shown; }
  void CloseProgress() override { ++progress_closed; }
  int CheckCentralOpen() override { return Next(central_codes); }
  int CheckLocalOpen() override { return Next(local_codes); }
  std::string LinkErrorText(bool local, int code) override {
    return (local ? "local " : "central ") + std::to_string(code);
  }
  void ShowLinkSettings(bool local) override {
    settings_shown.push_back(local);
    if (on_settings)
      on_settings(local);
  }
  void ShowIpatAccountDialog() override { ++ipat_dialogs; }
  void OpenUrl(const std::string& url) override { urls.push_back(url); }

  std::deque<int> central_codes, local_codes;
  std::vector<std::string> urls;
  std::vector<bool> settings_shown;
  std::function<void(bool)> on_settings;
  int progress_shown = 0, progress_closed = 0, ipat_dialogs = 0;

 private:
  static int Next(std::deque<int>& codes) {
    if (codes.empty())
      return 0;
    const int code = codes.front();
    codes.pop_front();
    return code;
  }
};

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() : config_(dir_.path(), TConfig::Services{DefaultFileSystem(), clock_, dialogs_}) {}

  void InstallLinks(bool central, bool local) {
    if (central) {
      DefaultFileSystem().CreateDirectories(dir_.Path("central"));
      config_.CentralFeedFolder = "central";
    }
    if (local) {
      DefaultFileSystem().CreateDirectories(dir_.Path("local"));
      config_.LocalFeedFolder = "local";
    }
    startup_.CheckCentralLink();
    startup_.CheckLocalLink();
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& shown : dialogs_.shown())
      texts.push_back(shown.text);
    return texts;
  }

  TempDir dir_;
  FixedClock clock_{DateTime{2024, 3, 10, 9, 0, 0}};
  RecordingUserDialogs dialogs_;
  TConfig config_;
  ScriptedWindows windows_;
  TStartup startup_{config_, DefaultFileSystem(), dialogs_, windows_};
};

TEST_F(StartupTest, FirstSetupOutcomes) {
  const struct {
    const char* name;
    bool central_installed, local_installed;
    std::deque<int> answers;
    int result, central_state, local_state;
    const char* area;
  } cases[] = {
      {"cancelled at the first question", true, true, {0}, -1, 0, 0, "中央・地方"},
      // Neither link installed: central declined, local declined.
      {"both declined", false, false, {1, 0, 0}, -1, 0, 0, "中央・地方"},
      // Central check passes, its confirmation declined; local declined.
      {"central only", true, false, {1, 0, 0}, 0, 1, 2, "中央"},
      {"both", true, true, {1, 1}, 0, 1, 1, "中央・地方"},
      // Local not installed: "はい" leads to the installer and ends the program, central asked again.
      {"local must be installed", false, false, {1, 0, 1, 1}, -1, 0, 0, "中央・地方"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config_.SetupKubunJRA = config_.SetupKubunNAR = 0;
    config_.RaceBrowseDispArea = "中央・地方";
    config_.CentralFeedFolder = config_.LocalFeedFolder = "";
    dialogs_.Clear();
    windows_ = ScriptedWindows();
    windows_.answers = c.answers;
    InstallLinks(c.central_installed, c.local_installed);
    EXPECT_EQ(startup_.RunFirstSetup(), c.result);
    EXPECT_EQ(config_.SetupKubunJRA, c.central_state);
    EXPECT_EQ(config_.SetupKubunNAR, c.local_state);
    EXPECT_EQ(config_.RaceBrowseDispArea, c.area);
    EXPECT_EQ(windows_.progress_shown, windows_.progress_closed);
  }
}

TEST_F(StartupTest, DecliningBothWarnsAndLeavesBothUnset) {
  windows_.answers = {1, 0, 0};
  EXPECT_EQ(startup_.RunFirstSetup(), -1);
  EXPECT_EQ(Shown(), std::vector<std::string>{"セットアップが完了していませんのでこのソフトを終了します"});
  EXPECT_EQ(windows_.alarms, (std::vector<std::string>{"これからTurflineの初期セットアップを行います",
                                                       "中央競馬やりますか？", "地方競馬やりますか？"}));
}

TEST_F(StartupTest, LocalInstallerLeadsToTheBrowser) {
  config_.InstallerURL = "https://example.invalid/umaconn";
  windows_.answers = {1, 0, 1, 1};
  EXPECT_EQ(startup_.RunFirstSetup(), -1);
  EXPECT_EQ(windows_.alarms.back(), "UmaConnがインストールされていません");
  EXPECT_EQ(windows_.urls, std::vector<std::string>{config_.InstallerURL});
}

TEST_F(StartupTest, FailedCentralCheckLeadsToTheLinkSettingsAndChecksOnceMore) {
  InstallLinks(true, false);
  config_.SetupKubunNAR = 2;
  // First check fails, "はい", the second check fails too.
  windows_.central_codes = {-502, -502};
  windows_.answers = {1};
  EXPECT_EQ(startup_.SetupCentral(), 0);
  EXPECT_EQ(windows_.settings_shown, std::vector<bool>{false});
  EXPECT_EQ(config_.SetupKubunJRA, 2);
  EXPECT_EQ(Shown(), std::vector<std::string>{"中央競馬のデータ取得に失敗しました。\r\ncentral -502"});
  // Now the second check passes and the IPAT question follows.
  dialogs_.Clear();
  windows_.central_codes = {-502, 0};
  windows_.answers = {1, 1};
  EXPECT_EQ(startup_.SetupCentral(), 0);
  EXPECT_EQ(config_.SetupKubunJRA, 1);
  EXPECT_EQ(windows_.ipat_dialogs, 1);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(StartupTest, RecheckLinks) {
  const struct {
    const char* name;
    bool central_installed, local_installed;
    int central_code, local_code;
    int central_state, local_state;
    bool maintenance, local_present;
    std::vector<std::string> errors;
  } cases[] = {
      {"all well", true, true, 0, 0, 1, 1, false, true, {}},
      {"central in maintenance", true, true, -504, -504, 1, 1, true, true, {}},
      {"central gone", false, true, 0, 0, 2, 1, false, true, {"JVLinkが見つかりませんでした。"}},
      {"local check failed",
       true,
       true,
       0,
       -502,
       1,
       1,
       false,
       false,
       {"地方競馬のデータ取得に失敗しました。\r\nlocal -502"}},
      {"both gone",
       false,
       false,
       0,
       0,
       0,
       0,
       false,
       false,
       {"JVLinkが見つかりませんでした。", "UmaConnが見つかりませんでした。"}},
      {"central check failed",
       true,
       true,
       -201,
       0,
       2,
       1,
       false,
       true,
       {"中央競馬のデータ取得に失敗しました。\r\ncentral -201"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config_.SetupKubunJRA = config_.SetupKubunNAR = 1;
    config_.CentralFeedFolder = config_.LocalFeedFolder = "";
    DefaultFileSystem().RemoveTree(dir_.Path("central"));
    DefaultFileSystem().RemoveTree(dir_.Path("local"));
    dialogs_.Clear();
    windows_ = ScriptedWindows();
    windows_.central_codes = {c.central_code};
    windows_.local_codes = {c.local_code};
    InstallLinks(c.central_installed, c.local_installed);
    startup_.RecheckLinks();
    EXPECT_EQ(config_.SetupKubunJRA, c.central_state);
    EXPECT_EQ(config_.SetupKubunNAR, c.local_state);
    EXPECT_EQ(config_.central_link_in_maintenance, c.maintenance);
    EXPECT_EQ(config_.local_link_present, c.local_present);
    EXPECT_EQ(Shown(), c.errors);
  }
}

TEST_F(StartupTest, AreaNeedingASetupThatIsDeclinedIsRefused) {
  InstallLinks(false, false);
  config_.SetupKubunJRA = 1;
  config_.SetupKubunNAR = 2;
  EXPECT_TRUE(startup_.PrepareArea("中央"));
  EXPECT_TRUE(startup_.PrepareArea("2010/02/03"));
  windows_.answers = {0};  // "いいえ" to local racing
  EXPECT_FALSE(startup_.PrepareArea("明日の中央・地方"));
  EXPECT_EQ(windows_.alarms, std::vector<std::string>{"地方競馬やりますか？"});
}

TEST(StartupRealtimeTest, FetchesOfAnOnlineStart) {
  const DateTime now{2024, 3, 10, 9, 30, 0}, today{2024, 3, 10}, tomorrow{2024, 3, 11};
  // Race information of today, meeting day of today, race information of tomorrow; central then local.
  const StartupRealtimeFetch central_race{false, false, today}, central_day{false, true, today},
      central_next{false, false, tomorrow}, local_race{true, false, today}, local_day{true, true, today},
      local_next{true, false, tomorrow};
  const struct {
    const char* name;
    int central_state, local_state;
    bool central_present, local_present, maintenance;
    MeetingFlags flags;
    std::vector<StartupRealtimeFetch> fetches;
  } cases[] = {
      {"both, nothing after today",
       1,
       1,
       true,
       true,
       false,
       {},
       {central_race, central_day, local_race, local_day}},
      {"central tomorrow, local declined",
       1,
       2,
       true,
       true,
       false,
       {true, false, true, false},
       {central_race, central_day, central_next}},
      {"central in maintenance",
       1,
       1,
       true,
       true,
       true,
       {false, false, true, true},
       {local_race, local_day, local_next}},
      {"local link gone", 1, 1, true, false, false, {}, {central_race, central_day}},
      {"central link gone",
       1,
       1,
       false,
       true,
       false,
       {false, false, false, true},
       {local_race, local_day, local_next}},
      {"not set up", 0, 2, true, true, false, {true, true, true, true}, {}},
  };
  RecordingUserDialogs dialogs;
  FixedClock clock(now);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TConfig config("/nonexistent", TConfig::Services{DefaultFileSystem(), clock, dialogs});
    config.SetupKubunJRA = c.central_state;
    config.SetupKubunNAR = c.local_state;
    config.central_link_present = c.central_present;
    config.local_link_present = c.local_present;
    config.central_link_in_maintenance = c.maintenance;
    EXPECT_EQ(StartupRealtimeFetches(config, c.flags, now), c.fetches);
  }
}

}  // namespace
}  // namespace turfline::testing
