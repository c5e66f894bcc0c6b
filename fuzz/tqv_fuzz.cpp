// Feeds arbitrary bytes to the index-value reader as a fetched or stored tqv file: every kept line has
// the 96-digit layout and decodes to race numbers, horses, values and a percentage inside their ranges.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "acquisition/WebText.h"
#include "foundation/Text.h"

using namespace turfline;

namespace {

void CheckLine(const IndexValueLine& line) {
  if (line.race < 0 || line.race > 99 || line.percent < 0 || line.percent > 999 || line.status < '0' ||
      line.status > '9')
    std::abort();
  for (const IndexValueEntry& entry : line.entries) {
    if (entry.horse < 0 || entry.horse > 99 || entry.value < 0 || entry.value > 99)
      std::abort();
    if (entry.horse != 0 && line.ValueOfHorse(entry.horse) < 0)
      std::abort();
  }
  if (line.ValueOfHorse(0) != 0 || line.ValueOfHorse(1, -5) != 0)
    std::abort();
  if (line.PercentText().back() != '%')
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IsWebPageOrEmpty(text);
  const LayoutLines parsed = IndexLinesOf(text);
  for (const std::string& line : parsed.lines) {
    if (line.size() != kIndexLineLength || !IsAsciiDigits(line))
      std::abort();
    CheckLine(DecodeIndexLine(line));
  }
  for (int race : {0, 1, 5, 12, 99}) {
    if (auto line = FindIndexLine(parsed.lines, race)) {
      if (line->race != race)
        std::abort();
      CheckLine(*line);
    }
  }
  return 0;
}
