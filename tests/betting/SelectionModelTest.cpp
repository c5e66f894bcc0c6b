/*
 * Checks the betting selection grid: how each bet type and method lays out columns A, B, C, F1 and
 * F2, when a tick is accepted, refused with a dialog or later removed, and how ticks become
 * per-position flags and race entries. The SelectionTest fixture owns recording dialogs, a
 * TSelectionModel bound to them, and a MemoryRace. Start sets field, bet type and method in that
 * order and then clears the dialogs, so each case sees only its own messages. Combinations
 * rebuilds the MemoryRace from the model's field and flags, so a case can check what the race
 * accepts and not only the flags.
 */
#include "betting/SelectionModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryRace.h"
#include "betting/MarkRules.h"
#include "foundation/Config.h"

namespace turfline {
namespace {

using testing::FieldOf;
using testing::MemoryRace;
using Entry = MemoryRace::Entry;

// Message expected verbatim whenever a frame would be paired with itself but cannot be; several
// cases compare dialog texts against it exactly.
constexpr const char* kNoZorome = "ゾロ目はありません！\r\nもう一度、枠番を選択してください。";

// "2,5,7|3,6|4,8": the runners of S1, S2, S3.
std::string FlagsText(const PositionFlags& flags) {
  // Flags are indexed [runner][position]: positions 0 to 2 become S1, S2 and S3 separated by "|",
  // and runners run from 1 to kMaxRunners. A position with no runner leaves an empty slot, so only
  // S1 holding 2, 5 and 7 reads "2,5,7||".
  std::string text;
  for (int p = 0; p < 3; ++p) {
    if (p > 0)
      text += "|";
    std::string list;
    for (int h = 1; h <= kMaxRunners; ++h) {
      if (flags[h][p])
        list += (list.empty() ? "" : ",") + std::to_string(h);
    }
    text += list;
  }
  return text;
}

// Keeps every shown dialog's text in the order shown, so a comparison checks both how many dialogs
// appeared and what they said.
std::vector<std::string> Texts(const RecordingUserDialogs& dialogs) {
  std::vector<std::string> texts;
  for (const auto& shown : dialogs.shown())
    texts.push_back(shown.text);
  return texts;
}

class SelectionTest : public ::testing::Test {
 protected:
  // 12 runners: frames 1–4 hold horses 1–4, frames 5–8 the pairs 5-6, 7-8, 9-10, 11-12.
  void Start(int bet_type, int method, RunnerField field = FieldOf(12)) {
    // ChangeBetType resets the method to the type's default, as the reset case shows with
    // kFormation, so ChangeMethod must follow it or the requested method would be lost.
    model.SetField(field);
    model.ChangeBetType(bet_type);
    model.ChangeMethod(method);
    // Changing the type or method may itself show a dialog, such as the unsupported-pair message,
    // so the record is emptied before the case begins.
    dialogs.Clear();
  }
  // Conversion 0 is the code the model reports once no conversion is chosen. The race is reset to
  // the model's current field first, so scratched runners in that field decide which generated
  // entries survive.
  std::vector<Entry> Combinations(int conversion = 0) {
    memory.Reset(model.field());
    memory.Generate(model.CopySelectionsToRace(), model.bet_type(), model.method(), conversion,
                    model.multi());
    return memory.Entries();
  }
  // Scans rows 1 to the field's registered count, so a row past the field is never reported as
  // ticked.
  std::vector<int> TickedRows(int column) {
    std::vector<int> rows;
    for (int r = 1; r <= model.field().registered; ++r) {
      if (model.Ticked(column, r))
        rows.push_back(r);
    }
    return rows;
  }

