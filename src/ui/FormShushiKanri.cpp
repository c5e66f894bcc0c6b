/*
 * A window for the vote history: the search row takes a single date or a date range and a search
 * method, and the detail method adds a betting area, a course and a bet type. A search fills three
 * models: the races grid, the totals grid, and the profit curve. Moving to a race row loads that
 * race's tickets into the detail grid. Vote logs are filed once when the window opens, and the
 * count of lines that could not be filed is shown after that and after each search. While jobs are
 * busy, the jobs service disables searching and reconciling. The window size, detail column widths
 * and race pane height are read from TConfig and written back on close.
 */
#include "ui/FormShushiKanri.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "history/HistoryCsv.h"
#include "history/HistoryCurve.h"
#include "history/Reconcile.h"
#include "ui/CsvExport.h"
#include "ui/QtUserDialogs.h"
#include "voting/VoteLog.h"

namespace turfline {
namespace {

// The place under which this window logs its steps; it is also handed to the CSV export.
constexpr std::string_view kPlace = "投票履歴";
// Indexed by the id of each bet-type radio button, so id 0 means every bet type, and the search
// filter takes the checked id as its bet type.
constexpr const char* kBetTypeCaptions[] = {"すべて", "単勝", "複勝",   "枠連",  "馬連",
                                            "ワイド", "馬単", "３連複", "３連単"};

// The stored widths of the detail columns 時刻 … 投票収支.
constexpr int16_t TConfig::*kDetailWidths[] = {&TConfig::ColShushiKanriDetailTime,
                                               &TConfig::ColShushiKanriDetailJomei,
                                               &TConfig::ColShushiKanriDetailRaceNo,
                                               &TConfig::ColShushiKanriDetailKaime,
                                               &TConfig::ColShushiKanriDetailTensu,
                                               &TConfig::ColShushiKanriDetailTanka,
                                               &TConfig::ColShushiKanriDetailKonyuKingaku,
                                               &TConfig::ColShushiKanriDetailTekichu,
                                               &TConfig::ColShushiKanriDetailHaraimodoshiKingaku,
                                               &TConfig::ColShushiKanriDetailHenkanKingaku,
                                               &TConfig::ColShushiKanriDetailBetShushi};
// One stored width per detail column from kTime through kBalance inclusive, because entry i is
// applied to column kTime + i when restoring and saving. A column added inside that span without a
// width here stops the build.
static_assert(std::size(kDetailWidths) == TShushiDetailModel::kBalance - TShushiDetailModel::kTime + 1);

// A read-only grid that selects one whole row at a time and has no row header. Each row is the
// font height plus 6 px tall.
QTableView* MakeGrid(QAbstractItemModel* model, const char* name, const QString& accessible,
                     QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setObjectName(QString::fromLatin1(name));
  grid->setAccessibleName(accessible);
  grid->setModel(model);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  grid->setAlternatingRowColors(true);
  return grid;
}

// Widths from the captions (and, for the given columns, a date), so the grids need no pass over their rows.
void FitColumnsToCaptions(QTableView* grid, std::initializer_list<int> date_columns) {
  // Each column gets its caption's advance plus 24 px, date columns get at least a date's width
  // plus 16, and no column is narrower than 40. For example, a 30 px caption gives 54, and a date
  // column with a 70 px date gives max(54, 86) = 86.
  const QFontMetrics metrics = grid->horizontalHeader()->fontMetrics();
  QAbstractItemModel* model = grid->model();
  for (int column = 0; column < model->columnCount(); ++column) {
    int width = metrics.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString()) + 24;
    if (std::find(date_columns.begin(), date_columns.end(), column) != date_columns.end())
      width = std::max(width, metrics.horizontalAdvance(QStringLiteral("0000/00/00")) + 16);
    grid->setColumnWidth(column, std::max(width, 40));
  }
}

// Puts a caption label above the content; the content takes all the stretch and the label is its
// buddy.
QWidget* Titled(const QString& title, QWidget* content, QWidget* parent) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* label = new QLabel(title, panel);
  label->setBuddy(content);
  layout->addWidget(label);
  layout->addWidget(content, 1);
  return panel;
}

