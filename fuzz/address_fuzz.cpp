// Feeds arbitrary bytes to the address-list reader as a fetched URL.txt: an accepted base address is an
// http, https or file address without blanks or control characters, taken from the first line only.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "acquisition/WebText.h"

using namespace turfline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> address = IndexBaseAddressOf(text);
  if (!address)
    return 0;
  if (!StartsWithNoCase(*address, "http://") && !StartsWithNoCase(*address, "https://") &&
      !StartsWithNoCase(*address, "file://"))
    std::abort();
  for (char c : *address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 127)
      std::abort();
  }
  if (text.substr(0, text.find('\n')).find(*address) == std::string_view::npos)
    std::abort();
  return 0;
}
