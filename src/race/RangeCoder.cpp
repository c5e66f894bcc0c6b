/*
 * Adaptive binary range coding: the encoder keeps a 64-bit low whose bit 32 catches carries, a
 * 32-bit range, one held-back byte and a count of bytes waiting on a carry, and the decoder
 * mirrors it with a 32-bit code. Each Bit splits the range by its model's chance of a 0, adapts
 * the model and renormalizes so the range stays at or above 2^24. Decoding gives back the coded
 * bits only when its calls and models follow the encoder's order from the same starting state.
 */
#include "race/RangeCoder.h"

#include <algorithm>

namespace turfline {
namespace {

constexpr int kProbabilityBits = 11;
constexpr uint32_t kOne = 1u << kProbabilityBits;
constexpr int kAdaptShift = 4;
constexpr uint32_t kTop = 1u << 24;

// Moves the chance a sixteenth of the way toward the coded bit: from 1024, a 0 gives 1088 and a 1
// gives 960.
void Learn(BitModel& model, bool bit) {
  if (bit)
    model.zero = static_cast<uint16_t>(model.zero - (model.zero >> kAdaptShift));
  else
    model.zero = static_cast<uint16_t>(model.zero + ((kOne - model.zero) >> kAdaptShift));
}

int BitLength(uint64_t value) {
  int length = 0;
  for (; value != 0; value >>= 1)
    ++length;
  return length;
}

}  // namespace

void RangeEncoder::Bit(BitModel& model, bool bit) {
  const uint32_t bound = (range_ >> kProbabilityBits) * model.zero;
  if (bit) {
    low_ += bound;
    range_ -= bound;
  } else {
    range_ = bound;
  }
  Learn(model, bit);
  Normalize();
}

void RangeEncoder::Number(NumberModel& model, uint64_t value) {
  const uint64_t small = std::min(value, NumberModel::kSmall);
  size_t node = 1;
  for (int i = NumberModel::kSmallBits - 1; i >= 0; --i) {
    const bool bit = ((small >> i) & 1) != 0;
    Bit(model.small[node], bit);
    node = node * 2 + (bit ? 1 : 0);
  }
  if (small < NumberModel::kSmall)
    return;
  // Value 20 codes 1111 as the escape, then rest 6 (length 3) as 1, 1, 0 in length[0..2], and then
  // its low bits 10 at even odds.
  const uint64_t rest = value - NumberModel::kSmall + 1;
  const int length = BitLength(rest);
  for (int i = 1; i < length; ++i)
    Bit(model.length[static_cast<size_t>(i - 1)], true);
  if (length < 64)
    Bit(model.length[static_cast<size_t>(length - 1)], false);
  Plain(rest, length - 1);
}

void RangeEncoder::Plain(uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    range_ >>= 1;
    if (((value >> i) & 1) != 0)
      low_ += range_;
    Normalize();
  }
}

std::string RangeEncoder::Finish() {
  for (int i = 0; i < 5; ++i)
    ShiftLow();
  return std::move(out_);
}

void RangeEncoder::Normalize() {
  while (range_ < kTop) {
    range_ <<= 8;
    ShiftLow();
  }
}

// The byte below the top is held back until a carry can no longer reach it.
void RangeEncoder::ShiftLow() {
  // A byte leaves when low's top byte is not 0xFF or a carry has arrived; the held byte takes the
  // carry, and each pending 0xFF becomes 0x00 with it.
  if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
    const auto carry = static_cast<uint8_t>(low_ >> 32);
    uint8_t byte = cache_;
    do {
      out_.push_back(static_cast<char>(static_cast<uint8_t>(byte + carry)));
      byte = 0xFF;
    } while (--pending_ != 0);
    cache_ = static_cast<uint8_t>(low_ >> 24);
  }
  ++pending_;
  low_ = (low_ & 0x00FFFFFFu) << 8;
}

RangeDecoder::RangeDecoder(std::string_view in) : in_(in) {
  // The first byte is the encoder's initial held 0, and it shifts out of the 32-bit code.
  for (int i = 0; i < 5; ++i)
    code_ = (code_ << 8) | Next();
}

uint8_t RangeDecoder::Next() {
  if (in_.empty()) {
    ++overrun_;
    return 0;
  }
  const auto byte = static_cast<uint8_t>(in_.front());
  in_.remove_prefix(1);
  return byte;
}

bool RangeDecoder::Bit(BitModel& model) {
  const uint32_t bound = (range_ >> kProbabilityBits) * model.zero;
  bool bit = false;
  if (code_ < bound) {
    range_ = bound;
  } else {
    code_ -= bound;
    range_ -= bound;
    bit = true;
  }
  Learn(model, bit);
  Normalize();
  return bit;
}

bool RangeDecoder::Number(NumberModel& model, uint64_t& value) {
  size_t node = 1;
  for (int i = 0; i < NumberModel::kSmallBits; ++i)
    node = node * 2 + (Bit(model.small[node]) ? 1 : 0);
  // The walk ends at a node from 16 to 31, giving 0 to 15; 15 is the escape.
  value = node - (size_t{1} << NumberModel::kSmallBits);
  if (value == NumberModel::kSmall) {
    int length = 1;
    while (length < 64 && Bit(model.length[static_cast<size_t>(length - 1)]))
      ++length;
    const uint64_t rest = (uint64_t{1} << (length - 1)) | Plain(length - 1);
    if (rest > ~uint64_t{0} - NumberModel::kSmall)
      return false;
    value = rest + NumberModel::kSmall - 1;
  }
  return ok();
}

uint64_t RangeDecoder::Plain(int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    range_ >>= 1;
    const bool bit = code_ >= range_;
    if (bit)
      code_ -= range_;
    value = (value << 1) | (bit ? 1 : 0);
    Normalize();
  }
  return value;
}

void RangeDecoder::Normalize() {
  while (range_ < kTop) {
    range_ <<= 8;
    code_ = (code_ << 8) | Next();
  }
}

}  // namespace turfline
