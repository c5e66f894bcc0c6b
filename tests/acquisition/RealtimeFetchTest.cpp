/*
 * Tests the real-time fetch of a link stack built over a file-backed data link. Each test drops
 * records into feed folders named by dataspec and key, runs the fetch, and then checks the flash
 * files in the program folder's Sokuho day folder, the odds day file, the result codes, the log
 * lines and the dialogs shown. Members are initialised in declaration order: the log, config and
 * reader take the folders, clock and dialogs declared before them, and `fetch_` refers into
 * `stack_`. The local subclass builds the same stack as the local link.
 */
#include "acquisition/RealtimeFetch.h"
#include "support/LogSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/RecordFormats.h"
#include "foundation/ResultCodes.h"
#include "platform/FileDataLink.h"
#include "support/TempDir.h"
#include "workstation/LinkStack.h"

namespace turfline {
namespace {

namespace rf = records;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Builds a full-length record of `type` whose header kind and creation date and whose race all
// fall on the test day; WE records pass race 0. The EXPECT fails the calling test if the builder
// rejected a field.
std::string Flash(const char* type, int course, int race, char kind = '1') {
  const int length = rf::RecordLength(type);
  rf::RecordBuilder b(type, length);
  b.SetHeader(kind, "20240316").SetRace("20240316", course, 1, 6, race);
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

// A window whose hourglass cannot be switched on: the fetch's edge must catch what it throws.
class BrokenCursor : public IUserDialogs {
 public:
  // Always answers OK, so the cursor is the only thing that can throw.
  DialogAnswer Show(DialogKind, std::string_view, DialogButtons) override { return DialogAnswer::kOk; }
  // Only switching the cursor on throws; switching it off returns normally.
  void SetBusyCursor(bool busy) override {
    if (busy)
      throw std::runtime_error("no cursor");
  }
};

// A program folder and a feed folder with one link's stack, assembled as the program does, and its
// real-time fetch.
class RealtimeFetchTest : public ::testing::Test {
 protected:
  // `local` selects the local link instead of the central one. The wait callback adds its
  // milliseconds to `waited_`, so tests can check the total wait without sleeping.
  explicit RealtimeFetchTest(bool local = false)
      : clock_(DateTime{2024, 3, 16, 9, 0, 0}),
        log_(home_.Path("Log"), false, DefaultFileSystem(), clock_, dialogs_),
        config_(home_.path(), TConfig::Services{DefaultFileSystem(), clock_, dialogs_}),
        reader_(home_.path(), DefaultFileSystem(), log_, config_),
        stack_(local,
               std::make_unique<TFileDataLink>(DefaultFileSystem(),
                                               DataLinkSettings{feed_.path(), home_.Path("Link"), "0420"}),
               LinkStackServices{config_, log_, dialogs_, DefaultFileSystem(), reader_, sink_,
                                 [this](int ms) { waited_ += ms; }}),
        fetch_(stack_.fetch()) {
    // Log entries raise no boxes here, so `dialogs_` records only the boxes the fetch itself
    // shows; `ExpectErrorEntries` turns them back on.
    log_.SetShowDialogs(false);
    // Settings are loaded and every index opened before any fetch; the destructor closes them
    // again.
    config_.LoadSettings();
    reader_.OpenAll();
  }
  ~RealtimeFetchTest() override { reader_.CloseAll(); }

  // Each delivery is one file, realtime/<dataspec>/<key>.jvd under the feed folder; an empty
  // `records` leaves an empty file.
  void Deliver(const std::string& dataspec, const std::string& key, const std::string& records) {
    DefaultFileSystem().CreateDirectories(feed_.Path("realtime/" + dataspec));
    WriteFileBytes(feed_.Path("realtime/" + dataspec + "/" + key + ".jvd"), records);
  }
  std::string FlashFile(const std::string& name) const {
    return ReadFileBytes(home_.Path("Sokuho/20240316/" + name));
  }
  bool HasFlashFile(const std::string& name) const {
    return DefaultFileSystem().Exists(home_.Path("Sokuho/20240316/" + name));
  }
  bool LogMentions(const std::string& text) const { return turfline::LogMentions(log_, text); }
  // Counts matching lines so a test can demand exactly one new entry rather than mere presence.
  size_t LogCount(const std::string& text) const {
    const std::vector<std::string> lines = log_.lines();
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const auto& line) { return line.find(text) != std::string::npos; }));
  }
  // The card's two fetches when something throws inside them: -999 and the error entry of `place`,
  // in an error box only when the fetch is not silent.
  void ExpectErrorEntries(const std::string& odds_place) {
    log_.SetShowDialogs(true);
    const struct {
      bool odds;
      bool silent;
      std::string place;
    } cases[] = {{true, false, odds_place},
                 {true, true, odds_place},
                 {false, false, "出馬表 - 速報データ取得"},
                 {false, true, "出馬表 - 速報データ取得"}};
    // Each case gets a fresh throwing window and cleared dialogs, and counts matching entries
    // before the call, so earlier cases do not affect the expected count.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.place + (c.silent ? " silent" : ""));
      BrokenCursor window;
      dialogs_.Clear();
      const size_t before = LogCount("処理 : " + c.place);
      const int code = c.odds ? fetch_.FetchRaceOdds("202403164401", '1', window, c.silent)
                              : fetch_.FetchMeetingDay("20240316", window, c.silent);
      EXPECT_EQ(code, result::kException);
      EXPECT_EQ(LogCount("処理 : " + c.place), before + 1);
      EXPECT_EQ(dialogs_.shown().size(), c.silent ? 0u : 1u);
    }
  }
  // Expected file content is the record with its last two bytes replaced by CRLF.
  static std::string Line(const std::string& record) { return record.substr(0, record.size() - 2) + "\r\n"; }

  TempDir home_, feed_;
  FixedClock clock_;
  RecordingUserDialogs dialogs_;
  TErrorLog log_;
  TConfig config_;
  TReadStructure reader_;
  QuietImportSink sink_;
  TLinkStack stack_;
  TRealtimeFetch& fetch_;
  int waited_ = 0;
};

