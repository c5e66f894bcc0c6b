/*
 * Exercises TConfig against a temporary folder that holds Turfline.ini, which is written and read
 * as CP932. The fixture hands each configuration a file system, a fixed clock, recording dialogs,
 * an in-memory value store and a prefix protector. Loaded builds a fresh instance and calls
 * LoadSettings, so a later Loaded sees whatever the previous SaveSettings left on disk. The tests
 * cover defaults worked out from the clock, tolerant parsing, saves that keep foreign keys and
 * repeat byte for byte, interrupted and failing writes, balance sums that saturate, text access by
 * section and key, two threads at once, colour lookups and account slots read from the value
 * store.
 */
#include "foundation/Config.h"
#include "foundation/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ShiftJis.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

class MapValueStore : public IUserValueStore {
 public:
  std::optional<std::string> Read(std::string_view name) override {
    auto it = values.find(std::string(name));
    if (it == values.end())
      return std::nullopt;
    return it->second;
  }
  bool Write(std::string_view name, std::string_view value) override {
    values[std::string(name)] = value;
    return true;
  }
  std::map<std::string, std::string> values;
};

// Protects by a visible prefix, enough to tell protected from plain values apart.
class PrefixProtector : public ITextProtector {
 public:
  // Prepends "P:" on the way in. Unprotect rejects any text without that prefix, which lets a test
  // mix protected and plain stored values.
  std::optional<std::string> Protect(std::string_view text) override { return "P:" + std::string(text); }
  std::optional<std::string> Unprotect(std::string_view text) override {
    if (text.substr(0, 2) != "P:")
      return std::nullopt;
    return std::string(text.substr(2));
  }
};

// Each test gets its own temporary folder and a clock fixed at 2026-03-15 17:30:05, so every
// default taken from the clock is predictable.
class ConfigTest : public ::testing::Test {
 protected:
  // The file system is a parameter so that fault tests can put an injecting wrapper in front of
  // the real disk, while the other services stay shared with the fixture.
  TConfig MakeConfig(IFileSystem& fs) {
    return TConfig(dir.path(), TConfig::Services{fs, clock, dialogs, &store, &protector});
  }
  // Always uses the real file system and loads at once, so a second call rereads the file as the
  // last save left it.
  TConfig Loaded() {
    TConfig config = MakeConfig(DefaultFileSystem());
    config.LoadSettings();
    return config;
  }
  // The test text is UTF-8, but the file is converted to CP932 first, because that is the form
  // TConfig reads from disk.
  void WriteIni(const std::string& utf8) { WriteFileBytes(dir.Path("Turfline.ini"), Utf8ToCp932(utf8)); }

  TempDir dir;
  FixedClock clock{DateTime{2026, 3, 15, 17, 30, 5}};
  RecordingUserDialogs dialogs;
  MapValueStore store;
  PrefixProtector protector;
};

// With no file present, loading must raise no dialog. The clock-based defaults sit a fixed
// distance before the fixed clock: RACE and YSCHNV 7 days earlier (20260308173005), LatestDate one
// month earlier (20260215173005), and IpatLatestKanriDate on the previous day at midnight.
TEST_F(ConfigTest, MissingFileGivesEveryDefault) {
  TConfig config = Loaded();
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_TRUE(config.LogOutput);
  EXPECT_EQ(config.LogHozonKikan, 7);
  EXPECT_EQ(config.CommitKensuJV, 500);
  EXPECT_EQ(config.RACE, "20260308173005");
  EXPECT_EQ(config.YSCHNV, "20260308173005");
  EXPECT_EQ(config.LatestDate, "20260215173005");
  EXPECT_EQ(config.RaceBrowseDispArea, "中央・地方");
  EXPECT_EQ(config.DenmaKakeshiki, "３連単");
  EXPECT_EQ(config.WakuColor[5], 39168);
  EXPECT_EQ(config.WakuFontWhite[6], false);
  EXPECT_EQ(config.TQVToShirushi[17], 4);
  EXPECT_EQ(config.ColShushiKanriDetailBetShushi, 85);
  EXPECT_EQ(config.IpatLatestKanriDate, (DateTime{2026, 3, 14, 0, 0, 0}));
  EXPECT_EQ(config.current_ipat_slot, 0);
}

