/*
 * Builds the option dialog: a category tree on the left picks a page of a stacked widget, which
 * holds a start page plus one page for each name in kPageNames. Each page creates its inputs
 * through MakeControl or MakeChoice; these record each control by name, together with the page
 * index it lands on. FillControls then loads one value per OptionControls row into the controls,
 * and Values reads them back in the same order. On OK the values go into the config; a rejected
 * value brings its page forward and focuses its control, otherwise the settings are saved and
 * ReloadRace is emitted.
 */
#include "ui/FormOptionSetting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/QtUserDialogs.h"

namespace turfline {

namespace {

constexpr const char* kRoot = "環境オプション";
// Shown in the interval box while the refresh is off, so ticking the refresh on starts from this
// interval.
constexpr int kFirstRefreshMinutes = 2;  // the odds refresh's interval when it is switched on
// Entry i is page i+1 of the stack: the build functions in the constructor follow this order, and
// trvCategolyClick maps a clicked name back to its index.
constexpr const char* kPageNames[] = {"出馬表設定",          "オッズ設定", "買い目引きルール設定",
                                      "新TQ値→印ルール設定", "期待値設定", "オッズ履歴設定"};

// A bet type on the mark rule page; positions is how many columns of mark boxes its group gets.
struct RuleBetType {
  const char* word;
  const char* name;
  int positions;
};
constexpr RuleBetType kRuleBetTypes[] = {
    {"Tansho", "単勝", 1}, {"Fukusho", "複勝", 1},    {"Umaren", "馬連", 2},   {"Wide", "ワイド", 2},
    {"Umatan", "馬単", 2}, {"3renpuku", "３連複", 3}, {"3rentan", "３連単", 3}};
// Paired by index with kMarkTexts: the word goes into the control name, the text onto the check
// box.
constexpr const char* kMarkWords[] = {"Nijumaru", "Maru", "Kurosankaku", "Sankaku", "Batsu", "Chu"};
constexpr const char* kMarkTexts[] = {"◎", "○", "▲", "△", "×", "注"};

// A colour is one int with red in the low byte, green in the next and blue in bits 16 to 23, so
// 0x0000FF gives pure red; ToColorRef packs the same layout back.
QColor FromColorRef(int color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
int ToColorRef(const QColor& color) {
  return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QLabel* Text(const QString& text, QWidget* parent) {
  return new QLabel(text, parent);
}

}  // namespace

TfrmOptionSetting::TfrmOptionSetting(TConfig& config, IUserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), config_(config), dialogs_(dialogs) {
  setObjectName(QStringLiteral("frmOptionSetting"));
  setWindowTitle(QStringLiteral("オプション"));
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  trvCategoly_ = new QTreeWidget(this);
  trvCategoly_->setObjectName(QStringLiteral("trvCategoly"));
  trvCategoly_->setAccessibleName(QStringLiteral("カテゴリ"));
  trvCategoly_->header()->hide();
  trvCategoly_->setFixedWidth(190);
  // The root item has no page of its own; clicking it falls back to the start page.
  auto* root = new QTreeWidgetItem(trvCategoly_, {QString::fromUtf8(kRoot)});
  for (const char* name : kPageNames)
    new QTreeWidgetItem(root, {QString::fromUtf8(name)});
  trvCategoly_->expandAll();
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("pgcOption"));

  // Page 0 is the start page, holding only a title and a prompt to pick a category.
  auto* start = new QWidget(pages_);
  auto* start_layout = new QVBoxLayout(start);
  auto* title = Text(QStringLiteral("Turflineオプション"), start);
  QFont big = title->font();
  big.setPointSize(14);
  big.setBold(true);
  title->setFont(big);
  start_layout->addWidget(title);
  start_layout->addWidget(Text(QStringLiteral("左側のオプションを選択して下さい。"), start));
  start_layout->addStretch();
  pages_->addWidget(start);
  // Pages are added in kPageNames order, so the i-th category name reaches page i+1.
  for (auto build : {&TfrmOptionSetting::BuildDenmaPage, &TfrmOptionSetting::BuildOddsPage,
                     &TfrmOptionSetting::BuildRulePage, &TfrmOptionSetting::BuildTqvPage,
                     &TfrmOptionSetting::BuildValuePage, &TfrmOptionSetting::BuildOddsHistoryPage}) {
    pages_->addWidget((this->*build)());
  }
  body->addWidget(trvCategoly_);
  body->addWidget(pages_, 1);
  layout->addLayout(body);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // OK is the default button, so Enter runs btnOKClick, which checks the values before accepting;
  // Cancel rejects without writing anything.
  auto* ok = MakeButton(QStringLiteral("OK"), QStringLiteral("btnOK"), this);
  ok->setDefault(true);
  auto* cancel = MakeButton(QStringLiteral("キャンセル"), QStringLiteral("btnCancel"), this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TfrmOptionSetting::btnOKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(trvCategoly_, &QTreeWidget::itemClicked, this, &TfrmOptionSetting::trvCategolyClick);
  // Filling needs every page's controls, so it comes after all pages are built; the start page is
  // shown first.
  FillControls();
  pages_->setCurrentIndex(0);
}

QWidget* TfrmOptionSetting::MakeControl(const char* name, QWidget* parent) {
  // The OptionControls row for the name decides the kind of widget. The widget is registered in
  // controls_ and page_of_, which FillControls, Values and btnOKClick look up by name.
  const int index = OptionControlIndex(name);
  const OptionControl& control = OptionControls()[static_cast<size_t>(index)];
  QWidget* widget = nullptr;
  switch (control.input) {
    case OptionInput::kDigits:
    case OptionInput::kText:
    case OptionInput::kNumber: {
      auto* edit = new QLineEdit(parent);
      // Number boxes let only digits through; the vote totals take any text.
      if (control.input != OptionInput::kNumber)
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      if (control.max_length > 0)
        edit->setMaxLength(control.max_length);
      // Number boxes are 110 px wide, digit and text boxes 56 px.
      edit->setFixedWidth(control.input == OptionInput::kNumber ? 110 : 56);
      widget = edit;
      break;
    }
    case OptionInput::kColor: {
      // A colour control is a sample label; its colour is kept in colors_ by SetSampleColor and is
      // not read back from the widget.
      auto* sample = new QLabel(QStringLiteral("9.9"), parent);
      sample->setAutoFillBackground(true);
      sample->setFrameShape(QFrame::Box);
      sample->setAlignment(Qt::AlignCenter);
      sample->setFixedWidth(48);
      widget = sample;
      break;
    }
    case OptionInput::kTick:
      widget = new QCheckBox(parent);
      break;
    case OptionInput::kChoice:
      break;
  }
  widget->setObjectName(QString::fromLatin1(name));
  controls_[name] = widget;
  // The page being built is not yet in the stack, so the current count is the index it will get:
  // while the card page is built only the start page exists, so its controls get 1.
  page_of_[name] = pages_->count();
  return widget;
}

QGroupBox* TfrmOptionSetting::MakeChoice(const char* name, const QString& caption,
                                         const std::vector<std::pair<QString, QString>>& items,
                                         QWidget* parent) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(QString::fromLatin1(name));
  auto* group_layout = new QHBoxLayout(group);
  auto* buttons = new QButtonGroup(group);
  // Button ids run from 0 in item order: FillControls checks the button whose id equals the stored
  // value, and Values writes checkedId back, which is -1 when none is checked.
  int id = 0;
  for (const auto& [text, accessible] : items) {
    auto* radio = new QRadioButton(text, group);
    radio->setAccessibleName(accessible);
    buttons->addButton(radio, id++);
    group_layout->addWidget(radio);
  }
  choices_[name] = buttons;
  controls_[name] = group;
  page_of_[name] = pages_->count();
  return group;
}

// The card page: the horse-name column width, then the odds and body-weight highlight bands, each
// band with its thresholds and a colour sample.
QWidget* TfrmOptionSetting::BuildDenmaPage() {
  auto* page = new QWidget(pages_);
  auto* layout = new QVBoxLayout(page);
  auto* width = new QGroupBox(QStringLiteral("幅調整"), page);
  auto* width_layout = new QHBoxLayout(width);
  auto* label = Text(QStringLiteral("馬名列："), width);
  QWidget* name_width = MakeControl("edtDenmaColBameiWidth", width);
  label->setBuddy(name_width);
  name_width->setAccessibleName(QStringLiteral("馬名列の幅"));
  width_layout->addWidget(label);
  width_layout->addWidget(name_width);
  width_layout->addStretch();
  layout->addWidget(width);

  // Puts the colour caption, the sample and a change button in columns 4 to 6 of a row. The
  // button's name is the sample's name with its first three letters replaced, so
  // lblDenmaKyochoColorOdds1 becomes btnDenmaKyochoColorOdds1.
  auto color_row = [&](QGridLayout* grid, int row, const char* sample, void (TfrmOptionSetting::*click)()) {
    grid->addWidget(Text(QStringLiteral("色："), grid->parentWidget()), row, 4);
    grid->addWidget(MakeControl(sample, grid->parentWidget()), row, 5);
    auto* change = new QPushButton(QStringLiteral("変更..."), grid->parentWidget());
    change->setObjectName(QString::fromLatin1(sample).replace(0, 3, QStringLiteral("btn")));
    change->setAccessibleName(QStringLiteral("色の変更"));
    connect(change, &QPushButton::clicked, this, click);
    grid->addWidget(change, row, 6);
  };
  auto* odds = new QGroupBox(QStringLiteral("オッズの強調表示"), page);
  auto* odds_grid = new QGridLayout(odds);
  // Four odds bands: the first has only an upper bound and the last only a lower bound, the middle
  // two have both; a null name leaves that cell empty.
  const struct {
    const char* low;
    const char* high;
    const char* sample;
    void (TfrmOptionSetting::*click)();
  } odds_rows[] = {
      {nullptr, "edtDenmaKyochoBorderOdds1", "lblDenmaKyochoColorOdds1",
       &TfrmOptionSetting::btnDenmaKyochoColorOdds1Click},
      {"edtDenmaKyochoBorderOdds2_1", "edtDenmaKyochoBorderOdds2_2", "lblDenmaKyochoColorOdds2",
       &TfrmOptionSetting::btnDenmaKyochoColorOdds2Click},
      {"edtDenmaKyochoBorderOdds3_1", "edtDenmaKyochoBorderOdds3_2", "lblDenmaKyochoColorOdds3",
       &TfrmOptionSetting::btnDenmaKyochoColorOdds3Click},
      {"edtDenmaKyochoBorderOdds4", nullptr, "lblDenmaKyochoColorOdds4",
       &TfrmOptionSetting::btnDenmaKyochoColorOdds4Click},
  };
  int row = 0;
  for (const auto& r : odds_rows) {
    if (r.low != nullptr) {
      QWidget* low = MakeControl(r.low, odds);
      // Rows are counted from 1 in accessible names, so the second band's lower bound is オッズ強調2
      // 下限.
      low->setAccessibleName(QStringLiteral("オッズ強調%1 下限").arg(row + 1));
      odds_grid->addWidget(low, row, 0);
      odds_grid->addWidget(Text(QStringLiteral("倍以上"), odds), row, 1);
    }
    if (r.high != nullptr) {
      QWidget* high = MakeControl(r.high, odds);
      high->setAccessibleName(QStringLiteral("オッズ強調%1 上限").arg(row + 1));
      odds_grid->addWidget(high, row, 2);
      odds_grid->addWidget(Text(QStringLiteral("倍未満"), odds), row, 3);
    }
    color_row(odds_grid, row, r.sample, r.click);
    ++row;
  }
  layout->addWidget(odds);

  auto* weight = new QGroupBox(QStringLiteral("馬体重の強調表示"), page);
  auto* weight_grid = new QGridLayout(weight);
  const struct {
    const char* border;
    const char* unit;
    const char* sample;
    void (TfrmOptionSetting::*click)();
  } weight_rows[] = {
      {"edtDenmaKyochoBorderBataijyu1", "以上プラス", "lblDenmaKyochoColorBataijyu1",
       &TfrmOptionSetting::btnDenmaKyochoColorBataijyu1Click},
      {"edtDenmaKyochoBorderBataijyu2", "以上マイナス", "lblDenmaKyochoColorBataijyu2",
       &TfrmOptionSetting::btnDenmaKyochoColorBataijyu2Click},
  };
  row = 0;
  for (const auto& r : weight_rows) {
    weight_grid->addWidget(Text(QStringLiteral("馬体重が"), weight), row, 0);
    QWidget* border = MakeControl(r.border, weight);
    border->setAccessibleName(QStringLiteral("馬体重が") + QString::fromUtf8(r.unit));
    weight_grid->addWidget(border, row, 1);
    weight_grid->addWidget(Text(QString::fromUtf8(r.unit), weight), row, 2);
    // An empty widget fills column 3 so the colour controls sit in columns 4 to 6 as in the odds
    // grid.
    weight_grid->addWidget(new QWidget(weight), row, 3);
    color_row(weight_grid, row, r.sample, r.click);
    ++row;
  }
  layout->addWidget(weight);
  layout->addStretch();
  return page;
}

QWidget* TfrmOptionSetting::BuildOddsPage() {
  auto* page = new QWidget(pages_);
  auto* layout = new QVBoxLayout(page);
  // Each choice offers minimum, middle and maximum, stored as 0, 1 and 2.
  for (auto [name, caption] : {std::pair{"rgrFukushoTekiyo", "複勝オッズの適用値"},
                               std::pair{"rgrWideTekiyo", "ワイド オッズの適用値"}}) {
    std::vector<std::pair<QString, QString>> items;
    for (const char* item : {"最小値", "中間値", "最大値"})
      items.emplace_back(QString::fromUtf8(item), QString::fromUtf8(caption) + QString::fromUtf8(item));
    layout->addWidget(MakeChoice(name, QString::fromUtf8(caption), items, page));
  }
  auto* totals = new QGroupBox(QStringLiteral("票数合計設定（票数がない予測オッズのみ使用）"), page);
  auto* totals_grid = new QGridLayout(totals);
  const std::pair<const char*, const char*> rows[] = {{"edtTotalHyosuTansyo", "単勝票数合計    ＝"},
                                                      {"edtTotalHyosuUmaren", "馬連票数合計    ＝"},
                                                      {"edtTotalHyosuUmatan", "馬単票数合計    ＝"},
                                                      {"edtTotalHyosuSanrenpuku", "三連複票数合計 ＝"},
                                                      {"edtTotalHyosuSanrentan", "三連単票数合計 ＝"}};
  int row = 0;
  for (auto [name, caption] : rows) {
    auto* label = Text(QString::fromUtf8(caption), totals);
    QWidget* edit = MakeControl(name, totals);
    // The accessible name is the caption up to its first space, so 単勝票数合計 loses its padding and ＝.
    edit->setAccessibleName(QString::fromUtf8(caption).section(QLatin1Char(' '), 0, 0));
    label->setBuddy(edit);
    totals_grid->addWidget(label, row, 0);
    totals_grid->addWidget(edit, row, 1);
    ++row;
  }
  layout->addWidget(totals);
  layout->addStretch();
  return page;
}

QWidget* TfrmOptionSetting::BuildRulePage() {
  auto* page = new QWidget(pages_);
  auto* layout = new QGridLayout(page);
  int index = 0;
  for (const RuleBetType& bet : kRuleBetTypes) {
    auto* group = new QGroupBox(QString::fromUtf8(bet.name), page);
    auto* grid = new QGridLayout(group);
    grid->setSpacing(2);
    // A single-position bet gets one column headed 1着, the others one column per horse; each
    // column holds six mark boxes under its header.
    for (int p = 0; p < bet.positions; ++p) {
      const QString column = bet.positions == 1 ? QStringLiteral("1着") : QStringLiteral("馬%1").arg(p + 1);
      grid->addWidget(Text(column, group), 0, p);
      for (int m = 0; m < 6; ++m) {
        // Names are chk, the bet word and the mark word, with the position added only for
        // multi-horse bets: chkTanshoMaru, but chkUmarenMaru2 for the second horse.
        std::string name = std::string("chk") + bet.word + kMarkWords[m];
        if (bet.positions > 1)
          name += std::to_string(p + 1);
        auto* box = static_cast<QCheckBox*>(MakeControl(name.c_str(), group));
        box->setText(QString::fromUtf8(kMarkTexts[m]));
        box->setAccessibleName(QString::fromUtf8(bet.name) + column + QString::fromUtf8(kMarkTexts[m]));
        grid->addWidget(box, m + 1, p);
      }
    }
    // Four groups per grid row, so the seven bet types fill a row of four and a row of three.
    layout->addWidget(group, index / 4, index % 4, Qt::AlignTop);
    ++index;
  }
  return page;
}

QWidget* TfrmOptionSetting::BuildTqvPage() {
  auto* page = new QWidget(pages_);
  auto* layout = new QVBoxLayout(page);
  auto* table = new QGridLayout;
  table->addWidget(Text(QStringLiteral("△"), page), 0, 1);
  // Runner counts 3 to 18 fill two blocks of eight rows: row is (runners-3)%8+1 and column
  // (runners-3)/8*3. For example, 12 runners gives row 2, column 3, the second block. The △
  // headers at columns 1 and 4 sit above the two edit columns.
  for (int runners = 3; runners <= 18; ++runners) {
    const QString caption = runners == 3 ? QStringLiteral("3頭以下") : QStringLiteral("%1頭").arg(runners);
    const int row = (runners - 3) % 8 + 1, column = (runners - 3) / 8 * 3;
    const std::string name = "edtTQVToShirushi" + std::to_string(runners);
    QWidget* edit = MakeControl(name.c_str(), page);
    edit->setAccessibleName(caption + QStringLiteral("の△の数"));
    table->addWidget(Text(caption, page), row, column);
    table->addWidget(edit, row, column + 1);
    table->addWidget(Text(QStringLiteral("個"), page), row, column + 2);
  }
  table->addWidget(Text(QStringLiteral("△"), page), 0, 4);
  layout->addLayout(table);
  auto* gap = new QHBoxLayout;
  // The tick box and its threshold share one row, with the caption split around the number box.
  auto* check = static_cast<QCheckBox*>(MakeControl("chkDispTQVShisusa", page));
  check->setText(QStringLiteral("新TQ値3位から"));
  check->setAccessibleName(QStringLiteral("新TQ値3位から指数差があったら表示しない"));
  QWidget* number = MakeControl("edtDispTQVShisusa", page);
  number->setAccessibleName(QStringLiteral("指数差"));
  gap->addWidget(check);
  gap->addWidget(number);
  gap->addWidget(Text(QStringLiteral("以上指数差があったら表示しない"), page));
  gap->addStretch();
  layout->addLayout(gap);
  layout->addStretch();
  return page;
}

QWidget* TfrmOptionSetting::BuildValuePage() {
  auto* page = new QWidget(pages_);
  auto* layout = new QVBoxLayout(page);
  // Each tick box uses its caption as its accessible name and is stacked below the one before.
  const auto tick = [&](const char* name, const QString& caption) {
    auto* box = static_cast<QCheckBox*>(MakeControl(name, page));
    box->setText(caption);
    box->setAccessibleName(caption);
    layout->addWidget(box);
  };
  tick("chkValueColumns", QStringLiteral("確率・妥当オッズ・期待値の列を表示する"));
  tick("chkValueAfterStake", QStringLiteral("期待値は自分の購入額が加わった後のオッズで求める"));

  std::vector<std::pair<QString, QString>> sources;
  for (const char* item : {"単勝オッズ", "支持率", "指数", "印"})
    sources.emplace_back(QString::fromUtf8(item), QStringLiteral("勝率の元 ") + QString::fromUtf8(item));
  // Stored as 0 to 3 in the order 単勝オッズ, 支持率, 指数, 印; the weight group's caption ties the mark
  // weights below to the 印 choice.
  layout->addWidget(MakeChoice("rgrValueWinSource", QStringLiteral("勝率の元"), sources, page));

  auto* numbers = new QGridLayout;
  const std::pair<const char*, const char*> rows[] = {{"edtValueLambda2", "2着の補正指数（1/100）"},
                                                      {"edtValueLambda3", "3着の補正指数（1/100）"},
                                                      {"edtValueIndexTemperature", "指数の温度（指数差）"},
                                                      {"edtValueMarkEv", "強調する期待値（100円あたり）"}};
  int row = 0;
  for (auto [name, caption] : rows) {
    QWidget* edit = MakeControl(name, page);
    edit->setAccessibleName(QString::fromUtf8(caption));
    auto* label = Text(QString::fromUtf8(caption), page);
    label->setBuddy(edit);
    numbers->addWidget(label, row, 0);
    numbers->addWidget(edit, row, 1);
    ++row;
  }
  layout->addLayout(numbers);

  auto* weights = new QGroupBox(QStringLiteral("印の重み（勝率の元が印のとき）"), page);
  auto* weights_layout = new QGridLayout(weights);
  // Weights for no mark and the six marks, one column each, with the mark above its edit box.
  const std::pair<const char*, const char*> marks[] = {
      {"None", "無印"}, {"Nijumaru", "◎"}, {"Maru", "○"}, {"Kurosankaku", "▲"},
      {"Sankaku", "△"}, {"Batsu", "×"},    {"Chu", "注"}};
  int column = 0;
  for (auto [word, text] : marks) {
    const std::string name = std::string("edtValueMarkWeight") + word;
    QWidget* edit = MakeControl(name.c_str(), weights);
    edit->setAccessibleName(QString::fromUtf8(text) + QStringLiteral("の重み"));
    weights_layout->addWidget(Text(QString::fromUtf8(text), weights), 0, column, Qt::AlignCenter);
    weights_layout->addWidget(edit, 1, column);
    ++column;
  }
  layout->addWidget(weights);
  layout->addStretch();
  return page;
}

QWidget* TfrmOptionSetting::BuildOddsHistoryPage() {
  auto* page = new QWidget(pages_);
  auto* layout = new QVBoxLayout(page);
  // The refresh is off while its interval is 0: the tick stands for that, and a new interval starts at 2.
  chkOddsRefresh_ = new QCheckBox(QStringLiteral("開催日にオッズを自動更新する(&R)"), page);
  chkOddsRefresh_->setObjectName(QStringLiteral("chkOddsRefresh"));
  chkOddsRefresh_->setAccessibleName(QStringLiteral("開催日にオッズを自動更新する"));
  // Registered directly in controls_ so that Control() finds it; FillControls sets its state from
  // the interval box.
  controls_["chkOddsRefresh"] = chkOddsRefresh_;
  layout->addWidget(chkOddsRefresh_);

  auto* numbers = new QGridLayout;
  const struct {
    const char* name;
    const char* caption;
    const char* unit;
    const char* accessible;
  } rows[] = {{"edtOddsRefreshMinutes", "更新の間隔(&I)：", "分ごと", "更新の間隔（分）"},
              {"edtOddsRefreshWithin", "更新するレース(&W)：締切まで", "分以内",
               "締切まで何分以内のレースを更新するか"},
              {"edtOddsDriftPercent", "矢印を付ける変動(&P)：", "％を超えたとき", "矢印を付ける変動（％）"}};
  int row = 0;
  for (const auto& r : rows) {
    QWidget* edit = MakeControl(r.name, page);
    auto* label = Text(QString::fromUtf8(r.caption), page);
    label->setBuddy(edit);
    edit->setAccessibleName(QString::fromUtf8(r.accessible));
    numbers->addWidget(label, row, 0);
    numbers->addWidget(edit, row, 1);
    numbers->addWidget(Text(QString::fromUtf8(r.unit), page), row, 2);
    ++row;
  }
  // Column 3 takes the spare width, so the rows stay at the left.
  numbers->setColumnStretch(3, 1);
  layout->addLayout(numbers);
  // The interval box is editable only while the tick is on; at() finds it because the row loop
  // above made it.
  QWidget* minutes = controls_.at("edtOddsRefreshMinutes");
  connect(chkOddsRefresh_, &QCheckBox::toggled, minutes, &QWidget::setEnabled);

  // Stored as 0 for the first odds and 1 for the odds ten minutes before.
  layout->addWidget(
      MakeChoice("rgrOddsDriftBase", QStringLiteral("変動を比べる相手"),
                 {{QStringLiteral("最初のオッズ(&F)"), QStringLiteral("変動を比べる相手 最初のオッズ")},
                  {QStringLiteral("10分前のオッズ(&T)"), QStringLiteral("変動を比べる相手 10分前のオッズ")}},
                 page));
  layout->addStretch();
  return page;
}

void TfrmOptionSetting::FillControls() {
  // values is read by index, so it must hold one entry per OptionControls row in the same order.
  // Colours are read as ints, choices as button ids, and ticks are on only for "1".
  const std::vector<std::string> values = ReadOptionValues(config_);
  const auto& controls = OptionControls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const std::string& name = controls[i].name;
    const QString value = QString::fromStdString(values[i]);
    switch (controls[i].input) {
      case OptionInput::kDigits:
      case OptionInput::kText:
      case OptionInput::kNumber:
        // Line edits take the stored text as it is.
        static_cast<QLineEdit*>(controls_.at(name))->setText(value);
        break;
      case OptionInput::kColor:
        SetSampleColor(name.c_str(), value.toInt());
        break;
      case OptionInput::kChoice:
        // An id with no button leaves the group unchecked.
        if (QAbstractButton* button = choices_.at(name)->button(value.toInt()))
          button->setChecked(true);
        break;
      case OptionInput::kTick:
        static_cast<QCheckBox*>(controls_.at(name))->setChecked(value == QLatin1String("1"));
        break;
    }
  }
  auto* minutes = static_cast<QLineEdit*>(controls_.at("edtOddsRefreshMinutes"));
  // A positive interval means the refresh is on. At 0 the tick goes off, the box is disabled and
  // shows 2, so switching the refresh on starts from that interval.
  const bool refresh = minutes->text().toInt() > 0;
  chkOddsRefresh_->setChecked(refresh);
  minutes->setEnabled(refresh);
  if (!refresh)
    minutes->setText(QString::number(kFirstRefreshMinutes));
}

// One string per OptionControls row in table order, the order WriteOptionValues reads and
// error.control indexes.
std::vector<std::string> TfrmOptionSetting::Values() const {
  std::vector<std::string> values;
  for (const OptionControl& control : OptionControls()) {
    QWidget* widget = controls_.at(control.name);
    switch (control.input) {
      case OptionInput::kDigits:
      case OptionInput::kText:
      case OptionInput::kNumber:
        values.push_back(FromQt(static_cast<QLineEdit*>(widget)->text()));
        break;
      case OptionInput::kColor:
        values.push_back(std::to_string(colors_.at(control.name)));
        break;
      case OptionInput::kChoice:
        values.push_back(std::to_string(choices_.at(control.name)->checkedId()));
        break;
      case OptionInput::kTick:
        values.push_back(static_cast<QCheckBox*>(widget)->isChecked() ? "1" : "0");
        break;
    }
  }
  // An unticked refresh is stored as interval 0, whatever the disabled box shows.
  if (!chkOddsRefresh_->isChecked())
    values[static_cast<size_t>(OptionControlIndex("edtOddsRefreshMinutes"))] = "0";
  return values;
}

// Gives null for an unknown name, where at() would throw.
QWidget* TfrmOptionSetting::Control(const char* name) const {
  const auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second;
}

int TfrmOptionSetting::current_page() const {
  return pages_->currentIndex();
}

// Records the colour for Values, and shows it as the text colour on a white sample.
void TfrmOptionSetting::SetSampleColor(const char* name, int color) {
  colors_[name] = color;
  auto* sample = static_cast<QLabel*>(controls_.at(name));
  QPalette colours = sample->palette();
  colours.setColor(QPalette::Window, Qt::white);
  colours.setColor(QPalette::WindowText, FromColorRef(color));
  sample->setPalette(colours);
}

void TfrmOptionSetting::ChooseColor(const char* name) {
  const QColor chosen = QColorDialog::getColor(FromColorRef(colors_.at(name)), this);
  // A cancelled colour dialog gives an invalid colour, and the old colour stays.
  if (chosen.isValid())
    SetSampleColor(name, ToColorRef(chosen));
}

void TfrmOptionSetting::trvCategolyClick(QTreeWidgetItem* item) {
  // Matches the clicked item's text against kPageNames; with no match, the root included, page 0
  // is shown.
  int page = 0;
  for (size_t i = 0; i < std::size(kPageNames); ++i) {
    if (item != nullptr && item->text(0) == QString::fromUtf8(kPageNames[i]))
      page = static_cast<int>(i) + 1;
  }
  pages_->setCurrentIndex(page);
}

void TfrmOptionSetting::btnOKClick() {
  OptionCopyError error;
  // On failure error.control indexes OptionControls: that control's page comes forward, the
  // control takes focus, and the dialog stays open.
  if (!WriteOptionValues(Values(), config_, error)) {
    dialogs_.Show(DialogKind::kError, error.message, DialogButtons::kOk);
    const std::string& name = OptionControls()[static_cast<size_t>(error.control)].name;
    pages_->setCurrentIndex(page_of_.at(name));
    controls_.at(name)->setFocus();
    return;
  }
  // Saved only after every value was accepted; ReloadRace is emitted before the dialog closes.
  config_.SaveSettings();
  emit ReloadRace();
  accept();
}

}  // namespace turfline
