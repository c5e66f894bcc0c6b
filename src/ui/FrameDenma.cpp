/*
 * Shows one race's entry card beside its bet navigator and routes every card edit through to the
 * navigator. The constructor builds only the widgets: a splitter with the card column (header,
 * grid, notices, odds chart, controls, payouts) on the left and an empty navigator pane on the
 * right. Start must run before a race is shown: it creates the card, the grid's model, the
 * navigator and the odds history, and connects them. Showing a race runs as BeginShow, then the
 * Redraw pass, then EndShow. Each handler changes the card's selection and then calls
 * RunNavigator, which regenerates the combinations, refreshes the navigator and redistributes the
 * stake silently when a distribution mode is chosen.
 */
#include "ui/FrameDenma.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/Config.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"
#include "race/OddsHistory.h"
#include "ui/DayDashboard.h"
#include "ui/DeadlineLabel.h"
#include "ui/DenmaControls.h"
#include "ui/DenmaModel.h"
#include "ui/FrameBakenNavi.h"
#include "ui/FrameRaceHeader.h"
#include "ui/FrameSeiseki.h"
#include "ui/OddsChart.h"
#include "ui/QtUserDialogs.h"
#include "ui/StakePanel.h"

namespace turfline {
namespace {

// Base pixel widths at normal scale; ApplyLayout passes each through ScaledSize for the large
// display.
constexpr int kSelectionWidth = 26;  // a shown selection column
constexpr int kFrameWidth = 18;
constexpr int kHorseWidth = 22;

}  // namespace

// Only widgets and their layout are made here; card_, model_ and navi_ stay null until Start,
// which is why most handlers return early without a card.
TfraDenma::TfraDenma(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraDenma"));
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  // The card and the navigator share the width the user gives them; the card takes what a larger window
  // adds, and neither goes below what shows its controls whole.
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splDenmaNavi"));
  // Panes cannot be dragged shut, so neither the card nor the navigator can vanish from the
  // splitter.
  splitter->setChildrenCollapsible(false);
  root->addWidget(splitter);
  auto* card_area = new QWidget(splitter);
  auto* layout = new QVBoxLayout(card_area);
  layout->setContentsMargins(0, 0, 0, 0);
  header_ = new TfraRaceHeader(card_area);
  layout->addWidget(header_);
  grdDenmaMain_ = new QTableView(card_area);
  grdDenmaMain_->setObjectName(QStringLiteral("grdDenmaMain"));
  grdDenmaMain_->setAccessibleName(QStringLiteral("出馬表"));
  grdDenmaMain_->verticalHeader()->hide();
  grdDenmaMain_->horizontalHeader()->setSectionsClickable(true);
  grdDenmaMain_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grdDenmaMain_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grdDenmaMain_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdDenmaMain_->setSelectionBehavior(QAbstractItemView::SelectItems);
  // Edits start on a click into an already selected cell or on the edit key, so a single click on
  // a horse number stays a tick (grdDenmaMainClickCell) rather than opening an editor.
  grdDenmaMain_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  grdDenmaMain_->setItemDelegate(new DenmaDelegate(grdDenmaMain_));
  LeaveGridByTab(*grdDenmaMain_);
  // The grids keep the card's pixel widths: texts are clipped, not elided, and cells have no padding.
  grdDenmaMain_->setTextElideMode(Qt::ElideNone);
  grdDenmaMain_->setWordWrap(false);
  // The style sheet is set on the frame, so it cascades to every table inside it, the navigator's
  // and the payout grids included.
  setStyleSheet(QStringLiteral("QTableView::item { padding: 0px 1px; }"));
  // The grid takes most of the height the chart leaves.
  layout->addWidget(grdDenmaMain_, 3);
  auto* notices = new QHBoxLayout;
  lblTQVNotice1_ = new QLabel(card_area);
  lblTQVNotice1_->setObjectName(QStringLiteral("lblTQVNotice1"));
  lblTQVNotice2_ = new QLabel(card_area);
  lblTQVNotice2_->setObjectName(QStringLiteral("lblTQVNotice2"));
  notices->addWidget(lblTQVNotice1_);
  notices->addWidget(lblTQVNotice2_);
  notices->addStretch();
  lblOddsTime_ = new QLabel(card_area);
  lblOddsTime_->setObjectName(QStringLiteral("lblOddsTime"));
  // Hidden until ShowOddsTime has a time to show.
  lblOddsTime_->hide();
  notices->addWidget(lblOddsTime_);
  layout->addLayout(notices);
  odds_chart_ = new TOddsChart(card_area);
  odds_chart_->setObjectName(QStringLiteral("chtOdds"));
  odds_chart_->setMaximumHeight(200);
  // The chart stays hidden until odds history is shown for a race, and it can never take more than
  // 200 pixels.
  odds_chart_->hide();
  layout->addWidget(odds_chart_, 1);
  controls_ = new TDenmaControls(card_area);
  layout->addWidget(controls_);
  // Connected right after the controls exist, before any race can fire their signals.
  ConnectControls();
  seiseki_ = new TfraSeiseki(card_area);
  layout->addWidget(seiseki_);
  splitter->addWidget(card_area);

  // Left empty here; Start adds the navigator, since the navigator needs the services that only
  // Start receives.
  navi_area_ = new QWidget(splitter);
  navi_area_->setObjectName(QStringLiteral("pnlBakenNavi"));
  auto* navi_layout = new QVBoxLayout(navi_area_);
  navi_layout->setContentsMargins(0, 0, 0, 0);
  splitter->addWidget(navi_area_);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);

