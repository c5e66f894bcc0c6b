#include "ui/ProfitChart.h"

#include <QChart>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>

namespace turfline {

TProfitChart::TProfitChart(QWidget* parent) : QChartView(new QChart, parent) {
  curve_ = new QLineSeries;
  curve_->setName(QStringLiteral("累計収支"));
  curve_->setPointsVisible(true);
  QChart* graph = chart();
  graph->setTitle(QStringLiteral("収支推移"));
  graph->legend()->hide();
  graph->addSeries(curve_);
  axis_x_ = new QValueAxis;
  axis_x_->setTitleText(QStringLiteral("レース（日付順）"));
  axis_x_->setLabelFormat(QStringLiteral("%d"));
  axis_y_ = new QValueAxis;
  axis_y_->setTitleText(QStringLiteral("収支（円）"));
  axis_y_->setLabelFormat(QStringLiteral("%.0f"));
  graph->addAxis(axis_x_, Qt::AlignBottom);
  graph->addAxis(axis_y_, Qt::AlignLeft);
  curve_->attachAxis(axis_x_);
  curve_->attachAxis(axis_y_);
  graph->setMargins(QMargins(4, 4, 4, 4));
  setAccessibleName(QStringLiteral("収支推移"));
  setRenderHint(QPainter::Antialiasing);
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
  axis_x_->setRange(running.empty() ? 0 : 1, std::max<double>(2, static_cast<double>(running.size())));
  if (low == high)
    high = low + 1000;
  axis_y_->setRange(static_cast<double>(low), static_cast<double>(high));
  axis_y_->applyNiceNumbers();
}

}  // namespace turfline
