/*
 * Tests of ParseBacktestRule. RuleWith builds one valid base rule and changes a single key by
 * plain text. One test feeds refused rules and checks that each yields no rule and an error naming
 * both the field's path and the reason. Another checks that bet types and methods given as
 * numbers, numeric strings or names reach the same codes. The last sets every optional key at once
 * and reads each back from its BacktestRule member.
 */
#include <gtest/gtest.h>

#include <string>

#include "backtest/BacktestRule.h"

namespace turfline {
namespace {

// A whole rule with one key's value replaced (an empty value leaves the key out), or the key added.
std::string RuleWith(const std::string& key, const std::string& value) {
  // The base rule is bet type 7 with method 2, which the name test maps to ３連複 ボックス, over the five
  // favourites. Each case changes only one key of it, so its error comes from that key alone.
  std::string keys[][2] = {{"from", R"("20240101")"},
                           {"to", R"("20241231")"},
                           {"bet_type", "7"},
                           {"method", "2"},
                           {"select", R"({"favourites": 5})"},
                           {"stake", R"({"mode": "flat", "yen": 100})"}};
  std::string json = "{";
  bool replaced = false;
  for (auto& [k, v] : keys) {
    if (k == key) {
      // Assigning through the structured binding changes the array entry itself, so an empty value
      // drops that key below.
      v = value;
      replaced = true;
    }
    if (v.empty())
      continue;  // left out
    // The comma depends on whether anything follows the opening brace, not on the loop index. So
    // leaving out the first key still gives valid JSON.
    json += (json.size() > 1 ? ", \"" : "\"") + k + "\": " + v;
  }
  // A key outside the base list is appended after the six. For example, RuleWith("colour", "1")
  // ends with `, "colour": 1}`.
  if (!replaced)
    json += ", \"" + key + "\": " + value;
  return json + "}";
}

// Paths use a dot for nested objects and brackets for list items, such as "select.marks[0]" and
// "track[1]". A "to" earlier than "from" counts as a bad range, and an impossible day such as
// 20240230 is not a date.
TEST(BacktestRuleTest, ErrorsNameTheField) {
  const struct {
    std::string json;
    const char* named;  // the field the message names
    const char* says;
  } cases[] = {
      {RuleWith("colour", "1"), R"("colour")", "unknown field"},
      {RuleWith("select", R"({"favourites": 3, "colour": 1})"), R"("select.colour")", "unknown field"},
      {RuleWith("stake", R"({"mode": "flat", "total": 500})"), R"("stake.total")", "unknown field"},
      {RuleWith("distance", R"({"min": 2000, "max": 1200})"), R"("distance")", "bad range"},
      {RuleWith("field", R"({"min": 12, "max": 8})"), R"("field")", "bad range"},
      {RuleWith("to", R"("20231231")"), R"("to")", "bad range"},
      {RuleWith("field", R"({"max": 30})"), R"("field.max")", "out of range"},
      {RuleWith("from", R"("20240230")"), R"("from")", "not a date"},
      {RuleWith("bet_type", "9"), R"("bet_type")", "out of range"},
      {RuleWith("bet_type", R"("三連複")"), R"("bet_type")", "not a whole number"},
      {RuleWith("method", "4"), R"("method")", "この賭式－方式の組み合わせは使用できません"},
      {RuleWith("method", R"("1着ながし")"), R"("method")", "no method of that name"},
      {RuleWith("conversion", "2"), R"("conversion")", "no such conversion"},
      {RuleWith("multi", "true"), R"("multi")", "only for"},
      {RuleWith("select", R"({"favourites": 0})"), R"("select.favourites")", "out of range"},
      {RuleWith("select", R"({"favourites": [1, 2, 3, 4]})"), R"("select.favourites")", "one to three"},
      {RuleWith("select", R"({"marks": ["A"]})"), R"("select.marks[0]")", "not a mark"},
      {RuleWith("select", R"({"ev_min": 1.1, "source": "tips"})"), R"("select.source")", "not win"},
      {RuleWith("stake", R"({"mode": "flat", "yen": 150})"), R"("stake.yen")", "multiple of 100"},
      {RuleWith("stake", R"({"mode": "kelly", "fraction": 2})"), R"("stake.fraction")", "out of range"},
      {RuleWith("stake", R"({"mode": "martingale"})"), R"("stake.mode")", "not flat"},
      {RuleWith("stake", ""), R"("stake")", "missing"},
      {RuleWith("racing", R"("overseas")"), R"("racing")", "not central"},
      {RuleWith("odds", R"("later")"), R"("odds")", "not final"},
      {RuleWith("track", R"(["turf", "sand"])"), R"("track[1]")", "not a track"},
      {RuleWith("courses", "[]"), R"("courses")", "empty list"},
  };
  // Each message only has to contain the field and the reason as substrings, so wording around
  // them may change.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const RuleParse parse = ParseBacktestRule(c.json);
    EXPECT_FALSE(parse.rule.has_value());
    EXPECT_NE(parse.error.find(c.named), std::string::npos) << parse.error;
    EXPECT_NE(parse.error.find(c.says), std::string::npos) << parse.error;
  }
  // Text that does not parse as JSON gets one fixed message with no field named.
  EXPECT_EQ(ParseBacktestRule("{\"from\": ").error, "the rule is not a JSON object");
}

// Half-width 3連複 and full-width ３連複 both give 7, ﾌｫｰﾒｰｼｮﾝ in half-width kana gives 1, and quoted
// digits such as "8" read as numbers.
TEST(BacktestRuleTest, BetTypesAndMethodsByNumberOrName) {
  const struct {
    const char* bet_type;
    const char* method;
    int type_code, method_code;
  } cases[] = {
      {"7", "2", 7, 2},
      {R"("３連複")", R"("ボックス")", 7, 2},
      {R"("3連複")", R"("軸2頭ながし")", 7, 6},
      {R"("３連単")", R"("2,3着ながし")", 8, 8},
      {R"("馬単")", R"("ﾌｫｰﾒｰｼｮﾝ")", 6, 1},
      {R"("単勝")", "0", 1, 0},
      {R"("8")", R"("3")", 8, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bet_type) + " " + c.method);
    std::string json = RuleWith("bet_type", c.bet_type);
    // The 11 characters are exactly `"method": 2` from the base rule. The find depends on that
    // text staying unchanged in RuleWith.
    json = json.replace(json.find("\"method\": 2"), 11, std::string("\"method\": ") + c.method);
    const RuleParse named = ParseBacktestRule(json);
    ASSERT_TRUE(named.rule.has_value()) << named.error;
    EXPECT_EQ(named.rule->bet_type, c.type_code);
    EXPECT_EQ(named.rule->method, c.method_code);
  }
}

