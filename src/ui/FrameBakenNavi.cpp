/*
 * The navigator pane shows a TNaviModel grid of bets, with amount and odds delegates, the totals,
 * a vote button, payout-spread and plan-status labels, and an account panel. Race data enters
 * through Refresh and RefreshOdds, which change the list through model_->Change and then rebuild
 * the value model with PrepareValues. The model's totalsChanged signal drives UpdateTotals, which
 * refreshes the spread and the plan status. A vote passes CheckNaviVote, the desk's Check and the
 * confirmation dialog, then runs as a job that ends in VoteEnded. ShowBusy turns the grid and the
 * buttons off while any job runs.
 */
#include "ui/FrameBakenNavi.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "betting/DenmaRows.h"
#include "betting/NaviRace.h"
#include "betting/RaceCombinations.h"
#include "betting/Staking.h"
#include "betting/Value.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"
#include "race/Haito.h"
#include "race/Race.h"
#include "race/SnapshotOdds.h"
#include "ui/AccountPanel.h"
#include "ui/FormTohyoKakunin.h"
#include "ui/JobHost.h"
#include "ui/NaviModel.h"
#include "ui/QtUserDialogs.h"

namespace turfline {

namespace {

constexpr char kPlace[] = "馬券ナビ";
// Row height at normal scale; SetScale passes it through ScaledSize for the large display.
constexpr int kRowHeight = 18;
// The documented widths of the six columns and those of the value columns; a column whose widest text
// needs more gets more.
constexpr int kBaseWidths[TNaviModel::kColumnCount] = {30, 36, 54, 50, 46, 54, 50, 54, 46, 70, 54};
// Room beside a cell's text: the style's margins and the card's cell padding, with some air.
constexpr int kTextRoom = 12;
constexpr int kOddsRightMargin = 2;

// The odds text right-aligned 2 pixels from the cell's right edge, in the colour the model gives it.
class OddsDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The style paints background, selection and focus with the text removed, then the saved text is
  // drawn by hand, so the style's own text alignment and margins never apply to these columns.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    const QWidget* widget = cell.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(
        cell.palette.color(cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(cell.rect.adjusted(0, 0, -kOddsRightMargin, 0), Qt::AlignRight | Qt::AlignVCenter,
                      text);
    painter->restore();
  }
};

// The grid prefers the width of its columns in the display shown; its minimum stays that of the normal
// display, so the window's minimum does not jump with the display (a window restored to a smaller size).
class NaviGrid final : public QTableView {
 public:
  using QTableView::QTableView;
  void SetPreferredWidth(int width) {
    preferred_width_ = width;
    updateGeometry();
  }
  // The width is whatever SetPreferredWidth last set (0 before the first call); the height stays
  // QTableView's own.
  QSize sizeHint() const override { return {preferred_width_, QTableView::sizeHint().height()}; }

 private:
  int preferred_width_ = 0;
};

// The amount cell's editor: digits only, at most six.
class AmountDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The validator accepts 0 to kAmountDigits digits, so an empty text passes it as well.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("edtKonyuKingaku"));
    editor->setAlignment(Qt::AlignRight);
    editor->setMaxLength(TNaviModel::kAmountDigits);
    editor->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(TNaviModel::kAmountDigits)), editor));
    return editor;
  }
};

// A read-only, right-aligned total field; ClickFocus leaves it out of Tab navigation.
QLineEdit* MakeTotalField(const QString& name, const QString& accessible, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setAccessibleName(accessible);
  field->setReadOnly(true);
  field->setAlignment(Qt::AlignRight);
  field->setFocusPolicy(Qt::ClickFocus);
  return field;
}

}  // namespace

