#pragma once

#include <QAbstractTableModel>
#include <QLabel>
#include <QWidget>
#include <string>

#include "database/RaceList.h"
#include "foundation/Clock.h"
#include "workstation/DayDashboard.h"
#include "workstation/JobRunner.h"

class QDateEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

// The day dashboard of the main window: every race of a day in a sortable table, the next race to close
// highlighted, a race's card opened with Enter or a double click. It reads only what the core holds and
// never while a job runs (a job may be using the database reader); it refreshes on its timer and when a
// job (an odds refresh round, a vote, an import) has ended.
namespace turfline {

class TDayDashboardModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    kCourse,
    kRace,
    kPost,
    kCountdown,
    kCard,
    kOdds,
    kValue,
    kVoted,
    kResults,
    kProfit,
    kChanges,
    kColumns
  };
  // The value the proxy sorts by: numbers as numbers, times as texts.
  static constexpr int kSortRole = Qt::UserRole;
  // The race key of a row.
  static constexpr int kKeyRole = Qt::UserRole + 1;

  using QAbstractTableModel::QAbstractTableModel;

  void SetBoard(DayDashboard board);
  const DayDashboard& board() const { return board_; }
  // The row of a race key; -1 when the board does not have it.
  int RowOf(const std::string& race_key) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QVariant Display(const DashboardRace& race, int column) const;
  QVariant SortKey(const DashboardRace& race, int column) const;

  DayDashboard board_;
};

// The marker of the race card and the navigator: shown in red while a scratch or a jockey change touches
// the user's tickets on the race; its tooltip names the changes and the tickets.
class TTicketFlagLabel final : public QLabel {
  Q_OBJECT
 public:
  explicit TTicketFlagLabel(QWidget* parent);
  // flags: TicketFlagsOf the race; none hides the marker.
  void ShowFlags(const std::vector<RunnerChange>& flags);
};

struct DayDashboardServices {
  std::string home;  // the program folder
  IFileSystem& fs;
  TReadStructure& reader;
  const TConfig& config;
  IUserDialogs& dialogs;
  const IClock& clock;
  TJobRunner& runner;
};

class TfraDayDashboard final : public QWidget {
  Q_OBJECT
 public:
  // REQUIRES: the services outlive the frame.
  TfraDayDashboard(DayDashboardServices services, QWidget* parent);
  ~TfraDayDashboard() override;

  QTableView* grdDashboard() const { return grdDashboard_; }
  QDateEdit* dtpDay() const { return dtpDay_; }
  QLabel* lblNext() const { return lblNext_; }
  TDayDashboardModel* model() const { return model_; }
  // The race of the current row; none without one.
  std::optional<DenmaRaceKey> CurrentRace() const;

 signals:
  // Enter or a double click on a row: its race's card is wanted.
  void RaceOpened(DenmaRaceKey race);

 public slots:
  // Rebuilt from the stored files, the selected race kept; nothing while a job runs.
  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OpenCurrent();

  DayDashboardServices s_;
  int subscription_ = 0;
  QDateEdit* dtpDay_;
  QPushButton* btnRefresh_;
  QLabel* lblNext_;
  QTableView* grdDashboard_;
  TDayDashboardModel* model_;
  QSortFilterProxyModel* proxy_;
  QTimer* timRefresh_;
};

}  // namespace turfline
