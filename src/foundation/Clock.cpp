/*
 * Turns the system time into local DateTime fields; the millisecond overload splits one timespec
 * reading into whole seconds and milliseconds.
 */
#include "foundation/Clock.h"

#include <ctime>

namespace turfline {

namespace {

DateTime LocalTime(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace

DateTime SystemClock::Now() const {
  return LocalTime(std::time(nullptr));
}

DateTime SystemClock::Now(int& millisecond) const {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  // Truncates nanoseconds, so 999999999 gives 999, never 1000.
  millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return LocalTime(now.tv_sec);
}

}  // namespace turfline
