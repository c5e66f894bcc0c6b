#include "ui/FrameDenma.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/Config.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"
#include "ui/DeadlineLabel.h"
#include "ui/DenmaModel.h"
#include "ui/FrameBakenNavi.h"
#include "ui/FrameRaceHeader.h"
#include "ui/FrameSeiseki.h"
#include "ui/QtUserDialogs.h"

namespace turfline {
namespace {

constexpr int kSelectionWidth = 26;  // a shown selection column
constexpr int kFrameWidth = 18;
constexpr int kHorseWidth = 22;

QLineEdit* DigitsEdit(const char* name, const QString& accessible, int max_length, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setAccessibleName(accessible);
  edit->setMaxLength(max_length);
  // Only the digits 0 to 9 are taken; any other key is dropped.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  edit->setAlignment(Qt::AlignRight);
  edit->setMaximumWidth(70);
  return edit;
}

QRadioButton* Radio(const QString& caption, const char* name, QWidget* parent) {
  auto* radio = new QRadioButton(caption, parent);
  radio->setObjectName(QString::fromLatin1(name));
  radio->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
  return radio;
}

int64_t NumberOf(const QLineEdit* edit) {
  bool ok = false;
  const qlonglong value = edit->text().toLongLong(&ok);
  return ok ? value : 0;
}

}  // namespace

TfraDenma::TfraDenma(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraDenma"));
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* card_area = new QWidget(this);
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
  grdDenmaMain_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  grdDenmaMain_->setItemDelegate(new DenmaDelegate(grdDenmaMain_));
  // The grids keep the card's pixel widths: texts are clipped, not elided, and cells have no padding.
  grdDenmaMain_->setTextElideMode(Qt::ElideNone);
  grdDenmaMain_->setWordWrap(false);
  setStyleSheet(QStringLiteral("QTableView::item { padding: 0px 1px; }"));
  layout->addWidget(grdDenmaMain_, 1);
  auto* notices = new QHBoxLayout;
  lblTQVNotice1_ = new QLabel(card_area);
  lblTQVNotice1_->setObjectName(QStringLiteral("lblTQVNotice1"));
  lblTQVNotice2_ = new QLabel(card_area);
  lblTQVNotice2_->setObjectName(QStringLiteral("lblTQVNotice2"));
  notices->addWidget(lblTQVNotice1_);
  notices->addWidget(lblTQVNotice2_);
  notices->addStretch();
  layout->addLayout(notices);
  BuildControls(card_area);
  seiseki_ = new TfraSeiseki(card_area);
  layout->addWidget(seiseki_);
  root->addWidget(card_area, 1);

  navi_area_ = new QWidget(this);
  navi_area_->setObjectName(QStringLiteral("pnlBakenNavi"));
  auto* navi_layout = new QVBoxLayout(navi_area_);
  navi_layout->setContentsMargins(0, 0, 0, 0);
  root->addWidget(navi_area_);

  // Keys for the header clicks, which the mouse alone reaches: Ctrl+1 to Ctrl+3 toggle the shown
  // selection columns from the left; the header's context menu lists them. Space on a horse number
  // toggles its runner (eventFilter).
  QHeaderView* grid_header = grdDenmaMain_->horizontalHeader();
  grid_header->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (size_t nth = 0; nth < actSelectionColumn_.size(); ++nth) {
    auto* action = new QAction(this);
    action->setObjectName(QStringLiteral("actSelectionColumn%1").arg(nth + 1));
    action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(nth))));
    action->setVisible(false);
    connect(action, &QAction::triggered, this, [this, nth] { SelectionColumnKey(static_cast<int>(nth)); });
    addAction(action);
    grid_header->addAction(action);
    actSelectionColumn_[nth] = action;
  }
  grdDenmaMain_->installEventFilter(this);
  connect(grdDenmaMain_, &QTableView::clicked, this, &TfraDenma::grdDenmaMainClickCell);
  connect(grdDenmaMain_, &QTableView::doubleClicked, this, &TfraDenma::grdDenmaMainDblClick);
  connect(grdDenmaMain_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &TfraDenma::grdDenmaMainHeaderClick);
  connect(header_->imgCourse(), &HoverLabel::Entered, this, &TfraDenma::ShowCourseWindow);
  connect(header_->imgCourse(), &HoverLabel::Left, this, &TfraDenma::HideCourseWindow);
  hide();
}