// The betting service's record of what it accepted, when a service is set up.
std::unique_ptr<IBettingRecord> SandboxRecordOf(const TConfig& config, IFileSystem& fs) {
  // An empty resolved folder means no betting service is set up. The null result is then passed on
  // to the history as a null record, and the 照合 button only warns.
  const std::string folder = config.ResolveFolder(config.SandboxFolder);
  if (folder.empty())
    return nullptr;
  return std::make_unique<TSandboxRecord>(folder, fs);
}

}  // namespace

// history_ is given payouts_ and the possibly null record_.get(), so both must be built first.
// Members are initialised in their declaration order, not the order of this list.
TfrmShushiKanri::TfrmShushiKanri(ShushiKanriServices services, QWidget* parent)
    : QWidget(parent, Qt::Window),
      services_(std::move(services)),
      payouts_(services_.reader),
      record_(SandboxRecordOf(services_.config, services_.fs)),
      history_(services_.home, services_.fs, services_.log, services_.dialogs, payouts_, record_.get()) {
  setObjectName(QStringLiteral("frmShushiKanri"));
  setWindowTitle(QStringLiteral("投票履歴"));
  auto* layout = new QVBoxLayout(this);
  auto* search = new QWidget(this);
  search->setObjectName(QStringLiteral("pnlKensaku"));
  BuildSearchArea(search);
  layout->addWidget(search);

  // Every grid shows a model held by this window, so the models outlive the grids.
  grdRace_ = MakeGrid(&race_model_, "grdRace", QStringLiteral("レース毎"), this);
  grdDetail_ = MakeGrid(&detail_model_, "grdDetail", QStringLiteral("詳細"), this);
  // Only the race grid is fitted to its captions; the detail grid's widths come from the settings
  // in RestoreSettings.
  FitColumnsToCaptions(grdRace_, {TShushiRaceModel::kDate});
  grdGokei_ = MakeGrid(&gokei_model_, "grdGokei", QStringLiteral("総合計"), this);
  // The height fits the header plus exactly one row, because the totals model is only ever given a
  // single row.
  grdGokei_->setFixedHeight(grdGokei_->horizontalHeader()->sizeHint().height() +
                            grdGokei_->verticalHeader()->defaultSectionSize() + 4);
  grdGokei_->setSelectionMode(QAbstractItemView::NoSelection);
  // Each column as wide as its caption or figure, so none is cut.
  grdGokei_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // These columns stay in the detail model but are not shown.
  for (int column : {TShushiDetailModel::kReceipt, TShushiDetailModel::kBetType, TShushiDetailModel::kMethod,
                     TShushiDetailModel::kMask1, TShushiDetailModel::kMask2, TShushiDetailModel::kMask3})
    grdDetail_->setColumnHidden(column, true);
  // Fires for clicks and keyboard moves alike, so the tickets always follow the current race row.
  connect(grdRace_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { grdRaceClick(current.row()); });
  // Only the 買い目 header reacts; grdDetailHeaderClick ignores every other section.
  connect(grdDetail_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &TfrmShushiKanri::grdDetailHeaderClick);

  // The running profit of the period, one point per judged race.
  chart_view_ = new TProfitChart(this);
  chart_view_->setObjectName(QStringLiteral("chtShushi"));
  // showEvent relies on this least height when it divides the splitter.
  chart_view_->setMinimumHeight(140);

  // The races above the chosen race's tickets above the period's curve, each the window's whole width,
  // so that every column of the two grids shows at the default size.
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("splShushiKanri"));
  splitter_->addWidget(Titled(QStringLiteral("レース毎："), grdRace_, splitter_));
  splitter_->addWidget(Titled(QStringLiteral("詳細："), grdDetail_, splitter_));
  splitter_->addWidget(chart_view_);
  // No pane can be dragged down to nothing.
  splitter_->setChildrenCollapsible(false);
  layout->addWidget(splitter_, 1);
  layout->addWidget(Titled(QStringLiteral("総合計："), grdGokei_, this));

  auto* buttons = new QHBoxLayout;
  // Hidden while no log lines are waiting; see ShowUnfiled.
  lblUnfiled_ = new QLabel(this);
  lblUnfiled_->setObjectName(QStringLiteral("lblUnfiled"));
  buttons->addWidget(lblUnfiled_);
  buttons->addStretch();
  btnCsv_ = MakeButton(QStringLiteral("CSV出力(&E)"), QStringLiteral("btnCsv"), this);
  // Enabled only once a search has found rows, and disabled again by ClearResults.
  btnCsv_->setEnabled(false);
  btnShogo_ = MakeButton(QStringLiteral("照合(&R)"), QStringLiteral("btnShogo"), this);
  btnShogo_->setAccessibleName(QStringLiteral("照合"));
  btnShogo_->setToolTip(QStringLiteral("投票サービスの購入記録と投票履歴を買い目ごとに照合します"));
  btnClose_ = MakeButton(QStringLiteral("閉じる"), QStringLiteral("btnClose"), this);
  buttons->addWidget(btnShogo_);
  buttons->addWidget(btnCsv_);
  buttons->addWidget(btnClose_);
  layout->addLayout(buttons);
  connect(btnCsv_, &QPushButton::clicked, this, &TfrmShushiKanri::btnCsvClick);
  connect(btnShogo_, &QPushButton::clicked, this, &TfrmShushiKanri::btnShogoClick);
  connect(btnClose_, &QPushButton::clicked, this, &QWidget::close);
  // Esc closes the window, as it closes every dialog of the program.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  // Only the first date gets today's date; the range-end fields start empty.
  const DateTime today = services_.clock.Now();
  edtYY1()->setText(QString::number(today.year));
  edtMM1()->setText(QString::number(today.month));
  edtDD1()->setText(QString::number(today.day));
  // The order matters. The two toggles hide the detail conditions and the range fields to match
  // their initial states. The window size comes next. The course list is then filled for the empty
  // area. Filing runs last, so the unfiled count shown is up to date.
  rgrKensakuHohoClick();
  chkKaisaiYMDRangeClick();
  RestoreSettings();
  cboTohyoAreaChange();
  // The result is ignored here; the window opens whether or not the filing job ran.
  RunFiling("投票ログ整理", [this] { history_.FileVoteLogs(); });
  ShowUnfiled();
  // The handler captures this, which is why the destructor unsubscribes it.
  if (services_.jobs != nullptr)
    busy_subscription_ = services_.jobs->Subscribe([this](bool busy) {
      btnKensaku_->setEnabled(!busy);
      btnShogo_->setEnabled(!busy);
    });
}

