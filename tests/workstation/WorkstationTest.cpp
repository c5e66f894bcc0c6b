/*
 * Drives TWorkstation::Start against a temporary home folder and a FakeWindow that records each
 * window step and answers alarms from a script, then checks the return code, the alarms asked, the
 * single message box and which services were made. The fixture's Prepare writes the settings file
 * the start-up reads, StoreMeetingFile writes the stored meeting list, and Services builds the
 * injected services, whose network_reachability lambda fixes what the start-up sees as the
 * machine's network. Each table case removes the settings file and clears the dialog record first,
 * so no case sees another's state, and it detaches the window before the window goes out of scope.
 */
#include "workstation/Workstation.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/ProgramFolders.h"
#include "support/ScriptedAlarms.h"
#include "support/TempDir.h"

namespace turfline::testing {
namespace {

// Expected texts, compared byte for byte with what the start-up shows, so they must match its
// messages exactly, including the CR LF breaks.
constexpr char kFirstRun[] = "これからTurflineの初期セットアップを行います";
constexpr char kNoInternet[] =
    "インターネットに接続されていません。\r\nセットアップ完了前は必ずインターネットに接続してください。\r\n"
    "ソフトを終了します。";
constexpr char kNotSetUp[] = "セットアップが完了していませんのでこのソフトを終了します";

// Writes down what the start-up shows and answers its alarms from a queue (-1 when it is empty).
class FakeWindow final : public IWorkstationWindow, public ScriptedAlarms {
 public:
  // Answer pops the next scripted reply from the ScriptedAlarms queue; each case loads that queue
  // through window.answers before Start.
  int ShowAlarm(const AlarmDialog& dialog) override { return Answer(dialog); }
  void ShowProgress(std::string_view) override {}
  void CloseProgress() override {}
  // The only input a test can give the link settings dialog: the second test sets it per case to
  // accept or decline.
  bool ShowLinkSettings(bool) override { return accept_link_settings; }
  // Recorded in steps so the link test can tell a released central link from a local one, or from
  // no release at all.
  void ReleaseLink(bool local) override { steps.push_back(local ? "release local" : "release central"); }
  void ShowIpatAccountDialog() override {}
  void OpenUrl(const std::string&) override {}
  void ShowServices() override { steps.push_back("services"); }
  void ShowMeetingList() override { steps.push_back("meeting list"); }
  void ShowAreaChoices() override { steps.push_back("areas"); }
  void ShowSplash() override { steps.push_back("splash"); }
  void SplashStatus(std::string_view text) override { steps.push_back("status " + std::string(text)); }
  void ShowRaceList() override { steps.push_back("race list"); }
  void StartupFinished() override { steps.push_back("finished"); }
  IIpatAccountDialog& AccountDialog() override { return account_dialog; }
  std::optional<int> AskDepositAmount(bool) override { return std::nullopt; }
  intptr_t OwnerWindow() override { return 0; }

  // An account dialog that always reports cancellation, so no start-up path goes on to an IPAT
  // account.
  class NoAccount final : public IIpatAccountDialog {
   public:
    bool Run() override { return false; }
  } account_dialog;
  bool accept_link_settings = false;
  std::vector<std::string> steps;
};

class WorkstationTest : public ::testing::Test {
 protected:
  // What init leaves: the folder tree and every setting at its default, or the given setup states.
  void Prepare(int central_state, int local_state, const std::string& central_feed = "") {
    // CreateDirectories returns an error code, so ASSERT_FALSE means each program folder was made.
    for (const char* folder : kProgramFolders)
      ASSERT_FALSE(DefaultFileSystem().CreateDirectories(home_.Path(folder)));
    // Saving the settings may show dialogs; they go to this throwaway recorder so they are not
    // counted among the fixture's dialogs_.
    RecordingUserDialogs quiet;
    TConfig config(home_.path(), TConfig::Services{DefaultFileSystem(), clock_, quiet});
    config.SetupKubunJRA = central_state;
    config.SetupKubunNAR = local_state;
    config.CentralFeedFolder = central_feed;
    // Only a saved file affects the start-up, which reads its settings from disk.
    ASSERT_TRUE(config.SaveSettings());
  }
  void StoreMeetingFile(const std::string& lines) {
    // WriteFileAtomically also returns an error code; false means the meeting file was written.
    ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), home_.Path("Data/SpeedKaisaiInfo.DAT"), lines));
  }
  // online: the machine's network; a readable feed folder counts as connected too.
  WorkstationServices Services(bool online) {
    WorkstationServices services{home_.path(), DefaultFileSystem(), clock_, dialogs_};
    // The lambda captures online by value, so the answer stays fixed for the life of the services.
    services.network_reachability = [online] { return online; };
    return services;
  }

  TempDir home_;
  // A fixed start-up moment keeps any date the start-up derives the same on every run.
  FixedClock clock_{DateTime{2024, 3, 9, 9, 0, 0}};
  RecordingUserDialogs dialogs_;
};