  // Keys for the header clicks, which the mouse alone reaches: Ctrl+1 to Ctrl+3 toggle the shown
  // selection columns from the left; the header's context menu lists them. Space on a horse number
  // toggles its runner (eventFilter).
  QHeaderView* grid_header = grdDenmaMain_->horizontalHeader();
  grid_header->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (size_t nth = 0; nth < actSelectionColumn_.size(); ++nth) {
    auto* action = new QAction(this);
    action->setObjectName(QStringLiteral("actSelectionColumn%1").arg(nth + 1));
    // The shortcut key is counted up from Key_1: nth 0 gives Ctrl+1, nth 2 gives Ctrl+3.
    action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(nth))));
    // Stays hidden until UpdateColumnKeys finds a shown column for this slot; the shortcut is
    // still attached to the frame via addAction.
    action->setVisible(false);
    connect(action, &QAction::triggered, this, [this, nth] { SelectionColumnKey(static_cast<int>(nth)); });
    addAction(action);
    grid_header->addAction(action);
    actSelectionColumn_[nth] = action;
  }
  // Watches key presses so that Space reaches eventFilter before the table's own handling.
  grdDenmaMain_->installEventFilter(this);
  connect(grdDenmaMain_, &QTableView::clicked, this, &TfraDenma::grdDenmaMainClickCell);
  connect(grdDenmaMain_, &QTableView::doubleClicked, this, &TfraDenma::grdDenmaMainDblClick);
  connect(grdDenmaMain_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &TfraDenma::grdDenmaMainHeaderClick);
  connect(header_->imgCourse(), &HoverLabel::Entered, this, &TfraDenma::ShowCourseWindow);
  connect(header_->imgCourse(), &HoverLabel::Left, this, &TfraDenma::HideCourseWindow);
  // The frame starts hidden and appears only when ShowRace has a race to show.
  hide();
}

TfraDenma::~TfraDenma() {
  // Hidden while the card still lives: hiding a shown window makes its grids ask the models once more,
  // which QWidget's destructor would do after the card is gone.
  hide();
}