  RecordingUserDialogs dialogs;
  TSelectionModel model{dialogs};
  MemoryRace memory;
};

// Each row gives the five captions with "-" for a hidden column, then up to three column kinds.
// Kinds left out of an initializer are zero, so {1, 9} also expects the third kind to be 0.
TEST(SelectionLayoutTest, EveryBetTypeAndMethodLaysOutItsColumns) {
  const struct {
    int bet_type, method;
    const char* columns;  // captions of A, B, C, F1, F2 ("-" hidden)
    int kinds[3];
    bool zorome;
  } cases[] = {
      {kTansho, kTsujo, "1着 - - - -", {0}, false},
      {kFukusho, kTsujo, "馬 - - - -", {0}, false},
      {kWakuren, kTsujo, "- - - 枠 -", {2}, true},
      {kWakuren, kBox, "- - - 枠 -", {0}, false},
      {kWakuren, kNagashi, "- - - 軸 相手", {1, 0}, false},
      {kUmaren, kTsujo, "馬 - - - -", {2}, false},
      {kUmaren, kFormation, "馬1 馬2 - - -", {0, 0}, false},
      {kUmaren, kBox, "馬 - - - -", {0}, false},
      {kUmaren, kNagashi, "軸 相手 - - -", {1, 9}, false},
      {kWide, kTsujo, "馬 - - - -", {2}, false},
      {kWide, kFormation, "馬1 馬2 - - -", {0, 0}, false},
      {kWide, kBox, "馬 - - - -", {0}, false},
      {kWide, kNagashi, "軸 相手 - - -", {1, 9}, false},
      {kUmatan, kTsujo, "1着 2着 - - -", {1, 1}, false},
      {kUmatan, kFormation, "1着 2着 - - -", {0, 0}, false},
      {kUmatan, kBox, "馬 - - - -", {0}, false},
      {kUmatan, kNagashi, "1着 相手 - - -", {1, 9}, false},
      {kUmatan, kNagashi2nd, "2着 相手 - - -", {1, 9}, false},
      {kSanrenpuku, kTsujo, "馬 - - - -", {3}, false},
      {kSanrenpuku, kFormation, "馬1 馬2 馬3 - -", {0, 0, 0}, false},
      {kSanrenpuku, kBox, "馬 - - - -", {0}, false},
      {kSanrenpuku, kNagashi, "軸 相手 - - -", {1, 9}, false},
      {kSanrenpuku, kNagashi12, "軸 相手 - - -", {2, 9}, false},
      {kSanrentan, kTsujo, "1着 2着 3着 - -", {1, 1, 1}, false},
      {kSanrentan, kFormation, "1着 2着 3着 - -", {0, 0, 0}, false},
      {kSanrentan, kBox, "馬 - - - -", {0}, false},
      {kSanrentan, kNagashi, "1着 相手 - - -", {1, 9}, false},
      {kSanrentan, kNagashi2nd, "2着 相手 - - -", {1, 9}, false},
      {kSanrentan, kNagashi3rd, "3着 相手 - - -", {1, 9}, false},
      {kSanrentan, kNagashi12, "1着 2着 3着 - -", {1, 1, 9}, false},
      {kSanrentan, kNagashi13, "1着 2着 3着 - -", {1, 9, 1}, false},
      {kSanrentan, kNagashi23, "1着 2着 3着 - -", {9, 1, 1}, false},
  };
  for (const auto& c : cases) {
    const SelectionLayout layout = LayoutSelectionColumns(c.bet_type, c.method);
    std::string columns;
    for (int col = 0; col < kSelectionColumns; ++col) {
      // A column counts as shown exactly when it has a caption, which lets the joined string use
      // "-" for every hidden one.
      EXPECT_EQ(layout.shown[col], !layout.captions[col].empty());
      columns += (col ? " " : "") + (layout.shown[col] ? layout.captions[col] : std::string("-"));
    }
    EXPECT_TRUE(layout.supported);
    EXPECT_EQ(columns, c.columns) << c.bet_type << "/" << c.method;
    // Counting the shown columns from the left reaches each of them once, in grid order.
    std::vector<int> by_count;
    // ShownColumn returns a negative value once nth passes the last shown column, which ends the
    // count.
    for (int nth = 0; layout.ShownColumn(nth) >= 0; ++nth)
      by_count.push_back(layout.ShownColumn(nth));
    std::vector<int> shown;
    for (int col = 0; col < kSelectionColumns; ++col) {
      if (layout.shown[col])
        shown.push_back(col);
    }
    EXPECT_EQ(by_count, shown) << c.bet_type << "/" << c.method;
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(layout.kinds[k], c.kinds[k]) << c.bet_type << "/" << c.method << " column " << k;
    EXPECT_EQ(layout.zorome_shown, c.zorome);
  }
  // Pairs missing from the table report unsupported rather than an empty layout.
  EXPECT_FALSE(LayoutSelectionColumns(kUmaren, kNagashi2nd).supported);
  EXPECT_FALSE(LayoutSelectionColumns(kTansho, kBox).supported);
}

TEST(SelectionLayoutTest, ListsConversionsAndMulti) {
  // Indexed by the bet type constant; only the entries set true should appear in the list, in
  // index order.
  std::array<bool, 9> on_sale{};
  on_sale[kTansho] = on_sale[kUmaren] = on_sale[kSanrentan] = true;
  EXPECT_EQ(ListBetTypesOnSale(on_sale),
            (std::vector<ListItem>{{kTansho, "単勝"}, {kUmaren, "馬連"}, {kSanrentan, "３連単"}}));
  EXPECT_EQ(ListMethods(kWakuren),
            (std::vector<ListItem>{{kTsujo, "通常"}, {kNagashi, "ながし"}, {kBox, "ボックス"}}));
  // kSanrentan offers nine methods, and the fifth entry is kNagashi12 with its own caption.
  EXPECT_EQ(ListMethods(kSanrentan).size(), 9u);
  EXPECT_EQ(ListMethods(kSanrentan)[4], (ListItem{kNagashi12, "1,2着ながし"}));
  const struct {
    int bet_type;
    int default_method;
    const char* henkan1;
    const char* henkan2;
  } cases[] = {{kTansho, kTsujo, "馬単変換", "３連単変換"},
               {kFukusho, kTsujo, "３連複変換", "３連単変換"},
               {kWakuren, kTsujo, "", ""},
               {kUmaren, kFormation, "馬単変換", "３連単変換"},
               {kWide, kFormation, "３連複変換", "３連単変換"},
               {kUmatan, kFormation, "３連単変換", ""},
               {kSanrenpuku, kFormation, "３連単変換", ""},
               {kSanrentan, kFormation, "", ""}};
  // A conversion choice is shown exactly when its caption is non-empty. normal_shown follows the
  // first caption, so a type with no first conversion, such as kWakuren or kSanrentan, offers no
  // plain choice either.
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultMethod(c.bet_type), c.default_method);
    const ConversionChoices choices = ShowConversionChoices(c.bet_type);
    EXPECT_EQ(choices.captions[0], c.henkan1);
    EXPECT_EQ(choices.captions[1], c.henkan2);
    EXPECT_EQ(choices.shown[0], *c.henkan1 != '\0');
    EXPECT_EQ(choices.shown[1], *c.henkan2 != '\0');
    EXPECT_EQ(choices.normal_shown, *c.henkan1 != '\0');
  }
  // Multi is offered under the second-place nagashi methods and refused for a box and for
  // kSanrenpuku nagashi.
  EXPECT_TRUE(MultiShown(kUmatan, kNagashi2nd));
  EXPECT_TRUE(MultiShown(kSanrentan, kNagashi23));
  EXPECT_FALSE(MultiShown(kUmatan, kBox));
  EXPECT_FALSE(MultiShown(kSanrenpuku, kNagashi));
}