// Each row gives a bet type, a mark and a position with the rule expected by default. Pairs differ
// in a single input, so one row of each pair shows which input flips the result.
TEST_F(ConfigTest, BetRuleDefaults) {
  TConfig config = Loaded();
  const struct {
    int bet_type;
    Mark mark;
    int position;
    bool expected;
  } cases[] = {
      {1, Mark::kNijumaru, 1, true}, {1, Mark::kMaru, 1, false},        {6, Mark::kBatsu, 2, true},
      {4, Mark::kBatsu, 2, false},   {4, Mark::kSankaku, 2, true},      {7, Mark::kSankaku, 2, false},
      {8, Mark::kChu, 3, true},      {8, Mark::kKurosankaku, 1, false}, {5, Mark::kMaru, 1, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config.KaimeRule(c.bet_type, c.mark, c.position), c.expected)
        << c.bet_type << " " << static_cast<int>(c.mark) << " " << c.position;
  }
}

// Each bad value must be skipped alone. "abc" and "x" keep 0 and true, 70000 leaves 500, "12.5"
// leaves WakuColor3 (array index 2, since key numbers start at 1) at 255, and month 13 keeps the
// default date. Neighbouring good values such as 30, 12000 and 地方 still load.
TEST_F(ConfigTest, UnreadableValuesKeepTheirDefaultAndTheRestLoads) {
  WriteIni(
      "[System]\r\nSetupKubunJRA=abc\r\nLogHozonKikan=30\r\nAutoDelete=2\r\nLogOutput=x\r\n"
      "[Database]\r\nCommitKensuJV=70000\r\n"
      "[CustomSetting]\r\nRaceBrowseDispArea=地方\r\nWakuColor3=12.5\r\nKaimeRuleUmarenBatsu2=1\r\n"
      "[Ipat]\r\nIpatLatestKanriDate=2026/13/01\r\nIpatLatestGendogaku=12000\r\n");
  TConfig config = Loaded();
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(config.SetupKubunJRA, 0);
  EXPECT_EQ(config.LogHozonKikan, 30);
  EXPECT_TRUE(config.AutoDelete);
  EXPECT_TRUE(config.LogOutput);
  EXPECT_EQ(config.CommitKensuJV, 500);
  EXPECT_EQ(config.RaceBrowseDispArea, "地方");
  EXPECT_EQ(config.WakuColor[2], 255);
  // KaimeRuleUmarenBatsu2 lands on bet type 4 with the batsu mark at position 2, which is false by
  // default, so this checks that the key was read.
  EXPECT_TRUE(config.KaimeRule(4, Mark::kBatsu, 2));
  EXPECT_EQ(config.IpatLatestKanriDate, (DateTime{2026, 3, 14, 0, 0, 0}));
  EXPECT_EQ(config.IpatLatestGendogaku, 12000);

  // Saving writes the normalised value, not the original text, so "abc" goes back out as 0.
  ASSERT_TRUE(config.SaveSettings());
  std::string saved = Cp932ToUtf8(ReadFileBytes(dir.Path("Turfline.ini")));
  EXPECT_NE(saved.find("AutoDelete=1\r\n"), std::string::npos);  // "2" reads as yes, written as "1"
  EXPECT_NE(saved.find("SetupKubunJRA=0\r\n"), std::string::npos);
}