TfraDenma::~TfraDenma() {
  // Hidden while the card still lives: hiding a shown window makes its grids ask the models once more,
  // which QWidget's destructor would do after the card is gone.
  hide();
}

void TfraDenma::BuildControls(QWidget* area) {
  auto* layout = static_cast<QVBoxLayout*>(area->layout());
  auto* bet = new QHBoxLayout;
  auto* type_label = new QLabel(QStringLiteral("式別(&B)"), area);
  cboKakeshiki_ = new QComboBox(area);
  cboKakeshiki_->setObjectName(QStringLiteral("cboKakeshiki"));
  cboKakeshiki_->setAccessibleName(QStringLiteral("式別"));
  type_label->setBuddy(cboKakeshiki_);
  auto* method_label = new QLabel(QStringLiteral("方式(&U)"), area);
  cboHoshiki_ = new QComboBox(area);
  cboHoshiki_->setObjectName(QStringLiteral("cboHoshiki"));
  cboHoshiki_->setAccessibleName(QStringLiteral("方式"));
  method_label->setBuddy(cboHoshiki_);
  chkMulti_ = MakeCheckBox(QStringLiteral("ﾏﾙﾁ(&M)"), QStringLiteral("chkMulti"), area);
  chkZorome_ = MakeCheckBox(QStringLiteral("ｿﾞﾛ目(&Z)"), QStringLiteral("chkZorome"), area);
  radTsujyo_ = Radio(QStringLiteral("通常"), "radTsujyo", area);
  radHenkan1_ = Radio(QString(), "radHenkan1", area);
  radHenkan2_ = Radio(QString(), "radHenkan2", area);
  rgrHenkan_ = new QButtonGroup(area);
  rgrHenkan_->addButton(radTsujyo_, 0);
  rgrHenkan_->addButton(radHenkan1_, 1);
  rgrHenkan_->addButton(radHenkan2_, 2);
  radTsujyo_->setChecked(true);
  for (QWidget* widget :
       std::initializer_list<QWidget*>{type_label, cboKakeshiki_, method_label, cboHoshiki_, chkMulti_,
                                       chkZorome_, radTsujyo_, radHenkan1_, radHenkan2_})
    bet->addWidget(widget);
  bet->addStretch();
  layout->addLayout(bet);

  auto* groups = new QHBoxLayout;
  groups->addWidget(BuildExtraction(area));
  groups->addWidget(BuildDistribution(area));
  auto* options = new QVBoxLayout;
  chkNagashiMatome_ =
      MakeCheckBox(QStringLiteral("投票は流しに変換して買う"), QStringLiteral("chkNagashiMatome"), area);
  chkUseAlwaysTQVToShirushi_ = MakeCheckBox(QStringLiteral("必ず「新TQ値→印」を使う"),
                                            QStringLiteral("chkUseAlwaysTQVToShirushi"), area);
  chkGetBataijuOdds_ =
      MakeCheckBox(QStringLiteral("必ず馬体重、オッズを取得する"), QStringLiteral("chkGetBataijuOdds"), area);
  auto* odds_kind = new QGroupBox(QStringLiteral("オッズ"), area);
  odds_kind->setObjectName(QStringLiteral("rgrOddsKubun"));
  auto* odds_layout = new QHBoxLayout(odds_kind);
  rgrOddsKubun_ = new QButtonGroup(odds_kind);
  QRadioButton* real = Radio(QStringLiteral("リアル(&R)"), "rgrOddsKubun1", odds_kind);
  QRadioButton* predicted = Radio(QStringLiteral("予測(&Y)"), "rgrOddsKubun2", odds_kind);
  rgrOddsKubun_->addButton(real, 0);
  rgrOddsKubun_->addButton(predicted, 1);
  odds_layout->addWidget(real);
  odds_layout->addWidget(predicted);
  for (QWidget* widget : std::initializer_list<QWidget*>{chkNagashiMatome_, chkUseAlwaysTQVToShirushi_,
                                                         chkGetBataijuOdds_, odds_kind})
    options->addWidget(widget);
  groups->addLayout(options);
  groups->addStretch();
  layout->addLayout(groups);

  connect(cboKakeshiki_, &QComboBox::activated, this, &TfraDenma::cboKakeshikiChange);
  connect(cboHoshiki_, &QComboBox::activated, this, &TfraDenma::cboHoshikiChange);
  connect(chkMulti_, &QCheckBox::clicked, this, &TfraDenma::chkMultiClick);
  connect(chkZorome_, &QCheckBox::clicked, this, &TfraDenma::chkZoromeClick);
  connect(rgrHenkan_, &QButtonGroup::idClicked, this, &TfraDenma::RadioKakeshikiHenkanClick);
  connect(chkNagashiMatome_, &QCheckBox::clicked, this, &TfraDenma::chkNagashiMatomeClick);
  connect(chkUseAlwaysTQVToShirushi_, &QCheckBox::clicked, this, &TfraDenma::chkUseAlwaysTQVToShirushiClick);
  connect(chkGetBataijuOdds_, &QCheckBox::clicked, this, &TfraDenma::chkGetBataijuOddsClick);
  connect(rgrOddsKubun_, &QButtonGroup::idClicked, this, &TfraDenma::rgrOddsKubunClick);
}