TfrmShushiKanri::~TfrmShushiKanri() {
  if (services_.jobs != nullptr)
    services_.jobs->Unsubscribe(busy_subscription_);
}

// Returns true when the work ran directly, otherwise whatever the jobs service reports. Every
// caller skips its follow-up steps on false.
bool TfrmShushiKanri::RunFiling(const char* name, const std::function<void()>& work) {
  // On the window thread without pausing for events: nothing else starts until it has ended.
  if (services_.jobs == nullptr) {
    work();
    return true;
  }
  return services_.jobs->Run(name, work);
}

void TfrmShushiKanri::BuildSearchArea(QWidget* area) {
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  auto* date_label = new QLabel(QStringLiteral("レース日付："), area);
  row->addWidget(date_label);
  // Indexes 0–2 are the first date and 3–5 the end of the range; i % 3 picks year, month or day.
  const char* const names[] = {"edtYY1", "edtMM1", "edtDD1", "edtYY2", "edtMM2", "edtDD2"};
  const char* const units[] = {"年", "月", "日"};
  // One validator is shared by all six fields and admits only digits and asterisks;
  // HistoryPeriodOf does the real parsing.
  auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9*]*")), area);
  for (int i = 0; i < 6; ++i) {
    // The "～" label goes in front of the fourth field, between the two dates.
    if (i == 3) {
      lblKara_ = new QLabel(QStringLiteral("～"), area);
      row->addWidget(lblKara_);
    }
    auto* edit = new QLineEdit(area);
    edit->setObjectName(QString::fromLatin1(names[i]));
    const QString unit = QString::fromUtf8(units[i % 3]);
    edit->setAccessibleName(i < 3 ? unit : unit + QStringLiteral("（範囲の終わり）"));
    edit->setMaxLength(i % 3 == 0 ? 4 : 2);
    // A year field is twice the width of "0000" plus 16 px; a month or day field is once that
    // width plus 16.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) * (i % 3 == 0 ? 2 : 1) +
                        16);
    edit->setValidator(validator);
    // Enter in a date field searches, as the default button of a dialog would.
    connect(edit, &QLineEdit::returnPressed, this, &TfrmShushiKanri::btnKensakuClick);
    // This order must match HistoryDateField from kYear1 onward, because PeriodOfFields focuses a
    // field by that offset.
    date_edits_[i] = edit;
    row->addWidget(edit);
    auto* unit_label = new QLabel(unit, area);
    unit_label->setObjectName(QStringLiteral("lblUnit%1").arg(i));
    row->addWidget(unit_label);
  }
  date_label->setBuddy(edtYY1());
  chkKaisaiYMDRange_ = MakeCheckBox(QStringLiteral("範囲指定"), QStringLiteral("chkKaisaiYMDRange"), area);
  // Inserted in front of "～", so the checkbox sits right after the first date's day label.
  row->insertWidget(row->indexOf(lblKara_), chkKaisaiYMDRange_);
  connect(chkKaisaiYMDRange_, &QCheckBox::toggled, this, &TfrmShushiKanri::chkKaisaiYMDRangeClick);

  auto* method_box = new QGroupBox(area);
  method_box->setObjectName(QStringLiteral("rgrKensakuHoho"));
  method_box->setAccessibleName(QStringLiteral("検索方法"));
  auto* method_layout = new QHBoxLayout(method_box);
  method_layout->setContentsMargins(6, 2, 6, 2);
  rgrKensakuHoho_ = new QButtonGroup(this);
  // Id 0 searches by date only and id 1 also applies the detail conditions; both
  // rgrKensakuHohoClick and filter.detail test for id 1.
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(i == 0 ? QStringLiteral("日付") : QStringLiteral("詳細"), method_box);
    radio->setObjectName(QStringLiteral("rgrKensakuHoho%1").arg(i));
    rgrKensakuHoho_->addButton(radio, i);
    method_layout->addWidget(radio);
  }
  rgrKensakuHoho(0)->setChecked(true);
  connect(rgrKensakuHoho_, &QButtonGroup::idClicked, this, &TfrmShushiKanri::rgrKensakuHohoClick);
  row->addSpacing(12);
  row->addWidget(method_box);
  btnKensaku_ = MakeButton(QStringLiteral("検索"), QStringLiteral("btnKensaku"), area);
  // Enter anywhere in the window that is not taken by another widget presses 検索.
  btnKensaku_->setDefault(true);
  btnKensaku_->setAutoDefault(true);
  connect(btnKensaku_, &QPushButton::clicked, this, &TfrmShushiKanri::btnKensakuClick);
  row->addWidget(btnKensaku_);
  row->addStretch();
  layout->addLayout(row);

  grpShosai_ = new QGroupBox(QStringLiteral("詳細検索条件"), area);
  grpShosai_->setObjectName(QStringLiteral("grpShosai"));
  auto* conditions = new QGridLayout(grpShosai_);
  auto* area_label = new QLabel(QStringLiteral("投票場所："), grpShosai_);
  cboTohyoArea_ = new QComboBox(grpShosai_);
  cboTohyoArea_->setObjectName(QStringLiteral("cboTohyoArea"));
  cboTohyoArea_->setAccessibleName(QStringLiteral("投票場所"));
  // The empty first item means no area is chosen; its text is still passed to HistoryCourses and
  // to the filter.
  cboTohyoArea_->addItems({QString(), QStringLiteral("中央"), QStringLiteral("地方")});
  area_label->setBuddy(cboTohyoArea_);
  auto* course_label = new QLabel(QStringLiteral("場名："), grpShosai_);
  cboJomei_ = new QComboBox(grpShosai_);
  cboJomei_->setObjectName(QStringLiteral("cboJomei"));
  cboJomei_->setAccessibleName(QStringLiteral("場名"));
  for (QComboBox* combo : {cboTohyoArea_, cboJomei_}) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(combo == cboJomei_ ? 5 : 3);
  }
  course_label->setBuddy(cboJomei_);
  connect(cboTohyoArea_, &QComboBox::currentIndexChanged, this, &TfrmShushiKanri::cboTohyoAreaChange);
  conditions->addWidget(area_label, 0, 0);
  conditions->addWidget(cboTohyoArea_, 0, 1);
  conditions->addWidget(course_label, 1, 0);
  conditions->addWidget(cboJomei_, 1, 1);

  auto* bet_types = new QGroupBox(QStringLiteral("賭式"), grpShosai_);
  bet_types->setObjectName(QStringLiteral("rgrKakeshiki"));
  auto* bet_layout = new QGridLayout(bet_types);
  bet_layout->setContentsMargins(6, 2, 6, 2);
  rgrKakeshiki_ = new QButtonGroup(this);
  // Nine buttons are laid out in rows of five: i / 5 gives the row and i % 5 the column. For
  // example, i = 7 (馬単) lands in row 1, column 2.
  for (int i = 0; i < 9; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf8(kBetTypeCaptions[i]), bet_types);
    radio->setObjectName(QStringLiteral("rgrKakeshiki%1").arg(i));
    rgrKakeshiki_->addButton(radio, i);
    bet_layout->addWidget(radio, i / 5, i % 5);
  }
  rgrKakeshiki(0)->setChecked(true);
  // The bet-type box spans both condition rows, to the right of the two combo boxes.
  conditions->addWidget(bet_types, 0, 2, 2, 1);
  conditions->setColumnStretch(3, 1);
  layout->addWidget(grpShosai_);
}

