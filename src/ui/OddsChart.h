#pragma once

#include <QChartView>
#include <optional>
#include <string>
#include <vector>

#include "race/OddsHistory.h"

// The race card's small chart of the win odds over the race's odds history: one line per runner, the
// close of voting marked. A view only: the card hands it the snapshots it read.
namespace turfline {

class TOddsChart final : public QChartView {
  Q_OBJECT

 public:
  explicit TOddsChart(QWidget* parent = nullptr);

  // names: per horse number (index 1..) the runner's name for the legend; deadline_minute: the close
  // of voting as minutes of the day, when known. No snapshots: an empty chart.
  void ShowHistory(const std::vector<OddsSnapshot>& snapshots, const std::vector<std::string>& names,
                   std::optional<int> deadline_minute);
  // The runners drawn (for tests and the accessible description).
  int lines() const { return lines_; }

 private:
  int lines_ = 0;
};

}  // namespace turfline
