// The race card's win-odds chart: the odds of a race fetched twice (each fetch adds a snapshot to the
// race's odds history), the chart drawn from them.
#include <cstdio>

#include "Shots.h"
#include "ui/FormMain.h"
#include "ui/FrameDenma.h"
#include "ui/OddsChart.h"

namespace {

void RenderOddsChart(ShotContext& context) {
  turfline::TfrmMain& main_window = context.main_window;
  turfline::TfraDenma& card = *main_window.denma();
  const auto before_results = [](turfline::TDenmaCard& shown) { return !shown.HasResults(); };
  if (!ShowAnyRace(main_window, before_results)) {
    std::fprintf(stderr, "no race before its results for the odds chart\n");
    return;
  }
  for (int fetch = 0; fetch < 2; ++fetch)
    card.btnOddsGetClick(true);
  card.OddsArrived();
  turfline::TOddsChart& chart = *card.odds_chart();
  if (chart.lines() == 0) {
    std::fprintf(stderr, "no odds history to chart\n");
    return;
  }
  chart.resize(640, 320);
  SaveShot(chart, "race_card_odds_chart");
}

const ShotRegistrar odds_chart(45, RenderOddsChart);

}  // namespace
