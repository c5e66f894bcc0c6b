#pragma once

#include <array>
#include <string>
#include <vector>

// What the race card offers for each bet type and method: the bet-type and method lists, the position
// and frame columns with their captions and kinds, the conversion choices and "ﾏﾙﾁ".
namespace turfline {

enum SelectionColumn { kColumnA = 0, kColumnB, kColumnC, kColumnF1, kColumnF2 };
inline constexpr int kSelectionColumns = 5;

// How many ticks a position column takes.
enum ColumnKind {
  kKindFree = 0,
  kKindSingle = 1,
  kKindAtMostTwo = 2,
  kKindAtMostThree = 3,
  kKindPartners = 9
};

inline constexpr const char* kUnsupportedPairMessage = "この賭式－方式の組み合わせは使用できません";

struct ListItem {
  int code = 0;
  std::string text;
  friend bool operator==(const ListItem&, const ListItem&) = default;
};

// The bet types on sale, in code order. on_sale[t] for bet type t (1–8).
std::vector<ListItem> ListBetTypesOnSale(const std::array<bool, 9>& on_sale);
// The methods of a bet type in list order, and the one chosen after a bet-type change.
std::vector<ListItem> ListMethods(int bet_type);
int DefaultMethod(int bet_type);

struct SelectionLayout {
  bool supported = false;
  std::array<bool, kSelectionColumns> shown{};
  std::array<std::string, kSelectionColumns> captions;
  std::array<int, 3> kinds{};  // columns A, B, C
  bool zorome_shown = false;

  // F1 shares A's kind and F2 B's.
  int KindOf(int column) const;
  // The nth shown column from the left (0: the first), or -1 past the last one.
  int ShownColumn(int nth) const;
};

// The columns of a bet type and method; an unsupported pair shows no column.
SelectionLayout LayoutSelectionColumns(int bet_type, int method);

struct ConversionChoices {
  bool normal_shown = false;  // "通常"
  std::array<bool, 2> shown{};
  std::array<std::string, 2> captions;
};
ConversionChoices ShowConversionChoices(int bet_type);

// "ﾏﾙﾁ" is offered for 馬単 and ３連単 with a ながし method (codes 3 to 8).
bool MultiShown(int bet_type, int method);

}  // namespace turfline