QWidget* TfraDenma::BuildExtraction(QWidget* parent) {
  auto* group = new QGroupBox(QStringLiteral("買い目抽出条件"), parent);
  group->setObjectName(QStringLiteral("fraNaviJoken"));
  auto* layout = new QVBoxLayout(group);
  auto* row = new QHBoxLayout;
  edtOdds1_ = DigitsEdit("edtOdds1", QStringLiteral("下限オッズ"), 6, group);
  lblOdds1_ = new QLabel(QStringLiteral("倍以上"), group);
  edtOdds2_ = DigitsEdit("edtOdds2", QStringLiteral("上限オッズ"), 6, group);
  lblOdds2_ = new QLabel(QStringLiteral("倍"), group);
  for (QWidget* widget : std::initializer_list<QWidget*>{edtOdds1_, lblOdds1_, edtOdds2_, lblOdds2_})
    row->addWidget(widget);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  chkOddsRange_ = MakeCheckBox(QStringLiteral("範囲指定"), QStringLiteral("chkOddsRange"), group);
  QPushButton* extract =
      MakeButton(QStringLiteral("買い目抽出(&E)"), QStringLiteral("btnKaimeChushutsu"), group);
  buttons->addWidget(chkOddsRange_);
  buttons->addWidget(extract);
  layout->addLayout(buttons);
  connect(chkOddsRange_, &QCheckBox::clicked, this, &TfraDenma::chkOddsRangeClick);
  for (QLineEdit* edit : {edtOdds1_, edtOdds2_})
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { edtOddsExit(edit); });
  connect(extract, &QPushButton::clicked, this, &TfraDenma::btnKaimeChushutsuClick);
  return group;
}