// The same ticks are placed in every column for every rule, so each expected string shows which
// columns the rule reads. Under kWakuren kTsujo, F1 rows 5 and 10 are frames 5 and 7, reported by
// their first rows 5 and 9 as "5|9|". Under kWakuren kNagashi, F2 rows 2 and 8 become frames 2 and
// 6, reported as "2,7".
TEST_F(SelectionTest, CopiesTicksToPositionFlagsForEveryRule) {
  const struct {
    int bet_type, method;
    bool zorome;
    const char* flags;
  } cases[] = {
      {kTansho, kTsujo, false, "2,5,7||"},
      {kFukusho, kTsujo, false, "2,5,7||"},
      {kWakuren, kTsujo, false, "5|9|"},
      {kWakuren, kTsujo, true, "5|5|"},
      {kWakuren, kBox, false, "5,9|5,9|"},
      {kWakuren, kNagashi, false, "5|2,7|"},
      {kUmaren, kTsujo, false, "2|5|"},
      {kUmaren, kFormation, false, "2,5,7|3,6|"},
      {kUmaren, kBox, false, "2,5,7|2,5,7|"},
      {kUmaren, kNagashi, false, "2|3,6|"},
      {kWide, kTsujo, false, "2|5|"},
      {kWide, kFormation, false, "2,5,7|3,6|"},
      {kWide, kBox, false, "2,5,7|2,5,7|"},
      {kWide, kNagashi, false, "2|3,6|"},
      {kUmatan, kTsujo, false, "2|3|"},
      {kUmatan, kFormation, false, "2,5,7|3,6|"},
      {kUmatan, kBox, false, "2,5,7|2,5,7|"},
      {kUmatan, kNagashi, false, "2|3,6|"},
      {kUmatan, kNagashi2nd, false, "3,6|2|"},
      {kSanrenpuku, kTsujo, false, "2|5|7"},
      {kSanrenpuku, kFormation, false, "2,5,7|3,6|4,8"},
      {kSanrenpuku, kBox, false, "2,5,7|2,5,7|2,5,7"},
      {kSanrenpuku, kNagashi, false, "2|3,6|3,6"},
      {kSanrenpuku, kNagashi12, false, "2|5|3,6"},
      {kSanrentan, kTsujo, false, "2|3|4"},
      {kSanrentan, kFormation, false, "2,5,7|3,6|4,8"},
      {kSanrentan, kBox, false, "2,5,7|2,5,7|2,5,7"},
      {kSanrentan, kNagashi, false, "2|3,6|3,6"},
      {kSanrentan, kNagashi2nd, false, "3,6|2|3,6"},
      {kSanrentan, kNagashi3rd, false, "3,6|3,6|2"},
      {kSanrentan, kNagashi12, false, "2|3|4,8"},
      {kSanrentan, kNagashi13, false, "2|3,6|4"},
      {kSanrentan, kNagashi23, false, "2,5,7|3|4"},
  };
  for (const auto& c : cases) {
    // SetTick places ticks without the click checks, so even columns hidden under the current rule
    // hold ticks that CopySelectionsToRace must ignore.
    Start(c.bet_type, c.method);
    for (int r : {2, 5, 7})
      model.SetTick(kColumnA, r, true);
    for (int r : {3, 6})
      model.SetTick(kColumnB, r, true);
    for (int r : {4, 8})
      model.SetTick(kColumnC, r, true);
    model.SetTick(kColumnF1, 5, true);   // frame 5, first row 5
    model.SetTick(kColumnF1, 10, true);  // frame 7, first row 9
    model.SetTick(kColumnF2, 2, true);
    model.SetTick(kColumnF2, 8, true);  // frame 6, first row 7
    // The ｿﾞﾛ目 click is refused while two frames are ticked, as the three-frame case below shows,
    // so frame 7 is dropped first and frame 5 alone becomes "5|5|".
    if (c.zorome) {
      model.SetTick(kColumnF1, 10, false);
      ASSERT_TRUE(model.ClickZorome(true));
    }
    EXPECT_EQ(FlagsText(model.CopySelectionsToRace()), c.flags) << c.bet_type << "/" << c.method;
  }
}

