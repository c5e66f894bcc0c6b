/*
 * Feeds the day dashboard: the model turns each DashboardRace of a DayDashboard into display text,
 * a separate sort value, colours and tooltips, and a proxy sorts the table view by that sort
 * value. The frame rebuilds the whole board through BuildDayDashboard on its 30-second timer, on
 * the refresh button, on a date change and after a job ends, but not while the runner is busy.
 * After each rebuild it puts the selection back on the same race, found by its key. The
 * ticket-flag label is a separate marker that shows or hides itself from a list of changes.
 */
#include "ui/DayDashboard.h"

#include <QBrush>
#include <QDateEdit>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/General.h"
#include "ui/QtUserDialogs.h"

namespace turfline {
namespace {

constexpr int kRefreshMs = 30 * 1000;
const QColor kNextBackground(255, 243, 176);
const QColor kFlagText(192, 0, 0);

// A four-character HHMM time becomes hour, colon and minutes; the hour is printed from Code's
// numeric value and the minutes are kept as text. Any other length is shown unchanged.
QString TimeText(std::string_view hhmm) {
  if (hhmm.size() != 4)
    return ToQt(hhmm);
  return QString::number(Code(hhmm.substr(0, 2)).value()) + QLatin1Char(':') + ToQt(hhmm.substr(2, 2));
}

// The warning sign goes in front only when the race is flagged; the changes themselves are joined
// with commas.
QString ChangesText(const DashboardRace& race) {
  QStringList parts;
  for (const RunnerChange& change : race.changes)
    parts << ToQt(ChangeText(change));
  return (race.flagged() ? QStringLiteral("⚠ ") : QString()) + parts.join(QStringLiteral(", "));
}

}  // namespace

// ---- The model

void TDayDashboardModel::SetBoard(DayDashboard board) {
  // A full reset, because the whole board is replaced at once; views and the proxy drop their
  // indexes, which is why Refresh saves the selection before it calls this.
  beginResetModel();
  board_ = std::move(board);
  endResetModel();
}

// A linear search by race key; Refresh matches the key as date, course and race number run
// together.
int TDayDashboardModel::RowOf(const std::string& race_key) const {
  for (size_t i = 0; i < board_.races.size(); ++i) {
    if (board_.races[i].race_key == race_key)
      return static_cast<int>(i);
  }
  return -1;
}

int TDayDashboardModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(board_.races.size());
}

int TDayDashboardModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TDayDashboardModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kCaptions[kColumns] = {"場",     "R",      "発走", "締切", "出馬表", "オッズ",
                                                  "期待値", "投票額", "結果", "収支", "変更"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
    return {};
  return QString::fromUtf8(kCaptions[section]);
}

QVariant TDayDashboardModel::Display(const DashboardRace& race, int column) const {
  switch (column) {
    case kCourse:
      return ToQt(race.course_name);
    case kRace:
      return QStringLiteral("%1R").arg(race.race_number);
    case kPost:
      return TimeText(race.post_time);
    case kCountdown:
      return ToQt(race.countdown);
    case kCard:
      return race.card_in ? QStringLiteral("○") : QStringLiteral("-");
    case kOdds:
      if (race.odds_time.empty())
        return QStringLiteral("-");
      return ToQt(race.odds_time) + (race.final_odds ? QStringLiteral(" 確定") : QString());
    case kValue:
      return race.ev_rows ? QString::number(*race.ev_rows) : QStringLiteral("-");
    case kVoted:
      return race.tickets > 0 ? YenFigure(race.voted_yen) : QString();
    case kResults:
      return race.results_in ? QStringLiteral("確定") : QString();
    case kProfit:
      if (!race.profit)
        return QString();
      return (*race.profit > 0 ? QStringLiteral("+") : QString()) + YenFigure(*race.profit);
    case kChanges:
      return ChangesText(race);
    default:
      return {};
  }
}

// The sort keys differ from the display text so that sorting is by value. Post time has race_key
// from offset 8 (course and race number) added, so races starting at the same time sort by course,
// then by race number. With ascending order, races without a deadline sort last (LLONG_MAX) and
// races without a profit sort first (LLONG_MIN). A missing expected value counts as -1, and a
// flagged race gets 100 added to its change count so that it sorts above unflagged ones.
QVariant TDayDashboardModel::SortKey(const DashboardRace& race, int column) const {
  switch (column) {
    case kCourse:
      return ToQt(race.course);
    case kRace:
      return race.race_number;
    case kPost:
      return ToQt(race.post_time + race.race_key.substr(8));
    case kCountdown:
      return race.deadline ? QVariant(static_cast<qlonglong>(race.seconds_to_deadline)) : QVariant(LLONG_MAX);
    case kCard:
      return race.card_in ? 1 : 0;
    case kOdds:
      return ToQt(race.odds_time);
    case kValue:
      return race.ev_rows.value_or(-1);
    case kVoted:
      return static_cast<qlonglong>(race.voted_yen);
    case kResults:
      return race.results_in ? 1 : 0;
    case kProfit:
      return race.profit ? QVariant(static_cast<qlonglong>(*race.profit)) : QVariant(LLONG_MIN);
    case kChanges:
      return static_cast<int>(race.changes.size()) + (race.flagged() ? 100 : 0);
    default:
      return {};
  }
}

