/*
 * A dialog that gathers import choices (kind, per-kind start dates and times, set-up year and
 * month, odds option), runs the link driver's import as one of the program's jobs, and receives
 * the driver's IImportSink reports. The constructor builds the controls, registers the window with
 * the relay and shows the choices the driver returns from FormCreate. btnExecDownloadClick reads
 * Choices, runs the import through the job host, then flushes queued reports, restores the
 * controls and writes the driver's dates and times back. Reports from the job's thread are posted
 * through TQueuedCalls under per-kind keys, and 中止 reaches the driver both directly and through
 * stop_, which ProcessMessages re-sends. reject hands the final choices to the driver's FormClose.
 */
#include "ui/FormImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "ui/QtUserDialogs.h"
#include "workstation/OddsRefresh.h"

namespace turfline {

namespace {

// Indexed by ShoriKubun: Choices and ShowChoices convert between this index and the kind with a
// cast.
const char* const kKindCaptions[] = {"通常 （差分データ）", "個別設定 （メンテナンス）",
                                     "セットアップ （年次指定）"};
// The words name each box's controls; the captions are what the user sees; both share one index
// per box.
const char* const kBoxWords[kBoxCount] = {"RACE", "DIFF", "BLOD", "SLOP", "RCOV"};
const char* const kBoxCaptions[kBoxCount] = {"レース情報", "蓄積情報", "血統情報", "坂路調教",
                                             "蓄積系補てん情報"};

// Keeps only the digits of a masked edit, e.g. "2024/01/05" gives "20240105" and an unfilled
// "____/__/__" gives "".
QString Digits(const QString& masked) {
  QString digits;
  for (QChar c : masked) {
    if (c.isDigit())
      digits += c;
  }
  return digits;
}

// A line edit with an object name and an accessible name.
QLineEdit* Edit(const QString& name, const QString& accessible, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setAccessibleName(accessible);
  return edit;
}

}  // namespace

TfrmImport::TfrmImport(bool local, TLinkStack& stack, TImportSinkRelay& relay, ImportWindowServices services,
                       QWidget* parent)
    : QDialog(parent), local_(local), services_(services), relay_(relay) {
  setObjectName(local ? QStringLiteral("frmNVLink") : QStringLiteral("frmJVLink"));
  // Controls are built before stack_ is set; ShowChoices, which reads stack_, runs only after
  // both.
  BuildControls();
  stack_ = &stack;
  // The destructor clears the relay only while it still points here, so another window's
  // registration is left alone.
  relay_.SetTarget(this);
  // No window handle means anything to our links.
  ShowChoices(stack_->driver().FormCreate(0));
}

TfrmImport::~TfrmImport() {
  if (relay_.target() == this)
    relay_.SetTarget(nullptr);
}

void TfrmImport::BuildControls() {
  setWindowTitle(local_ ? QStringLiteral("地方競馬データ インポート処理")
                        : QStringLiteral("JRA-VAN Data Lab.データ インポート処理"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);

  // 対象データ設定
  auto* settings = new QWidget(tabs_);
  auto* settings_layout = new QGridLayout(settings);
  auto* kind_group = new QGroupBox(QStringLiteral("処理区分"), settings);
  kind_group->setObjectName(QStringLiteral("rgrShoriKubun"));
  auto* kind_layout = new QVBoxLayout(kind_group);
  // Each kind click re-runs rgrShoriKubunClick to show the matching group.
  for (int i = 0; i < 3; ++i) {
    kinds_[i] = new QRadioButton(QString::fromUtf8(kKindCaptions[i]), kind_group);
    kinds_[i]->setAccessibleName(kinds_[i]->text());
    kind_layout->addWidget(kinds_[i]);
    connect(kinds_[i], &QRadioButton::clicked, this, &TfrmImport::rgrShoriKubunClick);
  }
  // The set-up kind needs a link that offers it.
  txtShoriKubun_ = new QLabel(settings);
  txtShoriKubun_->setObjectName(QStringLiteral("txtShoriKubun"));
  settings_layout->addWidget(kind_group, 0, 0, 2, 1);
  settings_layout->addWidget(txtShoriKubun_, 0, 1);

  grpSabun_ = new QGroupBox(QStringLiteral("取得対象データ"), settings);
  grpSabun_->setObjectName(QStringLiteral("grpSabun"));
  auto* sabun_layout = new QVBoxLayout(grpSabun_);
  sabun_layout->addWidget(
      new QLabel(QStringLiteral("最新処理以降に提供された差分データを対象とします。"), grpSabun_));

  grpKobetsuSettei_ = new QGroupBox(QStringLiteral("取得対象データ・開始日時 個別設定"), settings);
  grpKobetsuSettei_->setObjectName(QStringLiteral("grpKobetsuSettei"));
  auto* kobetsu_layout = new QGridLayout(grpKobetsuSettei_);
  // The local link shows only the first two boxes; the rest are built but hidden.
  const int kobetsu_boxes = local_ ? 2 : kBoxCount;
  for (int i = 0; i < kBoxCount; ++i) {
    const QString word = QString::fromLatin1(kBoxWords[i]);
    const QString caption = QString::fromUtf8(kBoxCaptions[i]);
    kobetsu_[i] = MakeCheckBox(caption, QStringLiteral("chkKobetsu") + word, grpKobetsuSettei_);
    kobetsu_date_[i] =
        Edit(QStringLiteral("edtKobetsuDate") + word, caption + QStringLiteral(" 開始日"), grpKobetsuSettei_);
    // The masks put separators into the text; Digits removes them again when the choices are read.
    kobetsu_date_[i]->setInputMask(QStringLiteral("9999/99/99;_"));
    kobetsu_time_[i] = Edit(QStringLiteral("edtKobetsuTime") + word, caption + QStringLiteral(" 開始時刻"),
                            grpKobetsuSettei_);
    kobetsu_time_[i]->setInputMask(QStringLiteral("99:99:99;_"));
    kobetsu_layout->addWidget(kobetsu_[i], i, 0);
    kobetsu_layout->addWidget(kobetsu_date_[i], i, 1);
    kobetsu_layout->addWidget(kobetsu_time_[i], i, 2);
    // A hidden box reads as unchecked in Choices, which tests isHidden, the box's own hidden flag.
    const bool offered = i < kobetsu_boxes;
    kobetsu_[i]->setVisible(offered);
    kobetsu_date_[i]->setVisible(offered);
    kobetsu_time_[i]->setVisible(offered);
  }
  chkOptionSetup_ = MakeCheckBox(QStringLiteral("セットアップ・モード"), QStringLiteral("chkOptionSetup"),
                                 grpKobetsuSettei_);
  kobetsu_layout->addWidget(chkOptionSetup_, kBoxCount, 0, 1, 3);

  grpSetup_ = new QGroupBox(QStringLiteral("取得対象データ"), settings);
  grpSetup_->setObjectName(QStringLiteral("grpSetup"));
  auto* setup_layout = new QGridLayout(grpSetup_);
  // Four set-up boxes in a 2×2 grid; the local link shows the first two.
  for (int i = 0; i < 4; ++i) {
    const QString word = QString::fromLatin1(kBoxWords[i]);
    setup_[i] =
        MakeCheckBox(QString::fromUtf8(kBoxCaptions[i]), QStringLiteral("chkSetup") + word, grpSetup_);
    setup_layout->addWidget(setup_[i], i / 2, i % 2);
    setup_[i]->setVisible(!local_ || i < 2);
  }
  // レース情報 and 蓄積情報 start checked.
  setup_[0]->setChecked(true);
  setup_[1]->setChecked(true);
  edtStartYear_ = Edit(QStringLiteral("edtStartYear"), QStringLiteral("開始年"), grpSetup_);
  edtStartYear_->setMaxLength(4);
  edtStartMonth_ = Edit(QStringLiteral("edtStartMonth"), QStringLiteral("開始月"), grpSetup_);
  edtStartMonth_->setMaxLength(2);
  auto* year_row = new QHBoxLayout;
  year_row->addWidget(edtStartYear_);
  year_row->addWidget(new QLabel(QStringLiteral("年"), grpSetup_));
  year_row->addWidget(edtStartMonth_);
  year_row->addWidget(new QLabel(QStringLiteral("月"), grpSetup_));
  setup_layout->addLayout(year_row, 2, 0, 1, 2);

  // All three groups share one cell; rgrShoriKubunClick keeps only the current kind's group
  // visible.
  settings_layout->addWidget(grpSabun_, 1, 1);
  settings_layout->addWidget(grpKobetsuSettei_, 1, 1);
  settings_layout->addWidget(grpSetup_, 1, 1);
  chkNotGetOdds_ =
      MakeCheckBox(QStringLiteral("オッズを取得しない"), QStringLiteral("chkNotGetOdds"), settings);
  settings_layout->addWidget(chkNotGetOdds_, 2, 1);
  // The first two kinds start checked; ShowChoices fills only dates and times, so these checks
  // keep their defaults.
  for (int i = 0; i < kBoxCount; ++i)
    kobetsu_[i]->setChecked(i < 2);
  tabs_->addTab(settings, QStringLiteral("対象データ設定"));

  // 処理ログ
  auto* log_page = new QWidget(tabs_);
  auto* log_layout = new QVBoxLayout(log_page);
  log_view_ = new TWorkLog(log_page);
  log_layout->addWidget(log_view_);
  tabs_->addTab(log_page, QStringLiteral("処理ログ"));

  auto* progress = new QGridLayout;
  barDL_ = new QProgressBar(this);
  barDL_->setObjectName(QStringLiteral("barDL"));
  barDL_->setAccessibleName(QStringLiteral("ダウンロード"));
  barRead_ = new QProgressBar(this);
  barRead_->setObjectName(QStringLiteral("barRead"));
  barRead_->setAccessibleName(QStringLiteral("読込処理"));
  txtTotalReadCount_ = Edit(QStringLiteral("txtTotalReadCount"), QStringLiteral("読込済件数"), this);
  txtReadingCount_ = Edit(QStringLiteral("txtReadingCount"), QStringLiteral("処理中件数"), this);
  txtTotalReadCount_->setReadOnly(true);
  txtReadingCount_->setReadOnly(true);
  progress->addWidget(new QLabel(QStringLiteral("ダウンロード"), this), 0, 0);
  progress->addWidget(barDL_, 0, 1);
  progress->addWidget(new QLabel(QStringLiteral("読込処理"), this), 1, 0);
  progress->addWidget(barRead_, 1, 1);
  progress->addWidget(new QLabel(QStringLiteral("読込済件数"), this), 0, 2);
  progress->addWidget(txtTotalReadCount_, 0, 3);
  progress->addWidget(new QLabel(QStringLiteral("処理中件数"), this), 1, 2);
  progress->addWidget(txtReadingCount_, 1, 3);
  layout->addLayout(progress);

  auto* buttons = new QHBoxLayout;
  btnExecDownload_ =
      MakeButton(QStringLiteral("ダウンロード実行(&D)"), QStringLiteral("btnExecDownload"), this);
  btnStop_ = MakeButton(QStringLiteral("中止(&S)"), QStringLiteral("btnStop"), this);
  btnClose_ = MakeButton(QStringLiteral("閉じる(&C)"), QStringLiteral("btnClose"), this);
  for (QPushButton* button : {btnExecDownload_, btnStop_, btnClose_})
    buttons->addWidget(button);
  buttons->insertStretch(0);
  layout->addLayout(buttons);

  // The log view's status bar is moved under the dialog so it stays visible on either tab.
  log_view_->status_bar()->setParent(this);
  layout->addWidget(log_view_->status_bar());
  setMinimumSize(620, 520);

  connect(btnExecDownload_, &QPushButton::clicked, this, &TfrmImport::btnExecDownloadClick);
  connect(btnStop_, &QPushButton::clicked, this, &TfrmImport::btnStopClick);
  connect(btnClose_, &QPushButton::clicked, this, &TfrmImport::btnCloseClick);
}

void TfrmImport::ShowChoices(const ImportChoices& choices) {
  // The set-up kind shows when there is no stack or the driver offers it.
  kinds_[2]->setVisible(stack_ == nullptr || stack_->driver().SetupOffered());
  kinds_[static_cast<int>(choices.kind)]->setChecked(true);
  for (int i = 0; i < kBoxCount; ++i) {
    const auto& box = choices.kobetsu[static_cast<size_t>(i)];
    kobetsu_date_[i]->setText(QString::fromStdString(box.date));
    kobetsu_time_[i]->setText(QString::fromStdString(box.time));
  }
  edtStartYear_->setText(QString::fromStdString(choices.start_year));
  edtStartMonth_->setText(QString::fromStdString(choices.start_month));
  chkNotGetOdds_->setChecked(choices.not_get_odds);
  // Refreshes the groups and caption for the kind just checked.
  rgrShoriKubunClick();
  // Opens on the log tab.
  tabs_->setCurrentIndex(1);
}

ImportChoices TfrmImport::Choices() const {
  ImportChoices choices;
  // If no radio is checked, the kind keeps its ImportChoices default.
  for (int i = 0; i < 3; ++i) {
    if (kinds_[i]->isChecked())
      choices.kind = static_cast<ShoriKubun>(i);
  }
  for (int i = 0; i < kBoxCount; ++i) {
    auto& box = choices.kobetsu[static_cast<size_t>(i)];
    // Hidden boxes count as unchecked, and dates and times keep only their digits.
    box.checked = kobetsu_[i]->isChecked() && !kobetsu_[i]->isHidden();
    box.date = Digits(kobetsu_date_[i]->text()).toStdString();
    box.time = Digits(kobetsu_time_[i]->text()).toStdString();
  }
  choices.option_setup = chkOptionSetup_->isChecked();
  for (int i = 0; i < 4; ++i)
    choices.setup[static_cast<size_t>(i)] = setup_[i]->isChecked() && !setup_[i]->isHidden();
  choices.start_year = FromQt(edtStartYear_->text());
  choices.start_month = FromQt(edtStartMonth_->text());
  choices.not_get_odds = chkNotGetOdds_->isChecked();
  return choices;
}

void TfrmImport::rgrShoriKubunClick() {
  const ShoriKubun kind = Choices().kind;
  for (int i = 0; i < 3; ++i) {
    if (kinds_[i]->isChecked())
      txtShoriKubun_->setText(kinds_[i]->text());
  }
  grpSabun_->setVisible(kind == ShoriKubun::kSabun);
  grpKobetsuSettei_->setVisible(kind == ShoriKubun::kKobetsu);
  grpSetup_->setVisible(kind == ShoriKubun::kSetup);
  // Only the central link offers the set-up option of kind 1.
  chkOptionSetup_->setVisible(kind == ShoriKubun::kKobetsu && !local_);
  // Unchecking a hidden option keeps Choices from reporting a set-up mode the user cannot see.
  if (!chkOptionSetup_->isVisible())
    chkOptionSetup_->setChecked(false);
}

void TfrmImport::FocusRefused(const RefusedChoice& refused) {
  // The box index is clamped into range; the set-up boxes are clamped further to index 3.
  const int box = std::clamp(refused.box, 0, kBoxCount - 1);
  QWidget* control = nullptr;
  switch (refused.field) {
    // Nothing was refused: focus and tab stay as they are.
    case ImportChoiceField::kNone:
      return;
    case ImportChoiceField::kKobetsuKinds:
      control = kobetsu_[box];
      break;
    case ImportChoiceField::kKobetsuDate:
      control = kobetsu_date_[box];
      break;
    case ImportChoiceField::kStartYear:
      control = edtStartYear_;
      break;
    case ImportChoiceField::kStartMonth:
      control = edtStartMonth_;
      break;
    case ImportChoiceField::kSetupKinds:
      control = setup_[std::min(box, 3)];
      break;
  }
  // The settings tab must be current before its control can take the focus.
  tabs_->setCurrentIndex(0);
  control->setFocus();
}

void TfrmImport::btnExecDownloadClick() {
  // A run pumps messages, so a second click can arrive during it and must be ignored.
  if (running_)
    return;
  ImportChoices choices = Choices();
  // RunImport gets this same choices object; the dates and times copied back into the edits after
  // the run are read from it.
  const auto run = [this, &choices] {
    stack_->driver().RunImport(choices);
    // The races whose odds records came in join the odds history.
    AppendSnapshotsOfFetch(*stack_, {services_.reader, services_.dialogs, services_.fs});
  };
  // running_ makes reject refuse closing, and the buttons stay disabled until the run is over.
  const auto begin = [this] {
    running_ = true;
    stop_ = false;
    tabs_->setCurrentIndex(1);
    btnExecDownload_->setEnabled(false);
    btnClose_->setEnabled(false);
  };
  // One job at a time in the whole program: a fetch or a rebuild may be using the same link and files.
  if (services_.jobs.busy())
    return;
  begin();
  // The third function is what the job host calls to stop the run; it goes through btnStopClick
  // like the 中止 button.
  services_.jobs.Run("インポート", run, [this] { btnStopClick(); });
  // Reports still queued from the job are applied now, so bars and counts show their final values
  // before the controls return.
  calls_.Flush();
  running_ = false;
  stop_ = false;  // a fetch that reports here later is not stopped by it
  btnExecDownload_->setEnabled(true);
  btnClose_->setEnabled(true);
  // If the driver refused a choice, the focus goes to that choice's control.
  FocusRefused(stack_->driver().refused_choice());
  for (int i = 0; i < kBoxCount; ++i) {
    const auto& box = choices.kobetsu[static_cast<size_t>(i)];
    kobetsu_date_[i]->setText(QString::fromStdString(box.date));
    kobetsu_time_[i]->setText(QString::fromStdString(box.time));
  }
  emit ImportFinished();
}

void TfrmImport::btnStopClick() {
  // stop_ is set as well, so a request the driver clears when it starts a new entry is sent again
  // at its next ProcessMessages.
  stop_ = true;
  stack_->driver().RequestCancel();
}

void TfrmImport::btnCloseClick() {
  close();
}

void TfrmImport::reject() {
  // A run pumps messages; the window stays, and stays modal, until it has ended. The close button comes
  // here too (QDialog::closeEvent), so the closing step runs however the window is left.
  if (running_)
    return;
  // The driver receives the choices as they stand at close; the kind is then reset to 通常 for the
  // next opening.
  stack_->driver().FormClose(Choices());
  kinds_[0]->setChecked(true);
  rgrShoriKubunClick();
  QDialog::reject();
}

// ---- IImportSink
// A run on a job's thread reports here from that thread: the reports are queued to the window.

namespace {

// A key for each kind of report; each status panel gets kStatusPanel + panel, e.g. panel 2 uses
// key 7, while log lines use kNoKey.
enum SinkKey { kTotalCount, kCurrentCount, kCounts, kDownloadBar, kReadBar, kStatusPanel };

// Bars hold int; large byte counts are scaled into range together with their maximum.
void SetBar(QProgressBar* bar, int64_t maximum, int64_t position) {
  // Halves the range until the maximum fits an int: 5,000,000,000 needs two shifts, giving
  // 1,250,000,000. The position is clamped to the maximum first and shifted by the same amount.
  int shift = 0;
  while ((maximum >> shift) > INT32_MAX)
    ++shift;
  bar->setMaximum(static_cast<int>(maximum >> shift));
  bar->setValue(static_cast<int>(std::min(position, maximum) >> shift));
}

}  // namespace

void TfrmImport::AddLog(std::string_view line) {
  // The line is copied into a string because the view need not outlive the queued call.
  calls_.Call(TQueuedCalls::kNoKey, [this, line = std::string(line)] { log_view_->AddLog(line); });
}

void TfrmImport::SetStatus(int panel, std::string_view text) {
  calls_.Call(kStatusPanel + panel,
              [this, panel, text = std::string(text)] { log_view_->SetStatus(panel, text); });
}

void TfrmImport::SetTotalCount(int64_t count) {
  calls_.Call(kTotalCount, [this, count] { txtTotalReadCount_->setText(QString::number(count)); });
}

void TfrmImport::SetCurrentCount(int64_t count) {
  calls_.Call(kCurrentCount, [this, count] { txtReadingCount_->setText(QString::number(count)); });
}

// Called by the driver at its pauses; it re-sends the stop that 中止 set.
void TfrmImport::ProcessMessages() {
  // The window's events run on their own thread; the run only takes a stop that the driver's own step
  // (a new entry clears its flag) may have missed.
  if (stop_)
    stack_->driver().RequestCancel();
}

void TfrmImport::SetDownloadBar(int64_t maximum, int64_t position) {
  calls_.Call(kDownloadBar, [this, maximum, position] { SetBar(barDL_, maximum, position); });
}

void TfrmImport::SetReadBar(int64_t maximum, int64_t position) {
  calls_.Call(kReadBar, [this, maximum, position] { SetBar(barRead_, maximum, position); });
}

void TfrmImport::ClearCounts() {
  calls_.Call(kCounts, [this] {
    txtTotalReadCount_->clear();
    txtReadingCount_->clear();
  });
}

void TfrmImport::Sleep(int milliseconds) {
  // Off the window thread a plain sleep is enough.
  if (!calls_.OnWindowThread()) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    return;
  }
  // On the window thread, events are processed in roughly 10 ms slices so the dialog stays
  // responsive; the wait can run over by about one slice.
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
}

}  // namespace turfline
