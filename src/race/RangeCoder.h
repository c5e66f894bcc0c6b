#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A binary range coder with adaptive bit probabilities, for the odds history's frames: each bit is coded
// with the probability its model learnt from the bits coded with it before, so the small corrections most
// cells need cost a fraction of a bit. Integer arithmetic only: every reader decodes what the writer coded.
namespace turfline {

// The probability of a 0 bit, in 1/2048, learnt as bits pass.
struct BitModel {
  uint16_t zero = 1024;
};

// Numbers: the small ones (below kSmall) through a tree of models, each bit learnt in the place it has; a
// larger one as kSmall and then the rest by Elias gamma: its length in unary through a model per position
// and the bits below its leading one at even odds.
struct NumberModel {
  static constexpr int kSmallBits = 4;
  static constexpr uint64_t kSmall = (uint64_t{1} << kSmallBits) - 1;
  std::array<BitModel, kSmall + 1> small;
  std::array<BitModel, 64> length;
};

class RangeEncoder {
 public:
  void Bit(BitModel& model, bool bit);
  // REQUIRES: value below 2^63.
  void Number(NumberModel& model, uint64_t value);
  // count bits of value, most significant first, at even odds.
  void Plain(uint64_t value, int count);
  // The coded bytes. REQUIRES: called once, after the last bit.
  std::string Finish();

 private:
  void Normalize();
  void ShiftLow();

  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint8_t cache_ = 0;
  uint64_t pending_ = 1;
  std::string out_;
};

class RangeDecoder {
 public:
  explicit RangeDecoder(std::string_view in);

  bool Bit(BitModel& model);
  // False when the number would not fit 64 bits.
  bool Number(NumberModel& model, uint64_t& value);
  uint64_t Plain(int count);
  // Whether the bits decoded so far lay within the input (a cut or garbled frame runs past its end).
  bool ok() const { return overrun_ <= kTail; }

 private:
  static constexpr int kTail = 4;  // bytes the decoder may look ahead of the last coded one
  void Normalize();
  uint8_t Next();

  std::string_view in_;
  uint32_t range_ = 0xFFFFFFFFu;
  uint32_t code_ = 0;
  int overrun_ = 0;
};

}  // namespace turfline