// A tick beyond the rule's limit returns false, shows one warning and leaves the earlier ticks in
// place.
TEST_F(SelectionTest, RefusedTicksWarnAndAreRemoved) {
  Start(kUmaren, kTsujo);
  EXPECT_TRUE(model.ClickCheckBox(kColumnA, 1, true));
  EXPECT_TRUE(model.ClickCheckBox(kColumnA, 2, true));
  // Under kUmaren kTsujo column A holds at most two rows, so the third is refused and rows 1 and 2
  // remain.
  EXPECT_FALSE(model.ClickCheckBox(kColumnA, 3, true));
  EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"3頭以上は選択できません"});
  EXPECT_EQ(TickedRows(kColumnA), (std::vector<int>{1, 2}));
  EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::kWarning);

  Start(kSanrenpuku, kTsujo);
  for (int r = 1; r <= 3; ++r)
    EXPECT_TRUE(model.ClickCheckBox(kColumnA, r, true));
  // kSanrenpuku kTsujo allows three rows, so the refusal comes at the fourth, with its own count
  // in the text.
  EXPECT_FALSE(model.ClickCheckBox(kColumnA, 4, true));
  EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"4頭以上は選択できません"});
  EXPECT_EQ(TickedRows(kColumnA).size(), 3u);
  EXPECT_TRUE(model.ClickCheckBox(kColumnA, 3, false));  // unticking is always accepted

  // A scratched runner's row cannot be ticked.
  Start(kTansho, kTsujo, FieldOf(12, {4}));
  EXPECT_FALSE(model.ClickCheckBox(kColumnA, 4, true));
  // Column B is hidden under kTansho, so any click on it is refused.
  EXPECT_FALSE(model.ClickCheckBox(kColumnB, 1, true));  // hidden column
  EXPECT_TRUE(TickedRows(kColumnA).empty());
}