QWidget* TfraDenma::BuildDistribution(QWidget* parent) {
  auto* group = new QGroupBox(QStringLiteral("購入資金自動配分"), parent);
  group->setObjectName(QStringLiteral("grpHaibun"));
  auto* layout = new QGridLayout(group);
  radHaibunKinto_ = Radio(QStringLiteral("均等買い(&Q)"), "radHaibunKinto", group);
  radHaibunHaraimodoshi_ = Radio(QStringLiteral("均等払い戻し(&W)"), "radHaibunHaraimodoshi", group);
  edtHaibunTanka_ = DigitsEdit("edtHaibunTanka", QStringLiteral("投票単価"), 6, group);
  edtHaibunTotalKingaku_ = DigitsEdit("edtHaibunTotalKingaku", QStringLiteral("トータル金額"), 8, group);
  QPushButton* distribute = MakeButton(QStringLiteral("自動配分(&D)"), QStringLiteral("btnHaibun"), group);
  layout->addWidget(radHaibunKinto_, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("投票単価："), group), 0, 1);
  layout->addWidget(edtHaibunTanka_, 0, 2);
  layout->addWidget(radHaibunHaraimodoshi_, 1, 0);
  layout->addWidget(new QLabel(QStringLiteral("トータル金額："), group), 1, 1);
  layout->addWidget(edtHaibunTotalKingaku_, 1, 2);
  layout->addWidget(distribute, 2, 2);
  connect(radHaibunKinto_, &QRadioButton::clicked, this, &TfraDenma::radHaibunClick);
  connect(radHaibunHaraimodoshi_, &QRadioButton::clicked, this, &TfraDenma::radHaibunClick);
  connect(distribute, &QPushButton::clicked, this, &TfraDenma::btnHaibunClick);
  return group;
}

// ---- Start

void TfraDenma::Start(DenmaServices services) {
  services_.emplace(std::move(services));
  DenmaServices& s = *services_;
  card_ =
      std::make_unique<TDenmaCard>(DenmaCardServices{s.reader, s.config, s.log, s.dialogs, s.fs, s.clock});
  if (s.index_values != nullptr)
    card_->UseIndexValues(*s.index_values);
  card_->SetOddsMode(s.config.DisplayOddsKubun == 1 ? 1 : 0);
  silks_ = std::make_unique<TSilksPictures>(s.fs, s.config.program_folder());
  navi_ = new TfraBakenNavi(NaviServices{s.config, s.log, s.dialogs, s.clock}, navi_area_);
  navi_area_->layout()->addWidget(navi_);
  navi_->Start();
  navi_->SetMergeTickets(s.config.NagashiMatome);
  deadline_ = new TDeadlineLabel(s.clock, header_);
  header_->SetDeadlineLabel(deadline_);
  model_ = new DenmaModel(*card_, this);
  grdDenmaMain_->setModel(model_);
  connect(model_, &DenmaModel::SelectionChanged, this, &TfraDenma::RunNavigator);
  connect(model_, &DenmaModel::MarksEdited, this, [this] { card_->set_marks_changed(); });

  const TConfig& config = s.config;
  rgrOddsKubun_->button(card_->odds_mode())->setChecked(true);
  edtOdds1_->setText(ToQt(config.NaviJokenOdds));
  edtOdds2_->setText(ToQt(config.NaviJokenOdds2));
  chkOddsRange_->setChecked(config.NaviJokenOddsRange);
  chkOddsRangeClick();
  const bool defaults = config.NaviDefaultHaibunTekiyo;
  edtHaibunTanka_->setText(
      QString::number(defaults ? config.NaviDefaultHaibunTanka : config.NaviHaibunTanka));
  edtHaibunTotalKingaku_->setText(
      QString::number(defaults ? config.NaviDefaultHaibunTotalKingaku : config.NaviHaibunTotalKingaku));
  const int mode = defaults ? config.NaviDefaultHaibunType : config.NaviHaibunType;
  (mode == DistributionChoice::kEqualStake ? radHaibunKinto_ : radHaibunHaraimodoshi_)->setChecked(true);
  edtHaibunTanka_->setEnabled(radHaibunKinto_->isChecked());
  edtHaibunTotalKingaku_->setEnabled(radHaibunHaraimodoshi_->isChecked());
  chkNagashiMatome_->setChecked(config.NagashiMatome);
  chkUseAlwaysTQVToShirushi_->setChecked(config.TQVUseAlways);
  chkGetBataijuOdds_->setChecked(config.DenmaGetBataijuOdds);
  radTsujyo_->setChecked(true);
  ApplyLayout();
}

