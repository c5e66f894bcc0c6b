#pragma once

#include <QChartView>
#include <cstdint>
#include <vector>

class QLineSeries;
class QValueAxis;

// The running profit as a line over the races in date order, one point per race (収支推移): the curve of
// the vote history and of a backtest.
namespace turfline {

class TProfitChart final : public QChartView {
  Q_OBJECT
 public:
  explicit TProfitChart(QWidget* parent = nullptr);

  const QLineSeries* curve() const { return curve_; }
  const QValueAxis* axis_x() const { return axis_x_; }
  const QValueAxis* axis_y() const { return axis_y_; }
  // One point per value. The axes hold every point with room round it and tick at whole races and whole
  // yen, so no two labels read the same; no value empties the curve, hides the axes and says so.
  void ShowRunning(const std::vector<int64_t>& running);

 private:
  QLineSeries* curve_ = nullptr;
  QValueAxis* axis_x_ = nullptr;
  QValueAxis* axis_y_ = nullptr;
};

}  // namespace turfline