QVariant TDayDashboardModel::data(const QModelIndex& index, int role) const {
  // The row check keeps the board index in range. next_to_close is -1 when no race is pending, so
  // then no row is marked as next.
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const DashboardRace& race = board_.races[static_cast<size_t>(index.row())];
  const bool next = index.row() == board_.next_to_close;
  switch (role) {
    case Qt::DisplayRole:
      return Display(race, index.column());
    case kSortRole:
      return SortKey(race, index.column());
    case kKeyRole:
      return ToQt(race.race_key);
    case Qt::BackgroundRole:
      return next ? QVariant(QBrush(kNextBackground)) : QVariant();
    case Qt::FontRole: {
      if (!next)
        return {};
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    case Qt::ForegroundRole:
      // A flagged change list is shown in red and a loss in the profit column in blue; other cells
      // keep the view's colours.
      if (index.column() == kChanges && race.flagged())
        return QBrush(kFlagText);
      if (index.column() == kProfit && race.profit && *race.profit < 0)
        return QBrush(Qt::blue);
      return {};
    case Qt::ToolTipRole:
      if (index.column() == kChanges && !race.changes.empty())
        return ToQt(TicketFlagText(race.changes));
      if (next)
        return QStringLiteral("次に締め切るレース");
      return {};
    case Qt::TextAlignmentRole:
      // Every column from the race number through the profit is right-aligned; the course name and
      // the change list are left-aligned.
      return index.column() >= kRace && index.column() != kChanges
                 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                 : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

// ---- The marker

TTicketFlagLabel::TTicketFlagLabel(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("lblTicketFlags"));
  setAccessibleName(QStringLiteral("買い目に関わる変更"));
  setText(QStringLiteral("⚠ 買い目に変更"));
  setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
  hide();
}

// The tooltip and the accessible description get the same text; an empty list hides the marker.
void TTicketFlagLabel::ShowFlags(const std::vector<RunnerChange>& flags) {
  const QString tip = ToQt(TicketFlagText(flags));
  setToolTip(tip);
  setAccessibleDescription(tip);
  setVisible(!flags.empty());
}

// ---- The frame

TfraDayDashboard::TfraDayDashboard(DayDashboardServices services, QWidget* parent)
    : QWidget(parent), s_(services) {
  setObjectName(QStringLiteral("fraDayDashboard"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* day_label = new QLabel(QStringLiteral("開催日(&D)"), this);
  dtpDay_ = new QDateEdit(this);
  dtpDay_->setObjectName(QStringLiteral("dtpDay"));
  dtpDay_->setAccessibleName(QStringLiteral("開催日"));
  dtpDay_->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
  dtpDay_->setCalendarPopup(true);
  // The day picker starts on the date taken from the injected clock, so a test clock sets the
  // first board shown.
  const DateTime today = s_.clock.Now();
  dtpDay_->setDate(QDate(today.year, today.month, today.day));
  day_label->setBuddy(dtpDay_);
  btnRefresh_ = new QPushButton(QStringLiteral("更新(&U)"), this);
  btnRefresh_->setObjectName(QStringLiteral("btnRefresh"));
  btnRefresh_->setAccessibleName(QStringLiteral("更新"));
  lblNext_ = new QLabel(this);
  lblNext_->setObjectName(QStringLiteral("lblNext"));
  lblNext_->setAccessibleName(QStringLiteral("次の締切"));
  top->addWidget(day_label);
  top->addWidget(dtpDay_);
  top->addWidget(btnRefresh_);
  top->addWidget(lblNext_, 1);
  layout->addLayout(top);

  model_ = new TDayDashboardModel(this);
  proxy_ = new QSortFilterProxyModel(this);
  proxy_->setSourceModel(model_);
  // The proxy sorts by kSortRole, not by the display text, so yen figures and counts sort as
  // numbers.
  proxy_->setSortRole(TDayDashboardModel::kSortRole);
  grdDashboard_ = new QTableView(this);
  grdDashboard_->setObjectName(QStringLiteral("grdDashboard"));
  grdDashboard_->setAccessibleName(QStringLiteral("当日のレース"));
  grdDashboard_->setModel(proxy_);
  grdDashboard_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdDashboard_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdDashboard_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdDashboard_->setTabKeyNavigation(false);
  grdDashboard_->setSortingEnabled(true);
  // The table starts sorted by post time, earliest first.
  grdDashboard_->sortByColumn(TDayDashboardModel::kPost, Qt::AscendingOrder);
  grdDashboard_->verticalHeader()->hide();
  grdDashboard_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  grdDashboard_->horizontalHeader()->setStretchLastSection(true);
  // The filter catches Return and Enter on the table and opens the card; see eventFilter.
  grdDashboard_->installEventFilter(this);
  layout->addWidget(grdDashboard_, 1);

  setTabOrder(dtpDay_, btnRefresh_);
  setTabOrder(btnRefresh_, grdDashboard_);

  connect(btnRefresh_, &QPushButton::clicked, this, &TfraDayDashboard::Refresh);
  connect(dtpDay_, &QDateEdit::dateChanged, this, &TfraDayDashboard::Refresh);
  connect(grdDashboard_, &QTableView::doubleClicked, this, [this] { OpenCurrent(); });
  timRefresh_ = new QTimer(this);
  timRefresh_->setObjectName(QStringLiteral("timRefresh"));
  connect(timRefresh_, &QTimer::timeout, this, &TfraDayDashboard::Refresh);
  timRefresh_->start(kRefreshMs);
  // A job that ended may have fetched odds, voted or imported: the board is read again.
  subscription_ = s_.runner.Subscribe([this](bool busy) {
    if (!busy)
      QTimer::singleShot(0, this, &TfraDayDashboard::Refresh);
  });
  // Fills the board once at once, so the frame does not stay empty until the first tick.
  Refresh();
}

TfraDayDashboard::~TfraDayDashboard() {
  // Ends the subscription, so the runner cannot call the lambda that holds this after the frame is
  // destroyed.
  s_.runner.Unsubscribe(subscription_);
}

std::optional<DenmaRaceKey> TfraDayDashboard::CurrentRace() const {
  const QModelIndex current = grdDashboard_->currentIndex();
  if (!current.isValid())
    return std::nullopt;
  // The view's current index belongs to the sorted proxy, so it is mapped back to the model row
  // before the board is read.
  const int row = proxy_->mapToSource(current).row();
  if (row < 0 || row >= model_->rowCount())
    return std::nullopt;
  const DashboardRace& race = model_->board().races[static_cast<size_t>(row)];
  // The key is split by position: characters 0 to 7 are the date and 10 to 11 the race number; the
  // course is taken from the race itself.
  return DenmaRaceKey{race.race_key.substr(0, 8), race.course, race.race_key.substr(10, 2), race.post_time,
                      race.runners};
}

void TfraDayDashboard::Refresh() {
  // A running job may be using the reader, so the board is left as it is. The end-of-job callback
  // refreshes it afterwards.
  if (s_.runner.busy())
    return;
  // The selected race and the current column are saved before SetBoard, because the model reset
  // clears the current index.
  const std::optional<DenmaRaceKey> selected = CurrentRace();
  const int column = grdDashboard_->currentIndex().isValid() ? grdDashboard_->currentIndex().column() : 0;
  const QDate day = dtpDay_->date();
  model_->SetBoard(BuildDayDashboard({s_.home, s_.reader, s_.dialogs, s_.fs, s_.config},
                                     DateTime{day.year(), day.month(), day.day()}, s_.clock.Now()));
  const DayDashboard& board = model_->board();
  if (board.next_to_close >= 0) {
    const DashboardRace& next = board.races[static_cast<size_t>(board.next_to_close)];
    lblNext_->setText(QStringLiteral("次の締切: %1%2R %3 %4")
                          .arg(ToQt(next.course_name))
                          .arg(next.race_number)
                          .arg(TimeText(next.post_time), ToQt(next.countdown)));
  } else {
    lblNext_->setText(board.races.empty() ? QStringLiteral("レースがありません")
                                          : QStringLiteral("締切前のレースはありません"));
  }
  // The selected race stays selected; with none, the next race to close is.
  const int row = selected ? model_->RowOf(selected->date + selected->course + selected->race_number)
                           : board.next_to_close;
  if (row < 0)
    return;
  // The model row is mapped back into proxy order, so the right line is selected whatever the
  // sort.
  const QModelIndex at = proxy_->mapFromSource(model_->index(row, column));
  grdDashboard_->setCurrentIndex(at);
  grdDashboard_->scrollTo(at);
}

bool TfraDayDashboard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grdDashboard_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenCurrent();
      // Returning true consumes the key, so the table does not also act on it.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfraDayDashboard::OpenCurrent() {
  if (std::optional<DenmaRaceKey> race = CurrentRace())
    emit RaceOpened(*race);
}

}  // namespace turfline
