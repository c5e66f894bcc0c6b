#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>

#include "foundation/Clock.h"
#include "foundation/ErrorLog.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ForwardingFileSystem.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"
#include "foundation/UserDialogs.h"
#include "support/LogSearch.h"
#include "support/TempDir.h"
#include "voting/VoteLog.h"

// Filing the vote logs through crashes, damaged progress records and lines that cannot be filed: every
// accepted line must end up in the day files (or unfiled.txt) exactly once.
namespace turfline::testing {
namespace {

namespace fs = std::filesystem;

// One vote log as the writers leave it.
struct VoteLogFile {
  std::string name;
  std::vector<std::string> lines;
};

// The n-th single 単勝 combination of a test: its vote time, horse and units (one to ten) make it unlike
// every other of the first 259,200, so a line filed twice or lost shows in the counts.
std::string Line(bool central, const std::string& race_date, int n) {
  const int minute = n / 180 % 1440;
  std::string mask(54, '0');
  mask[static_cast<size_t>(n / 10 % 18)] = '1';
  return std::string(central ? "XIPATLOG001" : "XRAKULOG001") + ",20261216,0000," +
         ZeroPadded(minute / 60, 2) + ":" + ZeroPadded(minute % 60, 2) + ",00," + race_date +
         (central ? ",05,11" : ",44,03") + ",1,0," + mask + ",0," + ZeroPadded(n % 10 + 1, 5) +
         (central ? ",AB1*****,2" : ",*****,0");
}

// The first fifteen items of a filed line (the history pads and fills the rest).
std::string LogItems(std::string_view line) {
  std::vector<std::string> items = SplitCommaText(line);
  items.resize(15, "0");
  return JoinCommaText(items);
}

int64_t Yen(std::string_view line) {
  std::vector<std::string> items = SplitCommaText(line);
  return items.size() > 12 ? ParseInteger(items[12]).value_or(0) * 100 : 0;
}

// The machine's file system without its flushes: the fault-injecting wrapper above it keeps its own
// account of what was synced, so the tests lose nothing by not waiting for the disk.
class UnflushedFileSystem final : public ForwardingFileSystem {
 public:
  UnflushedFileSystem() : ForwardingFileSystem(DefaultFileSystem()) {}
  using ForwardingFileSystem::Open;
  std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<IFile>& file,
                       FileAccess access) override {
    std::unique_ptr<IFile> base_file;
    if (std::error_code ec = base().Open(path, mode, base_file, access))
      return ec;
    file = std::make_unique<UnflushedFile>(std::move(base_file));
    return {};
  }
  std::error_code SyncDirectory(const std::string&) override { return {}; }

 private:
  class UnflushedFile final : public IFile {
   public:
    explicit UnflushedFile(std::unique_ptr<IFile> base) : base_(std::move(base)) {}
    std::error_code ReadAt(uint64_t offset, std::span<char> out, size_t& bytes_read) override {
      return base_->ReadAt(offset, out, bytes_read);
    }
    std::error_code WriteAt(uint64_t offset, std::string_view data) override {
      return base_->WriteAt(offset, data);
    }
    std::error_code Append(std::string_view data) override { return base_->Append(data); }
    std::error_code Truncate(uint64_t size) override { return base_->Truncate(size); }
    std::error_code Size(uint64_t& size) override { return base_->Size(size); }
    std::error_code Sync() override { return {}; }
    std::error_code MapForReading(std::string_view& bytes) override { return base_->MapForReading(bytes); }

   private:
    std::unique_ptr<IFile> base_;
  };
};

class FilingTest : public ::testing::Test {
 protected:
  FilingTest()
      : clock_(DateTime{2026, 12, 16, 10, 0, 5}),
        log_(dir_.Path("Log"), false, DefaultFileSystem(), clock_, dialogs_) {
    log_.SetShowDialogs(false);
  }