TfraBakenNavi::TfraBakenNavi(NaviServices services, QWidget* parent) : QWidget(parent), s_(services) {
  setObjectName(QStringLiteral("fraBakenNavi"));
  // Without a shared job host the frame owns a runner and a host; jobs_ points at whichever is in
  // use, and the owned pair lives as long as the frame.
  if (s_.jobs == nullptr) {
    own_runner_ = std::make_unique<TJobRunner>();
    own_jobs_ = std::make_unique<TJobHost>(*own_runner_, nullptr);
  }
  jobs_ = s_.jobs != nullptr ? s_.jobs : own_jobs_.get();
  model_ = new TNaviModel(&s_.log, &s_.config, s_.dialogs, this);
  grdNavi_ = new NaviGrid(this);
  grdNavi_->setObjectName(QStringLiteral("grdNavi"));
  grdNavi_->setAccessibleName(QStringLiteral("買い目一覧"));
  grdNavi_->setModel(model_);
  grdNavi_->setItemDelegateForColumn(TNaviModel::kAmount, new AmountDelegate(grdNavi_));
  grdNavi_->setItemDelegateForColumn(TNaviModel::kOdds, new OddsDelegate(grdNavi_));
  grdNavi_->setItemDelegateForColumn(TNaviModel::kFirstOdds, new OddsDelegate(grdNavi_));
  // The first snapshot's odds beside the odds now.
  grdNavi_->horizontalHeader()->moveSection(TNaviModel::kFirstOdds, TNaviModel::kOdds + 1);
  connect(grdNavi_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &TfraBakenNavi::ValueHeaderClicked);
  // With AnyKeyPressed, typing on a current cell starts an edit wherever the model allows editing.
  grdNavi_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
  grdNavi_->setSelectionMode(QAbstractItemView::SingleSelection);
  LeaveGridByTab(*grdNavi_);
  grdNavi_->verticalHeader()->hide();
  // Fixed row heights keep a list of thousands of rows as quick as a short one.
  grdNavi_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grdNavi_->horizontalHeader()->setStretchLastSection(true);
  RefreshValues();

  txtTotalKaimeCount_ = MakeTotalField(QStringLiteral("txtTotalKaimeCount"), QStringLiteral("点数"), this);
  txtTotalKonyuKingaku_ =
      MakeTotalField(QStringLiteral("txtTotalKonyuKingaku"), QStringLiteral("購入金額合計"), this);
  btnTohyo_ = MakeButton(QStringLiteral("投　票(&P)"), QStringLiteral("btnTohyo"), this);
  auto* totals = new QHBoxLayout;
  totals->addWidget(txtTotalKaimeCount_, 2);
  totals->addWidget(new QLabel(QStringLiteral("点"), this));
  totals->addWidget(txtTotalKonyuKingaku_, 3);
  totals->addWidget(new QLabel(QStringLiteral("円"), this));
  totals->addWidget(btnTohyo_, 2);
  lblTohyoResult_ = new QLabel(this);
  lblTohyoResult_->setObjectName(QStringLiteral("lblTohyoResult"));
  lblTohyoResult_->setAlignment(Qt::AlignRight);
  btnOddsReGet_ = MakeButton(QStringLiteral("オッズ再取得"), QStringLiteral("btnOddsReGet"), this);
  lblTicketFlags_ = new TTicketFlagLabel(this);
  auto* result_row = new QHBoxLayout;
  result_row->addWidget(btnOddsReGet_);
  result_row->addWidget(lblTicketFlags_);
  result_row->addWidget(lblTohyoResult_, 1);

  lblSpread_ = new QLabel(this);
  lblSpread_->setObjectName(QStringLiteral("lblSpread"));
  lblSpread_->setAccessibleName(QStringLiteral("払戻の幅"));
  lblHaibunJokyo_ = new QLabel(this);
  lblHaibunJokyo_->setObjectName(QStringLiteral("lblHaibunJokyo"));
  lblHaibunJokyo_->setAccessibleName(QStringLiteral("配分の状況"));
  lblHaibunJokyo_->setWordWrap(true);
  // A typed amount is released from the row's context menu (the menu key or Shift+F10 on the row).
  auto* release = new QAction(QStringLiteral("この行の固定を解除"), grdNavi_);
  release->setObjectName(QStringLiteral("actKoteiKaijo"));
  // Acts only on a valid current row, so the release-all path (a negative row) is never reached
  // from this menu.
  connect(release, &QAction::triggered, this, [this] {
    if (const QModelIndex current = grdNavi_->currentIndex(); current.isValid())
      ReleaseFixed(current.row());
  });
  grdNavi_->addAction(release);
  grdNavi_->setContextMenuPolicy(Qt::ActionsContextMenu);
  lblSpread_->setWordWrap(true);  // a long line of returns takes two lines, not the card's width

  account_ = new TAccountPanel(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grdNavi_, 1);
  layout->addWidget(lblSpread_);
  layout->addWidget(lblHaibunJokyo_);
  layout->addLayout(totals);
  layout->addLayout(result_row);
  layout->addWidget(account_);
  // Tab runs grid → vote → odds refetch → balance button; the read-only totals are skipped.
  setTabOrder(grdNavi_, btnTohyo_);
  setTabOrder(btnTohyo_, btnOddsReGet_);
  setTabOrder(btnOddsReGet_, account_->btnZandaka());

  connect(model_, &TNaviModel::totalsChanged, this, &TfraBakenNavi::UpdateTotals);
  connect(btnTohyo_, &QPushButton::clicked, this, &TfraBakenNavi::btnTohyoClick);
  connect(account_->btnZandaka(), &QPushButton::clicked, this, &TfraBakenNavi::btnZandakaClick);
  connect(btnOddsReGet_, &QPushButton::clicked, this, &TfraBakenNavi::btnOddsReGetClick);
  UpdateTotals();
  RedrawAccountPanel();
  busy_subscription_ = jobs_->runner().Subscribe([this](bool busy) { ShowBusy(busy); });
  // Applies the current busy state at once rather than waiting for the runner's next change.
  ShowBusy(jobs_->busy());
}