QRadioButton* TfrmShushiKanri::rgrKensakuHoho(int index) const {
  // Null if no button has that id.
  return qobject_cast<QRadioButton*>(rgrKensakuHoho_->button(index));
}

QRadioButton* TfrmShushiKanri::rgrKakeshiki(int index) const {
  return qobject_cast<QRadioButton*>(rgrKakeshiki_->button(index));
}

void TfrmShushiKanri::RestoreSettings() {
  const TConfig& config = services_.config;
  // A stored size of zero or less falls back to 1000 × 680. The size is set before maximising, so
  // the normal size survives when the user restores the window.
  resize(config.FormShushiKanriWidth > 0 ? config.FormShushiKanriWidth : 1000,
         config.FormShushiKanriHeight > 0 ? config.FormShushiKanriHeight : 680);
  if (config.ChildFormMaximize)
    setWindowState(windowState() | Qt::WindowMaximized);
  for (size_t i = 0; i < std::size(kDetailWidths); ++i)
    grdDetail_->setColumnWidth(TShushiDetailModel::kTime + static_cast<int>(i), config.*kDetailWidths[i]);
}

void TfrmShushiKanri::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Sizing happens only on the first show; later shows keep the user's pane sizes.
  if (panes_sized_)
    return;
  // The race pane gets its stored height out of the splitter's own, which is known once laid out; of
  // the rest the curve gets half, at least its least height, the tickets what remains. Sizes that add
  // up to the splitter's are kept as given, so the stored height comes back unchanged.
  panes_sized_ = true;
  // Forces the layout now so the splitter's height is real rather than its unlaid size.
  layout()->activate();
  const int race_height = std::max(60, services_.config.ShushiKanriRaceHeight);
  // For example, with a 600 px splitter, a 200 px race pane and 5 px handles: rest = max(280, 390)
  // = 390, the curve gets max(140, 195) = 195, and the tickets get 195. The total of 590 is the
  // splitter minus its two handles.
  const int rest = std::max(2 * chart_view_->minimumHeight(),
                            splitter_->height() - race_height - 2 * splitter_->handleWidth());
  const int curve = std::max(chart_view_->minimumHeight(), rest / 2);
  splitter_->setSizes({race_height, rest - curve, curve});
}

