/*
 * Tests the import driver from its parameter checks through one entry's download and read pass to
 * whole runs of the differential, per-kind and set-up kinds. The fixture builds the driver last,
 * from references to a mocked data link, a fake reflector, a recording sink, a recording finisher,
 * a real config and a real error log, all fed by a fixed clock. Serve scripts what the link's Open
 * and Read answer, so each test replays a list of delivered files. Assertions then compare the
 * sink's log lines, the reflector's recorded calls and the config timestamps, which an entry
 * advances only when it succeeds.
 */
#include "acquisition/ImportDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/ResultCodes.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using ::testing::_;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::DoAll;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Not;
using ::testing::Return;
using ::testing::SetArgReferee;

// A NiceMock of this class is used, so calls without an expectation return defaults; the fixture
// gives Version, TotalReadSize and CurrentFileSize fixed answers.
class MockLink : public IDataLink {
 public:
  MOCK_METHOD(int, Init, (std::string_view), (override));
  MOCK_METHOD(int, Open, (std::string_view, std::string_view, int, int&, int&, std::string&), (override));
  MOCK_METHOD(int, Status, (), (override));
  MOCK_METHOD(int, Read, (std::string&, std::string&), (override));
  MOCK_METHOD(void, Skip, (), (override));
  MOCK_METHOD(void, Cancel, (), (override));
  MOCK_METHOD(int, Close, (), (override));
  MOCK_METHOD(int, RTOpen, (std::string_view, std::string_view), (override));
  MOCK_METHOD(int, SettingsDialog, (), (override));
  MOCK_METHOD(int, SilksImage, (std::string_view, const std::string&), (override));
  MOCK_METHOD(int, CourseImage, (std::string_view, std::string&, std::string&), (override));
  MOCK_METHOD(int, CourseImageCopy, (std::string_view, const std::string&), (override));
  MOCK_METHOD(std::string, StorageFolder, (), (const, override));
  MOCK_METHOD(std::string, Version, (), (const, override));
  MOCK_METHOD(int64_t, TotalReadSize, (), (const, override));
  MOCK_METHOD(int64_t, CurrentFileSize, (), (const, override));
  MOCK_METHOD(intptr_t, ParentWindow, (), (const, override));
  MOCK_METHOD(void, SetParentWindow, (intptr_t), (override));
  MOCK_METHOD(std::vector<std::string>, TakeNotices, (), (override));
};

// Records what the reflector was asked to do; a record can be made to fail.
class FakeReflector : public IRecordReflector {
 public:
  // Takes the first two characters of the record as its type: "SE1" with which 1 gives "SE2.DAT",
  // the name the read-pass test expects after "open2".
  std::string TargetPath(std::string_view record, int which) override {
    return std::string(record.substr(0, 2)) + (which == 0 ? ".DAT" : "2.DAT");
  }
  void OpenOutFile(std::string_view, const std::string& path) override { calls.push_back("open " + path); }
  void OpenOutFile2(std::string_view, const std::string& path) override { calls.push_back("open2 " + path); }
  void CloseOutFile() override { calls.push_back("close"); }
  void CloseOutFile2() override { calls.push_back("close2"); }
  // Every record is kept in reflected, even a failing one. "REFUSED" is checked before "FAIL", so
  // a record holding both counts as refused and answers kNotReflected.
  int ReflectRecord(std::string_view record) override {
    reflected.emplace_back(record);
    if (record.find("REFUSED") != std::string_view::npos) {
      ++refused;
      return result::kNotReflected;
    }
    return record.find("FAIL") != std::string_view::npos ? result::kFailed : result::kOk;
  }
  int64_t refused_records() const override { return refused; }
  std::string storage_error() const override { return storage; }
  void ResetCounts() override { refused = 0; }
  // Sticky: once any call asked for append mode it stays true, so a test can see whether a run
  // asked for it at all.
  void SetAppendMode(bool append) override { append_mode = append_mode || append; }
  // Counts passes and answers finish_code; tests set it to kCancelled to stand for records that
  // did not all reach the disk.
  int FinishPass() override {
    ++finished;
    return finish_code;
  }

  std::vector<std::string> calls;
  std::vector<std::string> reflected;
  bool append_mode = false;
  int finished = 0;
  int finish_code = 0;
  int64_t refused = 0;
  std::string storage;
};

class TestSink : public IImportSink {
 public:
  void AddLog(std::string_view line) override { log.emplace_back(line); }
  // Panels are numbered from 1, so panel 2 lands in status[1], where the tests read the per-entry
  // status text.
  void SetStatus(int panel, std::string_view text) override { status[panel - 1] = text; }
  void SetTotalCount(int64_t count) override { total = count; }
  void SetCurrentCount(int64_t count) override { current = count; }
  // Each pump is counted and handed to on_pump; the cancel test uses this hook to call
  // RequestCancel at the third pump.
  void ProcessMessages() override {
    ++pumps;
    if (on_pump)
      on_pump(pumps);
  }
  void SetDownloadBar(int64_t maximum, int64_t position) override { download_bar = {maximum, position}; }
  void SetReadBar(int64_t maximum, int64_t position) override { read_bar = {maximum, position}; }
  void ClearCounts() override { counts_cleared = true; }
  void Sleep(int milliseconds) override { sleeps.push_back(milliseconds); }

