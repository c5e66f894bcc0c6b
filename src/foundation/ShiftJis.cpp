#include "foundation/ShiftJis.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace turfline {
namespace {

// One iconv descriptor per direction; iconv state is reset before each conversion.
class Converter {
 public:
  Converter(const char* to, const char* from, bool utf8_source)
      : cd_(iconv_open(to, from)), utf8_source_(utf8_source) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1))
      iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::string Convert(std::string_view in, std::string_view replacement) {
    std::string out;
    if (in.empty())
      return out;
    std::lock_guard lock(mutex_);
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      return std::string(in);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.resize(in.size() * 3 + 16);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    while (src_left > 0) {
      size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
      if (rc != static_cast<size_t>(-1))
        break;
      if (errno == E2BIG) {
        size_t used = static_cast<size_t>(dst - out.data());
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dst_left = out.size() - used;
        continue;
      }
      // An invalid or unconvertible character: replace it and go on.
      size_t used = static_cast<size_t>(dst - out.data());
      if (dst_left < replacement.size()) {
        out.resize(out.size() + replacement.size() + 16);
        dst = out.data() + used;
        dst_left = out.size() - used;
      }
      for (char c : replacement)
        *dst++ = c;
      dst_left -= replacement.size();
      ++src;
      --src_left;
      while (utf8_source_ && src_left > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
        ++src;
        --src_left;
      }
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
  }

 private:
  iconv_t cd_;
  bool utf8_source_;
  std::mutex mutex_;
};

// What the converter makes of the first character of a byte or a pair of bytes: the bytes it took
// (0: none, the character does not convert) and the UTF-8 it gave (at most three bytes for CP932).
struct Character {
  uint8_t taken = 0;
  uint8_t length = 0;
  char utf8[3] = {};
};

// CP932 to UTF-8 by table: every byte and every pair after a lead byte as the converter takes it, asked
// once. A record's names convert without a call per text (the race card converts hundreds per load).
class Cp932Table {
 public:
  Cp932Table() {
    const iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      // No converter: bytes pass as they are, as Converter passes them.
      for (size_t byte = 0; byte < single_.size(); ++byte)
        single_[byte] = {1, 1, {static_cast<char>(byte)}};
      return;
    }
    for (int first = 0; first < 256; ++first) {
      const char one[1] = {static_cast<char>(first)};
      single_[static_cast<size_t>(first)] = Ask(cd, one, 1);
      if (!IsSjisLeadByte(static_cast<unsigned char>(first)))
        continue;
      auto& row = pairs_[static_cast<size_t>(LeadIndex(static_cast<unsigned char>(first)))];
      for (int second = 0; second < 256; ++second) {
        const char two[2] = {static_cast<char>(first), static_cast<char>(second)};
        row[static_cast<size_t>(second)] = Ask(cd, two, 2);
      }
    }
    iconv_close(cd);
  }

  // Converter::Convert's result, "?" for a byte that does not convert.
  std::string Convert(std::string_view in) const {
    std::string out;
    out.reserve(in.size() * 3 / 2 + 4);
    size_t at = 0;
    while (at < in.size()) {
      const auto byte = static_cast<unsigned char>(in[at]);
      const Character& c =
          IsSjisLeadByte(byte) && at + 1 < in.size()
              ? pairs_[static_cast<size_t>(LeadIndex(byte))][static_cast<unsigned char>(in[at + 1])]
              : single_[byte];
      if (c.taken == 0) {
        out += '?';
        ++at;
        continue;
      }
      out.append(c.utf8, c.length);
      at += c.taken;
    }
    return out;
  }

 private:
  // Lead bytes 0x81–0x9F and 0xE0–0xFC in one range of rows.
  static int LeadIndex(unsigned char lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 0x1F; }

  // The first character of the bytes: the bytes it takes and what it gives, nothing when it does not
  // convert (or is cut short).
  static Character Ask(iconv_t cd, const char* bytes, size_t size) {
    Character c;
    char out[8];
    char* src = const_cast<char*>(bytes);
    size_t src_left = size;
    char* dst = out;
    size_t dst_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &src, &src_left, &dst, &dst_left);
    const auto length = static_cast<size_t>(dst - out);
    if (src_left == size || length == 0 || length > sizeof c.utf8)
      return c;
    c.taken = static_cast<uint8_t>(size - src_left);
    c.length = static_cast<uint8_t>(length);
    std::copy(out, dst, c.utf8);
    return c;
  }

  std::array<Character, 256> single_{};
  std::array<std::array<Character, 256>, 0x1F + 0x1D> pairs_{};
};

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  static const Cp932Table table;
  return table.Convert(cp932);
}

std::string Utf8ToCp932(std::string_view utf8) {
  static Converter converter("CP932", "UTF-8", true);
  return converter.Convert(utf8, "?");
}

}  // namespace turfline