// Dates are accepted as a number or a string, and courses as a mix of strings and numbers.
TEST(BacktestRuleTest, EveryKeyIsRead) {
  const RuleParse parse = ParseBacktestRule(R"({
    "from": 20230105, "to": "20231228", "racing": "local", "bet_type": 2, "method": 0, "conversion": 1,
    "select": {"marks": [["◎"], ["◎", "○"], ["▲", "△"]], "ev_min": 1.2, "source": "index"},
    "stake": {"mode": "kelly", "fraction": 0.5, "bankroll": 200000, "row_cap": 5000, "race_cap": 20000,
              "min": 200},
    "odds": "pre_deadline", "courses": ["44", 45], "distance": {"min": 1200, "max": 1800},
    "track": ["dirt"], "field": {"min": 8}, "condition": {"max": 100}})");
  ASSERT_TRUE(parse.rule.has_value()) << parse.error;
  const BacktestRule& r = *parse.rule;
  EXPECT_EQ(r.from, (DateTime{2023, 1, 5}));
  EXPECT_EQ(r.to, (DateTime{2023, 12, 28}));
  EXPECT_EQ(r.racing, Racing::kLocal);
  EXPECT_EQ(r.conversion, 1);
  ASSERT_TRUE(r.marks.has_value());
  // Marks are read per position: ◎ and ○ become 1 and 2, ▲ and △ become 3 and 4.
  EXPECT_EQ((*r.marks)[1], (std::vector<int>{1, 2}));
  EXPECT_EQ((*r.marks)[2], (std::vector<int>{3, 4}));
  EXPECT_DOUBLE_EQ(r.ev_min.value_or(0), 1.2);
  EXPECT_EQ(r.source, ProbabilitySource::kIndex);
  EXPECT_EQ(r.stake, StakeMode::kKelly);
  EXPECT_DOUBLE_EQ(r.fraction, 0.5);
  EXPECT_EQ(r.bankroll, 200000);
  EXPECT_EQ(r.row_cap, 5000);
  EXPECT_EQ(r.race_cap, 20000);
  EXPECT_EQ(r.minimum, 200);
  EXPECT_EQ(r.odds, RuleOdds::kPreDeadline);
  EXPECT_EQ(r.courses, (std::vector<int>{44, 45}));
  EXPECT_EQ(r.distance->low, 1200);
  EXPECT_EQ(r.distance->high, 1800);
  EXPECT_EQ(r.tracks, (std::vector<int>{2}));
  EXPECT_EQ(r.field->low, 8);
  // Only "min" was given for field, and the upper bound comes back as 18.
  EXPECT_EQ(r.field->high, 18);
  EXPECT_EQ(r.condition->high, 100);
}

}  // namespace
}  // namespace turfline