// Each control forwards to a handler of the same name; editingFinished on the two odds edits
// carries which edit fired so the check can clear and refocus that one.
void TfraDenma::ConnectControls() {
  const TDenmaControls& c = *controls_;
  connect(c.cboKakeshiki, &QComboBox::activated, this, &TfraDenma::cboKakeshikiChange);
  connect(c.cboHoshiki, &QComboBox::activated, this, &TfraDenma::cboHoshikiChange);
  connect(c.chkMulti, &QCheckBox::clicked, this, &TfraDenma::chkMultiClick);
  connect(c.chkZorome, &QCheckBox::clicked, this, &TfraDenma::chkZoromeClick);
  connect(c.rgrHenkan, &QButtonGroup::idClicked, this, &TfraDenma::RadioKakeshikiHenkanClick);
  connect(c.chkNagashiMatome, &QCheckBox::clicked, this, &TfraDenma::chkNagashiMatomeClick);
  connect(c.chkUseAlwaysTQVToShirushi, &QCheckBox::clicked, this, &TfraDenma::chkUseAlwaysTQVToShirushiClick);
  connect(c.chkGetBataijuOdds, &QCheckBox::clicked, this, &TfraDenma::chkGetBataijuOddsClick);
  connect(c.rgrOddsKubun, &QButtonGroup::idClicked, this, &TfraDenma::rgrOddsKubunClick);
  connect(c.chkOddsRange, &QCheckBox::clicked, this, &TfraDenma::chkOddsRangeClick);
  for (QLineEdit* edit : {c.edtOdds1, c.edtOdds2})
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { edtOddsExit(edit); });
  connect(c.btnKaimeChushutsu, &QPushButton::clicked, this, &TfraDenma::btnKaimeChushutsuClick);
  connect(c.radHaibunKinto, &QRadioButton::clicked, this, &TfraDenma::radHaibunClick);
  connect(c.radHaibunHaraimodoshi, &QRadioButton::clicked, this, &TfraDenma::radHaibunClick);
  connect(c.pnlStake->radHaibunMokuhyo, &QRadioButton::clicked, this, &TfraDenma::radHaibunClick);
  connect(c.pnlStake->radHaibunKelly, &QRadioButton::clicked, this, &TfraDenma::radHaibunClick);
  connect(c.pnlStake->btnKoteiKaijo, &QPushButton::clicked, this, &TfraDenma::btnKoteiKaijoClick);
  connect(c.btnHaibun, &QPushButton::clicked, this, &TfraDenma::btnHaibunClick);
}

// ---- Start

void TfraDenma::Start(DenmaServices services) {
  // Kept in an optional so that handlers can test for Start having run; the card and navigator
  // borrow its members, so it must outlive both.
  services_.emplace(std::move(services));
  DenmaServices& s = *services_;
  card_ =
      std::make_unique<TDenmaCard>(DenmaCardServices{s.reader, s.config, s.log, s.dialogs, s.fs, s.clock});
  if (s.index_values != nullptr)
    card_->UseIndexValues(*s.index_values);
  // Only a DisplayOddsKubun of 1 selects odds mode 1; any other stored value falls back to 0.
  card_->SetOddsMode(s.config.DisplayOddsKubun == 1 ? 1 : 0);
  silks_ = std::make_unique<TSilksPictures>(s.fs, s.config.program_folder());
  navi_ = new TfraBakenNavi(NaviServices{s.config, s.log, s.dialogs, s.clock, s.jobs}, navi_area_);
  navi_area_->layout()->addWidget(navi_);
  navi_->Start();
  navi_->SetMergeTickets(s.config.NagashiMatome);
  // Must exist before the value inputs below, because the navigator asks that lambda at each
  // Refresh and it hands out this pointer.
  odds_history_ = std::make_unique<TOddsHistory>(s.fs, s.reader.DataPath(""));
  // Read lazily, so a changed odds mode or changed marks reach the navigator at its next Refresh
  // without being pushed.
  navi_->SetValueInputs([this] {
    return NaviValueInputs{card_->odds_mode(), &card_->marks(), odds_history_.get()};
  });
  connect(navi_, &TfraBakenNavi::oddsRefetchRequested, this, &TfraDenma::NaviOddsRefetch);
  connect(navi_, &TfraBakenNavi::fixedReleased, this, &TfraDenma::FixedReleased);
  // The focus runs down the card (grid, controls, payouts) and on into the navigator in its own order.
  std::vector<QWidget*> order{grdDenmaMain_};
  for (QWidget* widget : controls_->TabOrder())
    order.push_back(widget);
  order.push_back(seiseki_->grdHaito());
  for (QWidget* widget : TabOrderWithin(*navi_))
    order.push_back(widget);
  // The chain is built once here, after the navigator exists, so its widgets can join the card's
  // order.
  ChainTabOrder(order);
  deadline_ = new TDeadlineLabel(s.clock, header_);
  header_->SetDeadlineLabel(deadline_);
  ticket_flags_ = new TTicketFlagLabel(header_);
  header_->SetDeadlineLabel(ticket_flags_);
  // The model needs the card, so it is made only after card_ and is bound to this frame's
  // lifetime.
  model_ = new DenmaModel(*card_, this);
  grdDenmaMain_->setModel(model_);
  // Every change of ticks in the grid rebuilds the navigator's rows.
  connect(model_, &DenmaModel::SelectionChanged, this, &TfraDenma::RunNavigator);
  connect(model_, &DenmaModel::MarksEdited, this, [this] {
    card_->set_marks_changed();
    // Marks may be the source of the probabilities.
    if (services_->config.ValueColumns) {
      // Both the card's value columns and the navigator's are recomputed, and only while the value
      // columns are turned on.
      model_->ValuesChanged();
      navi_->RefreshValues();
    }
  });

  const TConfig& config = s.config;
  controls_->ShowSettings(config, card_->odds_mode());
  // Sizes the grid for the current window now that card_ exists; before Start ApplyLayout does
  // nothing.
  ApplyLayout();
}