  std::string Folder() const { return dir_.Path("TohyoLog"); }
  int File(IFileSystem& fs) { return ConvertVoteLogs(Folder(), fs, log_); }
  int File() { return File(disk_); }

  // A new vote log (central or local) of n lines on race dates cycling through `dates`; the lines join
  // the expected ones.
  VoteLogFile Vote(bool central, int n, std::vector<std::string> dates = {"20261216", "20261217"}) {
    // One vote a second, named by its time as the writers name their files.
    const int second = ++votes_;
    VoteLogFile log{std::string(central ? "ipat" : "nar") + "261216" + ZeroPadded(second / 3600 % 24, 2) +
                        ZeroPadded(second / 60 % 60, 2) + ZeroPadded(second % 60, 2) + ".log",
                    {}};
    std::string text;
    for (int i = 0; i < n; ++i) {
      log.lines.push_back(Line(central, dates[static_cast<size_t>(i) % dates.size()], ++lines_));
      text += log.lines.back() + "\r\n";
    }
    WriteFileBytes(dir_.Path("TohyoLog/" + log.name), text);
    for (const auto& line : log.lines)
      ++accepted_[LogItems(line)];
    return log;
  }

  // Every line of the day files and unfiled.txt, counted by its log items.
  std::map<std::string, int> Filed() const {
    std::map<std::string, int> filed;
    if (!fs::exists(Folder()))
      return filed;
    for (const auto& entry : fs::recursive_directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && (name.starts_with("sk") || name == kUnfiledName))
        ForEachLine(ReadFileBytes(entry.path().string()),
                    [&](std::string_view line) { ++filed[LogItems(line)]; });
    }
    return filed;
  }

  struct Difference {
    int64_t lost_yen = 0;
    int64_t doubled_yen = 0;
  };
  Difference Compare() const {
    Difference d;
    std::map<std::string, int> filed = Filed();
    for (const auto& [line, count] : accepted_) {
      const int got = filed.count(line) ? filed[line] : 0;
      if (got < count)
        d.lost_yen += (count - got) * Yen(line);
      if (got > count)
        d.doubled_yen += (got - count) * Yen(line);
      filed.erase(line);
    }
    for (const auto& [line, count] : filed)
      d.doubled_yen += count * Yen(line);
    return d;
  }

  // Every accepted line filed exactly once, no log or record left; a record set aside only when one was
  // damaged.
  void ExpectFiledOnce(const std::string& context, bool set_aside = false) {
    const Difference d = Compare();
    EXPECT_EQ(d.lost_yen, 0) << context;
    EXPECT_EQ(d.doubled_yen, 0) << context;
    int damaged = 0;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      damaged += name.starts_with("convert.progress.damaged-") ? 1 : 0;
      EXPECT_FALSE(name.ends_with(".log") || name == "convert.progress") << context << ": " << name;
    }
    EXPECT_EQ(damaged, set_aside ? 1 : 0) << context;
  }

  // A filing killed after `kill` mutating system calls, and what it had not synced lost. True when the
  // kill came before the filing's end.
  bool FileKilledAfter(int kill) {
    FaultInjectingFileSystem faults(disk_);
    faults.CrashAfter(kill);
    File(faults);
    faults.DropUnsyncedData();
    return faults.crashed();
  }

  void Restart() {
    fs::remove_all(Folder());
    accepted_.clear();
  }

  TempDir dir_;
  UnflushedFileSystem disk_;
  FixedClock clock_;
  RecordingUserDialogs dialogs_;
  TErrorLog log_;
  std::map<std::string, int> accepted_;
  int votes_ = 0;
  int lines_ = 0;  // lines made so far
};

