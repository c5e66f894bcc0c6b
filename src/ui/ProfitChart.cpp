#include "ui/ProfitChart.h"

#include <QChart>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace turfline {
namespace {

// The unit in the title instead of axis titles, which a low chart has no room for.
constexpr char kTitle[] = "収支推移（円・レースの日付順）";

// The smallest step of 1, 2 or 5 times a power of ten, and at least 1, that cuts span into at most
// `most` parts: whole labels that never repeat.
double WholeStep(double span, int most) {
  const double raw = std::max(1.0, span / most);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0})
    if (m * magnitude >= raw)
      return m * magnitude;
  return 10.0 * magnitude;
}

// Ticks on the multiples of the step from the anchor 0 on (the races: never below 1).
void SetWholeTicks(QValueAxis& axis, double low, double high, int most) {
  axis.setRange(low, high);
  axis.setTickType(QValueAxis::TicksDynamic);
  axis.setTickAnchor(0);
  axis.setTickInterval(WholeStep(high - low, most));
}

// Yen may run below zero, where dynamic ticks are not drawn: the range widened to whole steps with a
// fixed tick on each.
void SetWholeYenTicks(QValueAxis& axis, double low, double high, int most) {
  const double step = WholeStep(high - low, most);
  const double first = std::floor(low / step) * step, last = std::ceil(high / step) * step;
  axis.setTickType(QValueAxis::TicksFixed);
  axis.setRange(first, last);
  axis.setTickCount(static_cast<int>(std::lround((last - first) / step)) + 1);
}

}  // namespace

TProfitChart::TProfitChart(QWidget* parent) : QChartView(new QChart, parent) {
  curve_ = new QLineSeries;
  curve_->setName(QStringLiteral("累計収支"));
  curve_->setPointsVisible(true);
  QChart* graph = chart();
  graph->setTitle(QString::fromUtf8(kTitle));
  graph->legend()->hide();
  graph->setLocalizeNumbers(true);  // yen with the program's thousands separator
  graph->addSeries(curve_);
  axis_x_ = new QValueAxis;
  axis_x_->setLabelFormat(QStringLiteral("%.0f"));
  axis_y_ = new QValueAxis;
  axis_y_->setLabelFormat(QStringLiteral("%.0f"));
  graph->addAxis(axis_x_, Qt::AlignBottom);
  graph->addAxis(axis_y_, Qt::AlignLeft);
  curve_->attachAxis(axis_x_);
  curve_->attachAxis(axis_y_);
  graph->setMargins(QMargins(4, 4, 4, 4));
  setAccessibleName(QStringLiteral("収支推移"));
  setRenderHint(QPainter::Antialiasing);
  ShowRunning({});
}

void TProfitChart::ShowRunning(const std::vector<int64_t>& running) {
  QList<QPointF> line;
  int64_t low = 0, high = 0;
  for (size_t i = 0; i < running.size(); ++i) {
    line.append(QPointF(static_cast<double>(i + 1), static_cast<double>(running[i])));
    low = std::min(low, running[i]);
    high = std::max(high, running[i]);
  }
  curve_->replace(line);
  const bool empty = running.empty();
  chart()->setTitle(empty ? QStringLiteral("収支推移（結果の出たレースはまだありません）")
                          : QString::fromUtf8(kTitle));
  axis_x_->setVisible(!empty);
  axis_y_->setVisible(!empty);
  if (empty)
    return;
  // Half a race beside the first and the last point and a tenth of the span above and below, so a
  // point on the edge is drawn whole.
  SetWholeTicks(*axis_x_, 0.5, static_cast<double>(running.size()) + 0.5, 8);
  const double span = std::max<double>(static_cast<double>(high - low), 1000.0);
  SetWholeYenTicks(*axis_y_, static_cast<double>(low) - span / 10, static_cast<double>(high) + span / 10, 4);
}

}  // namespace turfline
