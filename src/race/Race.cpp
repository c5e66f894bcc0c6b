/*
 * Loads one race's header and runner records from the database into TRace and derives its frame
 * tallies, sale rules and header strip texts. A race is loaded in order: SetRaceKey clears
 * everything and sets the key, LoadRaceInfoFromText fills the header from the race's RA record,
 * then LoadDenmaInfoFromText walks the race's SD index lines, fills runner slots through
 * FillRunner and ends with TallyFrames. The second loader checks its count against
 * header.registered, so it needs the first to have run. record_ and line_ are read buffers shared
 * by both loaders. Each loader catches exceptions, logs them with the race details and returns a
 * result code.
 */
#include "race/Race.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "database/RecordFormats.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"
#include "foundation/Text.h"
#include "race/RaceText.h"

namespace turfline {

namespace rf = records;

namespace {

constexpr char kNoRaceFile[] = "レース詳細ファイルがありません";

int64_t Number(const rf::RecordView& view, rf::Field field) {
  return view.NumberOr(field, 0);
}

// The ban'ei track moisture of two one-character codes read as two hexadecimal digits, in tenths.
std::string MoistureText(std::string_view turf, std::string_view dirt) {
  // The two codes are joined and read in base 16: turf "1" and dirt "A" give "1A" = 26 tenths,
  // shown as "2.6". A pair that does not parse counts as 0 and shows a full-width blank.
  const int tenths = ParseInteger(std::string(turf) + std::string(dirt), 16).value_or(0);
  if (tenths == 0)
    return "　";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
  return text;
}

}  // namespace

// ---- Race text helpers

std::string LeadingSjisUtf8(std::string_view sjis, size_t bytes) {
  // Walks whole characters, two bytes for a lead byte, and stops before one that would cross the
  // limit, so a double-byte character is never split. With a limit of 6, one single-byte character
  // and then double-byte ones end at 5.
  size_t end = 0;
  while (end < sjis.size()) {
    const size_t step = IsSjisLeadByte(static_cast<unsigned char>(sjis[end])) ? 2 : 1;
    if (end + step > bytes)
      break;
    end += step;
  }
  // end can pass the size by one when the text ends in a lone lead byte; the min keeps the count
  // inside the text.
  return Cp932ToUtf8(TrimBlanks(sjis.substr(0, std::min(end, sjis.size()))));
}

std::string MoistureOrGoingText(bool banei, std::string_view turf, std::string_view dirt, int track,
                                uint8_t& going) {
  // Ban'ei races have no going code: going is 0 and the text is the moisture.
  if (banei) {
    going = 0;
    return MoistureText(turf, dirt);
  }
  going = static_cast<uint8_t>(PickBySurface(track, Code(turf).value(), Code(dirt).value()));
  return GoingName(going);
}

// Lines are separated by CRLF; the race number is not padded, so race 5 reads "レース番号 = 5".
std::string RaceDetailsText(const DateTime& date, std::string_view course, int race_number) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", date.year, date.month, date.day);
  return std::string("開催日 = ") + text + "\r\n競馬場 = " + std::string(course) +
         "\r\nレース番号 = " + std::to_string(race_number);
}

// ---- TRace

TRace::TRace(TReadStructure& reader, IUserDialogs& dialogs)
    : reader_(reader), dialogs_(dialogs), data_folder_(reader.DataPath("")) {
  // The race's arithmetic relies on IEEE defaults: exceptions masked (a division by zero gives an
  // infinity), rounding to nearest. Every conversion to an integer is guarded instead of trapped.
  Clear();
}

void TRace::Clear() {
  header = RaceHeader{};
  for (MemberInfo& runner : runners)
    runner = MemberInfo{};
  ClearOdds();
  // -1 marks the place count as unknown until TallyFrames or the odds set it.
  place_count = -1;
  ClearCombinationList(kCombinationCapacity);
}

void TRace::SetRaceKey(std::string_view course, int race_number, const DateTime& date) {
  Clear();
  // Clear leaves odds_position_ alone, so only a new key resets it.
  odds_position_ = -1;  // where the race before was says nothing about this one
  header.course = std::string(course);
  // Clamped to 0–99 so the "%.2d" in RaceKey always gives exactly two digits.
  header.race_number = static_cast<uint8_t>(std::clamp(race_number, 0, 99));
  header.date = DateOnly(date);
}

std::string TRace::RaceKey() const {
  char number[8];
  std::snprintf(number, sizeof number, "%.2d", header.race_number);
  // The key is the date, the two-character course and two digits: course "05", race 11 ends in
  // "0511".
  return FormatYmd(header.date) + header.course + number;
}