TfraBakenNavi::~TfraBakenNavi() {
  // Unsubscribing stops the runner from calling ShowBusy through the captured this after
  // destruction.
  jobs_->runner().Unsubscribe(busy_subscription_);
}

void TfraBakenNavi::SetVoteDesk(TVoteDesk* desk) {
  desk_ = desk;
}

void TfraBakenNavi::Start() {
  s_.log.AddInfo(kPlace, "起動");
  // merge_tickets_ is read only here, so a changed NagashiMatome setting reaches votes after the
  // next Start.
  merge_tickets_ = s_.config.NagashiMatome;
  Clear();
}

void TfraBakenNavi::End() {
  s_.log.AddInfo(kPlace, "終了");
  Clear();
}

// race_ keeps a pointer that RefreshOdds, Extract and PrepareValues dereference later, so race
// must stay alive until the next Refresh or Clear.
void TfraBakenNavi::Refresh(TRace& race, int race_index) {
  s_.log.AddInfo(kPlace, "ナビ実行メソッド");
  race_ = &race;
  race_info_ = {race.header.date, race.header.course, race.header.race_number,
                race.odds_time,   race_index,         race.header.post_time};
  lblTohyoResult_->clear();
  // A failure while building rows or values is logged; the sort indicator is still reset and the
  // account panel redrawn.
  try {
    model_->ShowRows(NaviRowsFromRace(race));
    ShowValueColumns();
    PrepareValues(false);
  } catch (const std::exception& e) {
    s_.log.ReportError(result::kException, "馬券ナビ - ナビ実行()", "", e.what());
  }
  // -1 matches no column, so the next header click sorts largest first.
  sort_column_ = -1;
  grdNavi_->horizontalHeader()->setSortIndicatorShown(false);
  RedrawAccountPanel();
}

void TfraBakenNavi::RefreshOdds() {
  if (race_ == nullptr)
    return;
  TRace& race = *race_;
  try {
    // Probabilities are computed only when the last distribution was Kelly; otherwise an empty
    // vector goes to RefreshOdds.
    const std::vector<double> probabilities =
        list().last_choice().mode == DistributionChoice::kKelly ? RowProbabilities() : std::vector<double>{};
    model_->Change([&](TNaviList& list) {
      list.RefreshOdds(RowOdds(race, list.rows()), OddsLoaded(race), s_.dialogs, probabilities);
    });
    PrepareValues(true);
  } catch (const std::exception& e) {
    s_.log.ReportError(result::kException, "馬券ナビ - オッズの反映", "", e.what());
  }
}