  std::vector<std::string> log;
  std::string status[3];
  // -1 marks a count the driver never set.
  int64_t total = -1, current = -1;
  int pumps = 0;
  std::function<void(int)> on_pump;
  // Each bar holds {maximum, position}; {-1, -1} means the bar was never set.
  std::pair<int64_t, int64_t> download_bar{-1, -1}, read_bar{-1, -1};
  bool counts_cleared = false;
  std::vector<int> sleeps;
};

// Records the order of the set-up steps; Recover is not recorded.
class RecordingFinisher : public ISetupFinisher {
 public:
  void PrepareSorts() override { calls.push_back("prepare"); }
  void SortAndRebuild(IProgressSink&, const ICancelQuery&) override { calls.push_back("sort"); }
  void Recover(IProgressSink&, const ICancelQuery&) override {}
  std::vector<std::string> calls;
};

// One delivered file: its name and records ("" = the end of the file).
struct Delivery {
  std::string name;
  std::vector<std::string> records;
};

class ImportDriverTest : public ::testing::Test {
 protected:
  // The clock stands at 2024-03-20 10:00, which the local link check counts back from. FormCreate
  // runs last, so choices_ holds the defaults the driver derives from the timestamps preset below.
  explicit ImportDriverTest(const ImportProfile& profile = kCentralImport)
      : clock_(DateTime{2024, 3, 20, 10, 0, 0}),
        log_(dir_.Path("Log"), false, DefaultFileSystem(), clock_, dialogs_),
        config_(dir_.path(), TConfig::Services{DefaultFileSystem(), clock_, dialogs_}),
        driver_(profile, TImportDriver::Services{link_, reflector_, config_, log_, dialogs_,
                                                 DefaultFileSystem(), sink_, &finisher_}) {
    log_.SetShowDialogs(false);
    // Preset stored timestamps: tests check whether an entry advanced them to the link's timestamp
    // or left them as they are.
    config_.RACE = "20240301000000";
    config_.DIFF = "20240302000000";
    config_.RACENV = "20240303000000";
    // "0420" is shown as version "4.2.0" in the first status panel.
    ON_CALL(link_, Version()).WillByDefault(Return("0420"));
    ON_CALL(link_, TotalReadSize()).WillByDefault(Return(10));
    // Four delivered files of 2500 bytes each drive the read bar in the read-pass test.
    ON_CALL(link_, CurrentFileSize()).WillByDefault(Return(2500));
    choices_ = driver_.FormCreate(0);
  }

  // Open answers code with the given counts; Read delivers the files then 0.
  void Serve(int open_code, int to_read, int to_download, std::string timestamp,
             std::vector<Delivery> files = {}) {
    // WillRepeatedly lets every entry of a run open. The lambda copies its arguments, so they
    // outlive this call, and it rewinds position_, so each open replays the same files from the
    // start.
    EXPECT_CALL(link_, Open(_, _, _, _, _, _))
        .WillRepeatedly(Invoke(
            [=, this](std::string_view, std::string_view, int, int& read, int& download, std::string& last) {
              position_ = 0;  // every open delivers the same files
              read = to_read;
              download = to_download;
              last = timestamp;
              return open_code;
            }));
    // Each file becomes its records followed by an empty record that marks its end: {kRaceFile,
    // {"RA1"}} gives (kRaceFile, "RA1") and then (kRaceFile, "").
    script_.clear();
    for (const Delivery& file : files) {
      for (const std::string& record : file.records)
        script_.push_back({file.name, record});
      script_.push_back({file.name, ""});
    }
    position_ = 0;
    // Read answers 0 past the script's end, -403 for a record starting with "ERR", -1 at an
    // end-of-file marker and otherwise the record's length, for example 3 for "RA1".
    ON_CALL(link_, Read(_, _)).WillByDefault(Invoke([this](std::string& record, std::string& name) {
      if (position_ >= script_.size())
        return 0;
      const auto& [file, text] = script_[position_++];
      name = file;
      record = text;
      if (text.rfind("ERR", 0) == 0)
        return -403;
      return text.empty() ? -1 : static_cast<int>(text.size());
    }));
    // Skip moves past the rest of the current file, its end marker included. It looks at position_
    // - 1, so it must follow a Read: after "HC1" it passes "HC2" and the marker.
    ON_CALL(link_, Skip()).WillByDefault(Invoke([this] {
      const std::string file = script_[position_ - 1].first;
      while (position_ < script_.size() && script_[position_].first == file)
        ++position_;
    }));
  }

  // Logged and Count match whole sink log lines exactly, not substrings.
  bool Logged(const std::string& line) const {
    return std::find(sink_.log.begin(), sink_.log.end(), line) != sink_.log.end();
  }
  size_t Count(const std::string& line) const { return std::count(sink_.log.begin(), sink_.log.end(), line); }

