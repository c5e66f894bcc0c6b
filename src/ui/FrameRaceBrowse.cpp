/*
 * Keeps the race list strip beside the card: a combo of display areas, a two-way order choice and
 * the list of race lines, each line mapped by row to a `DenmaRaceKey` in `races_`. The meeting
 * lines are stored and sorted, and `BuildList` turns them into `races_` through `reader_` for the
 * chosen area. `RaceChosen` or `RaceMoved` is then emitted, so the card follows the list.
 * `rebuilding_` silences row-change handling while rows are changed in code. The flags `pressing_`
 * and `pressed_row_shown_` keep one mouse click from showing its race twice. A past date, while
 * shown, is always the combo's last item.
 */
#include "ui/FrameRaceBrowse.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/QtUserDialogs.h"

namespace turfline {

TfraRaceBrowse::TfraRaceBrowse(RaceBrowseServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setObjectName(QStringLiteral("fraRaceBrowse"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* area_label = new QLabel(QStringLiteral("表示(&V)："), this);
  cboDispArea_ = new QComboBox(this);
  cboDispArea_->setObjectName(QStringLiteral("cboDispArea"));
  cboDispArea_->setAccessibleName(QStringLiteral("表示する開催"));
  area_label->setBuddy(cboDispArea_);
  layout->addWidget(area_label);
  layout->addWidget(cboDispArea_);
  auto* order = new QGroupBox(QStringLiteral("表示順"), this);
  order->setObjectName(QStringLiteral("rgrSortRaceBrowse"));
  auto* order_layout = new QHBoxLayout(order);
  rgrSortRaceBrowse_ = new QButtonGroup(order);
  int id = 0;
  // Ids follow caption order: 0 for 標準 and 1 for 時刻, matching the values that `SetOrder` and
  // `SortRaceBrowseIndex` use.
  for (const QString& caption : {QStringLiteral("標準"), QStringLiteral("時刻")}) {
    auto* radio = new QRadioButton(caption, order);
    radio->setAccessibleName(QStringLiteral("表示順 ") + caption);
    rgrSortRaceBrowse_->addButton(radio, id++);
    order_layout->addWidget(radio);
  }
  layout->addWidget(order);
  ListBoxRace_ = new QListWidget(this);
  ListBoxRace_->setObjectName(QStringLiteral("ListBoxRace"));
  ListBoxRace_->setAccessibleName(QStringLiteral("レース一覧"));
  layout->addWidget(ListBoxRace_, 1);
  setMinimumWidth(150);
  setMaximumWidth(220);
  connect(cboDispArea_, &QComboBox::activated, this, &TfraRaceBrowse::cboDispAreaChange);
  connect(rgrSortRaceBrowse_, &QButtonGroup::idClicked, this, &TfraRaceBrowse::rgrSortRaceBrowseClick);
  // The card follows the current line, whether the mouse or the arrows moved it; Enter and a click on
  // the line already shown read its race again.
  connect(ListBoxRace_, &QListWidget::currentRowChanged, this, &TfraRaceBrowse::ListBoxRaceRowChanged);
  connect(ListBoxRace_, &QListWidget::itemClicked, this, [this] {
    // `std::exchange` reads the flag and clears it in one step, so only the click right after a
    // row-changing press is skipped.
    if (std::exchange(pressed_row_shown_, false))
      return;  // the press that moved the line showed its race already
    ListBoxRaceClick();
  });
  connect(ListBoxRace_, &QListWidget::itemActivated, this, &TfraRaceBrowse::ListBoxRaceClick);
  // Presses on the viewport, not the list widget, are what the filter sees, so the filter is
  // placed on the viewport.
  ListBoxRace_->viewport()->installEventFilter(this);
  // The tab order of the strip as it is laid out: area, order, list.
  std::vector<QWidget*> tab_order{cboDispArea_};
  for (QAbstractButton* radio : rgrSortRaceBrowse_->buttons())
    tab_order.push_back(radio);
  tab_order.push_back(ListBoxRace_);
  ChainTabOrder(tab_order);
}

bool TfraRaceBrowse::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBoxRace_->viewport()) {
    // Each press clears `pressed_row_shown_`. A click on the line already current changes no row,
    // so its `itemClicked` still shows the race.
    if (event->type() == QEvent::MouseButtonPress) {
      pressing_ = true;
      pressed_row_shown_ = false;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      pressing_ = false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

DateTime TfraRaceBrowse::Today() const {
  return DateOnly(services_.clock.Now());
}

void TfraRaceBrowse::SetMeetingLines(std::vector<std::string> lines, const MeetingFlags& flags) {
  lines_ = std::move(lines);
  flags_ = flags;
  SortMeetingLines(lines_, services_.config.SortRaceBrowseIndex);
}

void TfraRaceBrowse::SetOrder(int order) {
  // Any order other than 1 checks the first button. `setChecked` does not emit `idClicked`, so
  // this never rebuilds the list.
  if (QAbstractButton* button = rgrSortRaceBrowse_->button(order == 1 ? 1 : 0))
    button->setChecked(true);
}

std::optional<std::string> TfraRaceBrowse::PastDateItem() const {
  // An empty combo gives -1 here and so no past date.
  const int last = cboDispArea_->count() - 1;
  if (last < 0)
    return std::nullopt;
  std::string item = FromQt(cboDispArea_->itemText(last));
  if (!IsPastDateArea(item))
    return std::nullopt;
  return item;
}

void TfraRaceBrowse::RebuildAreaItems() {
  // Signals are blocked so that clearing and refilling the combo never reaches
  // `cboDispAreaChange`. The past-date item is read before the clear and put back last.
  const QSignalBlocker blocker(cboDispArea_);
  const std::optional<std::string> past = PastDateItem();
  cboDispArea_->clear();
  for (const std::string& item : DisplayAreaItems(flags_))
    cboDispArea_->addItem(ToQt(item));
  if (past)
    cboDispArea_->addItem(ToQt(*past));
}

void TfraRaceBrowse::SelectArea(const std::string& area) {
  const QSignalBlocker blocker(cboDispArea_);
  // `findText` gives -1 for an area not offered, which leaves the combo with no current item.
  cboDispArea_->setCurrentIndex(cboDispArea_->findText(ToQt(area)));
}

void TfraRaceBrowse::BuildList(const std::string& area) {
  // `QScopedValueRollback` restores the earlier value on return, so nested rebuilds stay silent
  // until the outermost one ends.
  const QScopedValueRollback rebuilding(rebuilding_, true);
  ListBoxRace_->clear();
  races_.clear();
  const std::string previous = services_.config.RaceBrowseDispArea;
  // The area is stored before `PrepareArea` runs. If preparing fails, the stored area goes back to
  // the previous one, and the list below is built for that area instead.
  services_.config.RaceBrowseDispArea = area;
  if (!services_.startup.PrepareArea(area))
    services_.config.RaceBrowseDispArea = previous;
  // With no reader the list stays empty.
  if (reader_ != nullptr)
    races_ = BuildRaceList(*reader_, lines_, services_.config.RaceBrowseDispArea, Today());
  for (const RaceListLine& race : races_)
    ListBoxRace_->addItem(ToQt(race.text));
  SelectArea(services_.config.RaceBrowseDispArea);
}

void TfraRaceBrowse::SelectFirstRace() {
  if (!races_.empty()) {
    // Row 0 is set under `rebuilding_`, so `RaceChosen` is emitted only once, by the line below.
    // With no races it carries an empty key.
    const QScopedValueRollback rebuilding(rebuilding_, true);
    ListBoxRace_->setCurrentRow(0);
  }
  emit RaceChosen(CurrentRace());
}

// For example, five races and `fallback_row` 7 with the shown race gone: row 4 is chosen,
// `RaceChosen` is emitted and -1 is returned. If the race is found, only `RaceMoved` is emitted,
// so the card keeps its state.
int TfraRaceBrowse::SelectRaceOrChoose(const std::optional<DenmaRaceKey>& shown, int fallback_row) {
  const QScopedValueRollback rebuilding(rebuilding_, true);
  if (const int row = shown ? FindRaceLine(races_, *shown) : -1; row >= 0) {
    ListBoxRace_->setCurrentRow(row);
    emit RaceMoved(row);
    return row;
  }
  if (!races_.empty())
    ListBoxRace_->setCurrentRow(std::clamp(fallback_row, 0, static_cast<int>(races_.size()) - 1));
  emit RaceChosen(CurrentRace());
  return -1;
}

std::optional<DenmaRaceKey> TfraRaceBrowse::CurrentRace() const {
  const int row = ListBoxRace_->currentRow();
  if (row < 0 || static_cast<size_t>(row) >= races_.size())
    return std::nullopt;
  return races_[static_cast<size_t>(row)].key;
}

int TfraRaceBrowse::ReloadKeepingRace() {
  // The row is taken before the rebuild, so a vanished race falls back to the line at the same
  // place.
  const std::optional<DenmaRaceKey> shown = CurrentRace();
  const int row = ListBoxRace_->currentRow();
  BuildList(services_.config.RaceBrowseDispArea);
  return SelectRaceOrChoose(shown, row);
}

void TfraRaceBrowse::BuildWholeList() {
  // The race on the card stays there, ticks and all, when the new list still holds it.
  const std::optional<DenmaRaceKey> shown = CurrentRace();
  services_.splash_status(QStringLiteral("レースリスト設定中"));
  std::string area = services_.config.RaceBrowseDispArea;
  // While a past date is shown, the combo is left alone and the stored area, which is that date,
  // is kept.
  if (!PastDateItem()) {
    RebuildAreaItems();
    // The list follows what the combo shows: the stored area, or the default when it is not offered.
    std::vector<std::string> items;
    for (int i = 0; i < cboDispArea_->count(); ++i)
      items.push_back(FromQt(cboDispArea_->itemText(i)));
    const std::string chosen = ChooseDisplayArea(items, area, flags_, services_.config.SetupKubunJRA,
                                                 services_.config.SetupKubunNAR);
    if (!chosen.empty())
      area = chosen;
    else if (IsPastDateArea(area))
      area.clear();  // a past date of an earlier run is not shown again
  }
  BuildList(area);
  SelectRaceOrChoose(shown, 0);
}

void TfraRaceBrowse::ShowPastDate(const DateTime& date, std::vector<std::string> lines) {
  RebuildAreaItems();
  const std::string area = PastDateArea(date);
  {
    const QSignalBlocker blocker(cboDispArea_);
    // An earlier past date is replaced, so the combo holds at most one.
    if (PastDateItem())
      cboDispArea_->removeItem(cboDispArea_->count() - 1);
    cboDispArea_->addItem(ToQt(area));
  }
  lines_ = std::move(lines);
  SortMeetingLines(lines_, services_.config.SortRaceBrowseIndex);
  BuildList(area);
  SelectFirstRace();
}

void TfraRaceBrowse::cboDispAreaChange(int index) {
  const std::string area = FromQt(cboDispArea_->itemText(index));
  const std::optional<std::string> past = PastDateItem();
  // Choosing a day's area while a past date is shown drops the date, reloads the day's meeting
  // lines and rebuilds everything. Choosing any other item rebuilds only the list, keeping the
  // shown race when it is still there.
  if (past && *past != area) {
    // Leaving a past date: back to the day's meetings.
    {
      const QSignalBlocker blocker(cboDispArea_);
      cboDispArea_->removeItem(cboDispArea_->count() - 1);
    }
    services_.config.RaceBrowseDispArea = area;
    services_.reload_meeting_list();
    BuildWholeList();
    return;
  }
  const std::optional<DenmaRaceKey> shown = CurrentRace();
  BuildList(area);
  SelectRaceOrChoose(shown, 0);
}

void TfraRaceBrowse::rgrSortRaceBrowseClick() {
  // The whole strip is disabled while the lines are re-sorted and the list rebuilt.
  WhileOff(this, [this] {
    const int order = rgrSortRaceBrowse_->checkedId() == 1 ? 1 : 0;
    SortMeetingLines(lines_, order);
    services_.config.SortRaceBrowseIndex = order;
    BuildWholeList();
  });
}

void TfraRaceBrowse::WhileOff(QWidget* part, const std::function<void()>& work) {
  // Focus is read before disabling, because disabling `part` moves focus out of it. It is given
  // back only if it was inside `part`.
  QWidget* focus = window()->focusWidget();
  part->setEnabled(false);
  work();
  part->setEnabled(true);
  if (focus != nullptr && (focus == part || part->isAncestorOf(focus)))
    focus->setFocus(Qt::OtherFocusReason);
}

void TfraRaceBrowse::ListBoxRaceRowChanged(int) {
  if (rebuilding_)
    return;
  // The press's row change shows the race here, so the `itemClicked` that follows is skipped.
  if (pressing_)
    pressed_row_shown_ = true;
  ListBoxRaceClick();
}

void TfraRaceBrowse::ListBoxRaceClick() {
  // Disabling the list while `RaceChosen` is handled keeps its clicks and keys out until the card
  // has shown the race.
  WhileOff(ListBoxRace_, [this] { emit RaceChosen(CurrentRace()); });
}

}  // namespace turfline