TEST_F(RealtimeFetchTest, MeetingDayWritesTheFlashFilesOfItsLink) {
  // Built first with kind '2', yet it ends up after the kind '1' record in the file.
  const std::string scratch_b = Flash("AV", 6, 11, '2');
  const std::string scratch_a = Flash("AV", 6, 11, '1');
  Deliver("0B11", "20240316", Flash("WH", 6, 11) + Flash("WH", 6, 12));
  Deliver("0B14", "20240316", scratch_b + Flash("WE", 6, 0) + scratch_a + Flash("JC", 6, 11));
  // Files of a day before: this link's go, the local link's stay.
  DefaultFileSystem().CreateDirectories(home_.Path("Sokuho/20240316"));
  // This link's file from a previous fetch must be removed; WE44 (course 44) and the non-.dat
  // notes file must survive.
  WriteFileBytes(home_.Path("Sokuho/20240316/AV0601.dat"), "stale\r\n");
  WriteFileBytes(home_.Path("Sokuho/20240316/WE44.dat"), "local\r\n");
  WriteFileBytes(home_.Path("Sokuho/20240316/notes.txt"), "mine\r\n");

  ASSERT_EQ(fetch_.RequestSokuhoInfo("20240316"), 0);
  EXPECT_EQ(FlashFile("AV0611.dat"), Line(scratch_a) + Line(scratch_b));  // string order
  EXPECT_EQ(FlashFile("WE06.dat"), Line(Flash("WE", 6, 0)));              // no race number
  EXPECT_EQ(FlashFile("WH0611.dat"), Line(Flash("WH", 6, 11)));
  EXPECT_TRUE(HasFlashFile("WH0612.dat"));
  EXPECT_TRUE(HasFlashFile("JC0611.dat"));
  EXPECT_FALSE(HasFlashFile("AV0601.dat"));
  EXPECT_EQ(FlashFile("WE44.dat"), "local\r\n");
  EXPECT_EQ(FlashFile("notes.txt"), "mine\r\n");
  // One wait of 1000 ms accumulates over the whole request.
  EXPECT_EQ(waited_, 1000);
  EXPECT_TRUE(LogMentions("速報系ダウンロード実行（0B12,20240316）"));
}

// An empty delivery makes the request fail, the write report nothing, and the full fetch show a
// single box whose text begins with the message and code -900.
TEST_F(RealtimeFetchTest, ADayWithoutFlashRecordsFails) {
  Deliver("0B12", "20240316", "");
  EXPECT_EQ(fetch_.RequestSokuhoInfo("20240316"), result::kFailed);
  EXPECT_EQ(fetch_.WriteSokuhoFiles("20240316"), result::kNothing);
  EXPECT_EQ(fetch_.FetchMeetingDay("20240316", dialogs_, false), result::kFailed);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].text.rfind("速報データを取得できませんでした\r\n\r\n内容 = -900", 0), 0u);
}

