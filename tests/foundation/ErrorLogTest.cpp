/*
 * Tests TErrorLog, which keeps its entries in memory and writes them to a daily CP932 file named
 * after the fixed clock's date. The tests check entry formats and flushing, appending when a
 * second run uses the same day's file, error boxes and switching them off, and the mode without
 * log output, where only an error writes the file. They also check that a failed sync or an
 * unreadable earlier file never loses lines already on disk, and that two threads logging at once
 * lose or tear no entry.
 */
#include "foundation/ErrorLog.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ForwardingFileSystem.h"
#include "foundation/ShiftJis.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;

// The clock is fixed at 2014-03-15 09:05:07, so every test writes Log/Log20140315.txt.
class ErrorLogTest : public ::testing::Test {
 protected:
  std::unique_ptr<TErrorLog> MakeLog(bool log_output) {
    return std::make_unique<TErrorLog>(dir.Path("Log"), log_output, DefaultFileSystem(), clock, dialogs);
  }
  std::string FileText() { return Cp932ToUtf8(ReadFileBytes(dir.Path("Log/Log20140315.txt"))); }

  TempDir dir;
  FixedClock clock{DateTime{2014, 3, 15, 9, 5, 7}};
  RecordingUserDialogs dialogs;
};

TEST_F(ErrorLogTest, EntryFormsAndFileName) {
  auto log = MakeLog(true);
  EXPECT_EQ(log->file_name(), dir.Path("Log/Log20140315.txt"));
  log->AddLine("RA7202403150601");
  log->AddInfo("メインフォーム", "「過去レース表示」起動");
  // At midnight the stamp drops its time part, matching the date-only text form. The error entry
  // takes four lines.
  clock.Set(DateTime{2014, 3, 15, 0, 0, 0});
  log->LogError(-902, "FormMain - SetIndexRA", "", "レコードがありません");
  ASSERT_EQ(log->Flush(), std::error_code());
  EXPECT_EQ(FileText(),
            "2014/03/15 9:05:07 RA7202403150601\r\n"
            "2014/03/15 9:05:07 [メインフォーム] 「過去レース表示」起動\r\n"
            "2014/03/15 エラー : -902\r\n"
            "処理 : FormMain - SetIndexRA\r\n"
            "内容 : レコードがありません\r\n"
            "詳細 : \r\n");
}

// The second instance loads the first one's file and appends to it instead of replacing it.
TEST_F(ErrorLogTest, TwoRunsOnOneDayShareTheFile) {
  {
    auto first = MakeLog(true);
    first->AddInfo("メインフォーム", "一回目");
  }
  {
    auto second = MakeLog(true);
    second->AddInfo("メインフォーム", "二回目");
  }
  EXPECT_EQ(FileText(),
            "2014/03/15 9:05:07 [メインフォーム] 一回目\r\n"
            "2014/03/15 9:05:07 [メインフォーム] 二回目\r\n");
}

// Showing the box must also clear the busy cursor first.
TEST_F(ErrorLogTest, ReportErrorShowsABoxUnlessSwitchedOff) {
  auto log = MakeLog(true);
  dialogs.SetBusyCursor(true);
  log->ReportError(-999, "ClassTablesJV - ReflectRAText", "開催日 = 20140315", "boom");
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::kError);
  EXPECT_EQ(
      dialogs.shown()[0].text,
      "エラー : -999\r\n処理 : ClassTablesJV - ReflectRAText\r\n内容 : boom\r\n詳細 : 開催日 = 20140315");
  EXPECT_FALSE(dialogs.busy());

  // With boxes switched off the error is still logged. lines() counts the error entry as one item,
  // even though its text spans several lines.
  log->SetShowDialogs(false);
  log->ReportError(-900, "投票", "", "quiet");
  log->SetShowDialogs(true);
  EXPECT_EQ(dialogs.shown().size(), 1u);  // switching boxes on again does not show it later
  EXPECT_EQ(log->lines().size(), 2u);
}

// Without log output, info lines alone create no file. An error writes them out with the error,
// starting a fresh file instead of extending the earlier one.
TEST_F(ErrorLogTest, WithoutLogOutputOnlyAnErrorWritesTheFile) {
  {
    auto log = MakeLog(false);
    log->AddInfo("メインフォーム", "起動");
  }
  EXPECT_FALSE(DefaultFileSystem().Exists(dir.Path("Log/Log20140315.txt")));
  {
    auto earlier = MakeLog(true);
    earlier->AddInfo("メインフォーム", "earlier run");
  }
  {
    auto log = MakeLog(false);  // the earlier file is not loaded in this case
    log->AddInfo("メインフォーム", "起動");
    log->LogError(-900, "place", "detail", "message");
  }
  std::string text = FileText();
  EXPECT_EQ(text.find("earlier run"), std::string::npos);
  EXPECT_EQ(text.rfind("2014/03/15 9:05:07 [メインフォーム] 起動\r\n", 0), 0u);
  EXPECT_NE(text.find("詳細 : detail\r\n"), std::string::npos);
}

