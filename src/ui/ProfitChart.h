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
  // One point per value, the axes fitted to them; no value empties the curve.
  void ShowRunning(const std::vector<int64_t>& running);

 private:
  QLineSeries* curve_ = nullptr;
  QValueAxis* axis_x_ = nullptr;
  QValueAxis* axis_y_ = nullptr;
};

}  // namespace turfline