// Under kUmatan kTsujo both columns are kind 1: each holds one row, a new tick moves the old one,
// and ticking a row in one column clears that row in the other, all without a dialog.
TEST_F(SelectionTest, SingleColumnsMoveTheirTick) {
  Start(kUmatan, kTsujo);
  ASSERT_TRUE(model.ClickCheckBox(kColumnB, 3, true));
  ASSERT_TRUE(model.ClickCheckBox(kColumnA, 3, true));
  // The row was ticked in B first, so ticking it in A takes it away from B.
  EXPECT_TRUE(TickedRows(kColumnB).empty());  // the B tick of the row gave way
  ASSERT_TRUE(model.ClickCheckBox(kColumnA, 5, true));
  EXPECT_EQ(TickedRows(kColumnA), std::vector<int>{5});
  ASSERT_TRUE(model.ClickCheckBox(kColumnB, 5, true));
  EXPECT_TRUE(TickedRows(kColumnA).empty());
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_FALSE(model.ClickHeader(kColumnA));  // a header click on a kind-1 column does nothing
  EXPECT_EQ(TickedRows(kColumnB), std::vector<int>{5});
}

TEST_F(SelectionTest, BracketZoromeNeedsAFrameOfTwo) {
  // Frame 1 holds one horse: ｿﾞﾛ目 on it is refused, from either side.
  Start(kWakuren, kTsujo);
  ASSERT_TRUE(model.ClickCheckBox(kColumnF1, 1, true));
  EXPECT_FALSE(model.ClickZorome(true));
  EXPECT_FALSE(model.zorome());
  EXPECT_EQ(Texts(dialogs), std::vector<std::string>{kNoZorome});

  Start(kWakuren, kTsujo);
  // With ｿﾞﾛ目 already on, ticking a one-horse frame is refused, while ｿﾞﾛ目 itself stays on.
  ASSERT_TRUE(model.ClickZorome(true));
  EXPECT_FALSE(model.ClickCheckBox(kColumnF1, 2, true));
  EXPECT_FALSE(model.Ticked(kColumnF1, 2));
  EXPECT_TRUE(model.zorome());
  // Frame 5 holds two (horse 6 scratched still counts by the field size): the pair (5, 5).
  Start(kWakuren, kTsujo, FieldOf(12, {6}));
  ASSERT_TRUE(model.ClickZorome(true));
  ASSERT_TRUE(model.ClickCheckBox(kColumnF1, 6, true));
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(Combinations(), (std::vector<Entry>{}));  // one running horse: the race refuses (5, 5)
  Start(kWakuren, kTsujo);
  ASSERT_TRUE(model.ClickZorome(true));
  ASSERT_TRUE(model.ClickCheckBox(kColumnF1, 6, true));
  // The whole 12-runner field runs here, so frame 5 paired with itself yields a single entry.
  EXPECT_EQ(Combinations(), (std::vector<Entry>{{3, 5, 5, 0}}));
  // A second frame with ｿﾞﾛ目 makes three.
  EXPECT_FALSE(model.ClickCheckBox(kColumnF1, 9, true));
  EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"3枠以上は選択できません"});

  Start(kWakuren, kTsujo);
  for (int r : {1, 2})
    ASSERT_TRUE(model.ClickCheckBox(kColumnF1, r, true));
  // Two frames are already ticked, so adding ｿﾞﾛ目 would make three. It is refused with the
  // frame-count warning, and the plain pair of frames 1 and 2 remains.
  EXPECT_FALSE(model.ClickZorome(true));
  EXPECT_FALSE(model.zorome());
  EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"3枠以上は選択できません"});
  EXPECT_EQ(Combinations(), (std::vector<Entry>{{3, 1, 2, 0}}));
}