  // Members are built in declaration order, so everything the driver holds a reference to is
  // declared above driver_.
  testing::TempDir dir_;
  FixedClock clock_;
  RecordingUserDialogs dialogs_;
  TErrorLog log_;
  TConfig config_;
  NiceMock<MockLink> link_;
  FakeReflector reflector_;
  TestSink sink_;
  RecordingFinisher finisher_;
  TImportDriver driver_;
  ImportChoices choices_;
  // Pairs of delivered file name and record, replayed from position_.
  std::vector<std::pair<std::string, std::string>> script_;
  size_t position_ = 0;
};

class LocalImportDriverTest : public ImportDriverTest {
 protected:
  // The local profile changes the default start year, the version label, the number of entries and
  // the error texts.
  LocalImportDriverTest() : ImportDriverTest(kLocalImport) {}
};

// Its display name in the log is "RA (2024年03月16日)": the type, then the date taken from the name.
const char* kRaceFile = "RAVM20240316abc.jvd";

// ---- Parameter table

TEST_F(ImportDriverTest, FormCreateShowsTimestampsVersionAndDefaults) {
  // The stored RACE timestamp "20240301000000" is split into the box's date "20240301" and time
  // "000000".
  EXPECT_EQ(choices_.kobetsu[kBoxRACE].date, "20240301");
  EXPECT_EQ(choices_.kobetsu[kBoxRACE].time, "000000");
  EXPECT_TRUE(choices_.kobetsu[kBoxRACE].checked && choices_.kobetsu[kBoxDIFF].checked);
  EXPECT_FALSE(choices_.kobetsu[kBoxBLOD].checked);
  EXPECT_EQ(choices_.start_year, "1986");
  EXPECT_EQ(choices_.start_month, "1");
  EXPECT_EQ(sink_.status[0], "JV-Link : 4.2.0");
}

// Each refused table returns kFailed, shows exactly one warning, names the refused field and box,
// and logs nothing.
TEST_F(ImportDriverTest, ParameterChecksOfEveryKind) {
  struct Case {
    const char* name;
    std::function<void(ImportChoices&)> set;
    const char* warning;  // nullptr: accepted
    RefusedChoice refused;
  };
  // The case with a blank date on an unchecked box shows that a box's date is checked whether or
  // not the box is ticked.
  const Case cases[] = {
      {"kobetsu none",
       [](ImportChoices& c) {
         for (auto& k : c.kobetsu)
           k.checked = false;
       },
       "取得対象データ種別が指定されていません",
       {ImportChoiceField::kKobetsuKinds, kBoxRACE}},
      {"kobetsu blank date of an unchecked kind",
       [](ImportChoices& c) {
         c.kobetsu[kBoxRACE].checked = false;
         c.kobetsu[kBoxRACE].date = "";
       },
       "日付・時刻の指定が不正です",
       {ImportChoiceField::kKobetsuDate, kBoxRACE}},
      {"kobetsu blank RCOV",
       [](ImportChoices& c) { c.kobetsu[kBoxRCOV].date = "2024"; },
       "日付・時刻の指定が不正です",
       {ImportChoiceField::kKobetsuDate, kBoxRCOV}},
      {"setup year text",
       [](ImportChoices& c) { c.start_year = "19x6"; },
       "開始年の指定が不正です",
       {ImportChoiceField::kStartYear}},
      {"setup month text",
       [](ImportChoices& c) { c.start_month = ""; },
       "開始月の指定が不正です",
       {ImportChoiceField::kStartMonth}},
      {"setup 1985",
       [](ImportChoices& c) { c.start_year = "1985"; },
       "開始年は1986年以降である必要があります",
       {ImportChoiceField::kStartYear}},
      {"setup none",
       [](ImportChoices& c) { c.setup = {}; },
       "取得対象データ種別が指定されていません",
       {ImportChoiceField::kSetupKinds, kBoxRACE}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ImportChoices choices = choices_;
    // Every date and time starts out valid, so only the case's own change can be refused.
    for (auto& k : choices.kobetsu) {
      k.date = "20240101";
      k.time = "000000";
    }
    // Cases whose names start with "setup" run as set-up; the rest run per kind.
    choices.kind = std::string(test.name).rfind("setup", 0) == 0 ? ShoriKubun::kSetup : ShoriKubun::kKobetsu;
    test.set(choices);
    dialogs_.Clear();
    EXPECT_EQ(driver_.RunImport(choices), result::kFailed);
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text, test.warning);
    EXPECT_EQ(dialogs_.shown()[0].kind, DialogKind::kWarning);
    EXPECT_EQ(driver_.refused_choice(), test.refused);
    EXPECT_TRUE(sink_.log.empty()) << "a refused table starts nothing";
  }
}

