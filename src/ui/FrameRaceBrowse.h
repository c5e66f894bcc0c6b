#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "acquisition/Startup.h"
#include "database/RaceList.h"
#include "foundation/Clock.h"

class QButtonGroup;
class QComboBox;
class QListWidget;
class QRadioButton;

// The race list strip of the main window: the area combo, the order and one line per race of the
// meeting lines it holds (the day's meeting list, or the races of a past date). It shows the chosen race
// through RaceChosen; the reader, settings and start-up checks belong to the main window.
namespace turfline {

struct RaceBrowseServices {
  TConfig& config;
  const IClock& clock;
  TStartup& startup;
  // Reloads the meeting list from its normal source and hands it back through SetMeetingLines (after a
  // past date is dropped).
  std::function<void()> reload_meeting_list;
  // The splash's status line while the splash is open.
  std::function<void(const QString&)> splash_status;
};

class TfraRaceBrowse final : public QWidget {
  Q_OBJECT
 public:
  TfraRaceBrowse(RaceBrowseServices services, QWidget* parent);

  void SetReader(TReadStructure* reader) { reader_ = reader; }
  // The day's meeting lines and the flags read from them.
  void SetMeetingLines(std::vector<std::string> lines, const MeetingFlags& flags);
  const MeetingFlags& flags() const { return flags_; }
  // Area items from the flags (the past date stays the last item while it is shown).
  void RebuildAreaItems();
  // The list rebuilt as a whole for the stored area: items, lines, first race shown.
  void BuildWholeList();
  // A past date from the past-race dialog becomes the combo's last item and the list.
  void ShowPastDate(const DateTime& date, std::vector<std::string> lines);

  const std::vector<RaceListLine>& races() const { return races_; }
  QComboBox* cboDispArea() const { return cboDispArea_; }
  QListWidget* ListBoxRace() const { return ListBoxRace_; }
  void SetOrder(int order);
  // New flash data: the list built again for the stored area with the race of the current line selected
  // again. Returns its new row; when it is no longer listed, the line now at its row (or none) is chosen
  // through RaceChosen and -1 is returned.
  int ReloadKeepingRace();
  // The race at the current line (its card is on screen).
  std::optional<DenmaRaceKey> CurrentRace() const;

 signals:
  // The race of a list line, or none when the list is empty.
  void RaceChosen(std::optional<DenmaRaceKey> race);
  // The race on the card is still listed after a rebuild, now at this line; the card keeps it.
  void RaceMoved(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  void cboDispAreaChange(int index);
  void rgrSortRaceBrowseClick();
  void ListBoxRaceClick();

 private:
  void BuildList(const std::string& area);
  void SelectArea(const std::string& area);
  void SelectFirstRace();
  // After a rebuild: the race shown before selected again (RaceMoved) when it is still listed, else the
  // line at fallback_row (clamped) is chosen through RaceChosen. Returns the race's new line or -1.
  int SelectRaceOrChoose(const std::optional<DenmaRaceKey>& shown, int fallback_row);
  // The current line moved by the keyboard: its race goes on the card.
  void ListBoxRaceRowChanged(int row);
  // part is off while work runs; the focus, which that moves on, comes back to it so the keys go on
  // working where they were.
  void WhileOff(QWidget* part, const std::function<void()>& work);
  std::optional<std::string> PastDateItem() const;
  DateTime Today() const;

  RaceBrowseServices services_;
  TReadStructure* reader_ = nullptr;
  std::vector<std::string> lines_;
  MeetingFlags flags_;
  std::vector<RaceListLine> races_;
  QComboBox* cboDispArea_;
  QButtonGroup* rgrSortRaceBrowse_;
  QListWidget* ListBoxRace_;
  // The list's own changes of its current line (a rebuild) choose no race.
  bool rebuilding_ = false;
  // A mouse press moved the current line and showed its race; the click that ends it shows nothing more.
  bool pressed_row_shown_ = false;
  bool pressing_ = false;
};

}  // namespace turfline
