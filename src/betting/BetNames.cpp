/*
 * Maps the names a person types for bet types and methods to their codes, and builds the help text
 * that lists them. Both lookups scan small constant tables of spellings. BetTypeCode first
 * compares the Japanese names from the code table exactly, then falls back to the ASCII table;
 * MethodCode searches only its own table, which also holds the Japanese names.
 */
#include "betting/BetNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>

#include "betting/CombinationGenerator.h"
#include "foundation/General.h"

namespace turfline {

namespace {

// Five places, because the longest row (the kNagashi method) has five spellings.
constexpr size_t kMaxNames = 5;

struct CodeNames {
  int code;
  // Places left out of an initialiser are value-initialised to null, and Find and Listed skip
  // them.
  std::array<const char*, kMaxNames> names;  // unused places null
};

// Bet types: the Japanese names come from the code table (BetTypeName); these are the other spellings.
constexpr CodeNames kBetTypeWords[] = {
    {kTansho, {"tansho", "win"}},
    {kFukusho, {"fukusho", "place"}},
    {kWakuren, {"wakuren", "bracket-quinella"}},
    {kUmaren, {"umaren", "quinella"}},
    {kWide, {"wide", "quinella-place"}},
    {kUmatan, {"umatan", "exacta"}},
    {kSanrenpuku, {"sanrenpuku", "trio"}},
    {kSanrentan, {"sanrentan", "trifecta"}},
};

constexpr CodeNames kMethodNames[] = {
    {kTsujo, {"通常", "tsujo", "single"}},
    {kFormation, {"ﾌｫｰﾒｰｼｮﾝ", "フォーメーション", "formation"}},
    {kBox, {"ボックス", "box"}},
    {kNagashi, {"ながし", "1着ながし", "軸1頭ながし", "nagashi", "wheel"}},
    {kNagashi2nd, {"2着ながし", "nagashi-2nd", "wheel-2nd"}},
    {kNagashi3rd, {"3着ながし", "nagashi-3rd", "wheel-3rd"}},
    {kNagashi12, {"1,2着ながし", "軸2頭ながし", "nagashi-12", "wheel-12"}},
    {kNagashi13, {"1,3着ながし", "nagashi-13", "wheel-13"}},
    {kNagashi23, {"2,3着ながし", "nagashi-23", "wheel-23"}},
};

// ASCII letters compare in any case; other bytes (the Japanese names) exactly.
bool SameName(std::string_view typed, std::string_view name) {
  // The size check comes first so std::equal never reads past the end of name; the unsigned char
  // casts keep the bytes of multi-byte names in the range std::tolower accepts.
  return typed.size() == name.size() &&
         std::equal(typed.begin(), typed.end(), name.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// Linear scan in table order; the first match wins. Empty text matches nothing, since no table
// name is empty.
std::optional<int> Find(std::span<const CodeNames> table, std::string_view typed) {
  for (const CodeNames& entry : table) {
    for (const char* name : entry.names) {
      if (name != nullptr && SameName(typed, name))
        return entry.code;
    }
  }
  return std::nullopt;
}

// "CODE name|name|…" of one code; first leads when not empty.
std::string Listed(const CodeNames& entry, const std::string& first) {
  // For the win entry with first "単勝" this yields "1 単勝|tansho|win"; with an empty first, the
  // separator starts only after the first table name.
  std::string names = first;
  for (const char* name : entry.names) {
    if (name != nullptr)
      names += (names.empty() ? "" : "|") + std::string(name);
  }
  return std::to_string(entry.code) + " " + names;
}

}  // namespace

// Japanese names compare byte for byte, with no case folding; a code with no name in the code
// table is skipped.
std::optional<int> BetTypeCode(std::string_view name) {
  for (const CodeNames& entry : kBetTypeWords) {
    // The padded names hold the half-width 3連複 / 3連単 beside the full-width ones.
    for (const auto& japanese : {BetTypeName(entry.code), BetTypePaddedName(entry.code)}) {
      if (japanese && name == *japanese)
        return entry.code;
    }
  }
  // Only the ASCII and English spellings, in any case, are reached here.
  return Find(kBetTypeWords, name);
}

std::optional<int> MethodCode(std::string_view name) {
  return Find(kMethodNames, name);
}

std::string BetTypeNamesText() {
  std::string text;
  for (const CodeNames& entry : kBetTypeWords)
    text += (text.empty() ? "" : ", ") + Listed(entry, BetTypeName(entry.code).value_or(""));
  return text;
}

std::string MethodNamesText() {
  std::string text;
  for (const CodeNames& entry : kMethodNames)
    text += (text.empty() ? "" : ", ") + Listed(entry, "");
  return text;
}

}  // namespace turfline
