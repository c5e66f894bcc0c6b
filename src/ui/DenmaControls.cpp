/*
 * Builds and drives the race card's control panel. The constructor lays out four rows: bet type
 * and method with マルチ and ゾロ目, the three conversion radios, the extraction and distribution groups
 * side by side, and an options grid with the odds kind. It keeps a pointer to every control it
 * later reads or changes. The Show* methods push the selection's and the settings' state into the
 * controls, and OddsCondition, HaibunChoice and HaibunModeChosen read the user's choices back. The
 * distribution group embeds a TStakePanel for the further plans, so ShowSettings, ShowHaibunMode,
 * HaibunModeChosen and HaibunChoice each hand their share to it after dealing with the equal-stake
 * and equal-payout plans.
 */
#include "ui/DenmaControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "betting/SelectionLayout.h"
#include "foundation/Config.h"
#include "ui/QtUserDialogs.h"
#include "ui/StakePanel.h"
#include "workstation/Distribution.h"

namespace turfline {

TDenmaControls::TDenmaControls(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlDenmaControls"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bet = new QHBoxLayout;
  auto* type_label = new QLabel(QStringLiteral("式別(&B)"), this);
  cboKakeshiki = new QComboBox(this);
  cboKakeshiki->setObjectName(QStringLiteral("cboKakeshiki"));
  cboKakeshiki->setAccessibleName(QStringLiteral("式別"));
  // The buddy lets the label's &B mnemonic move the focus to the bet type combo; &U does the same
  // for the method combo below.
  type_label->setBuddy(cboKakeshiki);
  auto* method_label = new QLabel(QStringLiteral("方式(&U)"), this);
  cboHoshiki = new QComboBox(this);
  cboHoshiki->setObjectName(QStringLiteral("cboHoshiki"));
  cboHoshiki->setAccessibleName(QStringLiteral("方式"));
  method_label->setBuddy(cboHoshiki);
  chkMulti = MakeCheckBox(QStringLiteral("ﾏﾙﾁ(&M)"), QStringLiteral("chkMulti"), this);
  chkZorome = MakeCheckBox(QStringLiteral("ｿﾞﾛ目(&Z)"), QStringLiteral("chkZorome"), this);
  radTsujyo = MakeRadio(QStringLiteral("通常"), QStringLiteral("radTsujyo"), this);
  // The two conversion radios start without text; ShowChoices gives them their captions and
  // visibility for each bet type.
  radHenkan1 = MakeRadio(QString(), QStringLiteral("radHenkan1"), this);
  radHenkan2 = MakeRadio(QString(), QStringLiteral("radHenkan2"), this);
  // The ids give each radio its place: 0 for 通常, and 1 and 2 for the two conversion choices.
  rgrHenkan = new QButtonGroup(this);
  rgrHenkan->addButton(radTsujyo, 0);
  rgrHenkan->addButton(radHenkan1, 1);
  rgrHenkan->addButton(radHenkan2, 2);
  // The group starts with 通常 chosen, so a conversion is set before ShowChoices first runs.
  radTsujyo->setChecked(true);
  // Rows narrow enough for the card beside the navigator in a small window: bet type and method, the
  // conversions, the extraction and the distribution, the options with the odds kind.
  for (QWidget* widget : std::initializer_list<QWidget*>{type_label, cboKakeshiki, method_label, cboHoshiki,
                                                         chkMulti, chkZorome})
    bet->addWidget(widget);
  // The stretch keeps the row packed to the left when the panel is wider than its controls.
  bet->addStretch();
  layout->addLayout(bet);
  auto* conversions = new QHBoxLayout;
  for (QWidget* widget : std::initializer_list<QWidget*>{radTsujyo, radHenkan1, radHenkan2})
    conversions->addWidget(widget);
  conversions->addStretch();
  layout->addLayout(conversions);

  // BuildExtraction and BuildDistribution assign the extraction and distribution fields and
  // pnlStake; they must run here, before ShowSettings, TabOrder or any reader touches those
  // pointers.
  auto* groups = new QHBoxLayout;
  groups->addWidget(BuildExtraction());
  groups->addWidget(BuildDistribution());
  groups->addStretch();
  layout->addLayout(groups);
  auto* options = new QGridLayout;
  chkNagashiMatome =
      MakeCheckBox(QStringLiteral("投票は流しに変換して買う"), QStringLiteral("chkNagashiMatome"), this);
  chkUseAlwaysTQVToShirushi = MakeCheckBox(QStringLiteral("必ず「新TQ値→印」を使う"),
                                           QStringLiteral("chkUseAlwaysTQVToShirushi"), this);
  chkGetBataijuOdds =
      MakeCheckBox(QStringLiteral("必ず馬体重、オッズを取得する"), QStringLiteral("chkGetBataijuOdds"), this);
  // The group box carries the object name rgrOddsKubun, while the QButtonGroup field of that name
  // holds the two radios with ids 0 (real) and 1 (predicted), the ids ShowSettings takes as
  // odds_mode.
  auto* odds_kind = new QGroupBox(QStringLiteral("オッズ"), this);
  odds_kind->setObjectName(QStringLiteral("rgrOddsKubun"));
  auto* odds_layout = new QHBoxLayout(odds_kind);
  rgrOddsKubun = new QButtonGroup(odds_kind);
  QRadioButton* real = MakeRadio(QStringLiteral("リアル(&R)"), QStringLiteral("rgrOddsKubun1"), odds_kind);
  QRadioButton* predicted = MakeRadio(QStringLiteral("予測(&Y)"), QStringLiteral("rgrOddsKubun2"), odds_kind);
  rgrOddsKubun->addButton(real, 0);
  rgrOddsKubun->addButton(predicted, 1);
  odds_layout->addWidget(real);
  odds_layout->addWidget(predicted);
  options->addWidget(chkNagashiMatome, 0, 0);
  options->addWidget(chkUseAlwaysTQVToShirushi, 0, 1);
  options->addWidget(chkGetBataijuOdds, 1, 0);
  options->addWidget(odds_kind, 1, 1, Qt::AlignLeft);
  // Only the empty third column stretches, so the two option columns keep their natural widths.
  options->setColumnStretch(2, 1);
  layout->addLayout(options);
}

// The stake panel's own controls are not in this list; BuildDistribution chains them between the
// total edit and btnHaibun with its own setTabOrder calls.
std::vector<QWidget*> TDenmaControls::TabOrder() const {
  return {cboKakeshiki,
          cboHoshiki,
          chkMulti,
          chkZorome,
          radTsujyo,
          radHenkan1,
          radHenkan2,
          edtOdds1,
          edtOdds2,
          edtKitaichi,
          chkOddsRange,
          btnKaimeChushutsu,
          radHaibunKinto,
          edtHaibunTanka,
          radHaibunHaraimodoshi,
          edtHaibunTotalKingaku,
          btnHaibun,
          chkNagashiMatome,
          chkUseAlwaysTQVToShirushi,
          chkGetBataijuOdds,
          rgrOddsKubun->button(0),
          rgrOddsKubun->button(1)};
}

QWidget* TDenmaControls::BuildExtraction() {
  auto* group = new QGroupBox(QStringLiteral("買い目抽出条件"), this);
  group->setObjectName(QStringLiteral("fraNaviJoken"));
  auto* layout = new QVBoxLayout(group);
  auto* row = new QHBoxLayout;
  edtOdds1 = MakeDigitsEdit(QStringLiteral("edtOdds1"), QStringLiteral("下限オッズ"), 6, group);
  // ShowOddsRange switches this label between "倍以上" and "倍～" as the range check changes.
  lblOdds1 = new QLabel(QStringLiteral("倍以上"), group);
  edtOdds2 = MakeDigitsEdit(QStringLiteral("edtOdds2"), QStringLiteral("上限オッズ"), 6, group);
  lblOdds2 = new QLabel(QStringLiteral("倍"), group);
  for (QWidget* widget : std::initializer_list<QWidget*>{edtOdds1, lblOdds1, edtOdds2, lblOdds2})
    row->addWidget(widget);
  layout->addLayout(row);
  auto* value_row = new QHBoxLayout;
  // The whole expected-value row is shown or hidden by ShowValueCondition.
  lblKitaichi = new QLabel(QStringLiteral("期待値"), group);
  edtKitaichi =
      MakeDigitsEdit(QStringLiteral("edtKitaichi"), QStringLiteral("期待値の下限（100円あたり）"), 4, group);
  lblKitaichi->setBuddy(edtKitaichi);
  lblKitaichiIjo = new QLabel(QStringLiteral("円以上"), group);
  for (QWidget* widget : std::initializer_list<QWidget*>{lblKitaichi, edtKitaichi, lblKitaichiIjo})
    value_row->addWidget(widget);
  layout->addLayout(value_row);
  auto* buttons = new QHBoxLayout;
  chkOddsRange = MakeCheckBox(QStringLiteral("範囲指定"), QStringLiteral("chkOddsRange"), group);
  btnKaimeChushutsu =
      MakeButton(QStringLiteral("買い目抽出(&E)"), QStringLiteral("btnKaimeChushutsu"), group);
  buttons->addWidget(chkOddsRange);
  buttons->addWidget(btnKaimeChushutsu);
  layout->addLayout(buttons);
  return group;
}

// Grid layout: row 0 is equal stake with its unit price, row 1 is equal payout with its total, and
// row 2 holds the stake panel across columns 0 and 1, with the release and distribute buttons
// stacked in column 2.
QWidget* TDenmaControls::BuildDistribution() {
  auto* group = new QGroupBox(QStringLiteral("購入資金自動配分"), this);
  group->setObjectName(QStringLiteral("grpHaibun"));
  auto* layout = new QGridLayout(group);
  radHaibunKinto = MakeRadio(QStringLiteral("均等買い(&Q)"), QStringLiteral("radHaibunKinto"), group);
  radHaibunHaraimodoshi =
      MakeRadio(QStringLiteral("均等払い戻し(&W)"), QStringLiteral("radHaibunHaraimodoshi"), group);
  edtHaibunTanka = MakeDigitsEdit(QStringLiteral("edtHaibunTanka"), QStringLiteral("投票単価"), 6, group);
  edtHaibunTotalKingaku =
      MakeDigitsEdit(QStringLiteral("edtHaibunTotalKingaku"), QStringLiteral("トータル金額"), 8, group);
  btnHaibun = MakeButton(QStringLiteral("自動配分(&D)"), QStringLiteral("btnHaibun"), group);
  layout->addWidget(radHaibunKinto, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("投票単価："), group), 0, 1);
  layout->addWidget(edtHaibunTanka, 0, 2);
  layout->addWidget(radHaibunHaraimodoshi, 1, 0);
  layout->addWidget(new QLabel(QStringLiteral("トータル金額："), group), 1, 1);
  layout->addWidget(edtHaibunTotalKingaku, 1, 2);
  // The plans beyond THaibun's two under them, so the group grows no wider.
  pnlStake = new TStakePanel(group);
  layout->addWidget(pnlStake, 2, 0, 1, 2);
  auto* buttons = new QVBoxLayout;
  // The stake panel's release button is placed in column 2, above btnHaibun, rather than inside
  // the panel's own area.
  buttons->addWidget(pnlStake->btnKoteiKaijo);
  buttons->addStretch();
  buttons->addWidget(btnHaibun);
  layout->addLayout(buttons, 2, 2);
  // Down the plans as they stand, then release and distribute.
  setTabOrder(edtHaibunTotalKingaku, pnlStake->radHaibunMokuhyo);
  setTabOrder(pnlStake->edtHaibunSaitei, pnlStake->btnKoteiKaijo);
  setTabOrder(pnlStake->btnKoteiKaijo, btnHaibun);
  // One exclusive group over the four radios, two from this group box and two from the stake
  // panel, so choosing any plan unchecks the others even though they sit in different layouts.
  rgrHaibun = new QButtonGroup(group);
  for (QRadioButton* radio :
       {radHaibunKinto, radHaibunHaraimodoshi, pnlStake->radHaibunMokuhyo, pnlStake->radHaibunKelly})
    rgrHaibun->addButton(radio);
  return group;
}

