/*
 * Tests the option control table and the copy between per-control text values and TConfig.
 * ReadOptionValues gives one string per control, which the tests find by OptionControlIndex.
 * WriteOptionValues parses those strings back into config fields in table order and stops at the
 * first box that holds no number. The fixture builds a TConfig over a temporary folder with a
 * fixed clock and recording dialogs.
 */
#include "foundation/OptionValues.h"

#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "support/TempDir.h"

namespace turfline::testing {
namespace {

class OptionValuesTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so dir_, clock_ and dialogs_ already exist when
  // config_ receives them here.
  OptionValuesTest() : config_(dir_.path(), TConfig::Services{DefaultFileSystem(), clock_, dialogs_}) {}
  // Returns a reference so that a test can overwrite the box text in place before writing.
  std::string& Value(std::vector<std::string>& values, const char* control) {
    const int index = OptionControlIndex(control);
    EXPECT_GE(index, 0) << control;
    return values[static_cast<size_t>(index)];
  }

  TempDir dir_;
  FixedClock clock_{DateTime{2024, 3, 10, 9, 0, 0}};
  RecordingUserDialogs dialogs_;
  TConfig config_;
};

TEST_F(OptionValuesTest, TableNamesEveryControl) {
  const auto& controls = OptionControls();
  int ticks = 0;
  // The comparison yields a bool, which adds 1 for each tick box whose key starts with KaimeRule.
  for (const auto& control : controls)
    ticks += control.input == OptionInput::kTick && control.key.starts_with("KaimeRule");
  EXPECT_EQ(ticks, 84);
  EXPECT_EQ(controls.front().name, "edtDenmaColBameiWidth");
  EXPECT_GE(OptionControlIndex("chkUmatanBatsu2"), 0);
  EXPECT_GE(OptionControlIndex("edtTQVToShirushi18"), 0);
  // A name missing from the table gives -1.
  EXPECT_EQ(OptionControlIndex("edtTQVToShirushi2"), -1);
}

TEST_F(OptionValuesTest, ValuesGoInAndOutUnchanged) {
  std::vector<std::string> values = ReadOptionValues(config_);
  EXPECT_EQ(Value(values, "edtDenmaColBameiWidth"), "144");
  EXPECT_EQ(Value(values, "lblDenmaKyochoColorOdds1"), "16711680");
  EXPECT_EQ(Value(values, "chkUmatanBatsu2"), "1");
  EXPECT_EQ(Value(values, "edtDispTQVShisusa"), "5");

  Value(values, "edtDenmaColBameiWidth") = "150";
  Value(values, "lblDenmaKyochoColorBataijyu2") = "65280";
  Value(values, "rgrWideTekiyo") = "2";
  Value(values, "chkUmatanBatsu2") = "0";
  // "07" parses as 7, and control 18 lands at index 17 of TQVToShirushi.
  Value(values, "edtTQVToShirushi18") = "07";
  // Blanks around the number are allowed, as the 2000 read back below shows.
  Value(values, "edtTotalHyosuSanrentan") = " 2000 ";
  OptionCopyError error;
  ASSERT_TRUE(WriteOptionValues(values, config_, error));
  EXPECT_EQ(config_.DenmaColBameiWidth, 150);
  EXPECT_EQ(config_.DenmaKyochoColorBataijyu2, 65280);
  EXPECT_EQ(config_.DenmaWideTekiyo, 2);
  // Clearing the chkUmatanBatsu2 box turns off KaimeRule(6, Mark::kBatsu, 2).
  EXPECT_FALSE(config_.KaimeRule(6, Mark::kBatsu, 2));
  EXPECT_EQ(config_.TQVToShirushi[17], 7);
  EXPECT_EQ(config_.TotalHyosuSanrentan, 2000);
}

TEST_F(OptionValuesTest, ValuePageSettingsLiveInTheirOwnSection) {
  std::vector<std::string> values = ReadOptionValues(config_);
  const struct {
    const char* control;
    const char* before;
    const char* after;
  } cases[] = {
      {"chkValueColumns", "0", "1"},
      {"chkValueAfterStake", "0", "1"},
      {"rgrValueWinSource", "0", "3"},
      {"edtValueLambda2", "81", "100"},
      {"edtValueMarkEv", "100", "120"},
      {"edtValueMarkWeightNone", "1", "0"},
      {"edtValueMarkWeightNijumaru", "12", "20"},
      {"edtValueMarkWeightChu", "2", "9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Value(values, c.control), c.before) << c.control;
    Value(values, c.control) = c.after;
  }
  OptionCopyError error;
  ASSERT_TRUE(WriteOptionValues(values, config_, error));
  EXPECT_TRUE(config_.ValueColumns);
  EXPECT_TRUE(config_.ValueAfterStake);
  EXPECT_EQ(config_.ValueWinSource, 3);
  EXPECT_EQ(config_.ValueLambda2, 100);
  EXPECT_EQ(config_.ValueMarkEv, 120);
  // Only the None, Nijumaru and Chu weights were changed, and they land at indexes 0, 1 and 6; the
  // other four keep the values they had.
  EXPECT_EQ(config_.ValueMarkWeight, (std::array<int, 7>{0, 20, 7, 5, 3, 2, 9}));
  // These settings are stored under the Value section, not CustomSetting.
  EXPECT_FALSE(config_.ValueText("CustomSetting", "ValueColumns"));
  EXPECT_EQ(config_.ValueText("Value", "ValueColumns"), "1");
}

TEST_F(OptionValuesTest, ABoxWithoutANumberStopsTheCopyThere) {
  std::vector<std::string> values = ReadOptionValues(config_);
  Value(values, "edtDenmaColBameiWidth") = "150";  // before the failing box: copied
  Value(values, "edtTotalHyosuUmaren") = "";
  Value(values, "edtTotalHyosuSanrentan") = "2000";  // after it: not copied
  OptionCopyError error;
  // On failure the index of the failing control and its message are reported.
  EXPECT_FALSE(WriteOptionValues(values, config_, error));
  EXPECT_EQ(error.control, OptionControlIndex("edtTotalHyosuUmaren"));
  EXPECT_EQ(error.message, NotAnIntegerMessage(""));
  EXPECT_EQ(config_.DenmaColBameiWidth, 150);
  // The box after the failing one keeps the value it had before, 1600.
  EXPECT_EQ(config_.TotalHyosuSanrentan, 1600);
}

}  // namespace
}  // namespace turfline::testing