// A bad EV text, or a minimum without a prepared value model, refuses and moves the focus to the
// EV field. The shown expected values go with the minimum in row order, frame counts are zeros
// without a race, and only a successful extraction stores the trimmed text in the config.
bool TfraBakenNavi::Extract(const TOddsCondition& condition, NaviFocus* focus, std::string_view ev_text) {
  std::optional<double> minimum;
  const auto refuse_value = [&] {
    if (focus != nullptr)
      *focus = NaviFocus::kExpectedValue;
    return false;
  };
  if (!TValueCondition::ParseMinimum(ev_text, minimum, s_.dialogs))
    return refuse_value();
  if (minimum && !model_->value_model().prepared()) {
    s_.dialogs.Show(DialogKind::kWarning, "期待値を求める確率がありません", DialogButtons::kOk);
    return refuse_value();
  }
  const std::vector<double> values = minimum ? model_->ShownExpectedValues() : std::vector<double>{};
  const TValueCondition value{minimum.value_or(0), values};
  const std::array<int, 9> running =
      race_ != nullptr ? RunnerFieldOf(*race_).RunningPerFrame() : std::array<int, kMaxFrames + 1>{};
  const bool done = model_->Change([&](TNaviList& list) {
    return list.Extract(condition, running, s_.dialogs, focus, minimum ? &value : nullptr);
  });
  if (done)
    s_.config.ValueJokenEv = std::string(TrimAsciiBlanks(ev_text));
  return done;
}

void TfraBakenNavi::RefreshValues() {
  ShowValueColumns();
  PrepareValues(true);
}

// Nothing happens while the shown state already matches the config; otherwise the columns from
// kFirstValueColumn on are toggled and SetScale recomputes widths, since it skips hidden columns.
void TfraBakenNavi::ShowValueColumns() {
  const bool shown = s_.config.ValueColumns;
  if (value_columns_shown_ == shown)
    return;
  value_columns_shown_ = shown;
  for (int column = TNaviModel::kFirstValueColumn; column < TNaviModel::kColumnCount; ++column)
    grdNavi_->setColumnHidden(column, !shown);
  SetScale(large_);
}

// With no race, or value columns off, the value model and first snapshot are reset. Otherwise the
// first snapshot is reread only when asked or when the race key changed: Refresh passes false, so
// the same race keeps its snapshot, while RefreshOdds passes true.
void TfraBakenNavi::PrepareValues(bool reread_history) {
  TValueModel& values = model_->value_model();
  const NaviValueInputs inputs = value_inputs_ ? value_inputs_() : NaviValueInputs{};
  if (race_ == nullptr || !s_.config.ValueColumns) {
    values = TValueModel{};
    first_snapshot_key_.clear();
    model_->SetFirstSnapshot(std::nullopt);
  } else {
    values.Prepare(*race_, ValueSettings::FromConfig(s_.config), inputs.odds_mode, inputs.marks);
    const std::string key = race_->RaceKey();
    if (inputs.history != nullptr && (reread_history || key != first_snapshot_key_)) {
      OddsSnapshot first;
      const bool found = ReadFirstSnapshot(*inputs.history, key, first);
      model_->SetFirstSnapshot(found ? std::optional<OddsSnapshot>(std::move(first)) : std::nullopt);
      first_snapshot_key_ = key;
    }
  }
  // ValueMarkEv is a percentage: a setting of 120 gives a mark threshold of 1.2.
  model_->SetValueOptions(s_.config.ValueAfterStake, s_.config.ValueMarkEv / 100.0);
}

void TfraBakenNavi::ValueHeaderClicked(int column) {
  if (!TNaviModel::IsValueColumn(column))
    return;
  // Largest first on the first click, as a bettor reads a value column; each click after turns it.
  sort_order_ =
      column == sort_column_ && sort_order_ == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
  sort_column_ = column;
  model_->sort(column, sort_order_);
  QHeaderView* header = grdNavi_->horizontalHeader();
  header->setSortIndicatorShown(true);
  header->setSortIndicator(column, sort_order_);
}

// A Kelly plan takes its bankroll from the config for the local or central account and the row
// probabilities from RowProbabilities; the list's result is returned as it stands.
int TfraBakenNavi::Distribute(const DistributionChoice& choice, bool silent, NaviFocus* focus) {
  const bool odds_loaded = race_ != nullptr && OddsLoaded(*race_);
  DistributionChoice plan = choice;
  std::vector<double> probabilities;
  if (plan.mode == DistributionChoice::kKelly) {
    plan.kelly.bankroll = KellyBankrollOf(s_.config, race_info_.IsLocal()).yen;
    probabilities = RowProbabilities();
  }
  return model_->Change([&](TNaviList& list) {
    return list.Distribute(plan, odds_loaded, silent, s_.dialogs, focus, probabilities);
  });
}