// Shows that a save keeps a leading comment line, an unknown key and an unknown section in place,
// and adds the missing known sections after them. A later save with nothing changed must give the
// same bytes.
TEST_F(ConfigTest, SaveKeepsUnknownKeysAndSecondSaveChangesNoByte) {
  WriteIni("; my notes\r\n[System]\r\nLogOutput=0\r\nMyOwnKey=keep me\r\n[MySection]\r\nA=1\r\n");
  {
    TConfig config = Loaded();
    EXPECT_FALSE(config.LogOutput);
    ASSERT_TRUE(config.SaveSettings());
  }
  std::string first = ReadFileBytes(dir.Path("Turfline.ini"));
  std::string text = Cp932ToUtf8(first);
  // rfind with position 0 only matches at the very start, so this checks that the user's lines
  // still open the file unchanged.
  EXPECT_EQ(text.rfind("; my notes\r\n[System]\r\nLogOutput=0\r\nMyOwnKey=keep me\r\n", 0), 0u);
  EXPECT_NE(text.find("[MySection]\r\nA=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("KaimeRule3rentanChu3=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("[ColWidths]\r\n"), std::string::npos);
  EXPECT_NE(text.find("[NAR]\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Platform]\r\n"), std::string::npos);

  // Forty days later the clock-based defaults would differ, so equal bytes prove that the loaded
  // timestamps, not new defaults, are written back.
  clock.Advance(3600 * 24 * 40);  // a later run must not move stored timestamps
  TConfig again = Loaded();
  ASSERT_TRUE(again.SaveSettings());
  EXPECT_EQ(ReadFileBytes(dir.Path("Turfline.ini")), first);
}

TEST_F(ConfigTest, EveryKeyIsWrittenOnce) {
  TConfig config = Loaded();
  ASSERT_TRUE(config.SaveSettings());
  std::string text = Cp932ToUtf8(ReadFileBytes(dir.Path("Turfline.ini")));
  int keys = 0;
  int rules = 0;
  // A line counts as a key only if it contains '=', so section headers do not count. The expected
  // total is 285.
  ForEachLine(text, [&](std::string_view line) {
    if (line.find('=') == std::string_view::npos)
      return;
    ++keys;
    if (line.starts_with("KaimeRule"))
      ++rules;
  });
  EXPECT_EQ(rules, 84);
  // 6 System + 1 Database + 32 CurrentInformation + 51 race card + 84 rules + 21 index marks
  // + 15 navigator + 15 Value + 8 Staking + 6 Safety + 4 OddsHistory + 12 ColWidths + 8 Ipat + 7 NAR + 15
  // Platform
  EXPECT_EQ(keys, 6 + 1 + 32 + 51 + 84 + 21 + 15 + 15 + 8 + 6 + 4 + 12 + 8 + 7 + 15);
}

// LogHozonKikan goes from 11 to 99, which keeps the file length the same. That lets a size check
// plus a search tell the new file from a torn one.
TEST_F(ConfigTest, TornSaveLeavesTheOldFileWhole) {
  TConfig original = Loaded();
  original.LogHozonKikan = 11;
  ASSERT_TRUE(original.SaveSettings());
  const std::string before = ReadFileBytes(dir.Path("Turfline.ini"));

  // Crash points 0 to 5 stop the save after that many file operations. After each one, the file
  // must be exactly the old bytes or exactly the new ones. A save that reports success must have
  // left the new file, and a failed one must have shown the write-error box.
  for (int crash_point = 0; crash_point < 6; ++crash_point) {
    FaultInjectingFileSystem faulty(DefaultFileSystem());
    TConfig config = MakeConfig(faulty);
    config.LoadSettings();
    config.LogHozonKikan = 99;
    faulty.CrashAfter(crash_point);
    bool saved = config.SaveSettings();
    std::string after = ReadFileBytes(dir.Path("Turfline.ini"));
    const bool is_new =
        after.size() == before.size() && after.find("LogHozonKikan=99\r\n") != std::string::npos;
    EXPECT_TRUE(after == before || is_new) << "crash after " << crash_point;
    if (saved) {
      EXPECT_TRUE(is_new);
    } else {
      ASSERT_FALSE(dialogs.shown().empty());
      EXPECT_EQ(dialogs.shown().back().text, "SYSTEM-ERROR\r\n設定ファイル書込エラー");
    }
  }
}

// The second write fails with ENOSPC. Afterwards there must be exactly one error box, the busy
// cursor must be cleared, and no Turfline.ini may be left under the real name.
TEST_F(ConfigTest, FullDiskOnSaveReportsTheWriteError) {
  FaultInjectingFileSystem faulty(DefaultFileSystem());
  faulty.FailNth(FaultInjectingFileSystem::Op::kWrite, 2, ENOSPC);
  TConfig config = MakeConfig(faulty);
  EXPECT_FALSE(config.SaveSettings());
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::kError);
  EXPECT_FALSE(dialogs.busy());
  EXPECT_FALSE(DefaultFileSystem().Exists(dir.Path("Turfline.ini")));
}

// Only some kinds are stored: DIFF through the plain setter and RACE through the NV setter. MING
// and BLOD are ignored, so the getter leaves the caller's string untouched. The NV RACE time is
// kept apart from the RACE field, which stays at its default.
TEST_F(ConfigTest, LastReadTimesOfKnownKindsOnly) {
  TConfig config = Loaded();
  config.SetLastReadTime("DIFF", "20260101000000");
  config.SetLastReadTime("MING", "20260101000000");
  config.SetLastReadTimeNV("RACE", "20250505050505");
  config.SetLastReadTimeNV("BLOD", "20250505050505");
  std::string value = "caller";
  config.GetLastReadTime("MING", value);
  EXPECT_EQ(value, "caller");
  config.GetLastReadTime("DIFF", value);
  EXPECT_EQ(value, "20260101000000");
  config.GetLastReadTimeNV("RACE", value);
  EXPECT_EQ(value, "20250505050505");
  EXPECT_EQ(config.RACE, "20260308173005");
  value = "caller";
  config.GetLastReadTimeNV("BLOD", value);
  EXPECT_EQ(value, "caller");
}

