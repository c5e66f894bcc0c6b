/*
 * Answers what the race card shows for a bet type and method: the bet types on sale, each type's
 * methods and default, the conversion choices, whether "ﾏﾙﾁ" is offered, and the layout of the
 * five selection columns. The layout comes from kLayouts, one row per supported pair, copied into
 * a SelectionLayout. KindOf and ShownColumn then read that layout, and the selection model uses
 * its kinds to limit ticks.
 */
#include "betting/SelectionLayout.h"

#include "betting/CombinationGenerator.h"
#include "foundation/General.h"

namespace turfline {

namespace {

// Captions run over columns A, B, C, F1 and F2, so a short brace list leaves the later columns
// nullptr and hidden. Kinds cover A, B and C only, and unlisted ones are 0 (kKindFree). zorome is
// whether the "ｿﾞﾛ目" box is offered.
struct LayoutRow {
  int bet_type;
  int method;
  const char* captions[kSelectionColumns];  // nullptr: column hidden
  int kinds[3];
  bool zorome;
};

// Example: 枠連 通常 shows only F1, captioned 枠, with kinds {2}; through KindOf, F1 takes A's kind, so
// it accepts at most two frames and offers ゾロ目.
constexpr LayoutRow kLayouts[] = {
    {kTansho, kTsujo, {"1着"}, {0}, false},
    {kFukusho, kTsujo, {"馬"}, {0}, false},
    {kWakuren, kTsujo, {nullptr, nullptr, nullptr, "枠"}, {2}, true},
    {kWakuren, kBox, {nullptr, nullptr, nullptr, "枠"}, {0}, false},
    {kWakuren, kNagashi, {nullptr, nullptr, nullptr, "軸", "相手"}, {1, 0}, false},
    {kUmaren, kTsujo, {"馬"}, {2}, false},
    {kUmaren, kFormation, {"馬1", "馬2"}, {0, 0}, false},
    {kUmaren, kBox, {"馬"}, {0}, false},
    {kUmaren, kNagashi, {"軸", "相手"}, {1, 9}, false},
    {kWide, kTsujo, {"馬"}, {2}, false},
    {kWide, kFormation, {"馬1", "馬2"}, {0, 0}, false},
    {kWide, kBox, {"馬"}, {0}, false},
    {kWide, kNagashi, {"軸", "相手"}, {1, 9}, false},
    {kUmatan, kTsujo, {"1着", "2着"}, {1, 1}, false},
    {kUmatan, kFormation, {"1着", "2着"}, {0, 0}, false},
    {kUmatan, kBox, {"馬"}, {0}, false},
    {kUmatan, kNagashi, {"1着", "相手"}, {1, 9}, false},
    {kUmatan, kNagashi2nd, {"2着", "相手"}, {1, 9}, false},
    {kSanrenpuku, kTsujo, {"馬"}, {3}, false},
    {kSanrenpuku, kFormation, {"馬1", "馬2", "馬3"}, {0, 0, 0}, false},
    {kSanrenpuku, kBox, {"馬"}, {0}, false},
    {kSanrenpuku, kNagashi, {"軸", "相手"}, {1, 9}, false},
    {kSanrenpuku, kNagashi12, {"軸", "相手"}, {2, 9}, false},
    {kSanrentan, kTsujo, {"1着", "2着", "3着"}, {1, 1, 1}, false},
    {kSanrentan, kFormation, {"1着", "2着", "3着"}, {0, 0, 0}, false},
    {kSanrentan, kBox, {"馬"}, {0}, false},
    {kSanrentan, kNagashi, {"1着", "相手"}, {1, 9}, false},
    {kSanrentan, kNagashi2nd, {"2着", "相手"}, {1, 9}, false},
    {kSanrentan, kNagashi3rd, {"3着", "相手"}, {1, 9}, false},
    {kSanrentan, kNagashi12, {"1着", "2着", "3着"}, {1, 1, 9}, false},
    {kSanrentan, kNagashi13, {"1着", "2着", "3着"}, {1, 9, 1}, false},
    {kSanrentan, kNagashi23, {"1着", "2着", "3着"}, {9, 1, 1}, false},
};

}  // namespace

std::vector<ListItem> ListBetTypesOnSale(const std::array<bool, 9>& on_sale) {
  std::vector<ListItem> items;
  // Walks codes from kTansho to kSanrentan, so on_sale is indexed by the code itself. A type
  // without a name is listed with empty text.
  for (int t = kTansho; t <= kSanrentan; ++t) {
    if (on_sale[t])
      items.push_back({t, BetTypeName(t).value_or("")});
  }
  return items;
}

std::vector<ListItem> ListMethods(int bet_type) {
  switch (bet_type) {
    case kTansho:
    case kFukusho:
      return {{kTsujo, "通常"}};
    case kWakuren:
      return {{kTsujo, "通常"}, {kNagashi, "ながし"}, {kBox, "ボックス"}};
    case kUmaren:
    case kWide:
      return {{kTsujo, "通常"}, {kNagashi, "ながし"}, {kBox, "ボックス"}, {kFormation, "ﾌｫｰﾒｰｼｮﾝ"}};
    case kUmatan:
      return {{kTsujo, "通常"},
              {kNagashi, "1着ながし"},
              {kNagashi2nd, "2着ながし"},
              {kBox, "ボックス"},
              {kFormation, "ﾌｫｰﾒｰｼｮﾝ"}};
    case kSanrenpuku:
      return {{kTsujo, "通常"},
              {kNagashi, "軸1頭ながし"},
              {kNagashi12, "軸2頭ながし"},
              {kBox, "ボックス"},
              {kFormation, "ﾌｫｰﾒｰｼｮﾝ"}};
    case kSanrentan:
      return {{kTsujo, "通常"},
              {kNagashi, "1着ながし"},
              {kNagashi2nd, "2着ながし"},
              {kNagashi3rd, "3着ながし"},
              {kNagashi12, "1,2着ながし"},
              {kNagashi13, "1,3着ながし"},
              {kNagashi23, "2,3着ながし"},
              {kBox, "ボックス"},
              {kFormation, "ﾌｫｰﾒｰｼｮﾝ"}};
    default:
      return {};
  }
}

int DefaultMethod(int bet_type) {
  // Any bet type whose code lies from kUmaren to kSanrentan starts on formation; every other type
  // starts on 通常.
  return bet_type >= kUmaren && bet_type <= kSanrentan ? kFormation : kTsujo;
}

// Frame columns take the kinds of A and B because kinds stores only three entries. Example: 枠連 ながし
// has kinds {1, 0}, so F1 (軸) takes a single tick and F2 (相手) is free. Any other column is
// kKindFree.
int SelectionLayout::KindOf(int column) const {
  if (column == kColumnF1)
    return kinds[kColumnA];
  if (column == kColumnF2)
    return kinds[kColumnB];
  return column >= kColumnA && column <= kColumnC ? kinds[column] : kKindFree;
}

int SelectionLayout::ShownColumn(int nth) const {
  for (int column = kColumnA; column < kSelectionColumns; ++column) {
    // nth counts down on each shown column. Example: with only F1 and F2 shown, nth 0 gives F1,
    // nth 1 gives F2 and nth 2 runs out to -1.
    if (shown[static_cast<size_t>(column)] && nth-- == 0)
      return column;
  }
  return -1;
}

SelectionLayout LayoutSelectionColumns(int bet_type, int method) {
  SelectionLayout layout;
  // The first row matching both codes wins. With no match the default layout stays: supported
  // false, nothing shown, captions empty and kinds 0.
  for (const LayoutRow& row : kLayouts) {
    if (row.bet_type != bet_type || row.method != method)
      continue;
    layout.supported = true;
    for (int c = 0; c < kSelectionColumns; ++c) {
      layout.shown[c] = row.captions[c] != nullptr;
      layout.captions[c] = row.captions[c] != nullptr ? row.captions[c] : "";
    }
    for (int c = 0; c < 3; ++c)
      layout.kinds[c] = row.kinds[c];
    layout.zorome_shown = row.zorome;
    break;
  }
  return layout;
}

// 通常 is shown for every listed type, and only the first extra choice for 馬単 and ３連複. Any other
// type gets nothing shown, which makes the model's ConversionCode fall back to 0.
ConversionChoices ShowConversionChoices(int bet_type) {
  switch (bet_type) {
    case kTansho:
    case kUmaren:
      return {true, {true, true}, {"馬単変換", "３連単変換"}};
    case kFukusho:
    case kWide:
      return {true, {true, true}, {"３連複変換", "３連単変換"}};
    case kUmatan:
    case kSanrenpuku:
      return {true, {true, false}, {"３連単変換", ""}};
    default:
      return {};
  }
}

bool MultiShown(int bet_type, int method) {
  // Relies on the ながし method codes lying in one run from kNagashi to kNagashi23.
  return (bet_type == kUmatan || bet_type == kSanrentan) && method >= kNagashi && method <= kNagashi23;
}

}  // namespace turfline