void TfraDenma::SetVoteDesk(TVoteDesk* desk) {
  // A desk given before Start is dropped, since no navigator exists yet to hold it.
  if (navi_ != nullptr)
    navi_->SetVoteDesk(desk);
}

void TfraDenma::Close() {
  // Nothing to save or stop when Start never ran.
  if (!card_)
    return;
  card_->SaveMarks();
  deadline_->StopCountdown();
  navi_->End();
}
// ---- Showing a race

void TfraDenma::ShowRace(const std::optional<DenmaRaceKey>& race, int race_index) {
  // No card yet or no race: the marks of the race shown are saved and the navigator and countdown
  // stopped before the frame hides.
  if (!card_ || !race) {
    SaveMarks();
    if (card_) {
      navi_->Clear();
      deadline_->StopCountdown();
    }
    hide();
    return;
  }
  // Stored first so that the navigator refreshes the card triggers while showing the race carry
  // the new index.
  race_index_ = race_index;
  show();
  card_->ShowRace(*race, *this);
  // A race with no registered runners and a blank data category is loaded but not shown.
  if (card_->race().header.registered == 0 && card_->race().header.data_category == ' ')
    hide();
}

void TfraDenma::SetRaceIndex(int race_index) {
  race_index_ = race_index;
  // The frame's index and the navigator's are kept equal; the navigator only exists after Start.
  if (navi_ != nullptr)
    navi_->SetRaceIndex(race_index);
}

void TfraDenma::SaveMarks() {
  if (card_)
    card_->SaveMarks();
}

// Paired with EndShow: fetches, bet type and method are blocked and the grid hidden while a race
// is being loaded, and the old course picture is cleared.
void TfraDenma::BeginShow() {
  services_->dialogs.SetBusyCursor(true);
  emit FetchesEnabled(false);
  grdDenmaMain_->hide();
  controls_->cboKakeshiki->setEnabled(false);
  controls_->cboHoshiki->setEnabled(false);
  header_->SetCourseThumbnail({});
  HideCourseWindow();
}

void TfraDenma::ShowRace() {
  Redraw();
  ShowOddsHistory();
}

void TfraDenma::Redraw() {
  if (!card_)
    return;
  const TRace& race = card_->race();
  HeaderTexts texts;
  race.ComposeHeaderTexts(texts);
  const auto& line = card_->index_line();
  header_->ShowHeader(texts, line ? ToQt(line->PercentText()) : QString());
  std::array<FrameColors, 9> colors{};
  // Indexed by frame number from 1, so slot 0 of the colour array stays default.
  for (int frame = 1; frame <= kRaceFrames; ++frame)
    colors[static_cast<size_t>(frame)] = FrameColorsOf(services_->config, frame);
  const IndexLineState state = card_->index_state();
  model_->Refresh(SilksPictures(), colors, IndexValueColor(state));
  ApplySpans();
  // The index notices depend on the race date, the clock and the index state; a label with empty
  // text is hidden instead of left blank.
  const auto notices = IndexNoticeTexts(race.header.date, services_->clock.Now(), state);
  for (auto [label, text] : {std::pair{lblTQVNotice1_, notices[0]}, std::pair{lblTQVNotice2_, notices[1]}}) {
    label->setText(ToQt(text));
    label->setVisible(!text.empty());
  }
  ShowOddsTime();
  // The card's payout panel and the navigator's winning painting are updated together; without
  // results the navigator gets null and clears its painting.
  ShowPayouts(card_->HasResults());
  // A scratch or jockey change over the user's tickets is marked on the card and in the navigator.
  const std::vector<RunnerChange> flags =
      TicketFlagsOf(race, services_->fs, services_->reader.program_folder());
  ticket_flags_->ShowFlags(flags);
  navi_->ShowTicketFlags(flags);
  // Redrawn contents can change what the layout shows, so it runs again last.
  ApplyLayout();
}