// At 18:00 the racing day moves to the next date, so the IPAT management date becomes 03-16. The
// expected start amount is first plus third argument minus second: 3000 + 50000 − 1200 = 51800.
TEST_F(ConfigTest, BalanceBookkeeping) {
  TConfig config = Loaded();
  clock.Set(DateTime{2026, 3, 15, 18, 0, 0});
  config.RecordIpatBalance(3000, 1200, 50000, 88);
  EXPECT_EQ(config.IpatLatestKaishiKingaku, 3000 + 50000 - 1200);
  EXPECT_EQ(config.IpatLatestUpdateTime, "03/15 18:00");
  EXPECT_EQ(config.IpatLatestKanriDate, (DateTime{2026, 3, 16, 0, 0, 0}));  // racing day from 18:00

  // Here the start is 1000 + 9000 − 0 = 10000. Adding 500 brings the purchase total to 1500, and
  // the expected payout is 8500 + 1500 − 10000 = 0. At 09:00 the next day the racing day has
  // changed, so the purchase total starts again from 700.
  config.RecordNarBalance(1000, 0, 9000, 10);
  EXPECT_EQ(config.NARLatestKaishiKingaku, 10000);
  EXPECT_EQ(config.NARLatestKanriDate, (DateTime{2026, 3, 15, 0, 0, 0}));
  config.AddNarPurchase(500, 8500, 9);
  EXPECT_EQ(config.NARLatestKonyuKingaku, 1500);
  EXPECT_EQ(config.NARLatestHaraimodoshiKingaku, 8500 + 1500 - 10000);
  clock.Set(DateTime{2026, 3, 16, 9, 0, 0});
  config.AddNarPurchase(700, 7800, 8);
  EXPECT_EQ(config.NARLatestKonyuKingaku, 700);  // a new day starts over
  EXPECT_EQ(config.NARLatestKanriDate, (DateTime{2026, 3, 16, 0, 0, 0}));

  TConfig reloaded = Loaded();  // every balance update is saved at once
  EXPECT_EQ(reloaded.NARLatestKonyuKingaku, 700);
  EXPECT_EQ(reloaded.IpatLatestKanriDate, (DateTime{2026, 3, 16, 0, 0, 0}));
  EXPECT_EQ(reloaded.IpatLatestUpdateTime, "03/15 18:00");
}

// 200000000 + 2000000000 passes INT32_MAX and must clamp there. 0 − 2000000000 still fits and
// stays negative. Two purchases of 2000000000 would pass the limit on both the purchase and payout
// sums.
TEST_F(ConfigTest, BalanceSumsStopAtTheEndsOfTheRangeInsteadOfWrapping) {
  TConfig config = Loaded();
  config.RecordIpatBalance(200000000, 0, 2000000000, 0);
  EXPECT_EQ(config.IpatLatestKaishiKingaku, INT32_MAX);
  config.RecordNarBalance(0, 2000000000, 0, 0);
  EXPECT_EQ(config.NARLatestKaishiKingaku, -2000000000);
  config.AddNarPurchase(2000000000, 2000000000, 0);
  config.AddNarPurchase(2000000000, 2000000000, 0);
  EXPECT_EQ(config.NARLatestKonyuKingaku, INT32_MAX);
  EXPECT_EQ(config.NARLatestHaraimodoshiKingaku, INT32_MAX);
}

// The section name matches regardless of case ("ipat"), and a date-only value shows without a
// time. An unreadable text keeps the old value. An unknown section and key is kept, and a missing
// key gives nullopt. A relative folder resolves against the configuration folder, while an
// absolute one is returned as given.
TEST_F(ConfigTest, ValueTextReadsAndChangesKeysAsTheFileWould) {
  TConfig config = Loaded();
  EXPECT_EQ(config.ValueText("System", "LogHozonKikan"), "7");
  EXPECT_EQ(config.ValueText("ipat", "IpatLatestKanriDate"), "2026/03/14");
  config.SetValueText("System", "LogHozonKikan", "30");
  config.SetValueText("System", "SetupKubunJRA", "abc");  // unreadable: keeps its value
  config.SetValueText("Platform", "CentralFeedFolder", "feed/central");
  config.SetValueText("Mine", "Own", "kept");
  EXPECT_EQ(config.LogHozonKikan, 30);
  EXPECT_EQ(config.SetupKubunJRA, 0);
  EXPECT_EQ(config.CentralFeedFolder, "feed/central");
  EXPECT_EQ(config.ValueText("System", "SetupKubunJRA"), "0");
  EXPECT_EQ(config.ValueText("Mine", "Own"), "kept");
  EXPECT_EQ(config.ValueText("Mine", "Missing"), std::nullopt);
  EXPECT_EQ(config.ResolveFolder(config.CentralFeedFolder), dir.Path("feed/central"));
  EXPECT_EQ(config.ResolveFolder("/abs/feed"), "/abs/feed");
}

