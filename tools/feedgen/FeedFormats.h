#pragma once

#include <string_view>

#include "database/RecordFormats.h"

// Record types that the feed carries for the other dataspecs (bloodlines, training, schedules, special
// registrations). The program skips them by type and reads none of their fields, so their layouts are
// the feed generator's own: the common header, a few keys, CR LF.
namespace turfline::feedgen {

using records::Field;

namespace hn {  // breeding horse (BLOD)
inline constexpr int kLength = 64;
inline constexpr Field kBreedingNumber{11, 10};
inline constexpr Field kName{21, 36};
}  // namespace hn

namespace hc {  // slope training (SLOP)
inline constexpr int kLength = 48;
inline constexpr Field kCentre{11, 1};
inline constexpr Field kDate{12, 8};
inline constexpr Field kTime{20, 4};
inline constexpr Field kRegistrationNumber{24, 10};
inline constexpr Field kFourFurlongs{34, 4};  // tenths of a second
inline constexpr Field kLastFurlong{38, 3};
}  // namespace hc

namespace ys {  // meeting schedule (YSCH): race key up to the day number
inline constexpr int kLength = 40;
inline constexpr Field kWeekday{25, 1};
inline constexpr Field kRaces{26, 2};
}  // namespace ys

namespace tk {  // special registration (TOKU): one per registered horse of a graded race
inline constexpr int kLength = 88;
inline constexpr Field kRegistrationNumber{27, 10};
inline constexpr Field kHorseName{37, 36};
}  // namespace tk

// Length of a record of the type as the feed delivers it; 0 for an unknown type.
inline int FeedRecordLength(std::string_view type) {
  if (int length = records::RecordLength(type); length > 0)
    return length;
  if (type == "HN")
    return hn::kLength;
  if (type == "HC")
    return hc::kLength;
  if (type == "YS")
    return ys::kLength;
  if (type == "TK")
    return tk::kLength;
  return 0;
}

}  // namespace turfline::feedgen