std::vector<QPixmap> TfraDenma::SilksPictures() {
  const TRace& race = card_->race();
  // Without a picture source provider both the silks and the course pictures use empty sources.
  const PictureSources sources = services_->pictures ? services_->pictures(race) : PictureSources{};
  silks_->Begin(sources);
  std::vector<QPixmap> pictures;
  // Runners are read from index 1 up to the registered count, capped at kRaceHorses; the picture
  // for horse 1 lands at position 0.
  for (int horse = 1; horse <= std::min<int>(race.header.registered, kRaceHorses); ++horse) {
    // Picture names are made from the Shift-JIS text of the description.
    const std::string path = silks_->PicturePath(Utf8ToCp932(race.runners[static_cast<size_t>(horse)].silks),
                                                 race.IsLocal(), sources);
    // A runner with no picture path gets a null pixmap, so the model still gets exactly one entry
    // per horse.
    pictures.push_back(path.empty() ? QPixmap() : Picture(path));
  }
  return pictures;
}

// Pixmaps are cached by path: ten runners sharing one silks file load it once; a file that fails
// to load is cached too, as a null pixmap.
QPixmap TfraDenma::Picture(const std::string& path) {
  auto found = pictures_.find(path);
  if (found == pictures_.end())
    found = pictures_.emplace(path, QPixmap(QString::fromStdString(path))).first;
  return found->second;
}

void TfraDenma::ApplySpans() {
  // Spans stay on the table until cleared, so the old race's must go before the new race's frames
  // are spanned.
  grdDenmaMain_->clearSpans();
  for (const FrameSpan& span : FrameSpans(card_->race())) {
    // A frame holding a single horse needs no span.
    if (span.rows < 2)
      continue;
    for (int column :
         {DenmaModel::kColFrameCheck, DenmaModel::kColFrame, DenmaModel::kColFrame1, DenmaModel::kColFrame2})
      grdDenmaMain_->setSpan(span.first_row, column, span.rows, 1);
  }
}

void TfraDenma::ShowBetType() {
  // Indexed by bet type constant from kTansho to kSanrentan; any slot outside that range stays
  // false.
  std::array<bool, 9> on_sale{};
  for (int type = kTansho; type <= kSanrentan; ++type)
    on_sale[static_cast<size_t>(type)] = card_->race().IsBetTypeOnSale(type);
  controls_->ShowBetTypes(on_sale, card_->selection().bet_type());
  controls_->FillMethods(card_->selection());
  // ShowChoices comes after the method list is filled, since the choices shown depend on the
  // method.
  ShowChoices();
}

void TfraDenma::ShowChoices() {
  controls_->ShowChoices(card_->selection());
  UpdateColumnKeys();
  model_->TicksChanged();
  ApplyLayout();
}

void TfraDenma::UpdateColumnKeys() {
  const SelectionLayout& layout = card_->selection().layout();
  for (size_t nth = 0; nth < actSelectionColumn_.size(); ++nth) {
    // A negative column means the layout has no nth shown selection column, so that key and menu
    // entry disappear.
    const int column = layout.ShownColumn(static_cast<int>(nth));
    QAction* action = actSelectionColumn_[nth];
    action->setVisible(column >= 0);
    action->setText(
        column >= 0
            ? QStringLiteral("「%1」を全て選択／解除").arg(ToQt(layout.captions[static_cast<size_t>(column)]))
            : QString());
  }
}

void TfraDenma::ShowPayouts(bool results) {
  // Runs after the card knows whether it has results; true paints the payout table.
  seiseki_->ShowPayouts(card_->seiseki(), results);
  navi_->ShowResults(results ? &card_->seiseki() : nullptr);
}