void TfrmShushiKanri::closeEvent(QCloseEvent* event) {
  TConfig& config = services_.config;
  // The size is stored only while not maximised, so the normal size is what comes back.
  config.ChildFormMaximize = isMaximized();
  if (!isMaximized()) {
    config.FormShushiKanriWidth = width();
    config.FormShushiKanriHeight = height();
  }
  for (size_t i = 0; i < std::size(kDetailWidths); ++i)
    config.*kDetailWidths[i] = static_cast<int16_t>(
        std::min(grdDetail_->columnWidth(TShushiDetailModel::kTime + static_cast<int>(i)), 32767));
  // Without a first show the splitter was never sized, so the stored height is kept. value() also
  // falls back to it if there are no sizes.
  if (panes_sized_)
    config.ShushiKanriRaceHeight = splitter_->sizes().value(0, config.ShushiKanriRaceHeight);
  services_.log.AddInfo(kPlace, "終了");
  QWidget::closeEvent(event);
}

void TfrmShushiKanri::chkKaisaiYMDRangeClick() {
  const bool range = chkKaisaiYMDRange_->isChecked();
  lblKara_->setVisible(range);
  // Hides the range-end fields and their unit labels, which are found by the object names lblUnit3
  // to lblUnit5.
  for (int i = 3; i < 6; ++i) {
    date_edits_[i]->setVisible(range);
    if (auto* unit = findChild<QLabel*>(QStringLiteral("lblUnit%1").arg(i)))
      unit->setVisible(range);
  }
}