// The explicit ShowOddsRange and ShowHaibunMode calls are needed because setChecked emits nothing
// when the state is unchanged, so connected handlers alone could leave the visibility and enabled
// state stale.
void TDenmaControls::ShowSettings(const TConfig& config, int odds_mode) {
  // odds_mode must be 0 (real) or 1 (predicted), the ids given in the constructor; button() has no
  // radio for other values.
  rgrOddsKubun->button(odds_mode)->setChecked(true);
  edtOdds1->setText(ToQt(config.NaviJokenOdds));
  edtOdds2->setText(ToQt(config.NaviJokenOdds2));
  chkOddsRange->setChecked(config.NaviJokenOddsRange);
  ShowOddsRange();
  edtKitaichi->setText(ToQt(config.ValueJokenEv));
  ShowValueCondition(config.ValueColumns);
  const DistributionChoice stored = StoredDistribution(config);
  edtHaibunTanka->setText(QString::number(stored.unit_price));
  edtHaibunTotalKingaku->setText(QString::number(stored.total));
  (stored.mode == DistributionChoice::kEqualStake ? radHaibunKinto : radHaibunHaraimodoshi)->setChecked(true);
  pnlStake->ShowSettings(stored);
  ShowHaibunMode();
  chkNagashiMatome->setChecked(config.NagashiMatome);
  chkUseAlwaysTQVToShirushi->setChecked(config.TQVUseAlways);
  chkGetBataijuOdds->setChecked(config.DenmaGetBataijuOdds);
  radTsujyo->setChecked(true);
}