void TfraDenma::StartDeadline() {
  const RaceHeader& header = card_->race().header;
  deadline_->StartCountdown(header.date, header.post_time, header.course);
}

void TfraDenma::ShowCourseImage() {
  const TRace& race = card_->race();
  const PictureSources sources = services_->pictures ? services_->pictures(race) : PictureSources{};
  const std::string path =
      CoursePicturePath(services_->fs, services_->config.program_folder(), sources, race.header.course,
                        race.header.distance, race.header.track, race.header.date);
  // No path gives a null pixmap, which leaves the thumbnail empty and keeps the course window from
  // being made or shown.
  course_picture_ = path.empty() ? QPixmap() : QPixmap(QString::fromStdString(path));
  header_->SetCourseThumbnail(course_picture_);
  if (!course_picture_.isNull()) {
    // The course window is made on the first race that has a picture and is then reused.
    if (!course_window_)
      course_window_ = new TfrmCourse(this);
    course_window_->SetPicture(course_picture_);
  }
}

void TfraDenma::ShowCourseWindow() {
  // Hovering an empty thumbnail shows nothing.
  if (course_window_ && !course_picture_.isNull())
    course_window_->ShowBeside(*header_->imgCourse());
}

void TfraDenma::HideCourseWindow() {
  if (course_window_)
    course_window_->hide();
}

// Undoes BeginShow in the same steps, in reverse.
void TfraDenma::EndShow() {
  grdDenmaMain_->show();
  services_->dialogs.SetBusyCursor(false);
  controls_->cboKakeshiki->setEnabled(true);
  controls_->cboHoshiki->setEnabled(true);
  emit FetchesEnabled(true);
}

// ---- Layout

void TfraDenma::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Widths and fonts follow the window size, so every resize lays out again.
  ApplyLayout();
}

void TfraDenma::ApplyLayout() {
  if (!card_)
    return;
  // The normal or large display is chosen from the frame's size on each layout pass, and the
  // header, payouts and navigator follow that choice.
  large_ = IsLargeDisplay(width(), height());
  const SelectionLayout& layout = card_->selection().layout();
  const auto width_of = [&](int column) {
    const int selection = DenmaModel::SelectionColumnOf(column);
    // A selection column gets its fixed width only when the current layout shows it, else 0.
    if (selection >= 0)
      return layout.shown[static_cast<size_t>(selection)] ? kSelectionWidth : 0;
    switch (column) {
      case DenmaModel::kColFrameCheck:
        return 0;  // the frame box is never edited; its colour shows in the number column
      case DenmaModel::kColFrame:
        return kFrameWidth;
      case DenmaModel::kColHorse:
        return kHorseWidth;
      case DenmaModel::kColFairOdds:
      case DenmaModel::kColWinEv:
        // The fair-odds and win-EV columns have width 0 while the value columns are turned off in
        // the settings.
        return services_->config.ValueColumns ? BaseColumnWidth(column, 0) : 0;
      default:
        // Every other column takes its base width; DenmaColBameiWidth is the setting passed along
        // for the column it applies to.
        return BaseColumnWidth(column, services_->config.DenmaColBameiWidth);
    }
  };
  for (int column = 0; column < DenmaModel::kColumnCount; ++column) {
    const int width = ScaledSize(width_of(column), large_);
    // Columns whose scaled width is 0 are hidden, not left as zero-width sections.
    grdDenmaMain_->setColumnHidden(column, width == 0);
    grdDenmaMain_->setColumnWidth(column, width);
  }
  grdDenmaMain_->verticalHeader()->setDefaultSectionSize(ScaledSize(kDenmaRowHeight, large_));
  grdDenmaMain_->horizontalHeader()->setFixedHeight(ScaledSize(kDenmaRowHeight, large_));
  grdDenmaMain_->setIconSize(
      QSize(ScaledSize(kDenmaRowHeight - 2, large_), ScaledSize(kDenmaRowHeight - 2, large_)));
  model_->SetFontPoints(ScaledSize(kDenmaFontPoints, large_));
  // The delegate is the one set in the constructor; it gets the name column's final width, so this
  // must follow the width loop.
  static_cast<DenmaDelegate*>(grdDenmaMain_->itemDelegate())
      ->SetNameLayout(model_->bold_font(), grdDenmaMain_->columnWidth(DenmaModel::kColName));
  controls_->ShowValueCondition(services_->config.ValueColumns);
  header_->SetScale(large_);
  seiseki_->SetScale(large_);
  navi_->SetScale(large_);
}