TEST_F(ImportDriverTest, TablesOfTheThreeKinds) {
  ImportChoices choices = choices_;
  for (auto& k : choices.kobetsu) {
    k.checked = true;
    k.date = "20240105";
    k.time = "123456";
  }
  choices.option_setup = true;
  choices.kind = ShoriKubun::kKobetsu;
  // Open answers -1 (nothing new), so every entry ends at once and only the table is checked.
  Serve(-1, 0, 0, "");
  driver_.RunImport(choices);
  const auto& p = driver_.params();
  // With every box ticked the per-kind table has eight entries. The enabled ones take the box's
  // date and time joined together; option_setup gives option 3, except for RCOV, which gets 2.
  ASSERT_EQ(p.size(), 8u);
  const struct {
    size_t entry;
    const char* spec;
    int option;
  } expected[] = {{1, "RACE", 3}, {2, "DIFF", 3}, {3, "BLOD", 3}, {4, "SLOP", 3}, {7, "RCOV", 2}};
  for (const auto& e : expected) {
    EXPECT_EQ(p[e.entry].dataspec, e.spec);
    EXPECT_TRUE(p[e.entry].enabled);
    EXPECT_EQ(p[e.entry].from_time, "20240105123456");
    EXPECT_EQ(p[e.entry].option, e.option);
  }
  EXPECT_FALSE(p[0].enabled || p[5].enabled || p[6].enabled);

  // The differential table takes its times from the stored timestamps instead, with option 1 for
  // DIFF.
  ASSERT_EQ(driver_.SetSabunParams(), 0);
  EXPECT_EQ(driver_.params()[1].dataspec, "RACE");
  EXPECT_EQ(driver_.params()[1].from_time, "20240301000000");
  EXPECT_EQ(driver_.params()[2].from_time, "20240302000000");
  EXPECT_EQ(driver_.params()[2].option, 1);

  choices.kind = ShoriKubun::kSetup;
  choices.start_year = "1986";
  choices.start_month = "13";  // not range-checked
  // Set-up joins the ticked kinds into one dataspec, "RACEBLOD". Its from time is year + month +
  // "01000000": "1986" + "13" + "01000000" gives "19861301000000".
  choices.setup = {true, false, true, false};
  driver_.RunImport(choices);
  EXPECT_EQ(driver_.params()[0].dataspec, "RACEBLOD");
  EXPECT_EQ(driver_.params()[0].from_time, "19861301000000");
  EXPECT_EQ(driver_.params()[0].option, 3);
  // A set-up run switches the reflector to append mode and prepares, then sorts.
  EXPECT_TRUE(reflector_.append_mode);
  EXPECT_THAT(finisher_.calls, ElementsAre("prepare", "sort"));
}

TEST_F(LocalImportDriverTest, LocalDifferences) {
  EXPECT_EQ(choices_.start_year, "2005");
  EXPECT_EQ(sink_.status[0], "UmaConn : 4.2.0");
  ImportChoices choices = choices_;
  choices.kind = ShoriKubun::kSetup;
  choices.start_year = "2004";
  EXPECT_EQ(driver_.RunImport(choices), result::kFailed);
  EXPECT_EQ(dialogs_.shown().back().text, "開始年は2005年以降である必要があります");

  choices.kind = ShoriKubun::kKobetsu;
  // Here the local table ignores both: it has three entries and gives RACE option 1 even though
  // option_setup is set and the BLOD date is blank.
  choices.option_setup = true;                 // hidden in the local window
  choices.kobetsu[kBoxBLOD] = {true, "", ""};  // no such box here
  ASSERT_EQ(driver_.RunImport(choices), 0);
  ASSERT_EQ(driver_.params().size(), 3u);
  EXPECT_EQ(driver_.params()[0].dataspec, "RACE");
  EXPECT_EQ(driver_.params()[0].option, 1);
  EXPECT_EQ(driver_.params()[1].dataspec, "DIFF");
  EXPECT_TRUE(Logged("地方競馬 蓄積系データ インポート開始"));
  EXPECT_TRUE(Logged("地方競馬 蓄積系データ インポート終了"));

  // With version "0202" the local driver offers no set-up.
  ON_CALL(link_, Version()).WillByDefault(Return("0202"));
  EXPECT_FALSE(driver_.SetupOffered());
}

// ---- One entry