// The blocker keeps clear, addItem and setCurrentIndex from emitting index changes into the card's
// handlers while the list is rebuilt. Each item carries its code as data; if bet_type is not on
// sale, findData gives -1 and no item is chosen.
void TDenmaControls::ShowBetTypes(const std::array<bool, 9>& on_sale, int bet_type) {
  const QSignalBlocker block(cboKakeshiki);
  cboKakeshiki->clear();
  for (const ListItem& item : ListBetTypesOnSale(on_sale))
    cboKakeshiki->addItem(ToQt(item.text), item.code);
  cboKakeshiki->setCurrentIndex(cboKakeshiki->findData(bet_type));
}

void TDenmaControls::FillMethods(const TSelectionModel& selection) {
  // As in ShowBetTypes: the method list is refilled without signals, and a method missing from the
  // list leaves nothing chosen.
  const QSignalBlocker block(cboHoshiki);
  cboHoshiki->clear();
  for (const ListItem& item : ListMethods(selection.bet_type()))
    cboHoshiki->addItem(ToQt(item.text), item.code);
  cboHoshiki->setCurrentIndex(cboHoshiki->findData(selection.method()));
}

void TDenmaControls::ShowChoices(const TSelectionModel& selection) {
  chkMulti->setVisible(selection.multi_shown());
  chkMulti->setChecked(selection.multi());
  chkZorome->setVisible(selection.layout().zorome_shown);
  chkZorome->setChecked(selection.zorome());
  const ConversionChoices choices = ShowConversionChoices(selection.bet_type());
  radTsujyo->setVisible(choices.normal_shown);
  QRadioButton* const radios[2] = {radHenkan1, radHenkan2};
  for (size_t i = 0; i < 2; ++i) {
    radios[i]->setVisible(choices.shown[i]);
    radios[i]->setText(ToQt(choices.captions[i]));
    // The caption is also the accessible name, so a screen reader announces the conversion the
    // radio now stands for.
    radios[i]->setAccessibleName(ToQt(choices.captions[i]));
  }
  // 通常 is forced only when the selection has no conversion; otherwise the radio the user left
  // checked stays as it is.
  if (selection.ConversionCode() == 0)
    radTsujyo->setChecked(true);
}