bool TRace::IsLocal() const {
  // Course codes "01"–"10" are central; any higher code is local.
  return Code(header.course).value() > 10;
}

std::string TRace::RaceDetails() const {
  return RaceDetailsText(header.date, header.course, header.race_number);
}

void TRace::AssignFramesByCount(int count) {
  // Only the runner counts of the frames are set here; their horse lists and active counts are
  // left as they were.
  count = std::clamp(count, 0, kRaceHorses);
  for (int horse = 1; horse <= count; ++horse)
    runners[static_cast<size_t>(horse)].frame = static_cast<uint8_t>(FrameOfHorse(horse, count));
  for (int frame = 1; frame <= kRaceFrames; ++frame)
    header.frames[static_cast<size_t>(frame - 1)].runners = static_cast<uint8_t>(HorsesInFrame(frame, count));
}

int TRace::LoadRaceInfoFromText() {
  try {
    // A missing RA file is reported to the user and its open code returned.
    if (const int opened = reader_.OpenRAFile(); opened != result::kOk) {
      dialogs_.Show(DialogKind::kInformation, kNoRaceFile, DialogButtons::kOk);
      return opened;
    }
    const std::string key = RaceKey();
    const int64_t number = reader_.FindRA(key);
    // A race without an RA record is not an error: the header keeps only what SetRaceKey set.
    if (number < 0) {
      reader_.log().AddLine("LoadRaceInfoFromText レース詳細該当レコード無し:" + key);
      reader_.CloseRAFile();
      return result::kOk;
    }
    const int read = reader_.ReadRARecord(number, record_);
    // The file is closed before parsing; record_ keeps the bytes.
    reader_.CloseRAFile();
    if (read != result::kOk)
      return read;
    const rf::RecordView view(record_);
    RaceHeader& h = header;
    h.data_category = view.DataKind();
    h.meeting = std::string(view.Text(rf::common::kMeeting));
    h.meeting_day = std::string(view.Text(rf::common::kDay));
    // Clamped before the cast so a damaged count cannot wrap in the uint8_t.
    h.registered = static_cast<uint8_t>(std::clamp<int64_t>(Number(view, rf::ra::kRegisteredRunners), 0, 99));
    h.starters = static_cast<uint8_t>(std::clamp<int64_t>(Number(view, rf::ra::kStarters), 0, 99));
    h.post_time = std::string(view.Text(rf::ra::kStartTime));
    h.track = static_cast<uint8_t>(
        AdjustTrackCode(h.course, static_cast<int>(Number(view, rf::ra::kTrack)), h.date));
    h.distance = static_cast<int32_t>(Number(view, rf::ra::kDistance));
    h.course_category = Cp932ToUtf8(TrimBlanks(view.Text(rf::ra::kCourseSection)));
    h.grade = std::string(view.Text(rf::ra::kGrade));
    h.race_symbol = std::string(view.Text(rf::ra::kRaceSymbol));
    h.course_name = CourseName(h.course);
    h.youngest_condition = static_cast<int32_t>(Number(view, rf::ra::kYoungestCondition));
    h.condition_name = view.TextUtf8(rf::ra::kConditionName);
    h.race_type = std::string(view.Text(rf::ra::kRaceType));
    h.race_name = view.TextUtf8(rf::ra::kRaceName);
    h.race_name_working = h.race_name;
    h.edition = static_cast<int32_t>(Number(view, rf::ra::kEdition));
    h.weather_text = WeatherName(Code(view.Text(rf::ra::kWeather)));
    // A distance of 200 marks a ban'ei race here; ComposeHeaderTexts makes the same test to append
    // "%".
    h.going_text = MoistureOrGoingText(h.distance == 200, view.Text(rf::ra::kTurfGoing),
                                       view.Text(rf::ra::kDirtGoing), h.track, h.going);
    h.going_surface = static_cast<uint8_t>(TrackSurface(h.track));
    h.surface_kind = static_cast<uint8_t>(TrackSurfaceKind(h.track));
    h.condition_text = ConditionName(h.youngest_condition);
    h.race_type_text = RaceTypeName(Code(h.race_type));
    h.weight_rule = std::string(view.Text(rf::ra::kWeightRule));
    // The header's prize, lap and corner arrays must be at least as long as the record's counts.
    for (int i = 0; i < rf::ra::kPrizes.count; ++i)
      h.prizes[static_cast<size_t>(i)] = static_cast<int32_t>(Number(view, rf::ra::kPrizes.Entry(i)));
    for (int i = 0; i < rf::ra::kLapTimes.count; ++i)
      h.lap_times[static_cast<size_t>(i)] = static_cast<int32_t>(Number(view, rf::ra::kLapTimes.Entry(i)));
    for (int i = 0; i < rf::ra::kCorners.count; ++i) {
      CornerInfo& corner = h.corners[static_cast<size_t>(i)];
      corner.corner = static_cast<uint8_t>(Number(view, rf::ra::kCorners.Part(i, rf::ra::kCornerNumber)));
      corner.passing_order = std::string(view.Text(rf::ra::kCorners.Part(i, rf::ra::kCornerPassingOrder)));
    }
    return result::kOk;
  } catch (const std::exception& e) {
    reader_.log().ReportError(result::kException, "RaceClass - レース情報読込", RaceDetails(), e.what());
    return result::kException;
  }
}

