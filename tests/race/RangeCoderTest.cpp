#include "race/RangeCoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace turfline {
namespace {

TEST(RangeCoderTest, NumbersBitsAndPlainBitsComeBackAsCoded) {
  // Around the edges of the small numbers' tree and of the lengths, with bits in between that share one
  // model, so the probabilities the two sides learn must agree all the way.
  const uint64_t numbers[] = {0,
                              1,
                              14,
                              15,
                              16,
                              17,
                              30,
                              31,
                              1000,
                              65535,
                              65536,
                              uint64_t{1} << 32,
                              9999999,
                              (uint64_t{1} << 62) + 7,
                              uint64_t{1} << 62,
                              (uint64_t{1} << 63) - 1};
  RangeEncoder out;
  NumberModel numbers_model;
  BitModel bits_model;
  for (int round = 0; round < 3; ++round) {
    for (uint64_t n : numbers) {
      out.Number(numbers_model, n);
      out.Bit(bits_model, (n & 1) != 0);
      out.Plain(n & 0x3ff, 10);
    }
  }
  const std::string coded = out.Finish();
  RangeDecoder in(coded);
  NumberModel numbers_model_in;
  BitModel bits_model_in;
  for (int round = 0; round < 3; ++round) {
    for (uint64_t n : numbers) {
      uint64_t got = 0;
      ASSERT_TRUE(in.Number(numbers_model_in, got)) << n;
      EXPECT_EQ(got, n);
      EXPECT_EQ(in.Bit(bits_model_in), (n & 1) != 0) << n;
      EXPECT_EQ(in.Plain(10), n & 0x3ff) << n;
    }
  }
  EXPECT_TRUE(in.ok());
}

TEST(RangeCoderTest, WhatRepeatsCostsAFractionOfABitAndAShortInputIsNoticed) {
  // 4000 corrections, nearly all the same: what a table that moved as predicted costs.
  RangeEncoder out;
  NumberModel model;
  std::vector<uint64_t> values;
  for (int i = 0; i < 4000; ++i)
    values.push_back(i % 97 == 0 ? 3 : 2);
  for (uint64_t v : values)
    out.Number(model, v);
  const std::string coded = out.Finish();
  EXPECT_LT(coded.size() * 8, values.size() / 4);

  NumberModel model_in;
  RangeDecoder in(coded);
  for (uint64_t v : values) {
    uint64_t got = 0;
    ASSERT_TRUE(in.Number(model_in, got));
    ASSERT_EQ(got, v);
  }
  EXPECT_TRUE(in.ok());

  // Cut to half, the decoder runs past the end: what it decodes is not taken.
  RangeDecoder cut(std::string_view(coded).substr(0, coded.size() / 2));
  NumberModel model_cut;
  bool all = true;
  for (size_t i = 0; i < values.size(); ++i) {
    uint64_t got = 0;
    all = cut.Number(model_cut, got) && all;
  }
  EXPECT_FALSE(all);
  EXPECT_FALSE(cut.ok());
}

}  // namespace
}  // namespace turfline
