/*
 * TDenmaCard is the controller behind a race card view. It owns the race, the horse selection, the
 * marks and the index values, and drives an IDenmaView through one fixed order when a race is
 * shown. ShowRace saves the previous race's changed marks, reads the new race, and reopens the
 * remembered bet type and method. It then loads the stored marks and applies their rules,
 * optionally fetches fresh data, and reads the race again. Bet type and method changes are written
 * to the config, so the next race opens with them. Marks are written only after they change.
 */
#include "betting/DenmaCard.h"

#include <exception>

#include "acquisition/WebClient.h"
#include "betting/MarkRules.h"
#include "betting/RaceCombinations.h"
#include "betting/Value.h"
#include "foundation/Config.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "race/RaceIndexValues.h"

namespace turfline {
namespace {

// Prefix for this card's log and error entries.
constexpr const char* kPlace = "出馬表";

}  // namespace

TDenmaCard::TDenmaCard(DenmaCardServices services)
    : services_(services),
      race_(std::make_unique<TRace>(services.reader, services.dialogs)),
      selection_(services.dialogs),
      own_index_values_(
          WebServices{services.config, services.fs, services.dialogs, services.log, services.clock}) {}

int TDenmaCard::ShowRace(const DenmaRaceKey& key, IDenmaView& view) {
  // Saved before shown_ and the race change, so MarksKey still names the previous race.
  SaveMarks();
  view.BeginShow();
  int outcome = result::kOk;
  try {
    shown_ = key;
    // A failed first read still shows the view, but it skips the second read below.
    outcome = ReadRace();
    view.ShowRace();
    OpenBetType();
    // Horses with no stored mark show no mark rather than one from the previous race.
    marks_.fill(kNoMark);
    LoadMarks(services_.fs, services_.config.program_folder(), MarksKey(), race_->header.registered, marks_);
    // Marks just loaded need no saving.
    marks_changed_ = false;
    ApplyMarkRulesToAllRows();
    view.ShowBetType();
    view.ShowPayouts(HasResults());
    view.RunNavigator();
    view.StartDeadline();
    view.ShowCourseImage();
    bool fetch_failed = false;
    // A failed fetch skips the reload, leaving the first read on screen.
    if (services_.config.DenmaGetBataijuOdds)
      fetch_failed = view.FetchLatest() != result::kOk;
    if (services_.config.TQVUseAlways && MarksFromIndexValues())
      view.RunNavigator();
    if (!fetch_failed && outcome == result::kOk) {
      outcome = ReloadRace();
      view.ShowRace();
      view.ShowPayouts(HasResults());
    }
  } catch (const std::exception& e) {
    services_.log.ReportError(result::kException, std::string(kPlace) + " - レース表示", "", e.what());
    outcome = result::kException;
  }
  view.EndShow();
  return outcome;
}

int TDenmaCard::ReadRace() {
  TRace& race = *race_;
  const std::optional<DateTime> date = ParseYmd(shown_->date);
  // An unreadable date returns before the race is touched.
  if (!date)
    return result::kFailed;
  // value() throws std::bad_optional_access when the race number has no code; ShowRace catches it
  // as a std::exception.
  race.SetRaceKey(shown_->course, Code(shown_->race_number).value(), *date);
  if (int code = race.LoadRaceInfoFromText(); code != result::kOk)
    return code;
  race.AssignFramesByCount(race.header.registered);
  race.LoadDenmaInfoFromText();  // the card shows what could be read
  race.ApplyWeatherFlash();
  race.ApplyRunnerFlash();
  // A reload of the same field keeps the ticks; a changed field (a new scratch) starts over.
  const RunnerField field = RunnerFieldOf(race);
  if (field != selection_.field())
    selection_.SetField(field);
  LoadIndexValues();
  // The odds result is ignored: ReadRace answers kOk once the race info is read.
  ReloadOdds();
  LoadPayouts();
  return result::kOk;
}

int TDenmaCard::ReloadRace() {
  if (!shown_)
    return result::kNothing;
  return ReadRace();
}

int TDenmaCard::ReloadOdds() {
  return race_->RefreshOdds(odds_mode_);
}

void TDenmaCard::LoadIndexValues() {
  LoadRaceIndexValues(*index_values_, *race_);
}

void TDenmaCard::LoadPayouts() {
  seiseki_.ClearTable();
  // Cleared first, so a race without results shows no payouts left over from the previous race.
  if (!HasResults())
    return;
  services_.log.AddInfo(kPlace, "「成績」");
  seiseki_.SetResultRace(race_->header.course, race_->header.race_number, race_->header.date);
  seiseki_.ShowPayouts(haito_, services_.reader);
}

bool TDenmaCard::HasResults() const {
  return race_->ResultsAreIn();
}

bool TDenmaCard::IsPast() const {
  // Compares dates only, so a race later today is not past.
  return DateOnly(race_->header.date) < DateOnly(services_.clock.Now());
}

IndexLineState TDenmaCard::index_state() const {
  IndexLineState state;
  state.day_has_lines = !index_values_->lines().empty();
  if (index_values_->race_line())
    state.race_status = index_values_->race_line()->status;
  return state;
}

int TDenmaCard::OpeningBetType() const {
  // Indexed by bet-type code 1 to 8; slot 0 stays false.
  std::array<bool, 9> on_sale{};
  for (int type = kTansho; type <= kSanrentan; ++type)
    on_sale[static_cast<size_t>(type)] = race_->IsBetTypeOnSale(type);
  const std::vector<ListItem> types = ListBetTypesOnSale(on_sale);
  if (types.empty())
    return 0;
  for (const ListItem& item : types) {
    if (item.text == services_.config.DenmaKakeshiki)
      return item.code;
  }
  // When the remembered bet type is not on sale, the first type on sale opens; 0 is returned when
  // none is on sale.
  return types.front().code;
}

void TDenmaCard::OpenBetType() {
  // Copied first, because ChangeBetType calls KeepMethod, which overwrites DenmaHoshiki with the
  // new bet type's current method.
  const std::string kept_method = services_.config.DenmaHoshiki;
  ChangeBetType(OpeningBetType());
  for (const ListItem& item : ListMethods(selection_.bet_type())) {
    if (item.text == kept_method && item.code != selection_.method())
      ChangeMethod(item.code);  // the marks' rules tick the columns once the marks are read
  }
}

void TDenmaCard::ChangeBetType(int bet_type) {
  // 0 (nothing on sale) keeps the current bet type.
  if (bet_type == 0)
    return;
  selection_.ChangeBetType(bet_type);
  ClearSelections(*race_);
  if (std::optional<std::string> text = BetTypeName(bet_type))
    services_.config.DenmaKakeshiki = *text;
  KeepMethod();
  ApplyMarkRulesToAllRows();
}

void TDenmaCard::ChangeMethod(int method) {
  selection_.ChangeMethod(method);
  ClearSelections(*race_);
  KeepMethod();
}

void TDenmaCard::KeepMethod() {
  for (const ListItem& item : ListMethods(selection_.bet_type())) {
    if (item.code == selection_.method())
      services_.config.DenmaHoshiki = item.text;
  }
}

GenerationResult TDenmaCard::GenerateCombinations() {
  // The ticks are copied first, so the race's list is built from the current selection.
  CopySelectionsToRace(selection_, *race_);
  return GenerateCombinationList(*race_, selection_.bet_type(), selection_.method(),
                                 selection_.ConversionCode(), selection_.multi());
}

void TDenmaCard::ChooseMark(int horse, int mark) {
  turfline::ChooseMark(selection_, services_.config, marks_, horse, mark);
  marks_changed_ = true;
}

void TDenmaCard::ApplyMarkRulesToAllRows() {
  turfline::ApplyMarkRulesToAllRows(selection_, services_.config, marks_);
}

bool TDenmaCard::MarksFromIndexValues() {
  try {
    const TConfig& config = services_.config;
    IndexMarkSettings settings;
    for (size_t i = 0; i < settings.triangles_by_running.size(); ++i)
      settings.triangles_by_running[i] = config.TQVToShirushi[i];
    settings.cut_off = config.TQVDispShisusaCheck;
    settings.cut_off_text = config.TQVDispShisusaNum;
    std::array<double, kMaxRunners + 1> values{};
    // Values run by horse number; slot 0 stays 0.
    for (int horse = 1; horse <= kMaxRunners; ++horse)
      values[static_cast<size_t>(horse)] = race_->runners[static_cast<size_t>(horse)].index_value;
    // On false, the marks are not flagged as changed and their rules are not applied again.
    if (!turfline::MarksFromIndexValues(RunnerFieldOf(*race_), values, settings, marks_))
      return false;
    marks_changed_ = true;
    ApplyMarkRulesToAllRows();
    return true;
  } catch (const std::exception& e) {
    services_.log.ReportError(result::kException, std::string(kPlace) + " - 出馬表新TQ値→印ボタン", "",
                              e.what());
    return false;
  }
}

std::vector<DenmaRow> TDenmaCard::Rows() const {
  std::vector<DenmaRow> rows = BuildDenmaRows(*race_, services_.config);
  if (services_.config.ValueColumns) {
    TValueModel model;
    model.Prepare(*race_, ValueSettings::FromConfig(services_.config), odds_mode_, &marks_);
    // ValueMarkEv is a percentage: 120 gives an expected-value threshold of 1.2.
    FillValueCells(model, services_.config.ValueMarkEv / 100.0, rows);
  }
  return rows;
}

MarksRace TDenmaCard::MarksKey() const {
  return {FormatYmd(race_->header.date), race_->header.course, race_->header.race_number};
}

void TDenmaCard::SaveMarks() {
  if (!marks_changed_ || !shown_)
    return;
  // The flag is cleared before writing, so each change is written once.
  marks_changed_ = false;
  turfline::SaveMarks(services_.fs, services_.config.program_folder(), MarksKey(), race_->header.registered,
                      marks_);
}

}  // namespace turfline