// Under kWakuren kNagashi a one-horse axis frame cannot also be a partner. Ticking the partner
// after the axis is accepted and then removed with kNoZorome. Ticking the axis after the partner
// is refused outright.
TEST_F(SelectionTest, BracketNagashiRefusesAnAxisFrameOfOneAsPartner) {
  Start(kWakuren, kNagashi);
  ASSERT_TRUE(model.ClickCheckBox(kColumnF1, 1, true));
  ASSERT_TRUE(model.ClickCheckBox(kColumnF2, 1, true));  // accepted, then cleaned up
  EXPECT_FALSE(model.Ticked(kColumnF2, 1));
  EXPECT_EQ(Texts(dialogs), std::vector<std::string>{kNoZorome});

  Start(kWakuren, kNagashi);
  ASSERT_TRUE(model.ClickCheckBox(kColumnF2, 2, true));
  EXPECT_FALSE(model.ClickCheckBox(kColumnF1, 2, true));
  EXPECT_FALSE(model.Ticked(kColumnF1, 2));
  EXPECT_EQ(Texts(dialogs), std::vector<std::string>{kNoZorome});

  // The axis moves between frames; a frame of two takes itself as partner.
  Start(kWakuren, kNagashi);
  ASSERT_TRUE(model.ClickCheckBox(kColumnF1, 1, true));
  ASSERT_TRUE(model.ClickCheckBox(kColumnF1, 7, true));
  EXPECT_FALSE(model.Ticked(kColumnF1, 1));
  ASSERT_TRUE(model.ClickCheckBox(kColumnF2, 8, true));
  ASSERT_TRUE(model.ClickCheckBox(kColumnF2, 3, true));
  EXPECT_EQ(Combinations(), (std::vector<Entry>{{3, 3, 6, 0}, {3, 6, 6, 0}}));
  // FrameState reports 2 for frame 6, which is both axis and partner, 1 for frame 3, which is only
  // a partner, and 0 for an untouched frame.
  EXPECT_EQ(model.FrameState(6), 2);
  EXPECT_EQ(model.FrameState(3), 1);
  EXPECT_EQ(model.FrameState(4), 0);
}

// Ticking an axis removes that row from the partner columns, so an axis never also stands as its
// own partner.
TEST_F(SelectionTest, ConflictCleanUpKeepsAxesOutOfThePartners) {
  Start(kUmaren, kNagashi);
  model.SetTick(kColumnB, 3, true);
  model.SetTick(kColumnB, 4, true);
  ASSERT_TRUE(model.ClickCheckBox(kColumnA, 3, true));
  EXPECT_EQ(TickedRows(kColumnB), std::vector<int>{4});

  // kNagashi12 under kSanrenpuku takes two axes in A, and each one clears its own row from B.
  Start(kSanrenpuku, kNagashi12);
  for (int r : {1, 2, 3})
    model.SetTick(kColumnB, r, true);
  ASSERT_TRUE(model.ClickCheckBox(kColumnA, 1, true));
  ASSERT_TRUE(model.ClickCheckBox(kColumnA, 2, true));
  EXPECT_EQ(TickedRows(kColumnB), std::vector<int>{3});

  // Under kSanrentan kNagashi12, A row 1 clears rows 1 in B and C, and B row 2 then clears C row
  // 2. Only C row 3 is left, giving the single ordered entry 1, 2, 3.
  Start(kSanrentan, kNagashi12);
  for (int r : {1, 2, 3})
    model.SetTick(kColumnC, r, true);
  model.SetTick(kColumnB, 1, true);
  ASSERT_TRUE(model.ClickCheckBox(kColumnA, 1, true));
  EXPECT_TRUE(TickedRows(kColumnB).empty());
  ASSERT_TRUE(model.ClickCheckBox(kColumnB, 2, true));
  EXPECT_EQ(TickedRows(kColumnC), std::vector<int>{3});
  EXPECT_EQ(Combinations(), (std::vector<Entry>{{8, 1, 2, 3}}));
}