// ---- Handlers

void TfraDenma::cboKakeshikiChange(int index) {
  // Returns on an index of -1, which the combo can send, and before Start.
  if (!card_ || index < 0)
    return;
  card_->ChangeBetType(controls_->cboKakeshiki->itemData(index).toInt());
  // The method list is refilled because the methods offered depend on the bet type.
  controls_->FillMethods(card_->selection());
  ShowChoices();
  RunNavigator();
}

void TfraDenma::cboHoshikiChange(int index) {
  if (!card_ || index < 0)
    return;
  card_->ChangeMethod(controls_->cboHoshiki->itemData(index).toInt());
  ShowChoices();
  // The navigator never keeps rows that the ticks no longer make.
  RunNavigator();
}

void TfraDenma::chkMultiClick() {
  // After the multi setting changes, ticks that conflict with it are removed before the grid
  // repaints and the navigator rebuilds.
  card_->selection().ClickMulti(controls_->chkMulti->isChecked());
  card_->selection().RemoveConflictingTicks();
  model_->TicksChanged();
  RunNavigator();
}

void TfraDenma::chkZoromeClick() {
  // A refused toggle unchecks the box, so box and selection agree; the navigator is not rebuilt
  // here.
  if (!card_->selection().ClickZorome(controls_->chkZorome->isChecked()))
    controls_->chkZorome->setChecked(false);
  model_->TicksChanged();
}

void TfraDenma::RadioKakeshikiHenkanClick() {
  card_->selection().SetConversion(controls_->rgrHenkan->checkedId());
  RunNavigator();
}

void TfraDenma::grdDenmaMainClickCell(const QModelIndex& index) {
  // Only a click on the horse number column ticks anything; the navigator is rebuilt only when
  // ClickHorseNumber reports a change.
  if (!card_ || !index.isValid() || index.column() != DenmaModel::kColHorse)
    return;
  if (card_->selection().ClickHorseNumber(model_->HorseOfRow(index.row()))) {
    model_->TicksChanged();
    RunNavigator();
  }
}

void TfraDenma::grdDenmaMainDblClick(const QModelIndex& index) {
  // With the local link present a double click edits the cell (the marks column); otherwise nothing.
  if (services_ && services_->config.local_link_present && (model_->flags(index) & Qt::ItemIsEditable))
    grdDenmaMain_->edit(index);
}

void TfraDenma::grdDenmaMainHeaderClick(int column) {
  // Headers that are not selection columns map to a negative number, which ClickSelectionHeader
  // ignores.
  ClickSelectionHeader(DenmaModel::SelectionColumnOf(column));
}

void TfraDenma::SelectionColumnKey(int nth) {
  // The key's slot is turned into the nth shown column; a slot with no shown column gives a
  // negative value and is ignored.
  if (card_)
    ClickSelectionHeader(card_->selection().layout().ShownColumn(nth));
}

void TfraDenma::ClickSelectionHeader(int selection) {
  if (!card_ || selection < 0)
    return;
  if (card_->selection().ClickHeader(selection)) {
    model_->TicksChanged();
    RunNavigator();
  }
}