// A negative row releases every fixed amount; an out-of-range row releases none; fixedReleased is
// emitted only when something was released.
void TfraBakenNavi::ReleaseFixed(int row) {
  const int released = model_->Change([&](TNaviList& list) {
    if (row < 0)
      return list.ReleaseAllFixed();
    return static_cast<size_t>(row) < list.rows().size() && list.ReleaseFixed(static_cast<size_t>(row)) ? 1
                                                                                                        : 0;
  });
  if (released > 0)
    emit fixedReleased();
}

// A fresh local TValueModel leaves the shown one untouched; the result is empty without a race or
// when Prepare fails, otherwise it holds one probability per row.
std::vector<double> TfraBakenNavi::RowProbabilities() const {
  TValueModel model;
  const NaviValueInputs inputs = value_inputs_ ? value_inputs_() : NaviValueInputs{};
  if (race_ == nullptr ||
      !model.Prepare(*race_, ValueSettings::FromConfig(s_.config), inputs.odds_mode, inputs.marks))
    return {};
  std::vector<double> probabilities;
  for (const NaviRow& row : list().rows())
    probabilities.push_back(model.ExpectedValueOf(row).probability);
  return probabilities;
}

void TfraBakenNavi::ShowResults(const TSeisekiTable* results) {
  // Null results clear the winning marks with nine empty lists.
  model_->SetWinning(results != nullptr ? WinningTexts(*results) : std::array<std::vector<std::string>, 9>{});
}

void TfraBakenNavi::Clear() {
  race_ = nullptr;
  race_info_ = {};
  lblTohyoResult_->clear();
  lblTicketFlags_->ShowFlags({});
  model_->ShowRows({});
  model_->SetWinning({});
  PrepareValues(false);
}

void TfraBakenNavi::ShowTicketFlags(const std::vector<RunnerChange>& flags) {
  lblTicketFlags_->ShowFlags(flags);
}

const TNaviList& TfraBakenNavi::list() const {
  return model_->list();
}

TNaviList::Totals TfraBakenNavi::totals() const {
  return model_->list().totals();
}

void TfraBakenNavi::RedrawAccountPanel() {
  account_->ShowValues(AccountPanelOf(s_.config, race_info_.IsLocal()));
}

// normal_width is the largest of the base width, the normal text plus room, and two thirds of the
// large text's width rounded up. Example: base 54, normal text 40 (+12 = 52), large width 90 →
// (180+2)/3 = 60, so the column is 60 before scaling.
void TfraBakenNavi::SetScale(bool large) {
  large_ = large;
  // The card's font and sizes. A column's normal width holds its widest text in both fonts (the large
  // one grows a little more than 1.5 times), so the large display multiplies the widths as it does the
  // card's.
  QFont font(QStringLiteral("IPAGothic"));
  font.setPointSize(kDenmaFontPoints);
  const QFontMetrics normal(font);
  font.setPointSize(ScaledSize(kDenmaFontPoints, true));
  const QFontMetrics enlarged(font);
  font.setPointSize(ScaledSize(kDenmaFontPoints, large));
  grdNavi_->setFont(font);
  model_->SetHeaderFont(font);  // under the card's style sheet the header keeps a font of its own
  grdNavi_->verticalHeader()->setDefaultSectionSize(ScaledSize(kRowHeight, large));
  // Both frame edges plus the vertical scroll bar, counted once for the whole grid.
  const int edges = 2 * grdNavi_->frameWidth() + grdNavi_->verticalScrollBar()->sizeHint().width();
  int normal_grid = edges;
  int grid_width = edges;
  for (int column = 0; column < TNaviModel::kColumnCount; ++column) {
    if (grdNavi_->isColumnHidden(column))
      continue;
    int normal_width = kBaseWidths[column];
    for (const QString& text : TNaviModel::WidestTexts(column)) {
      const int large_width = enlarged.horizontalAdvance(text) + ScaledSize(kTextRoom, true);
      normal_width =
          std::max({normal_width, normal.horizontalAdvance(text) + kTextRoom, (large_width * 2 + 2) / 3});
    }
    const int width = ScaledSize(normal_width, large);
    grdNavi_->setColumnWidth(column, width);
    // The payout and the value columns are asked for, not insisted on: a narrow navigator scrolls to
    // them, so a small window leaves the card its room.
    if (column < TNaviModel::kPayout)
      normal_grid += normal_width;
    grid_width += width;
  }
  // The columns up to the amount in sight, however narrow the window leaves the navigator.
  grdNavi_->setMinimumWidth(normal_grid);
  // The cast holds because the constructor creates grdNavi_ as a NaviGrid.
  static_cast<NaviGrid*>(grdNavi_)->SetPreferredWidth(grid_width);
}