int TRace::LoadDenmaInfoFromText() {
  try {
    const std::string key = RaceKey();
    // The SD file is chosen by the first three characters of the key.
    if (const int opened = reader_.OpenSDFile(key.substr(0, 3)); opened != result::kOk)
      return opened;
    // Closes the SD file on every return from here on, a thrown exception included.
    struct CloseOnExit {
      TReadStructure& reader;
      ~CloseOnExit() { reader.CloseSDFile(); }
    } close{reader_};
    int64_t position = reader_.FindFirstSDLine(key + "000000000000");
    // No index line for the race: kNothing, with no slot filled.
    if (position < 0)
      return result::kNothing;
    // The race's lines are counted first, so that its runner records, which the import writes one after
    // another, are read together: the span of their record numbers in one read when it is shorter than
    // kMostRecordsRead (later corrections are written elsewhere in the file), else a block at a time.
    constexpr rf::Field kLineRecordNumber{27, 8};  // after key (24) and file stem (3)
    int64_t lines = 0;
    int64_t lowest = -1, highest = -1;
    // Counts the race's consecutive index lines and records the span of their record numbers.
    while (reader_.ReadSDIndexLine(position + lines, line_) && line_.compare(0, key.size(), key) == 0) {
      const int64_t number = rf::RecordView(line_).NumberOr(kLineRecordNumber, -1);
      lowest = lines == 0 ? number : std::min(lowest, number);
      highest = std::max(highest, number);
      ++lines;
    }
    constexpr int64_t kMostRecordsRead = 64;
    const size_t length = rf::se::kLength;
    int64_t block_first = 0;  // record_ holds the records from block_first on
    int64_t block_count = 0;
    // Records 100 to 111 span 11 < 64, so all twelve are read at once; a wider span is left to the
    // block reads below.
    if (lowest >= 0 && highest - lowest < kMostRecordsRead) {
      block_first = lowest;
      block_count =
          std::max(0, reader_.ReadSDRecords(lowest, static_cast<int>(highest - lowest + 1), record_));
    }
    int taken = 0;
    int previous_slot = 0;
    for (int64_t line = 0; line < lines && reader_.ReadSDIndexLine(position + line, line_); ++line) {
      const int64_t number = rf::RecordView(line_).NumberOr(kLineRecordNumber, -1);
      if (number < 0)
        break;
      // A record outside the loaded block starts a new read there of up to 64 records, or the
      // lines left: a correction at 5000 after a block of 100–111 reads from 5000.
      if (number < block_first || number >= block_first + block_count) {
        block_first = number;
        block_count = reader_.ReadSDRecords(
            number, static_cast<int>(std::min(lines - line, kMostRecordsRead)), record_);
        if (block_count < 1)
          break;
      }
      const rf::RecordView view(
          std::string_view(record_).substr(static_cast<size_t>(number - block_first) * length, length));
      // A record of another race means the index and records disagree; the load fails and the log
      // is flushed at once.
      if (view.MakeRaceKey().view() != key) {
        reader_.log().AddLine("ClassRace#LoadDenmaInfoFromText 指定した馬毎レース情報が取得できなかった。" +
                              key);
        reader_.log().Flush();
        return result::kFailed;
      }
      int slot = static_cast<int>(Number(view, rf::se::kHorseNumber));
      // A horse number of 0 takes the slot after the previous record's: after 7 it becomes 8.
      if (slot == 0)
        slot = previous_slot + 1;
      previous_slot = slot;
      // Slots run 1–24; a record beyond them has no place on the card.
      if (slot < 1 || slot > kRaceHorses)
        continue;
      MemberInfo& runner = runners[static_cast<size_t>(slot)];
      // A placeholder registration never overwrites a filled slot and is not counted.
      if (IsPlaceholderRegistration(view.Text(rf::se::kRegistrationNumber)) && !runner.horse_name.empty())
        continue;
      FillRunner(view, runner);
      ++taken;
    }
    TallyFrames();
    // Succeeds only when the slots filled equal the RA record's registered count.
    return taken == header.registered ? result::kOk : result::kFailed;
  } catch (const std::exception& e) {
    reader_.log().ReportError(result::kException, "RaceClass - 出馬表情報読込", RaceDetails(), e.what());
    // Unlike the RA loader, an exception here returns kFailed.
    return result::kFailed;
  }
}