TEST_F(ConfigTest, SettingOneKeyKeepsEveryOtherValueChangedInMemory) {
  // Settings the program changes in memory between saves; setting another key must not bring back the
  // values of the last saved file.
  const struct {
    // Names the section and key that the change must show through in ValueText and in the file.
    const char* section;
    const char* key;
    void (*change)(TConfig&);
    const char* expected;
  } cases[] = {
      {"System", "SetupKubunJRA", [](TConfig& c) { c.SetupKubunJRA = 1; }, "1"},
      {"CustomSetting", "NagashiMatome", [](TConfig& c) { c.NagashiMatome = false; }, "0"},
      {"CustomSetting", "DenmaGetBataijuOdds", [](TConfig& c) { c.DenmaGetBataijuOdds = true; }, "1"},
      {"CustomSetting", "DenmaKakeshiki", [](TConfig& c) { c.DenmaKakeshiki = "馬連"; }, "馬連"},
      {"CustomSetting", "DenmaHoshiki", [](TConfig& c) { c.DenmaHoshiki = "ボックス"; }, "ボックス"},
      {"CustomSetting", "RaceBrowseDispArea", [](TConfig& c) { c.RaceBrowseDispArea = "地方"; }, "地方"},
      {"CustomSetting", "NaviHaibunType", [](TConfig& c) { c.NaviHaibunType = 1; }, "1"},
      {"CustomSetting", "NaviHaibunTanka", [](TConfig& c) { c.NaviHaibunTanka = 500; }, "500"},
      {"CustomSetting", "NaviHaibunTotalKingaku", [](TConfig& c) { c.NaviHaibunTotalKingaku = 30000; },
       "30000"},
      {"CurrentInformation", "RAImportFlg", [](TConfig& c) { c.RAImportFlg = true; }, "1"},
      {"CurrentInformation", "HRImportFlg", [](TConfig& c) { c.HRImportFlg = true; }, "1"},
      {"CurrentInformation", "RACE", [](TConfig& c) { c.RACE = "20260314120000"; }, "20260314120000"},
  };
  {
    TConfig config = Loaded();
    ASSERT_TRUE(config.SaveSettings());  // the file image now holds every key at its default
    for (const auto& c : cases)
      c.change(config);
    // Setting an unrelated key after the in-memory changes is the step that must not bring back
    // the saved defaults.
    config.SetValueText("CustomSetting", "DenmaColBameiWidth", "150");
    EXPECT_EQ(config.DenmaColBameiWidth, 150);
    for (const auto& c : cases)
      EXPECT_EQ(config.ValueText(c.section, c.key), c.expected) << c.key;
    ASSERT_TRUE(config.SaveSettings());
  }
  TConfig reloaded = Loaded();
  EXPECT_EQ(reloaded.DenmaColBameiWidth, 150);
  EXPECT_EQ(reloaded.SetupKubunJRA, 1);
  EXPECT_FALSE(reloaded.NagashiMatome);
  EXPECT_EQ(reloaded.DenmaKakeshiki, "馬連");
  EXPECT_EQ(reloaded.DenmaHoshiki, "ボックス");
  EXPECT_EQ(reloaded.NaviHaibunTotalKingaku, 30000);
  EXPECT_TRUE(reloaded.RAImportFlg);
  EXPECT_EQ(reloaded.RACE, "20260314120000");
}

