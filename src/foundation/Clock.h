#pragma once

#include "foundation/DateTime.h"

// Every "now", "today", racing day and day of the week comes from a clock, so tests can set the time.
namespace turfline {

class IClock {
 public:
  virtual ~IClock() = default;
  virtual DateTime Now() const = 0;
  // Now, and the milliseconds into its second, from one reading of the clock (for rules that must not
  // round a fraction of a second).
  virtual DateTime Now(int& millisecond) const {
    millisecond = 0;
    return Now();
  }
};

// The machine's local time.
class SystemClock final : public IClock {
 public:
  DateTime Now() const override;
  DateTime Now(int& millisecond) const override;
};

// A clock that stands still until a test moves it.
class FixedClock final : public IClock {
 public:
  explicit FixedClock(DateTime now) : now_(now) {}
  DateTime Now() const override { return now_; }
  void Set(DateTime now) { now_ = now; }
  void Advance(long long seconds) { now_ = AddSeconds(now_, seconds); }

 private:
  DateTime now_;
};

}  // namespace turfline
