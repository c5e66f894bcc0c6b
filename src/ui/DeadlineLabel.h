#pragma once

#include <QLabel>
#include <string>

#include "foundation/DateTime.h"

class QTimer;

// lblDeadlineTimer with its one-second timer timDeadline: the countdown to the close of voting on the
// race of the card, read from the clock at every tick. The race card places it in its header, starts it
// for every race shown and stops it when it closes. The clock must outlive the label.
namespace turfline {

class IClock;

class TDeadlineLabel final : public QLabel {
  Q_OBJECT
 public:
  TDeadlineLabel(const IClock& clock, QWidget* parent);

  // Restarts the countdown for a race (start time "hhmm", course code) and ticks once.
  void StartCountdown(const DateTime& race_date, std::string post_time, std::string course);
  void StopCountdown();
  bool counting() const;

 public slots:
  // timDeadlineTimer: one tick of the countdown.
  void Tick();

 private:
  const IClock& clock_;
  QTimer* timDeadline_;
  DateTime race_date_;
  std::string post_time_;
  std::string course_;
};

}  // namespace turfline