// A filing is killed at every mutating system call it makes (write, sync, rename, truncate, removal);
// votes of either kind come in, and the next filing is killed at the same point; a last filing runs
// through. The local-then-central order is the one where the first log listed is not the one cut off.
TEST_F(FilingTest, KilledAtEveryPointWithVotesBetweenFilesEachLineOnce) {
  struct LogShape {
    bool central;
    int lines;
  };
  const struct {
    const char* name;
    std::vector<LogShape> before;
    std::vector<LogShape> between;
  } cases[] = {
      {"a local log cut off, a central vote between", {{false, 5}}, {{true, 3}}},
      {"a central log cut off, a local vote between", {{true, 5}}, {{false, 3}}},
      {"both kinds cut off, both kinds between", {{true, 4}, {false, 4}}, {{false, 2}, {true, 2}}},
  };
  for (const auto& c : cases) {
    int operations = 0;
    {
      for (const LogShape& shape : c.before)
        Vote(shape.central, shape.lines);
      FaultInjectingFileSystem counting(disk_);
      ASSERT_EQ(File(counting), 0);
      operations = counting.mutating_operations();
      Restart();
    }
    ASSERT_GT(operations, 20) << c.name;
    for (int kill = 0; kill <= operations; ++kill) {
      const std::string context = std::string(c.name) + ", killed after " + std::to_string(kill);
      for (const LogShape& shape : c.before)
        Vote(shape.central, shape.lines);
      FileKilledAfter(kill);
      for (const LogShape& shape : c.between)
        Vote(shape.central, shape.lines);
      FileKilledAfter(kill);
      ASSERT_EQ(File(), 0) << context;
      ExpectFiledOnce(context);
      if (HasFailure())
        return;
      Restart();
    }
  }
}

// Cuts the filing of a local log over three days after its second run reached the disk, leaving the
// record that names that run. An earlier local log put a line into the second run's day file first.
class CutOffFilingTest : public FilingTest {
 protected:
  void CutOffInSecondRun() {
    for (int kill = 1; kill < 500; ++kill) {
      Restart();
      earlier_ = Vote(false, 1, {"20261217"});
      Vote(true, 2, {"20261216"});
      local_ = Vote(false, 6, {"20261216", "20261216", "20261217", "20261217", "20261218", "20261218"});
      FileKilledAfter(kill);
      const std::string day = dir_.Path("TohyoLog/2026/12/sknar20261217.txt");
      if (RecordText().starts_with(local_.name + "\t2\t") && fs::exists(day) &&
          ReadFileBytes(day) ==
              earlier_.lines[0] + "\r\n" + local_.lines[2] + "\r\n" + local_.lines[3] + "\r\n")
        return;
    }
    FAIL() << "no kill point leaves the second run filed";
  }
  std::string RecordText() const {
    const std::string path = dir_.Path("TohyoLog/convert.progress");
    return fs::exists(path) ? ReadFileBytes(path) : "";
  }

  VoteLogFile earlier_;
  VoteLogFile local_;
};

// A record that cannot be trusted is kept aside and logged; the filing then finds where the cut-off log
// stopped from what the day files end with, and files nothing twice.
TEST_F(CutOffFilingTest, ADamagedRecordIsSetAsideAndFilingResumesFromTheDayFiles) {
  auto record = [&](const std::string& text) {
    WriteFileBytes(dir_.Path("TohyoLog/convert.progress"), text);
  };
  const struct {
    const char* name;
    std::function<void()> damage;
  } cases[] = {
      {"unreadable", [&] { record("\x01\x02garbage"); }},
      {"an over-long number",
       [&] { record(local_.name + "\t99999999999999999999999\t2026/12/sknar20261217.txt\t0\tffff\n"); }},
      {"a changed line count", [&] { record(local_.name + "\t2\t2026/12/sknar20261217.txt\t1\t0\n"); }},
      {"the size record of an earlier version",
       [&] { record(local_.name + "\t2\t2026/12/sknar20261217.txt\t0\n"); }},
      {"a log deleted by hand",
       [&] {
         // Its lines that had not reached a day file are gone with it.
         fs::remove(dir_.Path("TohyoLog/" + local_.name));
         accepted_.erase(LogItems(local_.lines[4]));
         accepted_.erase(LogItems(local_.lines[5]));
       }},
  };
  for (const auto& c : cases) {
    CutOffInSecondRun();
    ASSERT_FALSE(HasFailure());
    c.damage();
    EXPECT_EQ(File(), 0) << c.name;

    ExpectFiledOnce(c.name, true);
    EXPECT_TRUE(LogMentions(log_, "変換の記録が壊れています")) << c.name;
  }
}

