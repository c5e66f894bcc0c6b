/*
 * Checks the vote-log pipeline: quoting of comma-separated items, the rewrite of local log records
 * into central-style items, and ConvertVoteLogs, which moves every line of the .log files under
 * TohyoLog into per-date history files chosen by the line's tag and then deletes the logs.
 * ConvertTest reads and writes raw bytes relative to the fixture's TohyoLog folder and can run the
 * conversion on any IFileSystem. The crash test first runs once through a counting
 * FaultInjectingFileSystem to learn how many mutating operations a full run takes. It then replays
 * the same logs cut off at chosen points and reruns each to completion. The last test appends to a
 * log whose final line was left unterminated.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "VotingFixture.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ResultCodes.h"

namespace turfline::testing {
namespace {

using VoteLogTest = VotingFixture;

TEST(CommaTextTest, QuotedItemsSurviveARoundTrip) {
  // The cases cover a trailing empty item, a space, a comma and embedded quotes inside an item,
  // and a list of one empty item; each must come back equal after a join and a split.
  const std::vector<std::string> cases[] = {{"a", "b", ""}, {"x y", "1,2", "say \"hi\""}, {""}};
  for (const auto& items : cases)
    EXPECT_EQ(SplitCommaText(JoinCommaText(items)), items);
  // Pins the encoding itself: an item with a space is wrapped in quotes, and a quote inside an
  // item is doubled within the wrapping quotes.
  EXPECT_EQ(JoinCommaText({"x y", "a\"b"}), "\"x y\",\"a\"\"b\"");
}

TEST(LocalLogItemsTest, LocalCodesBecomeCentral) {
  auto mask = [](int n) { return MakeNarMask(n); };
  // ３連単 (local 9) with method 0: bet type 8, the first 18 positions of each mask in order.
  std::string trifecta = "01216440390" + mask(1) + mask(2) + mask(3) +
                         "00003"
                         "00";
  // The voting time is cut to zero-padded hours and minutes, so 9:05:00 comes back as 09:05 in
  // item 3.
  auto items = RakutenLogItems(trifecta, "20261216", DateTime{2026, 12, 16, 9, 5, 0});
  // Every converted record has 15 items, so the fixed indexes below address its fields.
  ASSERT_EQ(items.size(), 15u);
  EXPECT_EQ(items[3], "09:05");
  EXPECT_EQ(items[8], "8");
  EXPECT_EQ(items[9], "0");
  // With method 0 the three converted masks keep their order: 1, 2, 3.
  EXPECT_EQ(items[10], MakeIpatMask(1) + MakeIpatMask(2) + MakeIpatMask(3));
  EXPECT_EQ(items[12], "00003");
  EXPECT_EQ(items[13], "*****");
  EXPECT_EQ(items[14], "0");
  // A grouped 馬連 (local 5, method 1): method 3 with the second and third masks swapped.
  std::string grouped = "01216440351" + mask(4) + mask(6) + mask(0) +
                        "00001"
                        "00";
  // A default DateTime is enough because only the bet type, method and selections are checked from
  // here on.
  items = RakutenLogItems(grouped, "20261216", DateTime{});
  EXPECT_EQ(items[8], "4");
  EXPECT_EQ(items[9], "3");
  // The order 4, 0, 6 against the record's 4, 6, 0 is the swap the comment above describes.
  EXPECT_EQ(items[10], MakeIpatMask(4) + MakeIpatMask(0) + MakeIpatMask(6));
  // A method without a rule leaves the selections empty.
  grouped[10] = '7';
  // With 7 the expected selections are the first two masks converted in order, followed by the
  // first 18 positions of mask(0) unchanged.
  EXPECT_EQ(RakutenLogItems(grouped, "20261216", DateTime{})[10],
            MakeIpatMask(4) + MakeIpatMask(6) + mask(0).substr(0, 18));
  // A non-digit method character yields an empty selections item.
  grouped[10] = 'X';
  EXPECT_EQ(RakutenLogItems(grouped, "20261216", DateTime{})[10], "");
}

// The helpers take paths relative to the fixture's TohyoLog folder, so a test reads and writes
// history files byte for byte and chooses the file system ConvertVoteLogs runs on.
class ConvertTest : public VotingFixture {
 protected:
  void WriteLog(const std::string& name, const std::string& text) {
    WriteFileBytes(dir_.Path("TohyoLog/" + name), text);
  }
  std::string History(const std::string& relative) {
    return ReadFileBytes(dir_.Path("TohyoLog/" + relative));
  }
  int Convert(IFileSystem& fs) { return ConvertVoteLogs(dir_.Path("TohyoLog"), fs, log_); }
};

// Builds one log line with the tag first and the race date as the sixth item; n % 18 + 1 keeps the
// mask argument within 1 to 18, so n = 20 gives 3.
std::string LogLine(const std::string& tag, const std::string& race_date, int n) {
  return tag + ",20261216,0000,10:00,00," + race_date + ",05,11,1,0," + MakeIpatMask(n % 18 + 1) +
         std::string(36, '0') + ",0,00001,AB1*****,2";
}

TEST_F(ConvertTest, LinesAreFiledByRaceDateAndKind) {
  // One log mixes a valid line, a seven-digit date, a WIN5 tag, letters in the date, and a date
  // that climbs out of the folder tree.
  WriteLog("ipat261216100005.log",
           LogLine("XIPATLOG001", "20261216", 1) + "\r\n" + LogLine("XIPATLOG001", "2026125", 2) + "\r\n" +
               LogLine("XIPATWIN5LOG01", "20261216", 3) + "\r\n" + LogLine("XIPATLOG001", "2026ABCD", 4) +
               "\r\n" + LogLine("XIPATLOG001", "../../x", 4) + "\r\n");
  WriteLog("nar261216100007.log", LogLine("XRAKULOG001", "20261216", 5) + "\r\n");
  WriteLog("ipat261216100009.log", "SOMETHING,ELSE\r\nOTHER\r\n");
  // Bad dates are reported in the log but do not make the run fail.
  ASSERT_EQ(Convert(DefaultFileSystem()), 0);

  // Each history path is year/month/ plus a tag prefix and the date with .txt: skjra, skwin5 or
  // sknar.
  EXPECT_EQ(History("2026/12/skjra20261216.txt"), LogLine("XIPATLOG001", "20261216", 1) + "\r\n");
  // A month without its leading zero is repaired and filed under the corrected folders.
  EXPECT_EQ(History("2026/01/skjra20260125.txt"), LogLine("XIPATLOG001", "20260125", 2) + "\r\n");
  EXPECT_EQ(History("2026/12/skwin520261216.txt"), LogLine("XIPATWIN5LOG01", "20261216", 3) + "\r\n");
  EXPECT_EQ(History("2026/12/sknar20261216.txt"), LogLine("XRAKULOG001", "20261216", 5) + "\r\n");
  // Dates that are not eight digits are logged and kept out of the folder tree.
  EXPECT_TRUE(LogMentions("レース日付が不正です"));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("x")));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("TohyoLog/2026ABCD")));
  // Every log is gone, the one holding only other tags too.
  auto left = LogFiles();
  EXPECT_TRUE(
      std::none_of(left.begin(), left.end(), [](const std::string& n) { return n.ends_with(".log"); }));
  // A second run with nothing left to convert returns 0, and so does a run on a folder that does
  // not exist.
  EXPECT_EQ(Convert(DefaultFileSystem()), 0);
  EXPECT_EQ(ConvertVoteLogs(dir_.Path("missing"), DefaultFileSystem(), log_), 0);
}

TEST_F(ConvertTest, AHistoryFileThatCannotBeWrittenKeepsTheLog) {
  WriteLog("ipat261216100005.log", LogLine("XIPATLOG001", "20261216", 1) + "\r\n");
  // A plain file sits where the year folder must be created, so the history file cannot be
  // written.
  WriteFileBytes(dir_.Path("TohyoLog/2026"), "a file where the year folder belongs");
  EXPECT_EQ(Convert(DefaultFileSystem()), result::kException);
  // The log survives, so a later run can convert it again.
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("TohyoLog/ipat261216100005.log")));
}

// The conversion is cut off after a random number of writes (the first and the last point included);
// what reached the disk is then cut back to what was synced, and a second run finishes. Every line must
// be filed exactly once.
TEST_F(ConvertTest, AConversionKilledAnywhereFilesEveryLineExactlyOnce) {
  // expected maps each history path to its full content after conversion, built in the same order
  // in which the lines go into the logs.
  std::map<std::string, std::string> expected;
  std::vector<std::pair<std::string, std::string>> logs;
  // A fixed seed makes both the dates and the crash points reproducible.
  std::mt19937 random(7);
  for (int f = 0; f < 3; ++f) {
    std::string text;
    for (int i = 0; i < 5; ++i) {
      const std::string date = random() % 2 ? "20261216" : "20270105";
      const std::string tag = f == 2 ? "XRAKULOG001" : "XIPATLOG001";
      const std::string line = LogLine(tag, date, f * 10 + i);  // equal lines stay two bets
      // The line with i == 2 is written twice, so the conversion must keep identical lines as two,
      // and a rerun must neither drop nor repeat them.
      text += line + "\r\n" + (i == 2 ? line + "\r\n" : "");
      std::string file = date.substr(0, 4) + "/" + date.substr(4, 2) + "/" +
                         (tag == "XRAKULOG001" ? "sknar" : "skjra") + date + ".txt";
      expected[file] += line + "\r\n" + (i == 2 ? line + "\r\n" : "");
    }
    // Files 0 and 1 are ipat logs and file 2 a nar log, matching the tags chosen above.
    logs.emplace_back((f == 2 ? "nar26121610000" : "ipat26121610000") + std::to_string(f) + ".log", text);
  }

  int operations = 0;
  {
    for (const auto& [name, text] : logs)
      WriteLog(name, text);
    FaultInjectingFileSystem counting(DefaultFileSystem());
    ASSERT_EQ(Convert(counting), 0);
    // The count from an undisturbed run bounds where crashes can be placed.
    operations = counting.mutating_operations();
    for (const auto& [file, text] : expected)
      ASSERT_EQ(History(file), text);
    std::filesystem::remove_all(dir_.Path("TohyoLog"));
  }
  ASSERT_GT(operations, 10);
  // Crash point 0 stops before the first write, and the full count lets every write through.
  std::vector<int> crash_points = {0, operations};
  for (int i = 0; i < 20; ++i)
    crash_points.push_back(static_cast<int>(random() % operations));
  for (int crash : crash_points) {
    for (const auto& [name, text] : logs)
      WriteLog(name, text);
    FaultInjectingFileSystem faults(DefaultFileSystem());
    faults.CrashAfter(crash);
    // The result is ignored because a run that is cut off may fail or stop midway.
    Convert(faults);
    faults.DropUnsyncedData();
    ASSERT_EQ(Convert(DefaultFileSystem()), 0) << crash;
    for (const auto& [file, text] : expected)
      ASSERT_EQ(History(file), text) << "crash after " << crash << " in " << file;
    // No progress file may remain once a run has completed.
    ASSERT_FALSE(std::filesystem::exists(dir_.Path("TohyoLog/convert.progress")));
    std::filesystem::remove_all(dir_.Path("TohyoLog"));
  }
}

TEST_F(VoteLogTest, ALineCutOffByACrashDoesNotSwallowTheNextBlock) {
  // The log ends in a fragment with no line break, as a crash in the middle of a write would leave
  // it.
  WriteFileBytes(dir_.Path("TohyoLog/ipat261216100005.log"), "XIPATLOG001,2026121");
  TohyoKekkaWork result;
  result.status = "0";
  auto lines = CentralLines(1);
  ASSERT_TRUE(vote_log_.WriteIpatVoteLog(result, 0, lines, "20261216", kInetId, 2));
  auto logged = LogLines("ipat261216100005.log");
  // The new record starts its own line after the fragment instead of being glued onto it, so the
  // fragment is entry 0 and entry 1 begins with the tag.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1].substr(0, 12), "XIPATLOG001,");
}

}  // namespace
}  // namespace turfline::testing