// The order of checks: no running job, the list's own check, a plan that was not refused, a desk,
// the desk's Check, the confirmation; any failure returns before a job starts.
void TfraBakenNavi::btnTohyoClick() {
  if (jobs_->busy())
    return;
  const NaviVoteCheck check = CheckNaviVote(race_info_, list(), s_.clock.Now(), s_.dialogs, s_.log);
  if (!check.passed) {
    if (check.focus == NaviFocus::kGrid)
      FocusGrid(check.amount_row);
    return;
  }
  // A plan that could not be made is not voted with what is left of it.
  if (!list().plan_refusal().empty()) {
    s_.dialogs.Show(DialogKind::kWarning, "配分できません：" + list().plan_refusal(), DialogButtons::kOk);
    return;
  }
  if (desk_ == nullptr) {
    s_.dialogs.Show(DialogKind::kWarning, kNoBettingService, DialogButtons::kOk);
    return;
  }
  NaviFocus focus = NaviFocus::kNone;
  std::optional<TVoteVerdict> verdict = desk_->Check(race_info_, list(), merge_tickets_, focus);
  if (!verdict) {
    if (focus == NaviFocus::kGrid)
      FocusGrid(-1);
    return;
  }
  // A built-in dialog is always constructed, but a confirmation_ set from outside takes its place
  // when present.
  TQtVoteConfirmation dialog(window());
  if (!desk_->Confirm(*verdict, confirmation_ != nullptr ? *confirmation_ : dialog))
    return;
  // The job sends the verdict's own plan: nothing done in the window meanwhile changes it.
  auto outcome = std::make_shared<TVoteDesk::VoteOutcome>();
  // outcome is shared by the job and the completion handler; the verdict moves into a shared
  // pointer the job owns, so the desk votes with the checked plan.
  jobs_->Start(
      "投票",
      [outcome, desk = desk_, checked = std::make_shared<const TVoteVerdict>(std::move(*verdict))] {
        *outcome = desk->Vote(*checked);
      },
      this, [this, outcome] { VoteEnded(*outcome); });
}

// When something was sent, a nonzero code shows as interrupted with the amount already bought, and
// refused lines are counted. voted is emitted only when something was sent; voteEnded is always
// emitted.
void TfraBakenNavi::VoteEnded(const TVoteDesk::VoteOutcome& outcome) {
  if (outcome.focus == NaviFocus::kGrid)
    FocusGrid(-1);
  if (outcome.sent) {
    const QString amount = YenFigure(outcome.accepted);
    if (outcome.code != 0)
      lblTohyoResult_->setText(QStringLiteral("投票中断 %1円購入済").arg(amount));
    else if (outcome.refused_lines > 0)
      lblTohyoResult_->setText(
          QStringLiteral("投票完了 %1円（%2件不成立）").arg(amount).arg(outcome.refused_lines));
    else
      lblTohyoResult_->setText(QStringLiteral("投票完了 %1円").arg(amount));
    RedrawAccountPanel();
    emit voted(outcome.code);
  }
  emit voteEnded();
}

void TfraBakenNavi::btnZandakaClick() {
  if (desk_ == nullptr) {
    s_.dialogs.Show(DialogKind::kWarning, kNoBettingService, DialogButtons::kOk);
    return;
  }
  // code stays -1 unless the query runs, and the panel is redrawn only on 0.
  int code = -1;
  jobs_->runner().Run("残高取得", [&] { code = desk_->QueryBalance(race_info_.IsLocal()); });
  if (code == 0)
    RedrawAccountPanel();
}