TEST_F(RealtimeFetchTest, RecordsThatCannotNameAFileAreRefused) {
  std::string bad_course = Flash("AV", 6, 11);
  // Two bytes at offset 19 here, and at offset 25 in `bad_race`, become path characters, so
  // neither record can name a flash file.
  bad_course.replace(19, 2, "/.");
  std::string other_link = Flash("AV", 44, 1);
  std::string bad_race = Flash("JC", 6, 11);
  bad_race.replace(25, 2, "..");
  Deliver("0B14", "20240316", bad_course + other_link + bad_race + Flash("WE", 6, 0));
  ASSERT_EQ(fetch_.RequestSokuhoInfo("20240316"), 0);
  EXPECT_TRUE(HasFlashFile("WE06.dat"));
  EXPECT_FALSE(HasFlashFile("AV4401.dat"));
  EXPECT_TRUE(LogMentions("速報ファイル名に使えないレコードです"));
  std::vector<DirectoryEntry> entries;
  DefaultFileSystem().List(home_.Path("Sokuho/20240316"), entries);
  // Only WE06.dat is left: the course-44 record belongs to the other link and is not written
  // either.
  EXPECT_EQ(entries.size(), 1u);
  // A date containing a slash is refused before any file is written.
  EXPECT_EQ(fetch_.WriteSokuhoFiles("2024031/"), result::kFailed);
}

TEST_F(RealtimeFetchTest, OddsFetchRefusesFinalOddsAndStoresFreshOnes) {
  // Kind '4' is refused with a cancel and one message box, and no download is logged.
  EXPECT_EQ(fetch_.FetchRaceOdds("202403160611", '4', dialogs_, false), result::kCancelled);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].text, "すでに確定オッズを表示中です");
  EXPECT_FALSE(LogMentions("速報系ダウンロード実行"));

  // No data counts as success; delivered odds land in the day file.
  EXPECT_EQ(fetch_.FetchRaceOdds("202403160611", '1', dialogs_, false), 0);
  rf::RecordBuilder o1("O1");
  o1.SetHeader('1', "20240316").SetRace("20240316", 6, 1, 6, 11).Set(rf::odds::kAnnouncementTime, "03161000");
  Deliver("0B30", "202403160611", o1.bytes());
  EXPECT_EQ(fetch_.FetchRaceOdds("202403160611", '1', dialogs_, false), 0);
  EXPECT_EQ(ReadFileBytes(home_.Path("Data/O1/2024/0316.DAT")), o1.bytes());
  // The successful fetches add no box to the one shown for the refusal.
  EXPECT_EQ(dialogs_.shown().size(), 1u);
}

TEST_F(RealtimeFetchTest, OneInformationLinePerOddsFetch) {
  EXPECT_EQ(fetch_.FetchRaceOdds("202403160611", '1', dialogs_, true), 0);
  EXPECT_EQ(LogCount("「オッズ取得」ボタン"), 1u);
  // A cancelled fetch still writes its own information line, giving two in total.
  EXPECT_EQ(fetch_.FetchRaceOdds("202403160611", '5', dialogs_, true), result::kCancelled);
  EXPECT_EQ(LogCount("「オッズ取得」ボタン"), 2u);
}

TEST_F(RealtimeFetchTest, CentralFetchesOfTheCardLogTheirErrorEntries) {
  ExpectErrorEntries("出馬表 - 中央オッズ取得");
}

class LocalRealtimeFetchTest : public RealtimeFetchTest {
 protected:
  // Builds the fixture's stack as the local link.
  LocalRealtimeFetchTest() : RealtimeFetchTest(true) {}
};

TEST_F(LocalRealtimeFetchTest, LocalBatchKeepsTheCentralFiles) {
  DefaultFileSystem().CreateDirectories(home_.Path("Sokuho/20240316"));
  WriteFileBytes(home_.Path("Sokuho/20240316/WE06.dat"), "central\r\n");
  // A local flash file left from earlier, which this batch must remove even though its delivery
  // brings CC for race 2.
  WriteFileBytes(home_.Path("Sokuho/20240316/CC4401.dat"), "stale\r\n");
  Deliver("0B14", "20240316", Flash("AV", 44, 1) + Flash("CC", 44, 2));
  ASSERT_EQ(fetch_.RequestSokuhoInfo("20240316"), 0);
  // The central link's file is not touched by the local batch.
  EXPECT_EQ(FlashFile("WE06.dat"), "central\r\n");
  EXPECT_FALSE(HasFlashFile("CC4401.dat"));
  EXPECT_TRUE(HasFlashFile("AV4401.dat"));
}

TEST_F(LocalRealtimeFetchTest, LocalFetchesOfTheCardLogTheirErrorEntries) {
  ExpectErrorEntries("出馬表 - 地方オッズ取得");
}

}  // namespace
}  // namespace turfline