void TfrmShushiKanri::rgrKensakuHohoClick() {
  grpShosai_->setVisible(rgrKensakuHoho_->checkedId() == 1);
}

void TfrmShushiKanri::cboTohyoAreaChange() {
  // The first item has data 0, which the search filter takes as any course. The list is rebuilt
  // for each area, so a course from another area cannot remain selected.
  cboJomei_->clear();
  cboJomei_->addItem(QString(), 0);
  for (int course : HistoryCourses(FromQt(cboTohyoArea_->currentText())))
    cboJomei_->addItem(ToQt(CourseName(course)), course);
  cboJomei_->setCurrentIndex(0);
}

void TfrmShushiKanri::ClearResults() {
  race_model_.SetRows({});
  detail_model_.SetRows({});
  gokei_model_.SetRows({});
  chart_view_->ShowRunning({});
  // CSV stays disabled until a search succeeds again.
  btnCsv_->setEnabled(false);
}

std::optional<HistoryPeriod> TfrmShushiKanri::PeriodOfFields() {
  const HistoryDateFields first{FromQt(edtYY1()->text()), FromQt(edtMM1()->text()), FromQt(edtDD1()->text())};
  const HistoryDateFields second{FromQt(edtYY2()->text()), FromQt(edtMM2()->text()),
                                 FromQt(edtDD2()->text())};
  HistoryDateField focus = HistoryDateField::kNone;
  auto period = HistoryPeriodOf(first, chkKaisaiYMDRange_->isChecked(), second, services_.dialogs, focus);
  // On a rejected date, HistoryPeriodOf names the field at fault. The offset from kYear1 indexes
  // date_edits_; for example, the range-end month maps to index 4.
  if (!period && focus != HistoryDateField::kNone)
    date_edits_[static_cast<int>(focus) - static_cast<int>(HistoryDateField::kYear1)]->setFocus();
  return period;
}

void TfrmShushiKanri::btnShogoClick() {
  services_.log.AddInfo(kPlace, "「照合」ボタン");
  // Checks run in order: the dates first, then whether a betting service exists, and only then the
  // reconciliation job.
  const auto period = PeriodOfFields();
  if (!period)
    return;
  if (!record_) {
    services_.dialogs.Show(DialogKind::kWarning, kNoBettingService, DialogButtons::kOk);
    return;
  }
  ReconcileReport report;
  int code = 0;
  if (!RunFiling("照合", [&] {
        code = Reconcile(services_.home, services_.fs, services_.log, *record_, *period, report);
      }))
    return;
  // A nonzero code means the service's record could not be read, and no report is shown.
  if (code != 0) {
    services_.dialogs.Show(DialogKind::kError, "投票サービスの購入記録を読めません", DialogButtons::kOk);
    return;
  }
  // A report that agrees is shown as information; any difference is shown as a warning with the
  // same table.
  services_.dialogs.Show(report.agrees() ? DialogKind::kInformation : DialogKind::kWarning,
                         ReconcileTable(report), DialogButtons::kOk);
}