TEST_F(WorkstationTest, TheStartUpTakesItsPathFromTheSetupAndTheNetwork) {
  // Window steps of a start-up that stops at the setup questions; whole_start adds the splash, the
  // index load status, the race list and the finish.
  const std::vector<std::string> before_setup = {"services", "meeting list", "areas"};
  const std::vector<std::string> whole_start = {
      "services",  "meeting list", "areas", "splash", "status インデックスファイルロード中",
      "race list", "finished"};
  // One row per start-up path: the stored setup states, the network, the scripted alarm answers,
  // and what each path must show and build.
  const struct {
    const char* name;
    int central_state, local_state;
    bool online;
    std::deque<int> answers;
    int result;
    std::vector<std::string> alarms;
    const char* box;  // the one message box shown; null: none
    std::vector<std::string> steps;
    bool has_services;
  } cases[] = {
      // A folder made by init on a machine with a network: the first-run question comes first.
      {"fresh folder, setup cancelled", 0, 0, true, {-1}, -1, {kFirstRun}, nullptr, before_setup, true},
      {"fresh folder, both kinds declined",
       0,
       0,
       true,
       {1, 0, 0},
       -1,
       {kFirstRun, "中央競馬やりますか？", "地方競馬やりますか？"},
       kNotSetUp,
       before_setup,
       true},
      // Never set up and no network: the box, and nothing made.
      {"never set up, offline", 0, 0, false, {}, -1, {}, kNoInternet, {}, false},
      {"central declined before, offline", 2, 0, false, {}, -1, {}, kNoInternet, {}, false},
      // Set up before: the program starts without a network, from the stored meeting list.
      {"set up, offline", 1, 1, false, {}, 0, {}, nullptr, whole_start, true},
  };
  // Every case reuses the same home folder, so the settings file is removed and rewritten here
  // before each start.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DefaultFileSystem().Remove(home_.Path("Turfline.ini"));
    Prepare(c.central_state, c.local_state);
    // Two CR LF lines: the only case that succeeds checks that the meeting list holds both of
    // them.
    StoreMeetingFile("202403090601101512\r\n202403094501143010\r\n");
    dialogs_.Clear();
    FakeWindow window;
    window.answers = c.answers;
    TWorkstation workstation(Services(c.online));
    workstation.Attach(&window);
    EXPECT_EQ(workstation.Start(), c.result);
    // No case here has a readable feed folder, so the reported connection follows the scripted
    // network alone.
    EXPECT_EQ(workstation.connected(), c.online);
    EXPECT_EQ(window.alarms, c.alarms);
    // ASSERT rather than EXPECT so that shown()[0] is never read when no box was shown.
    ASSERT_EQ(dialogs_.shown().size(), c.box != nullptr ? 1u : 0u);
    if (c.box != nullptr) {
      EXPECT_EQ(dialogs_.shown()[0].text, c.box);
    }
    EXPECT_EQ(window.steps, c.steps);
    // Log, reader and meeting list are made together: all three exist or none do, as has_services
    // states.
    EXPECT_EQ(workstation.log() != nullptr, c.has_services);
    EXPECT_EQ(workstation.reader() != nullptr, c.has_services);
    EXPECT_EQ(workstation.meeting_list() != nullptr, c.has_services);
    if (c.result == 0) {
      EXPECT_EQ(workstation.meeting_list()->lines().size(), 2u);
    }
    // Detaching before the window is destroyed keeps the workstation from holding a pointer to a
    // dead object.
    workstation.Attach(nullptr);
  }
}

// Checks that editing the central link settings releases the central link only when the dialog is
// accepted and no job runs, and that a link exists afterwards in every case.
TEST_F(WorkstationTest, ANewLinkFolderReplacesTheLinkOnlyWhenAcceptedAndIdle) {
  TempDir feed;
  const struct {
    const char* name;
    bool accepted;
    bool busy;
    std::vector<std::string> released;
  } cases[] = {
      {"accepted while idle", true, false, {"release central"}},
      {"declined", false, false, {}},
      // A job uses the link: it stays as it is.
      {"accepted while a job runs", true, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The central feed folder is an empty temporary folder, which counts as a readable feed and so
    // makes the start-up connected.
    Prepare(1, 1, feed.path());
    FakeWindow window;
    WorkstationServices services = Services(false);
    services.is_connected = [] { return false; };  // the empty feed would fail the online re-check
    TWorkstation workstation(services);
    workstation.Attach(&window);
    ASSERT_EQ(workstation.Start(), 0);
    ASSERT_NE(workstation.Link(false), nullptr);
    // Steps from the start-up are dropped so the later comparison sees only what EditLinkSettings
    // did.
    window.steps.clear();
    window.accept_link_settings = c.accepted;
    if (c.busy) {
      // A running job named "import" holds the runner; End is called only after the edit so the
      // job spans the whole call.
      ASSERT_TRUE(workstation.runner().Begin("import"));
    }
    workstation.EditLinkSettings(false);
    if (c.busy)
      workstation.runner().End();
    EXPECT_EQ(window.steps, c.released);
    // Whether released or kept, a link must exist after the edit.
    EXPECT_NE(workstation.Link(false), nullptr);
    workstation.Attach(nullptr);
  }
}

}  // namespace
}  // namespace turfline::testing
