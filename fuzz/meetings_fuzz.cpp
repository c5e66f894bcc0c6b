// Feeds arbitrary bytes to the meeting-list reader as a fetched speedKaisaiInfo.txt: every kept line has
// the 18-digit layout, decodes inside its field ranges, and the meeting flags come out of any list.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "acquisition/WebText.h"
#include "foundation/Text.h"

using namespace turfline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LayoutLines parsed = MeetingLinesOf(text);
  for (const std::string& line : parsed.lines) {
    if (line.size() != kMeetingLineLength || !IsAsciiDigits(line))
      std::abort();
    const MeetingLine meeting = DecodeMeetingLine(line);
    if (meeting.course < 0 || meeting.course > 99 || meeting.race < 0 || meeting.race > 99 ||
        meeting.runners < 0 || meeting.runners > 99 || meeting.date.size() != 8 || meeting.start.size() != 4)
      std::abort();
  }
  if (parsed.lines.size() + parsed.refused.size() > size)
    std::abort();
  MeetingFlagsOf(parsed.lines, DateTime{2026, 12, 16});
  MeetingFlagsOf(parsed.lines, DateTime{2027, 1, 1});
  return 0;
}
