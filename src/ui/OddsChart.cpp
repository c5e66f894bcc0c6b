/*
 * Draws the race card's win-odds history as a Qt chart that is rebuilt from scratch on every
 * ShowHistory call, the previous chart being deleted once the new one is set. It draws one line
 * series per horse number, from 1 to the latest snapshot's registered count. Each point's x is the
 * snapshot's minute relative to the close of voting, or to the latest snapshot when no deadline is
 * given, and its y is the stored win odds divided by ten. Horses with no usable point get no
 * series, and a known deadline adds a red dashed vertical line at x = 0.
 */
#include "ui/OddsChart.h"

#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>

namespace turfline {
namespace {

// Reads the leading "HH:MM" as minutes of the day, so "14:25" gives 865; any characters after the
// fifth are ignored, and a missing colon or non-numeric digits give nullopt.
std::optional<int> MinuteOf(const std::string& time) {
  if (time.size() < 5 || time[2] != ':')
    return std::nullopt;
  bool hours_ok = false, minutes_ok = false;
  const int hours = QString::fromStdString(time.substr(0, 2)).toInt(&hours_ok);
  const int minutes = QString::fromStdString(time.substr(3, 2)).toInt(&minutes_ok);
  if (!hours_ok || !minutes_ok)
    return std::nullopt;
  return hours * 60 + minutes;
}

}  // namespace

TOddsChart::TOddsChart(QWidget* parent) : QChartView(parent) {
  setAccessibleName(QStringLiteral("単勝オッズ推移"));
  setRenderHint(QPainter::Antialiasing);
  setMinimumSize(240, 160);
  // Starts with the empty chart, so the view has its title and axes before any history arrives.
  ShowHistory({}, {}, std::nullopt);
}

void TOddsChart::ShowHistory(const std::vector<OddsSnapshot>& snapshots,
                             const std::vector<std::string>& names, std::optional<int> deadline_minute) {
  auto* chart = new QChart();
  chart->setTitle(QStringLiteral("単勝オッズ推移"));
  chart->legend()->setAlignment(Qt::AlignRight);
  // The card gives the chart a strip of about 200 pixels: at the charts' own sizes the axes' labels
  // would be cut to "…".
  chart->setMargins(QMargins(2, 2, 2, 2));
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  chart->setTitleFont(small);
  chart->legend()->setFont(small);
  auto* x = new QValueAxis();
  x->setLabelFormat(QStringLiteral("%d"));
  auto* y = new QValueAxis();
  y->setTitleText(QStringLiteral("オッズ"));
  for (QValueAxis* axis : {x, y}) {
    axis->setLabelsFont(small);
    axis->setTitleFont(small);
  }
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // Counted anew for each chart, since only the runners that end up with a series are counted.
  lines_ = 0;
  // Minutes counted to the close of voting (or to the latest snapshot when it is not known).
  std::optional<int> origin = deadline_minute;
  if (!origin && !snapshots.empty())
    origin = MinuteOf(snapshots.back().time);
  x->setTitleText(deadline_minute ? QStringLiteral("締切までの分") : QStringLiteral("分"));
  // first and last start at 0 so the x range always reaches the deadline, and highest starts at 1
  // so the y range is at least 0 to 1.1 even when no odds are drawn.
  double first = 0, last = 0, highest = 1;
  const int runners = snapshots.empty() ? 0 : snapshots.back().registered;
  for (int horse = 1; horse <= runners; ++horse) {
    auto* line = new QLineSeries();
    const std::string name =
        static_cast<size_t>(horse) < names.size() ? names[static_cast<size_t>(horse)] : "";
    line->setName(QStringLiteral("%1 %2").arg(horse).arg(QString::fromStdString(name)));
    for (const OddsSnapshot& s : snapshots) {
      const std::vector<int32_t>& win = s.cells[kTansho];
      const std::optional<int> minute = MinuteOf(s.time);
      // The size check keeps win[horse - 1] in range, and odds of zero or below count as no odds,
      // so these snapshots leave a gap in the line.
      if (!minute || static_cast<size_t>(horse) > win.size() || win[static_cast<size_t>(horse - 1)] <= 0)
        continue;
      const double odds = win[static_cast<size_t>(horse - 1)] / 10.0;
      // With deadline 15:40 (940) and a snapshot at 15:25 (925), the point lands at -15.
      const double at = *minute - origin.value_or(*minute);
      line->append(at, odds);
      first = std::min(first, at);
      last = std::max(last, at);
      highest = std::max(highest, odds);
    }
    if (line->count() == 0) {
      delete line;
      continue;
    }
    chart->addSeries(line);
    line->attachAxis(x);
    line->attachAxis(y);
    ++lines_;
  }
  if (deadline_minute) {
    auto* mark = new QLineSeries();
    mark->setName(QStringLiteral("締切"));
    mark->append(0, 0);
    mark->append(0, highest);
    mark->setPen(QPen(Qt::red, 2, Qt::DashLine));
    chart->addSeries(mark);
    mark->attachAxis(x);
    mark->attachAxis(y);
  }
  // The axis is at least ten minutes wide and always shows 0: points from -30 to -2 leave last at
  // 0 and give the range -30 to 1.
  x->setRange(std::min(first, last - 10), std::max(last, 1.0));
  // Ticks on whole tens, halves or hours before the deadline.
  const double span = std::max(last, 1.0) - std::min(first, last - 10);
  x->setTickType(QValueAxis::TicksDynamic);
  x->setTickAnchor(0);
  // The tick is anchored at 0 so ticks fall on whole steps before the deadline; a span of 31 gives
  // 10-minute ticks, 90 gives 30 and 180 gives 60.
  x->setTickInterval(span > 120 ? 60 : span > 40 ? 30 : 10);
  y->setRange(0, highest * 1.1);
  // QChartView::setChart gives up ownership of the previous chart, so it is deleted here.
  QChart* old = this->chart();
  setChart(chart);
  if (old != nullptr && old != chart)
    delete old;
}

}  // namespace turfline