TEST_F(ErrorLogTest, ShiftJisRoundTripOfAwkwardCharacters) {
  const std::string awkward = "①～＼ソ表能 ｱｲｳ 髙";
  {
    auto log = MakeLog(true);
    log->AddLine(awkward);
  }
  std::string bytes = ReadFileBytes(dir.Path("Log/Log20140315.txt"));
  // These bytes would be the UTF-8 form of ①, so they must not appear in the file.
  EXPECT_EQ(bytes.find("\xE2\x91\xA0"), std::string::npos);  // no UTF-8 on disk
  EXPECT_NE(bytes.find("\x87\x40"), std::string::npos);      // ① in CP932
  auto reloaded = MakeLog(true);
  ASSERT_EQ(reloaded->lines().size(), 1u);
  EXPECT_EQ(reloaded->lines()[0], "2014/03/15 9:05:07 " + awkward);
}

// A failed sync must leave the file as it was and return EIO from Flush.
TEST_F(ErrorLogTest, FailedFlushKeepsTheEarlierFileAndReportsTheError) {
  {
    auto log = MakeLog(true);
    log->AddLine("kept");
  }
  const std::string before = ReadFileBytes(dir.Path("Log/Log20140315.txt"));
  FaultInjectingFileSystem faulty(DefaultFileSystem());
  faulty.FailNth(FaultInjectingFileSystem::Op::kSync, 1, EIO);
  TErrorLog log(dir.Path("Log"), true, faulty, clock, dialogs);
  log.AddLine("new");
  EXPECT_EQ(log.Flush(), std::error_code(EIO, std::generic_category()));
  EXPECT_EQ(ReadFileBytes(dir.Path("Log/Log20140315.txt")), before);
}

// Every entry from both threads must appear exactly once. The file must equal the in-memory lines
// joined with CRLF, so no line is torn and the order matches.
TEST_F(ErrorLogTest, TwoThreadsLoggingAtOnceLoseNoLineAndTearNone) {
  // A job logs its progress and errors while the window thread logs user actions and flushes.
  constexpr int kLines = 2000;
  auto log = MakeLog(true);
  const auto writer = [&log](const std::string& who, bool flush) {
    for (int i = 0; i < kLines; ++i) {
      const std::string text = who + " " + std::to_string(i);
      switch (i % 3) {
        case 0:
          log->AddLine(text);
          break;
        case 1:
          log->AddInfo(who, text);
          break;
        default:
          log->LogError(-900, who, text, "同時");
          break;
      }
      if (flush && i % 200 == 0) {
        EXPECT_EQ(log->Flush(), std::error_code());
      }
    }
  };
  std::thread job(writer, "job", false);
  writer("window", true);
  job.join();
  ASSERT_EQ(log->Flush(), std::error_code());
  const auto expected = [](const std::string& who, int i) {
    const std::string text = who + " " + std::to_string(i);
    switch (i % 3) {
      case 0:
        return "2014/03/15 9:05:07 " + text;
      case 1:
        return "2014/03/15 9:05:07 [" + who + "] " + text;
      default:
        return "2014/03/15 9:05:07 " + TErrorLog::ErrorEntryText(-900, who, text, "同時");
    }
  };
  const std::vector<std::string> lines = log->lines();
  const std::multiset<std::string> got(lines.begin(), lines.end());
  ASSERT_EQ(got.size(), 2u * kLines);
  for (const char* who : {"job", "window"}) {
    for (int i = 0; i < kLines; ++i)
      EXPECT_EQ(got.count(expected(who, i)), 1u) << who << " " << i;
  }
  // The file holds the same lines whole, in the order they were added.
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  EXPECT_EQ(FileText(), text);
}

// Refuses to open one file for reading, as a damaged disk block would.
class UnreadableFile final : public ForwardingFileSystem {
 public:
  UnreadableFile(IFileSystem& base, std::string path) : ForwardingFileSystem(base), path_(std::move(path)) {}
  using ForwardingFileSystem::Open;
  std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<IFile>& file,
                       FileAccess access) override {
    if (path == path_ && mode == OpenMode::kRead)
      return std::error_code(EIO, std::generic_category());
    return ForwardingFileSystem::Open(path, mode, file, access);
  }

 private:
  std::string path_;
};

// When the earlier file cannot be read, the new lines must be appended after its existing content.
// Later flushes must keep appending too.
TEST_F(ErrorLogTest, AnEarlierFileThatCannotBeReadIsExtendedNotReplaced) {
  {
    auto first = MakeLog(true);
    first->AddLine("earlier entry");
  }
  UnreadableFile unreadable(DefaultFileSystem(), dir.Path("Log/Log20140315.txt"));
  {
    TErrorLog log(dir.Path("Log"), true, unreadable, clock, dialogs);
    log.AddLine("first new");
    ASSERT_EQ(log.Flush(), std::error_code());
    log.AddLine("second new");
  }
  EXPECT_EQ(FileText(),
            "2014/03/15 9:05:07 earlier entry\r\n"
            "2014/03/15 9:05:07 first new\r\n"
            "2014/03/15 9:05:07 second new\r\n");
}

}  // namespace
}  // namespace turfline