void TfraDenma::SetVoteDesk(TVoteDesk* desk) {
  if (navi_ != nullptr)
    navi_->SetVoteDesk(desk);
}

void TfraDenma::Close() {
  if (!card_)
    return;
  card_->SaveMarks();
  deadline_->StopCountdown();
  navi_->End();
}
// ---- Showing a race

void TfraDenma::ShowRace(const std::optional<_DenmaRaceKey>& race, int race_index) {
  if (!card_ || !race) {
    SaveMarks();
    if (card_) {
      navi_->Clear();
      deadline_->StopCountdown();
    }
    hide();
    return;
  }
  race_index_ = race_index;
  show();
  card_->ShowRace(*race, *this);
  if (card_->race().header.registered == 0 && card_->race().header.data_category == ' ')
    hide();
}

void TfraDenma::SetRaceIndex(int race_index) {
  race_index_ = race_index;
  if (navi_ != nullptr)
    navi_->SetRaceIndex(race_index);
}

void TfraDenma::SaveMarks() {
  if (card_)
    card_->SaveMarks();
}

void TfraDenma::BeginShow() {
  services_->dialogs.SetBusyCursor(true);
  emit FetchesEnabled(false);
  grdDenmaMain_->hide();
  cboKakeshiki_->setEnabled(false);
  cboHoshiki_->setEnabled(false);
  header_->SetCourseThumbnail({});
  HideCourseWindow();
}

void TfraDenma::ShowRace() {
  Redraw();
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
  for (int frame = 1; frame <= kRaceFrames; ++frame)
    colors[static_cast<size_t>(frame)] = FrameColorsOf(services_->config, frame);
  const IndexLineState state = card_->index_state();
  model_->Refresh(SilksPictures(), colors, IndexValueColor(state));
  ApplySpans();
  const auto notices = IndexNoticeTexts(race.header.date, services_->clock.Now(), state);
  for (auto [label, text] : {std::pair{lblTQVNotice1_, notices[0]}, std::pair{lblTQVNotice2_, notices[1]}}) {
    label->setText(ToQt(text));
    label->setVisible(!text.empty());
  }
  ShowPayouts(card_->HasResults());
  ApplyLayout();
}

std::vector<QPixmap> TfraDenma::SilksPictures() {
  const TRace& race = card_->race();
  const PictureSources sources = services_->pictures ? services_->pictures(race) : PictureSources{};
  silks_->Begin(sources);
  std::vector<QPixmap> pictures;
  for (int horse = 1; horse <= std::min<int>(race.header.registered, kRaceHorses); ++horse) {
    // Picture names are made from the Shift-JIS text of the description.
    const std::string path = silks_->PicturePath(Utf8ToCp932(race.runners[static_cast<size_t>(horse)].silks),
                                                 race.IsLocal(), sources);
    pictures.push_back(path.empty() ? QPixmap() : Picture(path));
  }
  return pictures;
}

QPixmap TfraDenma::Picture(const std::string& path) {
  auto found = pictures_.find(path);
  if (found == pictures_.end())
    found = pictures_.emplace(path, QPixmap(QString::fromStdString(path))).first;
  return found->second;
}

void TfraDenma::ApplySpans() {
  grdDenmaMain_->clearSpans();
  for (const FrameSpan& span : FrameSpans(card_->race())) {
    if (span.rows < 2)
      continue;
    for (int column :
         {DenmaModel::kColFrameCheck, DenmaModel::kColFrame, DenmaModel::kColFrame1, DenmaModel::kColFrame2})
      grdDenmaMain_->setSpan(span.first_row, column, span.rows, 1);
  }
}

