// Pictures of the bet navigator (a ３連単 formation with distributed amounts), the IPAT account dialog
// with its secrets masked, the local account form of the sandbox and the deadline label.
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>
#include <random>

#include "Shots.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "platform/DataProtection.h"
#include "platform/UserValueStore.h"
#include "race/Race.h"
#include "ui/BettingDesk.h"
#include "ui/DeadlineLabel.h"
#include "ui/FormIpatNinshoCode.h"
#include "ui/FormLocalAccount.h"
#include "ui/FormMain.h"
#include "ui/FrameBakenNavi.h"

namespace {

using namespace turfline;

// A 16-runner central race of today with odds, and a ３連単 formation 1,2 → 1,2,3,5 → 1–8 on it.
void FillFormation(TRace& race, const DateTime& today) {
  race.SetRaceKey("05", 11, DateOnly(today));
  race.header.registered = 16;
  race.header.post_time = "1540";
  race.AssignFramesByCount(16);
  race.TallyFrames();
  race.sale.fill(1);
  std::mt19937 random(7);
  race.ClearCombinationList(kCombinationCapacity);
  for (int a : {1, 2})
    for (int b : {1, 2, 3, 5})
      for (int c = 1; c <= 8; ++c) {
        if (a == b || b == c || a == c || !race.AddCombination(kSanrentan, a, b, c))
          continue;
        const int odds = 80 + static_cast<int>(random() % 6000);
        race.Cell(kSanrentan, a, b, c)->odds = odds;
        race.combinations[static_cast<size_t>(race.combination_count - 1)].odds = odds;
      }
}

void RenderNaviWindows(ShotContext& context) {
  TfrmMain& main_window = context.main_window;
  if (main_window.reader() == nullptr || main_window.log() == nullptr)
    return;
  TConfig& config = main_window.config();
  const DateTime now = context.clock.Now();

  auto race = std::make_unique<TRace>(*main_window.reader(), context.dialogs);
  FillFormation(*race, now);
  TfraBakenNavi navi({config, *main_window.log(), context.dialogs, context.clock}, nullptr);
  navi.Start();
  navi.Refresh(*race, 0);
  navi.Distribute({DistributionChoice::kEqualPayout, 100, 10000, 2}, true);
  navi.resize(330, 620);
  SaveShot(navi, "navi_formation");

  // The account dialog over a store of its own: nothing the picture shows is saved.
  QTemporaryDir folder;
  UserValueStore store(folder.path().toStdString());
  DataProtection protector(folder.path().toStdString());
  TfrmIpatNinshoCode ipat({config, context.dialogs, store, protector}, &main_window);
  const char* const row[] = {"メイン", "AB123456", "98765432", "4711", "8642"};
  const IpatAccountField fields[] = {IpatAccountField::kName, IpatAccountField::kInetId,
                                     IpatAccountField::kSubscriberNumber, IpatAccountField::kPin,
                                     IpatAccountField::kParsNumber};
  for (size_t i = 0; i < 5; ++i)
    ipat.Edit(1, fields[i])->setText(QString::fromUtf8(row[i]));
  ipat.UseButton(1)->setChecked(true);
  SaveShot(ipat, "ipat_account_dialog");

  // The local account form over the demo's sandbox, shown without a query so the demo stays as it is.
  if (auto desk = TBettingDesk::Create({folder.path().toStdString(), DefaultFileSystem(), context.clock,
                                        config, *main_window.log(), context.dialogs, *main_window.reader(),
                                        store, protector, &main_window, nullptr})) {
    TfrmLocalAccount local(config, desk->vote_desk(), &main_window);
    SaveShot(local, "local_account_form");
  }

  // The deadline label, eight and twenty-five minutes before a race of today.
  QWidget strip;
  auto* layout = new QHBoxLayout(&strip);
  FixedClock late(DateTime{now.year, now.month, now.day, 15, 31, 0});
  FixedClock early(DateTime{now.year, now.month, now.day, 15, 14, 0});
  for (FixedClock* clock : {&late, &early}) {
    auto* label = new TDeadlineLabel(*clock, &strip);
    label->setMinimumWidth(120);
    layout->addWidget(label);
    label->StartCountdown(DateOnly(now), "1540", "05");
  }
  SaveShot(strip, "deadline_label");
}

const ShotRegistrar registrar(30, RenderNaviWindows);

}  // namespace