// With the range on, the lower edit reads "倍～" followed by the upper edit and "倍"; with it off,
// only the lower edit and "倍以上" show.
void TDenmaControls::ShowOddsRange() {
  const bool range = chkOddsRange->isChecked();
  edtOdds2->setVisible(range);
  lblOdds2->setVisible(range);
  lblOdds1->setText(range ? QStringLiteral("倍～") : QStringLiteral("倍以上"));
}

void TDenmaControls::ShowHaibunMode() {
  // Each edit is enabled only under its own plan; when one of the stake panel's plans is chosen,
  // both are disabled.
  edtHaibunTanka->setEnabled(radHaibunKinto->isChecked());
  edtHaibunTotalKingaku->setEnabled(radHaibunHaraimodoshi->isChecked());
  pnlStake->ShowMode();
}

void TDenmaControls::FocusRefused(NaviFocus focus) {
  QLineEdit* edit = focus == NaviFocus::kUnitPrice       ? edtHaibunTanka
                    : focus == NaviFocus::kTotal         ? edtHaibunTotalKingaku
                    : focus == NaviFocus::kLowerOdds     ? edtOdds1
                    : focus == NaviFocus::kExpectedValue ? edtKitaichi
                                                         : pnlStake->FieldOf(focus);
  if (edit == nullptr)
    return;
  edit->setFocus();
  // Selecting the text lets the user type over the refused value at once.
  edit->selectAll();
}

void TDenmaControls::ShowValueCondition(bool shown) {
  for (QWidget* widget : std::initializer_list<QWidget*>{lblKitaichi, edtKitaichi, lblKitaichiIjo})
    widget->setVisible(shown);
}

TOddsCondition TDenmaControls::OddsCondition() const {
  // The texts are passed on raw, unparsed, and the upper bound is included even when the range is
  // off.
  return {FromQt(edtOdds1->text()), FromQt(edtOdds2->text()), chkOddsRange->isChecked()};
}

bool TDenmaControls::HaibunModeChosen() const {
  // False only when none of the four plans is checked.
  return radHaibunKinto->isChecked() || radHaibunHaraimodoshi->isChecked() || pnlStake->ModeChosen();
}

DistributionChoice TDenmaControls::HaibunChoice(int rounding, const KellySettings& kelly) const {
  DistributionChoice choice;
  // Only the two local radios are tested here, so any plan other than equal stake first reads as
  // kEqualPayout.
  choice.mode =
      radHaibunKinto->isChecked() ? DistributionChoice::kEqualStake : DistributionChoice::kEqualPayout;
  // Both amounts are read whatever plan is chosen, even from a disabled edit.
  choice.unit_price = NumberIn(edtHaibunTanka);
  choice.total = NumberIn(edtHaibunTotalKingaku);
  choice.rounding = rounding;
  choice.kelly = kelly;
  // ReadInto runs last, after the mode, amounts, rounding and kelly are set, so whatever it writes
  // into choice takes precedence.
  pnlStake->ReadInto(choice);
  return choice;
}

}  // namespace turfline