TEST_F(SelectionTest, HeaderAndHorseNumberToggles) {
  // Six runners with runner 4 scratched. A header click on B ticks every running row except the
  // axis, and a second click clears them all.
  Start(kUmatan, kNagashi, FieldOf(6, {4}));
  ASSERT_TRUE(model.ClickCheckBox(kColumnA, 2, true));
  ASSERT_TRUE(model.ClickHeader(kColumnB));
  EXPECT_EQ(TickedRows(kColumnB), (std::vector<int>{1, 3, 5, 6}));  // not the axis, not the scratched
  ASSERT_TRUE(model.ClickHeader(kColumnB));
  EXPECT_TRUE(TickedRows(kColumnB).empty());
  // With multi on, the single axis-partner pair comes back in both orders.
  model.ClickMulti(true);
  EXPECT_TRUE(model.multi());
  ASSERT_TRUE(model.ClickCheckBox(kColumnB, 5, true));
  EXPECT_EQ(Combinations(), (std::vector<Entry>{{6, 2, 5, 0}, {6, 5, 2, 0}}));

  Start(kSanrentan, kFormation, FieldOf(6, {4}));
  // ClickHorseNumber toggles a row across all of A, B and C together and refuses a scratched
  // runner.
  EXPECT_FALSE(model.ClickHorseNumber(4));
  ASSERT_TRUE(model.ClickHorseNumber(3));
  EXPECT_TRUE(model.Ticked(kColumnA, 3) && model.Ticked(kColumnB, 3) && model.Ticked(kColumnC, 3));
  ASSERT_TRUE(model.ClickHorseNumber(3));
  EXPECT_FALSE(model.Ticked(kColumnA, 3) || model.Ticked(kColumnB, 3) || model.Ticked(kColumnC, 3));
  // Multi is not offered for a formation, so the click leaves it off.
  model.ClickMulti(true);
  EXPECT_FALSE(model.multi());  // not offered for ﾌｫｰﾒｰｼｮﾝ

  // F1 header under 枠連 ボックス selects every frame with a running horse, then clears them.
  Start(kWakuren, kBox, FieldOf(6, {4}));
  // In the six-runner field each frame holds one row, so every row but the scratched 4 is ticked.
  // F2 is hidden under a box and its header click is refused.
  ASSERT_TRUE(model.ClickHeader(kColumnF1));
  EXPECT_EQ(TickedRows(kColumnF1), (std::vector<int>{1, 2, 3, 5, 6}));
  ASSERT_TRUE(model.ClickHeader(kColumnF1));
  EXPECT_TRUE(TickedRows(kColumnF1).empty());
  EXPECT_FALSE(model.ClickHeader(kColumnF2));

  // F2 under 枠連 ながし: the axis frame joins only with two running horses, and keeps its F2 on clearing.
  Start(kWakuren, kNagashi);
  ASSERT_TRUE(model.ClickCheckBox(kColumnF1, 1, true));
  // Axis frame 1 holds one horse, so the header ticks the 11 rows of frames 2 to 8 and leaves
  // frame 1 out.
  ASSERT_TRUE(model.ClickHeader(kColumnF2));
  EXPECT_FALSE(model.Ticked(kColumnF2, 1));
  EXPECT_EQ(TickedRows(kColumnF2).size(), 11u);  // rows of frames 2–8
  Start(kWakuren, kNagashi);
  // Axis frame 5 holds two horses, so the header ticks its rows too. Clearing with a second click
  // keeps those two rows, and neither click shows a dialog.
  ASSERT_TRUE(model.ClickCheckBox(kColumnF1, 5, true));
  ASSERT_TRUE(model.ClickHeader(kColumnF2));
  EXPECT_TRUE(model.Ticked(kColumnF2, 5));
  ASSERT_TRUE(model.ClickHeader(kColumnF2));
  EXPECT_EQ(TickedRows(kColumnF2), (std::vector<int>{5, 6}));
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(SelectionTest, BetTypeAndMethodChangesResetTheSelection) {
  // A method change clears the ticks but keeps multi when the new method also offers it. A box
  // drops it, while the conversion survives method changes.
  Start(kUmatan, kNagashi);
  model.SetConversion(1);
  model.ClickMulti(true);
  model.SetTick(kColumnA, 1, true);
  model.ChangeMethod(kNagashi2nd);
  EXPECT_TRUE(model.multi());
  EXPECT_TRUE(TickedRows(kColumnA).empty());
  model.ChangeMethod(kBox);
  EXPECT_FALSE(model.multi());
  EXPECT_EQ(model.ConversionCode(), 1);
  // A new bet type resets the method to its default and the conversion to 0. That happens for
  // kSanrentan, which shows no conversion, and also on the move to kSanrenpuku.
  model.ChangeBetType(kSanrentan);  // no conversion shown: back to none
  EXPECT_EQ(model.ConversionCode(), 0);
  EXPECT_EQ(model.method(), kFormation);
  model.SetConversion(2);
  model.ChangeBetType(kSanrenpuku);
  EXPECT_EQ(model.ConversionCode(), 0);
  EXPECT_TRUE(dialogs.shown().empty());

  // kNagashi3rd has no layout under kSanrenpuku: an information dialog appears, the layout is
  // unsupported and every click is refused.
  model.ChangeMethod(kNagashi3rd);
  EXPECT_EQ(Texts(dialogs), std::vector<std::string>{kUnsupportedPairMessage});
  EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::kInformation);
  EXPECT_FALSE(model.layout().supported);
  EXPECT_FALSE(model.ClickCheckBox(kColumnA, 1, true));
}

