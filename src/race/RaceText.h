#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DateTime.h"

// Text helpers the race model's files share (not part of its public interface).
namespace turfline {

// The first `bytes` bytes of a Shift-JIS text without splitting a character, trimmed, as UTF-8.
std::string LeadingSjisUtf8(std::string_view sjis, size_t bytes);
// Ban'ei: the moisture of the two going codes read as two hexadecimal digits ("2A" gives "4.2", zero
// "　"), going set to 0. Otherwise going becomes the turf or dirt code by the track's surface and the
// text its name.
std::string MoistureOrGoingText(bool banei, std::string_view turf, std::string_view dirt, int track,
                                uint8_t& going);
// "開催日 = yyyy/mm/dd" CR LF "競馬場 = cc" CR LF "レース番号 = n".
std::string RaceDetailsText(const DateTime& date, std::string_view course, int race_number);
// The 複勝 places of a field: 0 below 5 runners, 2 for 5 to 7, 3 from 8.
int PlaceCountFor(int registered);

}  // namespace turfline