TEST_F(CutOffFilingTest, ATornLineAndAJudgedRewriteAreCutBackByTheRecord) {
  CutOffInSecondRun();
  ASSERT_FALSE(HasFailure());
  // The run was cut off inside its second line, and the history judged the day file in between: its
  // lines grew to 24 items and the torn piece became a line of its own.
  const std::string path = dir_.Path("TohyoLog/2026/12/sknar20261217.txt");
  const std::string judged = ",1,100,1,0,0,0,0,0,0\r\n";
  WriteFileBytes(
      path, earlier_.lines[0] + judged + local_.lines[2] + judged + local_.lines[3].substr(0, 30) + "\r\n");
  EXPECT_EQ(File(), 0);
  ExpectFiledOnce("torn and judged");
  EXPECT_EQ(CountUnfiledLines(Folder(), DefaultFileSystem()), 0u);
}

// Without a record to take it back, a torn piece at a day file's end is moved whole to unfiled.txt, so
// the next line filed does not merge with it.
TEST_F(FilingTest, ATornPieceWithoutARecordIsMovedToTheUnfiledLines) {
  const std::string day = dir_.Path("TohyoLog/2026/12/skjra20261216.txt");
  const std::string whole = Line(true, "20261216", 900);
  WriteFileBytes(day, whole + "\r\nXIPATLOG001,2026");
  Vote(true, 2, {"20261216"});
  ASSERT_EQ(File(), 0);
  std::vector<std::string> lines;
  ForEachLine(ReadFileBytes(day), [&](std::string_view line) { lines.emplace_back(line); });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], whole);
  EXPECT_EQ(ReadFileBytes(dir_.Path("TohyoLog/unfiled.txt")), "XIPATLOG001,2026\r\n");
  EXPECT_EQ(CountUnfiledLines(Folder(), DefaultFileSystem()), 1u);
}

// A line with a malformed race date is kept, whole and exactly as logged, before its log is deleted.
TEST_F(FilingTest, ALineThatCannotBeFiledIsKeptWhole) {
  const struct {
    const char* why;
    std::string line;
  } cases[] = {
      {"letters in the date", Line(true, "2026ABCD", 501)},
      {"a path in the date", Line(false, "../../x", 502)},
      {"a torn line", "XIPATLOG001,20261216,0000,10:00,00"},
  };
  std::string text, expected;
  for (const auto& c : cases) {
    text += c.line + "\r\n" + Line(true, "20261216", 600 + static_cast<int>(text.size())) + "\r\n";
    expected += c.line + "\r\n";
  }
  WriteFileBytes(dir_.Path("TohyoLog/ipat261216100001.log"), text);
  ASSERT_EQ(File(), 0);
  EXPECT_EQ(ReadFileBytes(dir_.Path("TohyoLog/unfiled.txt")), expected);
  EXPECT_EQ(CountUnfiledLines(Folder(), DefaultFileSystem()), std::size(cases));
  EXPECT_FALSE(fs::exists(dir_.Path("TohyoLog/ipat261216100001.log")));
  EXPECT_TRUE(LogMentions(log_, "レース日付が不正です"));
  EXPECT_TRUE(LogMentions(log_, "unfiled.txt"));
  std::vector<std::string> filed;
  ForEachLine(ReadFileBytes(dir_.Path("TohyoLog/2026/12/skjra20261216.txt")),
              [&](std::string_view line) { filed.emplace_back(line); });
  EXPECT_EQ(filed.size(), std::size(cases));
  // Kept lines are not filed again by a later run.
  ASSERT_EQ(File(), 0);
  EXPECT_EQ(CountUnfiledLines(Folder(), DefaultFileSystem()), std::size(cases));
}