void TRace::FillRunner(const rf::RecordView& view, MemberInfo& runner) const {
  runner.abnormality = static_cast<uint8_t>(std::clamp<int64_t>(Number(view, rf::se::kAbnormality), 0, 9));
  // Abnormality 1–3 marks the runner as scratched; every other value leaves it running.
  runner.scratch_state = runner.abnormality >= 1 && runner.abnormality <= 3 ? runner.abnormality : 0;
  runner.frame = static_cast<uint8_t>(Number(view, rf::se::kBracket));
  runner.horse_symbol = HorseSymbolText(Code(view.Text(rf::se::kHorseSymbol)));
  runner.registration_number = Number(view, rf::se::kRegistrationNumber);
  runner.horse_name = view.TextUtf8(rf::se::kHorseName);
  runner.coat_colour = CoatColourName(Code(view.Text(rf::se::kCoat)));
  // The table's names end in 毛 (two bytes in Shift-JIS); the card shows them without it.
  if (const std::string sjis = Utf8ToCp932(runner.coat_colour); sjis.size() > 3)
    runner.coat_colour = Cp932ToUtf8(std::string_view(sjis).substr(0, sjis.size() - 2));
  const Code sex(view.Text(rf::se::kSex));
  runner.sex = SexName(sex);
  runner.age = static_cast<int16_t>(Number(view, rf::se::kAge));
  runner.sex_age = SexAgeText(sex, runner.age);
  // Blinkers hold "B" when the field is "1", else stay empty.
  runner.blinkers.assign(view.Text(rf::se::kBlinkers) == "1" ? 1 : 0, 'B');
  // Finishing fields are only read from result data kinds; before results they keep their reset
  // values.
  if (view.DataKind() >= rf::kind::kFirstResult) {
    runner.arrival_order = static_cast<uint8_t>(Number(view, rf::se::kArrivalOrder));
    runner.finish_position = static_cast<uint8_t>(Number(view, rf::se::kFinishPosition));
    runner.race_time = static_cast<int32_t>(Number(view, rf::se::kRaceTime));
    for (int i = 0; i < 3; ++i)
      runner.margins[static_cast<size_t>(i)] = std::string(view.Text(rf::se::kMargins.Entry(i)));
    runner.win_popularity = static_cast<uint8_t>(Number(view, rf::se::kWinPopularity));
  }
  const std::string_view breed = view.Text(rf::se::kBreed);
  const char code = breed.empty() ? ' ' : breed[0];
  const bool hex = code >= 'A' && code <= 'I';
  runner.body_weight = ReadNumberByCode(code, view.Text(rf::se::kHorseWeight), 0);
  const int carried = ReadNumberByCode(code, view.Text(rf::se::kWeightCarried), 0);
  runner.carried_weight = hex ? carried : carried / 10.0;
  const std::string_view sign = view.Text(rf::se::kWeightChangeSign);
  const std::string_view change = view.Text(rf::se::kWeightChange);
  runner.weight_change = hex ? WeightChangeTextHex(sign, change) : WeightChangeText(sign, change);
  runner.jockey_code = static_cast<int32_t>(Number(view, rf::se::kJockeyCode));
  // Six Shift-JIS bytes: at most three full-width characters.
  runner.jockey_name = LeadingSjisUtf8(view.Text(rf::se::kJockeyName), 6);
  runner.trainer_code = static_cast<int32_t>(Number(view, rf::se::kTrainerCode));
  runner.trainer_name = LeadingSjisUtf8(view.Text(rf::se::kTrainerName), 6);
  runner.owner_name = view.TextUtf8(rf::se::kOwnerName);
  runner.silks = view.TextUtf8(rf::se::kSilks);
}

