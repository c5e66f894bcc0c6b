// Pictures of the bet navigator (a ３連単 formation with distributed amounts, and the winning rows of a
// race with results) with the payout spread under its rows, the vote's confirmation, the IPAT account dialog
// with its secrets masked, the local account form of the sandbox and the deadline label.
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "Shots.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "platform/DataProtection.h"
#include "platform/UserValueStore.h"
#include "race/Haito.h"
#include "race/Race.h"
#include "ui/DeadlineLabel.h"
#include "ui/DenmaModel.h"
#include "ui/FormIpatNinshoCode.h"
#include "ui/FormLocalAccount.h"
#include "ui/FormMain.h"
#include "ui/FormTohyoKakunin.h"
#include "ui/FrameBakenNavi.h"
#include "ui/FrameDenma.h"
#include "ui/NaviModel.h"
#include "workstation/BettingServices.h"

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

// Winners per bet type (1–8) of a race without a dead heat; 複勝 varies with the field.
constexpr int kUsualWinners[9] = {0, 1, 3, 1, 1, 3, 1, 1, 1};

std::vector<std::string> Winners(const TSeisekiTable& results, int bet_type) {
  std::vector<std::string> winners;
  for (const std::string& text : results.shown(bet_type))
    if (!text.empty())
      winners.push_back(text);
  return winners;
}

// The first bet type of horse numbers whose payouts show a dead heat, or 0.
int DeadHeatBetType(const TSeisekiTable& results) {
  for (int bet_type = kTansho; bet_type <= kSanrentan; ++bet_type) {
    if (bet_type != kFukusho && bet_type != kWakuren &&
        static_cast<int>(Winners(results, bet_type).size()) > kUsualWinners[bet_type])
      return bet_type;
  }
  return 0;
}

// The horse numbers of a combination text ("03", "01-05", "03>01>12").
std::vector<int> HorsesOf(const std::string& combination) {
  std::vector<int> horses;
  int number = 0;
  for (const char c : combination + "-") {
    if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
    } else if (number > 0) {
      horses.push_back(number);
      number = 0;
    }
  }
  return horses;
}

// The card's navigator after results: a box over the horses of the winning combinations (of a dead
// heat's bet type when the data has one, else ワイド) and a few more, so some rows are painted and some
// not.
void RenderWinningRows(ShotContext& context) {
  TfrmMain& main_window = context.main_window;
  TfraDenma& card = *main_window.denma();
  const auto with_results = [](TDenmaCard& shown) {
    return shown.HasResults() && shown.race().IsBetTypeOnSale(kWide) &&
           !Winners(shown.seiseki(), kWide).empty();
  };
  main_window.resize(1260, 780);
  const bool dead_heat = ShowAnyRace(main_window, [&](TDenmaCard& shown) {
    return with_results(shown) && DeadHeatBetType(shown.seiseki()) != 0;
  });
  if (!dead_heat && !ShowAnyRace(main_window, with_results)) {
    std::fprintf(stderr, "no race with results to show in the navigator\n");
    return;
  }
  const TSeisekiTable& results = card.card().seiseki();
  int bet_type = dead_heat ? DeadHeatBetType(results) : kWide;
  if (!card.card().race().IsBetTypeOnSale(bet_type))
    bet_type = kWide;
  if (!dead_heat)
    std::fprintf(stderr, "no dead heat in the data: the navigator shows the winning ワイド rows\n");
  QComboBox& types = *card.cboKakeshiki();
  types.setCurrentIndex(types.findData(bet_type));
  card.cboKakeshikiChange(types.currentIndex());
  QComboBox& methods = *card.cboHoshiki();
  const int box = methods.findData(kBox);
  if (box >= 0) {
    methods.setCurrentIndex(box);
    card.cboHoshikiChange(box);
  }
  std::vector<int> horses;
  for (const std::string& winner : Winners(results, bet_type))
    for (int horse : HorsesOf(winner))
      if (std::find(horses.begin(), horses.end(), horse) == horses.end())
        horses.push_back(horse);
  const int registered = card.card().race().header.registered;
  for (int horse = 1; horse <= registered && horses.size() < 5; ++horse)
    if (std::find(horses.begin(), horses.end(), horse) == horses.end())
      horses.push_back(horse);
  DenmaModel& model = *card.model();
  for (int horse : horses)
    model.setData(model.index(horse - 1, DenmaModel::kColFirst), Qt::Checked, Qt::CheckStateRole);
  TfraBakenNavi& navi = *card.navigator();
  SaveShot(navi, "navi_results");
  navi.show();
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
  SaveShot(navi, "navi_formation");  // the payout spread under the rows

  // The same formation staked by a quarter Kelly from win odds of its own, one row typed by hand (and kept).
  // Two clear favourites make the formation's first rows worth more than they pay, the long shots less.
  constexpr int kWinOdds[17] = {0,   18,  32,  65,  90,  120, 150, 200, 250,
                                300, 400, 500, 600, 700, 800, 900, 999};
  for (int horse = 1; horse <= 16; ++horse)
    race->Cell(kTansho, horse, 0, 0)->odds = kWinOdds[horse];
  navi.Refresh(*race, 0);
  navi.model()->setData(navi.model()->index(0, TNaviModel::kAmount), QStringLiteral("1000"), Qt::EditRole);
  DistributionChoice kelly;
  kelly.mode = DistributionChoice::kKelly;
  navi.Distribute(kelly, true);
  SaveShot(navi, "navi_kelly");
  navi.Refresh(*race, 0);
  navi.Distribute({DistributionChoice::kEqualPayout, 100, 10000, 2}, true);

  // The confirmation of that formation's vote, with a race cap it passes only when ticked and the same
  // tickets voted five minutes ago.
  std::vector<TicketRow> rows;
  std::vector<double> odds;
  for (const NaviRow& row : navi.list().rows()) {
    rows.push_back({row.ticked, row.bet_type, row.first, row.second, row.third, row.amount});
    odds.push_back(row.odds);
  }
  VotePlan plan;
  std::string message;
  if (MakeVotePlan({FormatYmd(now), "05", 11}, rows, odds, true, plan, message) == 0) {
    plan.account = VoteAccountText(config, plan.IsLocal());
    SafetyContext context;
    context.now = now;
    context.settings.race_cap = 5000;
    context.voted_today = {{PlanTicketKey(plan, plan.tickets[0]), AddSeconds(now, -300)}};
    TfrmTohyoKakunin confirmation(ConfirmationOf(CheckVotePlan(plan, context)), &main_window);
    confirmation.resize(420, 560);
    SaveShot(confirmation, "vote_confirmation");
  }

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
  TQtIpatAccountDialog account_dialog({config, context.dialogs, store, protector}, &main_window);
  if (auto desk = TBettingServices::Create(
          {folder.path().toStdString(), DefaultFileSystem(), context.clock, config, *main_window.log(),
           context.dialogs, *main_window.reader(), protector, nullptr},
          account_dialog)) {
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

const ShotRegistrar winning(25, RenderWinningRows);
const ShotRegistrar registrar(30, RenderNaviWindows);

}  // namespace