TEST_F(SelectionTest, MarkRulesTickTheirColumnsUnderFormations) {
  // All kNijumaru rules for the three bet types are cleared first. kSanrentan then gets kNijumaru
  // at positions 1 and 3 and kMaru at position 2, so only those columns react to marks.
  FixedClock clock(DateTime{});
  RecordingUserDialogs config_dialogs;
  TConfig config("/nonexistent", TConfig::Services{DefaultFileSystem(), clock, config_dialogs});
  for (int bet_type : {kTansho, kUmaren, kSanrentan})
    for (int p = 1; p <= 3; ++p)
      config.SetKaimeRule(bet_type, Mark::kNijumaru, p, false);
  config.SetKaimeRule(kSanrentan, Mark::kNijumaru, 1, true);
  config.SetKaimeRule(kSanrentan, Mark::kNijumaru, 3, true);
  config.SetKaimeRule(kSanrentan, Mark::kMaru, 2, true);

  // Runner 7 is scratched yet already holds the kNijumaru mark and a B tick, and row 3 carries a
  // user tick in B.
  Start(kSanrentan, kFormation, FieldOf(8, {7}));
  RaceMarks marks{};
  marks[7] = kMarkNijumaru;
  model.SetTick(kColumnB, 7, true);
  model.SetTick(kColumnB, 3, true);  // a user tick that the rule of "　" will not touch here
  // Giving kNijumaru to runner 2 takes it from runner 7. It ticks A and C for row 2 by the rule
  // and leaves B, which that mark's rule does not set.
  ChooseMark(model, config, marks, 2, kMarkNijumaru);
  EXPECT_EQ(marks[7], kNoMark);
  EXPECT_TRUE(model.Ticked(kColumnA, 2) && !model.Ticked(kColumnB, 2) && model.Ticked(kColumnC, 2));
  EXPECT_FALSE(model.Ticked(kColumnB, 7));             // the scratched runner lost its ticks
  ChooseMark(model, config, marks, 5, kMarkNijumaru);  // ◎ moves: runner 2's rule ticks go
  EXPECT_FALSE(model.Ticked(kColumnA, 2) || model.Ticked(kColumnC, 2));
  // kMaru's rule covers position 2 only, so runner 4 gains a B tick.
  ChooseMark(model, config, marks, 4, kMarkMaru);
  EXPECT_TRUE(model.Ticked(kColumnB, 4));
  marks[3] = kNoMark;
  // Reapplying every row's mark removes B row 3 because its mark is now none, while runner 5 keeps
  // its kNijumaru ticks in A.
  ApplyMarkRulesToAllRows(model, config, marks);
  EXPECT_FALSE(model.Ticked(kColumnB, 3));  // "　" unticks every rule column
  EXPECT_TRUE(model.Ticked(kColumnA, 5));

  // A box keeps its ticks whatever the mark.
  Start(kUmaren, kBox);
  model.SetTick(kColumnA, 1, true);
  ChooseMark(model, config, marks, 1, kNoMark);
  ChooseMark(model, config, marks, 2, kMarkNijumaru);
  EXPECT_EQ(TickedRows(kColumnA), std::vector<int>{1});
}

}  // namespace
}  // namespace turfline