void TRace::TallyFrames() {
  // Slots end at 24, whatever the registered count says.
  const int registered = std::min<int>(header.registered, kRaceHorses);
  int active = 0;
  for (FrameTally& frame : header.frames)
    frame = FrameTally{};
  for (int horse = 1; horse <= registered; ++horse) {
    const MemberInfo& runner = runners[static_cast<size_t>(horse)];
    if (runner.scratch_state == 0)
      ++active;
    // A frame number outside 1–8 (damaged data) belongs to no frame.
    if (runner.frame < 1 || runner.frame > kRaceFrames)
      continue;
    FrameTally& frame = header.frames[runner.frame - 1u];
    // A frame lists at most four horses; a fifth is still counted in runners and active.
    if (frame.runners < frame.horses.size())
      frame.horses[frame.runners] = static_cast<uint8_t>(horse);
    ++frame.runners;
    if (runner.scratch_state == 0)
      ++frame.active;
  }
  header.active_runners = static_cast<uint8_t>(active);
  // While no 単勝 sale flag is loaded the places follow the field: 7 registered give 2, 8 or more
  // give 3, under 5 none.
  if (sale[kTansho] == 0)
    place_count = PlaceCountFor(header.registered);
}

int TRace::CountActiveRunners() const {
  int scratched = 0;
  for (int horse = 1; horse <= std::min<int>(header.registered, kRaceHorses); ++horse)
    scratched += runners[static_cast<size_t>(horse)].scratch_state != 0 ? 1 : 0;
  // Counts only slots 1 to the registered count (at most 24), as TallyFrames does.
  return header.registered - scratched;
}

bool TRace::IsBetTypeOnSale(int bet_type) const {
  if (bet_type < kTansho || bet_type > kSanrentan)
    return false;
  // Once the sale flags are loaded they decide alone.
  if (sale[kTansho] != 0)
    return sale[static_cast<size_t>(bet_type)] != 0;
  // Without flags: before 2005 枠連 is always sold and 馬連 only with more than 8 runners; from 2005
  // the reverse; ワイド everywhere except course "83".
  const bool before_2005 = header.date < DateTime{2005, 1, 1};
  switch (bet_type) {
    case kWakuren:
      return before_2005 || header.registered > 8;
    case kUmaren:
      return !before_2005 || header.registered > 8;
    case kWide:
      return header.course != "83";
    default:
      return true;
  }
}

bool TRace::IsPlaceholderRegistration(std::string_view registration_number) const {
  const std::string_view number = TrimAsciiBlanks(registration_number);
  // A blank number is never a placeholder.
  if (number.empty())
    return false;
  std::string_view list = reader_.config().PlaceholderRegistrations;
  // The setting is a comma-separated list with blanks trimmed around each entry: "1, 2" matches
  // "2".
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (TrimAsciiBlanks(list.substr(0, comma)) == number)
      return true;
    // The text after the last comma is the last entry; the loop then ends.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return false;
}

void TRace::ComposeHeaderTexts(HeaderTexts& texts) const {
  const RaceHeader& h = header;
  char date[16];
  // The year is cut to two digits for the "yy/mm/dd" strip.
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", h.date.year % 100, h.date.month, h.date.day);
  texts.date = date;
  texts.course = h.course_name;
  texts.race_number = std::to_string(h.race_number);
  std::string name = Cp932ToUtf8(TrimBlanks(Utf8ToCp932(h.race_name)));
  if (IsLocal()) {
    // Local conditions are cut to 36 Shift-JIS bytes and have every full-width blank removed.
    std::string condition = LeadingSjisUtf8(Utf8ToCp932(h.condition_name), 36);
    for (size_t at; (at = condition.find("　")) != std::string::npos;)
      condition.erase(at, std::string_view("　").size());
    name += " " + condition;
  } else {
    // A blank between the race name and the condition, as between every other part of the text.
    const std::string condition = Cp932ToUtf8(TrimBlanks(Utf8ToCp932(h.condition_name)));
    // The blank goes in only when both the name and the condition have text.
    name += (name.empty() || condition.empty() ? "" : " ") + condition;
    name = name + " " + h.race_type_text + h.condition_text;
  }
  name += " " + TrackSurfaceName(h.track) + std::to_string(h.distance) + "m  " +
          std::to_string(h.registered) + "頭立";
  texts.race_name = name;
  // The "%" follows the ban'ei moisture, chosen by the same distance test as the loader.
  texts.going = h.going_text + (h.distance == 200 ? "%" : "");
  texts.info = h.weather_text + " " + texts.going + " ";
}

void TRace::ClearHeaderTexts(HeaderTexts& texts) {
  texts = HeaderTexts{};
}

int PlaceCountFor(int registered) {
  // Under 5 runners no places, 5–7 two, 8 or more three.
  return registered < 5 ? 0 : registered < 8 ? 2 : 3;
}

}  // namespace turfline