TEST_F(ImportDriverTest, ResultTableOfOneEntry) {
  struct Case {
    const char* name;
    int open_code;
    bool throws;
    std::vector<std::string> lines;  // after "> ダウンロード開始"
    int result;
  };
  const Case cases[] = {
      {"nothing new", -1, false, {"> ダウンロード終了", "新規データはありません"}, 0},
      {"fatal",
       -504,
       false,
       {"> ダウンロード・エラー：-504 （サーバメンテナンス中）", "> ダウンロード終了", "処理を中止します"},
       result::kFatalLink},
      {"other error", -111, false, {"> ダウンロード終了", "ダウンロード処理を中止します"}, result::kFailed},
      {"exception", 0, true, {"処理を中止します"}, result::kException},
      {"read error",
       0,
       false,
       {"> ダウンロード終了", "> 読込処理開始", "> RA (2024年03月16日) エラー-403",
        "DBに反映されなかったデータがあります", "読込処理エラーコード = -403"},
       result::kCancelled},
      {"success",
       0,
       false,
       {"> ダウンロード終了", "> 読込処理開始", std::string("> ") + kRaceFile + " 1件", "> 読込処理終了",
        "全件DBに反映されました"},
       0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    sink_.log.clear();
    // Reset each time round, because the success case advances it.
    config_.RACE = "20240301000000";
    std::vector<Delivery> files = {
        {kRaceFile, {std::string(test.name) == "read error" ? "ERR" : "RArecord"}}};
    Serve(test.open_code, 1, 0, "20240316120000", files);
    // gmock tries the newest expectation first, so this Throw replaces the Open that Serve just
    // set up.
    if (test.throws)
      EXPECT_CALL(link_, Open(_, _, _, _, _, _)).WillOnce(::testing::Throw(std::runtime_error("boom")));
    EXPECT_EQ(driver_.ImportData(ImportPara{"RACE", true, "20240301000000", 1}), test.result);
    std::vector<std::string> expected = {"", "データ種別：RACE", "", "> ダウンロード開始"};
    expected.insert(expected.end(), test.lines.begin(), test.lines.end());
    EXPECT_EQ(sink_.log, expected);
    EXPECT_EQ(config_.RACE, test.result == 0 && test.open_code == 0 ? "20240316120000" : "20240301000000");
    EXPECT_EQ(sink_.status[1], "データ種別：RACEを処理中");
  }
}

TEST_F(ImportDriverTest, CloseErrorIsLogged) {
  Serve(-1, 0, 0, "");
  // A failing Close does not change the entry's result; it only writes its code and text to the
  // error log.
  EXPECT_CALL(link_, Close()).WillOnce(Return(-201));
  driver_.ImportData(ImportPara{"RACE", true, "20240301000000", 1});
  EXPECT_THAT(log_.lines(), Contains(HasSubstr("JV-Link JVClose()")));
  EXPECT_THAT(log_.lines(), Contains(HasSubstr("-201 （JVInitが行われていない）")));
}

TEST_F(ImportDriverTest, DownloadWait) {
  // Nothing to download: no status query, the bar full, reading at once.
  Serve(0, 1, 0, "20240316120000");
  EXPECT_CALL(link_, Status()).Times(0);
  EXPECT_EQ(driver_.DownloadData(ImportPara{"RACE", true, "20240301000000", 1}), 0);
  EXPECT_EQ(sink_.download_bar, (std::pair<int64_t, int64_t>{1, 1}));
  EXPECT_TRUE(sink_.sleeps.empty());
  ::testing::Mock::VerifyAndClearExpectations(&link_);

  // Three files: polled until all are there, 500 ms between polls.
  Serve(0, 3, 3, "20240316120000");
  // Status reports 1, 2 and then 3 of 3 files: three polls with a 500 ms sleep between each pair,
  // so two sleeps.
  EXPECT_CALL(link_, Status()).WillOnce(Return(1)).WillOnce(Return(2)).WillOnce(Return(3));
  EXPECT_EQ(driver_.DownloadData(ImportPara{"RACE", true, "20240301000000", 1}), 0);
  EXPECT_EQ(sink_.sleeps, std::vector<int>({500, 500}));
  EXPECT_EQ(sink_.download_bar, (std::pair<int64_t, int64_t>{3, 3}));
  ::testing::Mock::VerifyAndClearExpectations(&link_);

  // More files than announced: the entry fails.
  Serve(0, 3, 3, "20240316120000");
  // Status reports 4 files when 3 were announced, which fails the entry.
  EXPECT_CALL(link_, Status()).WillOnce(Return(4));
  sink_.log.clear();
  EXPECT_EQ(driver_.ImportData(ImportPara{"RACE", true, "20240301000000", 1}), result::kFailed);
  EXPECT_TRUE(Logged("ダウンロード処理を中止します"));
  EXPECT_CALL(link_, Read(_, _)).Times(0);
}

TEST_F(ImportDriverTest, CancelDuringDownloadAndDuringRead) {
  Serve(0, 3, 3, "20240316120000");
  // Status stays at 1 of 3, so the download never completes; only the cancel at the third pump
  // ends it, and the link's Cancel is called exactly once.
  EXPECT_CALL(link_, Status()).WillRepeatedly(Return(1));
  EXPECT_CALL(link_, Cancel()).Times(1);
  sink_.on_pump = [this](int pump) {
    if (pump == 3)
      driver_.RequestCancel();
  };
  EXPECT_EQ(driver_.ImportData(ImportPara{"RACE", true, "20240301000000", 1}), result::kFailed);
  EXPECT_TRUE(Logged("> ダウンロード キャンセル"));
  EXPECT_TRUE(Logged("ダウンロード処理を中止します"));

  // The flag is cleared by the next download; a stop during reading ends the pass with the targets closed.
  sink_.log.clear();
  // The pump count is reset so that "pump 3" again counts from the start of this entry.
  sink_.pumps = 0;
  Serve(0, 1, 0, "20240316120000", {{kRaceFile, {"RA1", "RA2", "RA3"}}});
  reflector_.calls.clear();
  sink_.on_pump = [this](int pump) {
    if (pump == 3)
      driver_.RequestCancel();
  };
  EXPECT_EQ(driver_.ImportData(ImportPara{"RACE", true, "20240301000000", 1}), result::kCancelled);
  EXPECT_TRUE(Logged("> 読込処理 キャンセル"));
  EXPECT_TRUE(Logged("読込処理エラーコード = -901"));
  // Cancelling at the third pump leaves two records reflected. The targets are closed and the pass
  // is finished once, and RACE keeps its old timestamp.
  EXPECT_EQ(reflector_.reflected.size(), 2u);
  EXPECT_THAT(reflector_.calls, ElementsAre("close", "open RA.DAT", "close", "close2"));
  EXPECT_EQ(reflector_.finished, 1);
  EXPECT_EQ(config_.RACE, "20240301000000");
}

TEST_F(ImportDriverTest, ReadPassSkipsRefusedFilesAndSwitchesTargets) {
  choices_.not_get_odds = true;
  // A differential run has two entries that replay the same four files, so each skipped file is
  // logged once per entry.
  choices_.kind = ShoriKubun::kSabun;
  Serve(0, 4, 0, "20240316120000",
        {{"HCVM20240316.jvd", {"HC1", "HC2"}},
         {"O1VM20240316.jvd", {"O1a"}},
         {kRaceFile, {"RA1", "RA2"}},
         {"SEVM20240316.jvd", {"SE1", "SE2"}}});
  ASSERT_EQ(driver_.RunImport(choices_), 0);
  EXPECT_EQ(Count("> HCVM20240316.jvd (HC) スキップ"), 2u) << "one line per file and entry";
  EXPECT_EQ(Count("> O1VM20240316.jvd (O1) スキップ"), 2u) << "オッズを取得しない keeps odds out";
  EXPECT_TRUE(Logged(std::string("> ") + kRaceFile + " 2件"));
  EXPECT_TRUE(Logged("> SEVM20240316.jvd 2件"));
  EXPECT_EQ(sink_.log.front(), "JRA-VAN Data Lab.蓄積系データ インポート開始");
  EXPECT_EQ(sink_.log.back(), "JRA-VAN Data Lab.蓄積系データ インポート終了");
  // Targets switch only when they change; SE records also get the second target.
  const std::vector<std::string> first_entry(reflector_.calls.begin(), reflector_.calls.begin() + 8);
  EXPECT_THAT(first_entry, ElementsAre("close", "open RA.DAT", "close", "open SE.DAT", "close2",
                                       "open2 SE2.DAT", "close", "close2"));
  // Progress advanced by the skipped files too: four files of 2500 bytes.
  EXPECT_EQ(sink_.read_bar.second, 0) << "cleared after the run";
  EXPECT_TRUE(sink_.counts_cleared);
  // Both entries succeed, so both timestamps advance to the link's.
  EXPECT_EQ(config_.RACE, "20240316120000");
  EXPECT_EQ(config_.DIFF, "20240316120000");
}

TEST_F(ImportDriverTest, FilterFollowsTheKobetsuBoxes) {
  struct Case {
    const char* type;
    bool race, diff, blod, not_get_odds;
    int expected;
  } const cases[] = {
      {"UM", true, false, false, false, result::kSkipped},
      {"UM", false, true, false, false, 0},
      {"RA", true, false, false, false, 0},
      {"SE", false, true, false, false, 0},
      {"HN", true, true, false, false, result::kSkipped},
      {"SK", false, false, true, false, 0},
      {"O3", true, false, false, false, 0},
      {"O3", false, true, false, false, result::kSkipped},
      {"O6", true, true, false, true, result::kSkipped},
      {"TC", false, false, false, false, 0},
      {"CC", false, false, false, false, 0},
      {"HC", true, true, true, false, result::kSkipped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ImportChoices choices = choices_;
    choices.kobetsu[kBoxRACE].checked = c.race;
    choices.kobetsu[kBoxDIFF].checked = c.diff;
    choices.kobetsu[kBoxBLOD].checked = c.blod;
    choices.not_get_odds = c.not_get_odds;
    choices.kind = ShoriKubun::kKobetsu;
    choices.kobetsu[kBoxRCOV].date = "";  // refused table: only the choices are taken over
    driver_.RunImport(choices);
    EXPECT_EQ(driver_.FilterRecordType(c.type), c.expected);
  }
}

TEST_F(LocalImportDriverTest, LocalSkipsHnAndStoresFromTimeWithoutTimestamp) {
  ImportChoices choices = choices_;
  choices.kobetsu[kBoxBLOD].checked = true;
  // A blank RACE date refuses the table, but the ticked BLOD box is kept, and the local filter
  // still skips HN.
  choices.kobetsu[kBoxRACE].date = "";
  driver_.RunImport(choices);
  EXPECT_EQ(driver_.FilterRecordType("HN"), result::kSkipped);

  // The link gives an empty timestamp, so the local RACENV setting stores the entry's own from
  // time instead.
  Serve(0, 1, 0, "", {{kRaceFile, {"RA1"}}});
  EXPECT_EQ(driver_.ImportData(ImportPara{"RACE", true, "20240310000000", 1}), 0);
  EXPECT_EQ(config_.RACENV, "20240310000000");
  EXPECT_EQ(config_.RACE, "20240301000000") << "the central setting is not touched";

  // The logged open failure names the dataspec, the code's text, the from time and the option.
  Serve(-111, 0, 0, "");
  driver_.ImportData(ImportPara{"DIFF", true, "20240310000000", 1});
  EXPECT_THAT(log_.lines(),
              Contains(HasSubstr("NVLink - NVOpen実行結果(DIFF)：-111 （dataspecパラメタが不正）／"
                                 "FromTime：20240310000000／Option：1")));
}

TEST_F(ImportDriverTest, ReflectFailureEndsThePassWithTheRecordNumber) {
  // "RAFAIL" is the second record, so the log names record 2 and the pass ends with -900.
  Serve(0, 1, 0, "20240316120000", {{kRaceFile, {"RA1", "RAFAIL", "RA3"}}});
  EXPECT_EQ(driver_.ImportData(ImportPara{"RACE", true, "20240301000000", 1}), result::kCancelled);
  EXPECT_TRUE(Logged("> RA (2024年03月16日) 2件目でエラー"));
  EXPECT_TRUE(Logged("読込処理エラーコード = -900"));
}

TEST_F(ImportDriverTest, PassWhoseRecordsDidNotAllReachTheDiskIsNotComplete) {
  Serve(0, 1, 0, "20240316120000", {{kRaceFile, {"RA1"}}});
  // Every record was reflected, but the finished pass answers kCancelled, so the entry is not
  // complete and RACE keeps its old timestamp.
  reflector_.finish_code = result::kCancelled;
  EXPECT_EQ(driver_.ImportData(ImportPara{"RACE", true, "20240301000000", 1}), result::kCancelled);
  EXPECT_TRUE(Logged("読込処理エラーコード = -901"));
  EXPECT_FALSE(Logged("全件DBに反映されました"));
  EXPECT_EQ(config_.RACE, "20240301000000");
}

// Refused records (and what the link refused) do not pass for a complete import: the entry says how
// many, answers the warning code and still advances its timestamp, since fetching them again would not
// change them. An empty line is read past.
TEST_F(ImportDriverTest, RefusedRecordsAndFilesAreCountedAndAnswerAWarning) {
  // "\r\n" is not the end-of-file marker: Read returns its length, 2, and the driver reads past
  // it.
  Serve(0, 1, 0, "20240316120000", {{kRaceFile, {"RA1", "\r\n", "RAREFUSED", "RA3"}}});
  EXPECT_CALL(link_, TakeNotices())
      .WillOnce(Return(std::vector<std::string>{"manifest.tsv 3行目 提供日時が不正です: RACE\t2024\tx.jvd"}))
      .WillRepeatedly(Return(std::vector<std::string>{}));
  EXPECT_EQ(driver_.ImportData(ImportPara{"RACE", true, "20240301000000", 1}), result::kRefused);
  EXPECT_THAT(reflector_.reflected, ElementsAre("RA1", "RAREFUSED", "RA3")) << "the rest of the file is read";
  EXPECT_TRUE(Logged("> RAVM20240316abc.jvd 2件目 空行を読み飛ばしました"));
  EXPECT_TRUE(Logged("> manifest.tsv 3行目 提供日時が不正です: RACE\t2024\tx.jvd"));
  EXPECT_TRUE(Logged("> 反映できなかったレコード 1件"));
  EXPECT_TRUE(Logged("DBに反映されなかったレコードがあります（2件、エラーログ参照）"));
  EXPECT_FALSE(Logged("全件DBに反映されました"));
  // Two refused: the record the reflector refused plus the one notice taken from the link.
  EXPECT_EQ(driver_.refused_records(), 2);
  EXPECT_EQ(config_.RACE, "20240316120000");
  EXPECT_THAT(log_.lines(), Contains(HasSubstr("manifest.tsv 3行目")));
}

// A failed write names its system error; a link error names the delivered file behind the code.
TEST_F(ImportDriverTest, FailuresNameTheirCauseAndTheirFile) {
  Serve(0, 1, 0, "20240316120000", {{kRaceFile, {"RA1"}}});
  reflector_.finish_code = result::kCancelled;
  // The reflector's storage error text is put into the logged write-error line.
  reflector_.storage = "No space left on device";
  EXPECT_EQ(driver_.ImportData(ImportPara{"RACE", true, "20240301000000", 1}), result::kCancelled);
  EXPECT_TRUE(Logged("書込エラー：No space left on device"));

  reflector_.finish_code = 0;
  // The second record gives -403; the error log line names the delivered file together with the
  // code.
  Serve(0, 1, 0, "20240316120000", {{kRaceFile, {"RA1", "ERR"}}});
  EXPECT_EQ(driver_.ImportData(ImportPara{"RACE", true, "20240301000000", 1}), result::kCancelled);
  EXPECT_THAT(log_.lines(), Contains(AllOf(HasSubstr(kRaceFile), HasSubstr("-403"))));
}

TEST_F(ImportDriverTest, RunStopsOnFatalCodesAndGoesOnOtherwise) {
  // Kind 0: RACE fails with a read error, DIFF still runs; a fatal code stops at once.
  EXPECT_CALL(link_, Open(std::string_view("RACE"), _, _, _, _, _))
      .WillOnce(DoAll(SetArgReferee<3>(1), SetArgReferee<5>(std::string("20240316000000")), Return(0)));
  EXPECT_CALL(link_, Open(std::string_view("DIFF"), _, _, _, _, _)).WillOnce(Return(-1));
  EXPECT_CALL(link_, Read(_, _)).WillOnce(Return(-403));
  EXPECT_EQ(driver_.RunImport(choices_), result::kCancelled);
  EXPECT_TRUE(Logged("新規データはありません"));
  EXPECT_EQ(sink_.log.back(), "JRA-VAN Data Lab.蓄積系データ インポート終了");

  sink_.log.clear();
  // -101 is fatal: DIFF is never opened, no end line is logged, the entry status is cleared and no
  // dialog stays busy.
  EXPECT_CALL(link_, Open(std::string_view("RACE"), _, _, _, _, _)).WillOnce(Return(-101));
  EXPECT_CALL(link_, Open(std::string_view("DIFF"), _, _, _, _, _)).Times(0);
  EXPECT_EQ(driver_.RunImport(choices_), result::kFatalLink);
  EXPECT_FALSE(Logged("JRA-VAN Data Lab.蓄積系データ インポート終了"));
  EXPECT_EQ(sink_.status[1], "");
  EXPECT_FALSE(dialogs_.busy());
}

TEST_F(ImportDriverTest, CombinedSetupDataspecStoresNoTimestamp) {
  ImportChoices choices = choices_;
  choices.kind = ShoriKubun::kSetup;
  Serve(0, 1, 0, "20240316120000", {{kRaceFile, {"RA1"}}});
  EXPECT_EQ(driver_.RunImport(choices), 0);
  // The default set-up kinds join into "RACEDIFF"; a joined dataspec leaves both stored timestamps
  // unchanged.
  EXPECT_EQ(driver_.params()[0].dataspec, "RACEDIFF");
  EXPECT_TRUE(Logged("全件DBに反映されました"));
  EXPECT_EQ(config_.RACE, "20240301000000");
  EXPECT_EQ(config_.DIFF, "20240302000000");

  // A failed download ends the set-up run without sorting.
  finisher_.calls.clear();
  // -112 fails the download, so the set-up run stops after preparing and never sorts.
  Serve(-112, 0, 0, "");
  EXPECT_EQ(driver_.RunImport(choices), result::kFailed);
  EXPECT_THAT(finisher_.calls, ElementsAre("prepare"));
}

TEST_F(ImportDriverTest, ErrorTextsFatalCodesAndDisplayNames) {
  // The text is the code followed by its meaning in brackets; -3 falls back to the general error
  // text.
  EXPECT_EQ(driver_.ErrorText(-504), "-504 （サーバメンテナンス中）");
  EXPECT_EQ(driver_.ErrorText(-999), "-999 （Ridgeway固有のエラー）");
  EXPECT_EQ(driver_.ErrorText(-3), "-3 （その他エラー）");
  for (int code : {-101, -102, -103, -201, -202, -203, -211, -401, -402, -403, -411, -412, -413, -421, -431,
                   -501, -502, -503, -504})
    EXPECT_TRUE(TImportDriver::IsFatalError(code)) << code;
  for (int code : {-1, -2, -100, -111, -116, -999})
    EXPECT_FALSE(TImportDriver::IsFatalError(code)) << code;
  // The type is followed by the date from the name: a day of 99 leaves year and month, and a month
  // of 99 leaves only the year.
  EXPECT_EQ(DeliveredFileDisplayName("RAVM20240316x.jvd"), "RA (2024年03月16日)");
  EXPECT_EQ(DeliveredFileDisplayName("RAVM20249916x.jvd"), "RA (2024年)");
  EXPECT_EQ(DeliveredFileDisplayName("RAVM20240399x.jvd"), "RA (2024年03月)");
}

TEST_F(LocalImportDriverTest, LocalErrorTextsAndLinkCheck) {
  // The local profile gives its own texts for -3 and -401 but shares the one for -504.
  EXPECT_EQ(driver_.ErrorText(-3),
            "-3 （NVReadエラー。ファイルダウンロード中。少し待ってから再開してください。）");
  EXPECT_EQ(driver_.ErrorText(-401), "-401 （UmaConn内部エラー）");
  EXPECT_EQ(driver_.ErrorText(-504), "-504 （サーバメンテナンス中）");
  const struct {
    int code;
    bool usable;
  } cases[] = {{0, true}, {-504, true}, {-1, false}, {-502, false}};
  for (const auto& c : cases) {
    EXPECT_CALL(link_, Open(std::string_view("RACE"), std::string_view("20240318100000"), 1, _, _, _))
        .WillOnce(Return(c.code));
    EXPECT_EQ(driver_.CheckOpen(clock_), c.code);
    EXPECT_EQ(config_.local_link_present, c.usable) << c.code;
  }
}

}  // namespace
}  // namespace turfline
