#pragma once

#include <memory>
#include <optional>

#include "acquisition/IndexValues.h"
#include "betting/CombinationGenerator.h"
#include "betting/DenmaRows.h"
#include "betting/Marks.h"
#include "betting/SelectionModel.h"
#include "database/RaceList.h"
#include "foundation/ErrorLog.h"
#include "race/Haito.h"
#include "race/Race.h"

namespace turfline {

// What the race card's window does at each step of showing a race; TDenmaCard decides the order.
class IDenmaView {
 public:
  virtual ~IDenmaView() = default;
  // Hourglass on, grid hidden, bet-type and method combos and the fetch buttons off, thumbnail hidden.
  virtual void BeginShow() = 0;
  // The race read: header, runner rows with their merged frame cells, weights, index values and odds.
  virtual void ShowRace() = 0;
  // The bet-type combo filled and the chosen one (with its methods and columns) shown.
  virtual void ShowBetType() = 0;
  // The payout panel: filled when results are in, else cleared and disabled.
  virtual void ShowPayouts(bool results) = 0;
  // The navigator gets the combination list (and the silent distribution runs).
  virtual void RunNavigator() = 0;
  virtual void StartDeadline() = 0;
  virtual void ShowCourseImage() = 0;
  // The latest real-time data and odds of the race; 0 when they were fetched.
  virtual int FetchLatest() = 0;
  // Grid shown, cursor restored, controls enabled (also after a failure).
  virtual void EndShow() = 0;
};

struct DenmaCardServices {
  TReadStructure& reader;
  TConfig& config;
  TErrorLog& log;
  IUserDialogs& dialogs;
  IFileSystem& fs;
  const IClock& clock;
};

// TDenmaCard: the race card's model: the one race object, the ticks of the selection columns, the
// marks, the index values and the payout table of the race on display, and the sequence that shows a
// race. The window reads its state and forwards the user's clicks. REQUIRES: the reader's indexes are
// open while a race is shown. Single-threaded; nothing throws.
class TDenmaCard {
 public:
  explicit TDenmaCard(DenmaCardServices services);
  TDenmaCard(const TDenmaCard&) = delete;
  TDenmaCard& operator=(const TDenmaCard&) = delete;

  // The index values of the program (their server address known); without them the card keeps its own,
  // which only read the stored files.
  void UseIndexValues(TIndexValues& values) { index_values_ = &values; }

  // Shows list line `race` in the order of the card: layout, race read with its flash data, index
  // values and odds, bet type and marks, payouts, combinations, deadline, course image, the optional
  // fetch and the redraw. Returns 0 or the code of the race read.
  int ShowRace(const DenmaRaceKey& key, IDenmaView& view);
  // Reads the race again (header, runners, flash data, index values, odds): 0 or the read's code.
  int ReloadRace();
  // Odds only, of the odds kind shown (0 real, 1 predicted).
  int ReloadOdds();
  void SetOddsMode(int mode) { odds_mode_ = mode; }
  int odds_mode() const { return odds_mode_; }

  // Regenerates the race's combination list from the ticks.
  GenerationResult GenerateCombinations();
  // Marks: the chosen mark of a runner (uniqueness and rules), index values to marks, saving.
  void ChooseMark(int horse, int mark);
  bool MarksFromIndexValues();
  void SaveMarks();
  void ApplyMarkRulesToAllRows();
  // The bet type the card opens with: DenmaKakeshiki when on sale, else the first on sale (0: none).
  int OpeningBetType() const;
  // A new bet type with its default method; both are kept in the settings (DenmaKakeshiki, DenmaHoshiki).
  void ChangeBetType(int bet_type);
  // A new method: ticks and position flags cleared; the list is rebuilt at the next tick. Kept in
  // DenmaHoshiki.
  void ChangeMethod(int method);

  TRace& race() { return *race_; }
  const TRace& race() const { return *race_; }
  TSelectionModel& selection() { return selection_; }
  const RaceMarks& marks() const { return marks_; }
  void set_marks_changed() { marks_changed_ = true; }
  bool marks_changed() const { return marks_changed_; }
  const TSeisekiTable& seiseki() const { return seiseki_; }
  // The runner rows; with the value columns on, their value cells from the card's odds kind and marks.
  std::vector<DenmaRow> Rows() const;
  IndexLineState index_state() const;
  const std::optional<IndexValueLine>& index_line() const { return index_values_->race_line(); }
  const std::optional<DenmaRaceKey>& shown() const { return shown_; }
  // Whether the race's results are in (TRace::ResultsAreIn).
  bool HasResults() const;
  bool IsPast() const;
  DenmaCardServices& services() { return services_; }

 private:
  int ReadRace();
  // The opening bet type, then the method kept in the settings when that bet type offers it.
  void OpenBetType();
  void KeepMethod();
  void LoadIndexValues();
  void LoadPayouts();
  MarksRace MarksKey() const;

  DenmaCardServices services_;
  std::unique_ptr<TRace> race_;
  TSelectionModel selection_;
  RaceMarks marks_{};
  bool marks_changed_ = false;
  TIndexValues own_index_values_;
  TIndexValues* index_values_ = &own_index_values_;
  THaito haito_;
  TSeisekiTable seiseki_;
  std::optional<DenmaRaceKey> shown_;
  int odds_mode_ = 0;
};

}  // namespace turfline