void TfraDenma::ShowBetType() {
  std::array<bool, 9> on_sale{};
  for (int type = kTansho; type <= kSanrentan; ++type)
    on_sale[static_cast<size_t>(type)] = card_->race().IsBetTypeOnSale(type);
  const QSignalBlocker block(cboKakeshiki_);
  cboKakeshiki_->clear();
  for (const ListItem& item : ListBetTypesOnSale(on_sale))
    cboKakeshiki_->addItem(ToQt(item.text), item.code);
  cboKakeshiki_->setCurrentIndex(cboKakeshiki_->findData(card_->selection().bet_type()));
  FillMethods();
  ShowChoices();
}

void TfraDenma::FillMethods() {
  const QSignalBlocker block(cboHoshiki_);
  cboHoshiki_->clear();
  for (const ListItem& item : ListMethods(card_->selection().bet_type()))
    cboHoshiki_->addItem(ToQt(item.text), item.code);
  cboHoshiki_->setCurrentIndex(cboHoshiki_->findData(card_->selection().method()));
}

void TfraDenma::ShowChoices() {
  const TSelectionModel& selection = card_->selection();
  chkMulti_->setVisible(selection.multi_shown());
  chkMulti_->setChecked(selection.multi());
  chkZorome_->setVisible(selection.layout().zorome_shown);
  chkZorome_->setChecked(selection.zorome());
  const ConversionChoices choices = ShowConversionChoices(selection.bet_type());
  radTsujyo_->setVisible(choices.normal_shown);
  QRadioButton* const radios[2] = {radHenkan1_, radHenkan2_};
  for (size_t i = 0; i < 2; ++i) {
    radios[i]->setVisible(choices.shown[i]);
    radios[i]->setText(ToQt(choices.captions[i]));
    radios[i]->setAccessibleName(ToQt(choices.captions[i]));
  }
  if (selection.ConversionCode() == 0)
    radTsujyo_->setChecked(true);
  UpdateColumnKeys();
  model_->TicksChanged();
  ApplyLayout();
}

void TfraDenma::UpdateColumnKeys() {
  const SelectionLayout& layout = card_->selection().layout();
  for (size_t nth = 0; nth < actSelectionColumn_.size(); ++nth) {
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
  course_picture_ = path.empty() ? QPixmap() : QPixmap(QString::fromStdString(path));
  header_->SetCourseThumbnail(course_picture_);
  if (!course_picture_.isNull()) {
    if (!course_window_)
      course_window_ = new TfrmCourse(this);
    course_window_->SetPicture(course_picture_);
  }
}

void TfraDenma::ShowCourseWindow() {
  if (course_window_ && !course_picture_.isNull())
    course_window_->ShowBeside(*header_->imgCourse());
}

void TfraDenma::HideCourseWindow() {
  if (course_window_)
    course_window_->hide();
}

int TfraDenma::FetchLatest() {
  // Weights and changes of the day first, then the odds; the card reads the race again after both.
  btnSokuhoGetClick(true);
  return btnOddsGetClick(true);
}

int TfraDenma::RunFetch(bool& busy, const DenmaServices::FetchFunction& fetch, bool silent) {
  if (busy) {
    if (!silent)
      services_->dialogs.Show(DialogKind::kWarning, "他のデータを取得中です", DialogButtons::kOk);
    return result::kCancelled;
  }
  if (!fetch)
    return result::kNothing;
  busy = true;
  emit FetchesEnabled(false);
  const int code = fetch(card_->race(), silent);
  busy = false;
  emit FetchesEnabled(true);
  return code;
}

int TfraDenma::btnOddsGetClick(bool silent) {
  if (!card_ || !card_->shown())
    return result::kNothing;
  const int code = RunFetch(odds_busy_, services_->fetch_odds, silent);
  if (code == result::kOk && !silent)
    OddsArrived();
  return code;
}

int TfraDenma::btnSokuhoGetClick(bool silent) {
  if (!card_ || !card_->shown())
    return result::kNothing;
  const int code = RunFetch(flash_busy_, services_->fetch_flash, silent);
  if (code == result::kOk && !silent) {
    const RunnerField before = card_->selection().field();
    card_->ReloadRace();
    Redraw();
    StartDeadline();  // a start-time change moves the deadline
    // A new scratch starts the ticks over: the combinations follow them, not only the odds.
    if (card_->selection().field() == before)
      navi_->RefreshOdds();
    else
      RunNavigator();
    emit FlashArrived();
  }
  return code;
}

void TfraDenma::EndShow() {
  grdDenmaMain_->show();
  services_->dialogs.SetBusyCursor(false);
  cboKakeshiki_->setEnabled(true);
  cboHoshiki_->setEnabled(true);
  emit FetchesEnabled(true);
}

// ---- Layout

void TfraDenma::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplyLayout();
}