// An exception inside the filing (a broken disk layer) ends it with -999 and an entry; the log stays for
// the next run.
TEST_F(FilingTest, AnExceptionEndsTheFilingWithItsCodeAndKeepsTheLog) {
  class ThrowingReads final : public ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;

   protected:
    void BeforeRead(const std::string& path) override {
      if (path.ends_with(".log"))
        throw std::runtime_error("injected read failure");
    }
  };
  const VoteLogFile log = Vote(true, 3);
  ThrowingReads throwing(disk_);
  EXPECT_EQ(File(throwing), result::kException);
  EXPECT_TRUE(LogMentions(log_, "エラー : -999\r\n処理 : 投票履歴 - 投票ログ変換"));
  EXPECT_TRUE(fs::exists(dir_.Path("TohyoLog/" + log.name)));
  ASSERT_EQ(File(), 0);
  ExpectFiledOnce("after the exception");
}

// Random days: votes of both kinds come in, filings are killed at random system calls and the history
// rewrites judged day files in between. TURFLINE_FILING_ROUNDS raises the number of killed filings for a
// longer run by hand; the lost and doubled yen are printed.
TEST_F(FilingTest, RandomlyKilledFilingsLoseAndDoubleNoYen) {
  int rounds = 60;
  if (const char* env = std::getenv("TURFLINE_FILING_ROUNDS"))
    rounds = std::max(1, ParseInteger(env).value_or(rounds));
  std::mt19937 random(20261216);
  const std::vector<std::string> days = {"20261216", "20261217", "20261230", "20270105"};
  int killed = 0;
  for (int round = 0; round < rounds; ++round) {
    for (int v = static_cast<int>(random() % 3); v >= 0; --v) {
      std::vector<std::string> dates;
      for (int d = 1 + static_cast<int>(random() % 3); d > 0; --d)
        dates.push_back(days[random() % days.size()]);
      Vote(random() % 2 == 0, 1 + static_cast<int>(random() % 8), dates);
    }
    if (random() % 4 == 0) {
      // The history judged a day file: every line grows to 24 items.
      const std::string path =
          dir_.Path("TohyoLog/2026/12/" + std::string(random() % 2 ? "skjra" : "sknar") + "20261217.txt");
      if (fs::exists(path)) {
        std::string judged;
        ForEachLine(ReadFileBytes(path),
                    [&](std::string_view line) { judged += LogItems(line) + ",1,100,1,0,0,0,0,0,0\r\n"; });
        ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), path, judged));
      }
    }
    // A small log takes some twenty to forty system calls to file: the kill falls anywhere in the
    // filing, and about a third of the filings run through, so the logs do not pile up.
    int logs = 0;
    for (const auto& entry : fs::directory_iterator(Folder()))
      logs += entry.path().extension() == ".log" ? 1 : 0;
    killed += FileKilledAfter(static_cast<int>(random() % static_cast<unsigned>(logs * 40 + 20))) ? 1 : 0;
  }
  ASSERT_EQ(File(), 0);
  const Difference d = Compare();
  int64_t accepted_yen = 0;
  for (const auto& [line, count] : accepted_)
    accepted_yen += count * Yen(line);
  std::printf("%d filings, %d killed; %zu lines, %lld yen accepted; lost %lld yen, counted twice %lld yen\n",
              rounds, killed, accepted_.size(), static_cast<long long>(accepted_yen),
              static_cast<long long>(d.lost_yen), static_cast<long long>(d.doubled_yen));
  ExpectFiledOnce("after the trial");
  EXPECT_GT(killed, rounds / 4);
}

}  // namespace
}  // namespace turfline::testing