void TfrmShushiKanri::btnKensakuClick() {
  // Cleared first, so bad dates, a job that does not run, or an empty result all leave the grids
  // empty.
  ClearResults();
  const auto period = PeriodOfFields();
  if (!period)
    return;
  HistoryFilter filter;
  filter.detail = rgrKensakuHoho_->checkedId() == 1;
  filter.area = FromQt(cboTohyoArea_->currentText());
  filter.course = cboJomei_->currentData().toInt();
  // checkedId() is -1 when no button is checked, which is mapped to 0 (every bet type).
  filter.bet_type = std::max(0, rgrKakeshiki_->checkedId());
  bool found = false;
  if (!RunFiling("投票履歴検索", [&] { found = history_.Search(*period, filter); }))
    return;
  // Refreshed after every search that ran, whether or not it found anything.
  ShowUnfiled();
  if (!found)
    return;
  race_model_.SetRows(history_.races());
  gokei_model_.SetRows({history_.totals()});
  ShowCurve();
  btnCsv_->setEnabled(true);
  // The explicit call loads the tickets even when selecting row 0 does not change the current row,
  // so no signal fires.
  grdRace_->selectRow(0);
  grdRaceClick(0);
}

void TfrmShushiKanri::grdRaceClick(int row) {
  const auto& races = race_model_.rows();
  // A negative row, such as the one left after the model is cleared, empties the tickets.
  if (row < 0 || static_cast<size_t>(row) >= races.size()) {
    detail_model_.SetRows({});
    return;
  }
  detail_model_.SetRows(history_.TicketsOf(races[static_cast<size_t>(row)]));
  // New tickets count as ascending, so the first click on the 買い目 header sorts them descending.
  kaime_order_ = Qt::AscendingOrder;
}

void TfrmShushiKanri::grdDetailHeaderClick(int section) {
  if (section != TShushiDetailModel::kKaime)
    return;
  // Each click flips the order, so clicks alternate between descending and ascending.
  kaime_order_ = kaime_order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  detail_model_.sort(section, kaime_order_);
}

// Lines the filing could not place wait in a kept file; the user should know they are not counted.
void TfrmShushiKanri::ShowUnfiled() {
  // Waiting lines are not included in the search results or totals, so the label states both the
  // count and the file that holds them.
  const size_t waiting = history_.unfiled_lines();
  lblUnfiled_->setText(
      QStringLiteral("未整理の投票ログ行: %1 行 (TohyoLog/%2、履歴に含まれていません)")
          .arg(waiting)
          .arg(QString::fromUtf8(kUnfiledName.data(), static_cast<qsizetype>(kUnfiledName.size()))));
  lblUnfiled_->setVisible(waiting > 0);
}

void TfrmShushiKanri::ShowCurve() {
  std::vector<int64_t> running;
  // Keeps only the running total of each point, in race order, for the chart.
  for (const ProfitPoint& point : RunningProfit(history_.races()))
    running.push_back(point.running);
  chart_view_->ShowRunning(running);
}

void TfrmShushiKanri::btnCsvClick() {
  // Guarded even though the button is disabled, because the slot can also be called directly.
  if (race_model_.rows().empty())
    return;
  // Suggests 投票履歴.csv under the home folder. The writer writes the current search results held by
  // the history, not the grids' contents.
  ExportCsv(this,
            CsvExport{services_.home, "投票履歴.csv", std::string(kPlace), services_.fs, services_.log,
                      services_.dialogs, services_.choose_csv_path},
            [this](IFileSystem& fs, const std::string& path) { return WriteHistoryCsv(fs, path, history_); });
}

}  // namespace turfline