void TfraDenma::ApplyLayout() {
  if (!card_)
    return;
  large_ = IsLargeDisplay(width(), height());
  const SelectionLayout& layout = card_->selection().layout();
  const auto width_of = [&](int column) {
    const int selection = DenmaModel::SelectionColumnOf(column);
    if (selection >= 0)
      return layout.shown[static_cast<size_t>(selection)] ? kSelectionWidth : 0;
    switch (column) {
      case DenmaModel::kColFrameCheck:
        return 0;  // the frame box is never edited; its colour shows in the number column
      case DenmaModel::kColFrame:
        return kFrameWidth;
      case DenmaModel::kColHorse:
        return kHorseWidth;
      default:
        return BaseColumnWidth(column, services_->config.DenmaColBameiWidth);
    }
  };
  for (int column = 0; column < DenmaModel::kColumnCount; ++column) {
    const int width = ScaledSize(width_of(column), large_);
    grdDenmaMain_->setColumnHidden(column, width == 0);
    grdDenmaMain_->setColumnWidth(column, width);
  }
  grdDenmaMain_->verticalHeader()->setDefaultSectionSize(ScaledSize(kDenmaRowHeight, large_));
  grdDenmaMain_->horizontalHeader()->setFixedHeight(ScaledSize(kDenmaRowHeight, large_));
  grdDenmaMain_->setIconSize(
      QSize(ScaledSize(kDenmaRowHeight - 2, large_), ScaledSize(kDenmaRowHeight - 2, large_)));
  model_->SetFontPoints(ScaledSize(kDenmaFontPoints, large_));
  static_cast<DenmaDelegate*>(grdDenmaMain_->itemDelegate())
      ->SetNameLayout(model_->bold_font(), grdDenmaMain_->columnWidth(DenmaModel::kColName));
  header_->SetScale(large_);
  seiseki_->SetScale(large_);
  navi_->SetScale(large_);
}

// ---- Handlers

void TfraDenma::cboKakeshikiChange(int index) {
  if (!card_ || index < 0)
    return;
  card_->ChangeBetType(cboKakeshiki_->itemData(index).toInt());
  FillMethods();
  ShowChoices();
  RunNavigator();
}

void TfraDenma::cboHoshikiChange(int index) {
  if (!card_ || index < 0)
    return;
  card_->ChangeMethod(cboHoshiki_->itemData(index).toInt());
  ShowChoices();
}

void TfraDenma::chkMultiClick() {
  card_->selection().ClickMulti(chkMulti_->isChecked());
  card_->selection().RemoveConflictingTicks();
  model_->TicksChanged();
}

void TfraDenma::chkZoromeClick() {
  if (!card_->selection().ClickZorome(chkZorome_->isChecked()))
    chkZorome_->setChecked(false);
  model_->TicksChanged();
}

void TfraDenma::RadioKakeshikiHenkanClick() {
  card_->selection().SetConversion(rgrHenkan_->checkedId());
  RunNavigator();
}

void TfraDenma::grdDenmaMainClickCell(const QModelIndex& index) {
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
  ClickSelectionHeader(DenmaModel::SelectionColumnOf(column));
}

