#pragma once

#include <QWidget>
#include <optional>

#include "database/RaceList.h"

class QLabel;

// The race card area of the main window. For now it shows the header of the chosen race from its race
// record: date, course and number, name, distance and track, start time and registered runners.
namespace turfline {

class TfraDenma final : public QWidget {
  Q_OBJECT
 public:
  explicit TfraDenma(QWidget* parent);
  // Shows the race's header; hides the card when there is no race or no record.
  void ShowRace(TReadStructure* reader, const std::optional<_DenmaRaceKey>& race);
  QString HeaderText() const;

 private:
  QLabel* lblRaceTitle_;
  QLabel* lblRaceName_;
  QLabel* lblRaceDetail_;
};

}  // namespace turfline
