#pragma once

#include <optional>
#include <string>
#include <string_view>

// The names a person types for a bet type or a method, beside their codes: the Japanese name the
// windows show, the romanised word of the code and an English word (ASCII in any case). One table for
// the command line and anything else that reads or lists them.
namespace turfline {

// 1-8 for a bet type's name (馬連, umaren, quinella …), nothing for any other text. Numbers are not names.
std::optional<int> BetTypeCode(std::string_view name);
// 0-8 for a method's name (ボックス, box …), nothing for any other text. The Japanese names of the
// wheel methods are those of every bet type (ながし, 1着ながし, 軸1頭ながし are all method 3).
std::optional<int> MethodCode(std::string_view name);

// Every code with its names, for a help text: "1 単勝|tansho|win, 2 複勝|fukusho|place, …".
std::string BetTypeNamesText();
std::string MethodNamesText();

}  // namespace turfline