void TfraDenma::SelectionColumnKey(int nth) {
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
  card_->GenerateCombinations();
  navi_->Refresh(card_->race(), race_index_);
  emit CombinationsChanged();
  if (HaibunModeChosen())
    navi_->Distribute(HaibunChoice(), true);
}

void TfraDenma::chkNagashiMatomeClick() {
  services_->config.NagashiMatome = chkNagashiMatome_->isChecked();
  navi_->SetMergeTickets(services_->config.NagashiMatome);
}

void TfraDenma::chkUseAlwaysTQVToShirushiClick() {
  services_->config.TQVUseAlways = chkUseAlwaysTQVToShirushi_->isChecked();
}

void TfraDenma::chkGetBataijuOddsClick() {
  services_->config.DenmaGetBataijuOdds = chkGetBataijuOdds_->isChecked();
}

void TfraDenma::rgrOddsKubunClick(int id) {
  services_->config.DisplayOddsKubun = id;
  card_->SetOddsMode(id);
  OddsArrived();
}

void TfraDenma::OddsArrived() {
  if (!card_ || !card_->shown())
    return;
  card_->ReloadOdds();
  Redraw();
  navi_->RefreshOdds();
}

void TfraDenma::btnTQVToShirushiClick() {
  if (card_ && card_->MarksFromIndexValues()) {
    model_->TicksChanged();
    RunNavigator();
  }
}

void TfraDenma::radHaibunClick() {
  edtHaibunTanka_->setEnabled(radHaibunKinto_->isChecked());
  edtHaibunTotalKingaku_->setEnabled(radHaibunHaraimodoshi_->isChecked());
  if (navi_ != nullptr)
    navi_->Distribute(HaibunChoice(), true);
}

void TfraDenma::btnHaibunClick() {
  if (navi_ != nullptr)
    navi_->Distribute(HaibunChoice(), false);
}

void TfraDenma::btnKaimeChushutsuClick() {
  if (navi_ != nullptr)
    navi_->Extract(OddsCondition());
}

void TfraDenma::edtOddsExit(QLineEdit* edit) {
  if (edit->text().isEmpty() || edit->text().toLongLong() >= 1 || !services_)
    return;
  services_->dialogs.Show(DialogKind::kWarning, "オッズの値が不正です", DialogButtons::kOk);
  edit->clear();
  edit->setFocus();
}

void TfraDenma::chkOddsRangeClick() {
  const bool range = chkOddsRange_->isChecked();
  edtOdds2_->setVisible(range);
  lblOdds2_->setVisible(range);
  lblOdds1_->setText(range ? QStringLiteral("倍～") : QStringLiteral("倍以上"));
}

// ---- What the navigator reads

TOddsCondition TfraDenma::OddsCondition() const {
  return {FromQt(edtOdds1_->text()), FromQt(edtOdds2_->text()), chkOddsRange_->isChecked()};
}

bool TfraDenma::HaibunModeChosen() const {
  return radHaibunKinto_->isChecked() || radHaibunHaraimodoshi_->isChecked();
}

DistributionChoice TfraDenma::HaibunChoice() const {
  DistributionChoice choice;
  choice.mode =
      radHaibunKinto_->isChecked() ? DistributionChoice::kEqualStake : DistributionChoice::kEqualPayout;
  choice.unit_price = NumberOf(edtHaibunTanka_);
  choice.total = NumberOf(edtHaibunTotalKingaku_);
  if (services_)
    choice.rounding = services_->config.NaviHaibunTekichuRitsuKubun;
  return choice;
}

QString TfraDenma::HeaderText() const {
  return header_->Text();
}

std::array<QString, 2> TfraDenma::NoticeTexts() const {
  return {lblTQVNotice1_->isHidden() ? QString() : lblTQVNotice1_->text(),
          lblTQVNotice2_->isHidden() ? QString() : lblTQVNotice2_->text()};
}

}  // namespace turfline