// Both threads write 400 keys of their own and save every 50 rounds. The job also sets RACE and
// DIFF in turn, and the window thread toggles a bet rule. The last even and odd rounds, 398 and
// 399, give the final times 20260314121398 and 20260314121399.
TEST_F(ConfigTest, TwoThreadsSettingAndSavingAtOnceLoseNoKey) {
  // A job stores its timestamps and saves while the window thread sets keys and saves too.
  constexpr int kKeys = 400;
  TConfig config = Loaded();
  const auto writer = [&config](const std::string& stem, bool timestamps) {
    for (int i = 0; i < kKeys; ++i) {
      config.SetValueText("Threads", stem + std::to_string(i), std::to_string(i));
      if (timestamps)
        config.SetLastReadTime(i % 2 == 0 ? "RACE" : "DIFF", "2026031412" + std::to_string(1000 + i));
      else
        config.SetKaimeRule(4, Mark::kMaru, 1 + i % 2, i % 3 == 0);
      if (i % 50 == 0) {
        EXPECT_TRUE(config.SaveSettings());
      }
    }
  };
  std::thread job(writer, "Job", true);
  writer("Window", false);
  job.join();
  ASSERT_TRUE(config.SaveSettings());
  const TConfig reloaded = Loaded();
  for (const char* stem : {"Job", "Window"}) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = stem + std::to_string(i);
      EXPECT_EQ(config.ValueText("Threads", key), std::to_string(i)) << key;
      // ValueText is not const, hence the cast on the const reloaded copy.
      EXPECT_EQ(const_cast<TConfig&>(reloaded).ValueText("Threads", key), std::to_string(i)) << key;
    }
  }
  EXPECT_EQ(reloaded.RACE, "20260314121398");
  EXPECT_EQ(reloaded.DIFF, "20260314121399");
}

// Each lower border is inclusive: 1.9 falls below the first band, and 2.0, 10.0 and 100.0 each
// start a band. The colour values are compared exactly as numbers.
TEST_F(ConfigTest, OddsEmphasisBands) {
  TConfig config = Loaded();
  const struct {
    double odds;
    int expected;
  } cases[] = {{1.9, 16711680}, {2.0, 0}, {9.9, 0}, {10.0, 16711935}, {99.9, 16711935}, {100.0, 255}};
  for (const auto& c : cases)
    EXPECT_EQ(config.OddsEmphasisColor(c.odds), c.expected) << c.odds;

  config.DenmaKyochoColorOdds[1] = 7;
  config.DenmaKyochoBorderOdds2_2 = 5;  // leaves a gap from 5 to 10
  EXPECT_EQ(config.OddsEmphasisColor(4.9), 7);
  EXPECT_EQ(config.OddsEmphasisColor(7.0), 0);
}

// A change of 10 or more either way colours the weight, and a change of 9 does not. An unsigned
// "12" counts as a rise. Empty, "初" and "---" give no colour, and weights 0 and 4095 give none
// even with +20.
TEST_F(ConfigTest, WeightChangeColors) {
  TConfig config = Loaded();
  config.DenmaKyochoColorBataijyu1 = 1;
  config.DenmaKyochoColorBataijyu2 = 2;
  const struct {
    int weight;
    const char* change;
    int expected;
  } cases[] = {{480, "+10", 1}, {480, "-10", 2}, {480, "+9", 0}, {480, "-9", 0},   {480, "", 0},
               {480, "初", 0},  {480, "---", 0}, {0, "+20", 0},  {4095, "+20", 0}, {480, "12", 1}};
  for (const auto& c : cases)
    EXPECT_EQ(config.WeightChangeColor(c.weight, c.change), c.expected) << c.change;
}

// Slot 1 is unprotected, and slot 2 is read as plain text. Slot 3 has fewer than six items and
// becomes an empty account. Slots 1 and 4 both begin with 1, and the later one, slot 4, becomes
// current; slot numbers start at 1 while ipat_slots indexes from 0.
TEST_F(ConfigTest, IpatSlotsProtectedOrPlainLastInUseWins) {
  store.values["IPATCODE1"] = "P:1,main,ABCD1234,12345678,1234,5678";
  store.values["IPATCODE2"] = "0,plain,EFGH5678,87654321,4321,8765";  // stored before protection
  store.values["IPATCODE3"] = "P:1,short,ONLY";                       // fewer than six items
  store.values["IPATCODE4"] = "1,fourth,IJKL9012,11112222,1111,2222";
  TConfig config = Loaded();
  EXPECT_EQ(config.ipat_slots[0].inet_id, "ABCD1234");
  EXPECT_EQ(config.ipat_slots[1].name, "plain");
  EXPECT_EQ(config.ipat_slots[2], IpatAccount{});
  EXPECT_EQ(config.current_ipat_slot, 4);
  EXPECT_EQ(config.current_ipat_account.pars_number, "2222");
}

}  // namespace
}  // namespace turfline