bool TfraDenma::eventFilter(QObject* watched, QEvent* event) {
  // Space on a horse number does what a click on it does.
  if (watched == grdDenmaMain_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = grdDenmaMain_->currentIndex();
    // Only an unmodified Space, and only on the horse number column; every other key goes on to
    // the table.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
        current.column() == DenmaModel::kColHorse) {
      grdDenmaMainClickCell(current);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfraDenma::RunNavigator() {
  if (!card_)
    return;
  // The combinations are generated before Refresh because the navigator builds its rows from the
  // race's combination list.
  card_->GenerateCombinations();
  navi_->Refresh(card_->race(), race_index_);
  emit CombinationsChanged();
  // A chosen distribution mode spreads the stake over the new rows silently, as the navigator
  // expects after a new combination list.
  if (HaibunModeChosen())
    navi_->Distribute(HaibunChoice(), true);
}

void TfraDenma::chkNagashiMatomeClick() {
  // The setting is written to the config and handed to the navigator at once, so the next vote
  // already uses it.
  services_->config.NagashiMatome = controls_->chkNagashiMatome->isChecked();
  navi_->SetMergeTickets(services_->config.NagashiMatome);
}

void TfraDenma::chkUseAlwaysTQVToShirushiClick() {
  services_->config.TQVUseAlways = controls_->chkUseAlwaysTQVToShirushi->isChecked();
}

void TfraDenma::chkGetBataijuOddsClick() {
  services_->config.DenmaGetBataijuOdds = controls_->chkGetBataijuOdds->isChecked();
}

void TfraDenma::btnTQVToShirushiClick() {
  // Ticks and navigator are refreshed only when the card reports that marks were set from the
  // index values.
  if (card_ && card_->MarksFromIndexValues()) {
    model_->TicksChanged();
    RunNavigator();
  }
}

void TfraDenma::radHaibunClick() {
  controls_->ShowHaibunMode();
  // Changing the distribution mode redistributes silently at once.
  if (navi_ != nullptr)
    navi_->Distribute(HaibunChoice(), true);
}

void TfraDenma::btnKoteiKaijoClick() {
  // -1 releases the typed amounts of every row; the navigator then emits fixedReleased, which ends
  // in FixedReleased.
  if (navi_ != nullptr)
    navi_->ReleaseFixed(-1);
}

void TfraDenma::FixedReleased() {
  // After a release the stake is redistributed only when a distribution mode is chosen.
  if (HaibunModeChosen())
    navi_->Distribute(HaibunChoice(), true);
}

void TfraDenma::btnHaibunClick() {
  NaviFocus focus = NaviFocus::kNone;
  // Any nonzero result (the navigator's -900 or -999) is a refusal, and focus moves to the control
  // the navigator named.
  if (navi_ != nullptr && navi_->Distribute(HaibunChoice(), false, &focus) != 0)
    controls_->FocusRefused(focus);
}

void TfraDenma::btnKaimeChushutsuClick() {
  NaviFocus focus = NaviFocus::kNone;
  // The expected-value text is passed through as typed; an empty edit means no value condition.
  if (navi_ != nullptr && !navi_->Extract(OddsCondition(), &focus, FromQt(controls_->edtKitaichi->text())))
    controls_->FocusRefused(focus);
}

void TfraDenma::edtOddsExit(QLineEdit* edit) {
  // Empty text and whole numbers of 1 or more pass; "0" or "abc" parse below 1 and are warned
  // about, then cleared and refocused.
  if (edit->text().isEmpty() || edit->text().toLongLong() >= 1 || !services_)
    return;
  services_->dialogs.Show(DialogKind::kWarning, "オッズの値が不正です", DialogButtons::kOk);
  edit->clear();
  edit->setFocus();
}

void TfraDenma::chkOddsRangeClick() {
  controls_->ShowOddsRange();
}

// ---- What the navigator reads

TOddsCondition TfraDenma::OddsCondition() const {
  return controls_->OddsCondition();
}

bool TfraDenma::HaibunModeChosen() const {
  return controls_->HaibunModeChosen();
}

DistributionChoice TfraDenma::HaibunChoice() const {
  // Before Start the choice falls back to the default rounding and default Kelly settings.
  return controls_->HaibunChoice(
      services_ ? services_->config.NaviHaibunTekichuRitsuKubun : DistributionChoice{}.rounding,
      services_ ? KellySettings::FromConfig(services_->config) : KellySettings{});
}

QComboBox* TfraDenma::cboKakeshiki() const {
  return controls_->cboKakeshiki;
}

QComboBox* TfraDenma::cboHoshiki() const {
  return controls_->cboHoshiki;
}

QString TfraDenma::HeaderText() const {
  return header_->Text();
}

std::array<QString, 2> TfraDenma::NoticeTexts() const {
  // A hidden notice label gives an empty string even if it still holds an older text.
  return {lblTQVNotice1_->isHidden() ? QString() : lblTQVNotice1_->text(),
          lblTQVNotice2_->isHidden() ? QString() : lblTQVNotice2_->text()};
}

}  // namespace turfline
