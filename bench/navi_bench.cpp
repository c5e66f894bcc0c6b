// A tick in a ３連単 box of 18 until the bet navigator shows its 4896 rows with distributed amounts: the
// navigator's path (the list generated into the race, one reset of the grid's model, the silent
// equal-payout distribution, one full paint of the frame into a picture) side by side with a reference that
// fills a QStandardItemModel behind a QTableView one inserted row at a time, with the same rows and the
// same distribution. Prints the median time of each and the ratio. Runs on the offscreen platform.
#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SanrentanBox.h"
#include "betting/NaviList.h"
#include "betting/RaceCombinations.h"
#include "foundation/General.h"
#include "foundation/UserDialogs.h"
#include "ui/FrameBakenNavi.h"
#include "ui/NaviModel.h"

namespace {

using namespace turfline;

constexpr int64_t kTotal = 1'000'000;
constexpr int kRounds = 40;
const DistributionChoice kChoice{DistributionChoice::kEqualPayout, 100, kTotal, 2};

// One full paint of the widget and its children, as the screen would get it.
void PaintOnce(QWidget& widget) {
  const QPixmap picture = widget.grab();
  if (picture.isNull())
    std::fprintf(stderr, "nothing painted\n");
}

// The reference: every row inserted on its own, every cell an item.
int64_t Reference(TRace& race, QStandardItemModel& model, QTableView& view, IUserDialogs& dialogs) {
  TNaviList list(nullptr, nullptr);
  list.Show(NaviRowsFromRace(race));
  list.Distribute(kChoice, true, true, dialogs);
  model.removeRows(0, model.rowCount());
  for (const NaviRow& row : list.rows()) {
    QList<QStandardItem*> items;
    auto* tick = new QStandardItem;
    tick->setCheckable(true);
    tick->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
    items << tick << new QStandardItem(QString::fromStdString(BetTypePaddedName(row.bet_type).value_or("")))
          << new QStandardItem(QString::fromStdString(
                 CombinationText(row.bet_type, row.first, row.second, row.third).value_or("")))
          << new QStandardItem(QString::number(row.odds, 'f', 1))
          << new QStandardItem(QString::number(row.amount)) << new QStandardItem(QString::number(row.payout));
    model.appendRow(items);
  }
  PaintOnce(view);
  return list.totals().amount;
}

template <class Work>
double MedianMilliseconds(Work&& work) {
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  bench::SanrentanBox box("/tmp/turfline-navi-bench");
  TRace* race = &box.race();
  RecordingUserDialogs& dialogs = box.dialogs();
  TfraBakenNavi navi({box.config(), box.log(), dialogs, box.clock()}, nullptr);
  navi.resize(360, 700);
  navi.show();
  navi.Start();
  const auto tick = [&] {
    box.Generate();
    navi.Refresh(*race, 0);
    navi.Distribute(kChoice, true);
    PaintOnce(navi);
    return navi.totals().amount;
  };
  QStandardItemModel model(0, TNaviModel::kColumnCount);
  QTableView view;
  view.setModel(&model);
  view.verticalHeader()->hide();
  view.resize(360, 700);
  view.show();
  const int64_t ours = tick();
  const int64_t theirs = Reference(*race, model, view, dialogs);
  std::printf("rows: %d, distributed: %lld yen (reference %lld yen)\n", navi.model()->rowCount(),
              static_cast<long long>(ours), static_cast<long long>(theirs));
  const double turfline = MedianMilliseconds(tick);
  const double reference = MedianMilliseconds([&] { Reference(*race, model, view, dialogs); });
  std::printf("tick to painted navigator, ３連単 box of 18: %.2f ms (median of %d)\n", turfline, kRounds);
  std::printf("row-by-row inserting reference:            %.2f ms\n", reference);
  std::printf("ratio reference / turfline:                %.1f\n", reference / turfline);
  return ours == theirs ? 0 : 1;
}
