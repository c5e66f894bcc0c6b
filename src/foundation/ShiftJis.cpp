#include "foundation/ShiftJis.h"

#include <iconv.h>

#include <cerrno>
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

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  static Converter converter("UTF-8", "CP932", false);
  return converter.Convert(cp932, "?");
}

std::string Utf8ToCp932(std::string_view utf8) {
  static Converter converter("CP932", "UTF-8", true);
  return converter.Convert(utf8, "?");
}

}  // namespace turfline