void TfraBakenNavi::btnOddsReGetClick() {
  s_.log.AddInfo(kPlace, "「オッズ再取得」ボタン");
  // While a job runs the request is logged but not emitted.
  if (!jobs_->busy())
    emit oddsRefetchRequested();
}

void TfraBakenNavi::UpdateTotals() {
  const TNaviList::Totals sums = totals();
  txtTotalKaimeCount_->setText(QString::number(sums.count));
  txtTotalKonyuKingaku_->setText(YenFigure(sums.amount));
  UpdateSpread();
  emit totalsChanged(sums.count, sums.amount);
}

// Unticked rows count with amount 0, and a row without a probability uses 0. A maximum of 0 shows
// 払戻 －; a missing expected return shows －.
void TfraBakenNavi::UpdateSpread() {
  UpdatePlanStatus();
  // The expected return takes the value model's probabilities, as the Kelly plan does.
  const std::vector<double> probabilities = RowProbabilities();
  std::vector<StakeRow> stakes;
  std::vector<int64_t> amounts;
  const std::vector<NaviRow>& rows = list().rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const NaviRow& row = rows[i];
    stakes.push_back({row.odds, i < probabilities.size() ? probabilities[i] : 0, row.ticked, std::nullopt});
    amounts.push_back(row.ticked ? row.amount : 0);
  }
  const PayoutSpread spread = SpreadOf(stakes, amounts);
  if (spread.max == 0) {
    lblSpread_->setText(QStringLiteral("払戻 －"));
    return;
  }
  lblSpread_->setText(
      QStringLiteral("払戻 最小 %1円 / 最大 %2円 / 平均 %3円 / 期待値 %4")
          .arg(YenFigure(spread.min), YenFigure(spread.max), YenFigure(static_cast<int64_t>(spread.mean)),
               spread.expected_return
                   ? YenFigure(static_cast<int64_t>(*spread.expected_return)) + QStringLiteral("円")
                   : QStringLiteral("－")));
}

// The label is hidden when there is no text, and red only for a refused plan; the Kelly line names
// the account and where the bankroll came from.
void TfraBakenNavi::UpdatePlanStatus() {
  const TNaviList& rows = list();
  QString text;
  if (!rows.plan_refusal().empty()) {
    text = QStringLiteral("配分できません：") + ToQt(rows.plan_refusal());
  } else if (rows.distribution_applied() && rows.last_choice().mode == DistributionChoice::kKelly) {
    const KellyBankroll bankroll = KellyBankrollOf(s_.config, race_info_.IsLocal());
    const QString account = race_info_.IsLocal() ? QStringLiteral("楽天") : QStringLiteral("IPAT");
    const QString source = bankroll.source == KellyBankroll::kBalance
                               ? QStringLiteral("%1の購入限度額 %2時点").arg(account, ToQt(bankroll.as_of))
                           : bankroll.source == KellyBankroll::kNoBalance
                               ? QStringLiteral("設定の資金・%1残高未取得").arg(account)
                               : QStringLiteral("設定の資金");
    text = QStringLiteral("ケリー資金 %1円（%2）").arg(YenFigure(bankroll.yen), source);
  }
  lblHaibunJokyo_->setText(text);
  lblHaibunJokyo_->setStyleSheet(rows.plan_refusal().empty() ? QString() : QStringLiteral("color: #C00000;"));
  lblHaibunJokyo_->setVisible(!text.isEmpty());
}

// -1 focuses the grid without moving its current cell.
void TfraBakenNavi::FocusGrid(int amount_row) {
  if (amount_row >= 0)
    grdNavi_->setCurrentIndex(model_->index(amount_row, TNaviModel::kAmount));
  grdNavi_->setFocus();
}

// Every control that can edit or send is disabled while a job runs.
void TfraBakenNavi::ShowBusy(bool busy) {
  grdNavi_->setEnabled(!busy);
  btnTohyo_->setEnabled(!busy);
  btnOddsReGet_->setEnabled(!busy);
  account_->btnZandaka()->setEnabled(!busy);
}

}  // namespace turfline
