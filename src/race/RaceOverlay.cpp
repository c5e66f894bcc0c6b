// The real-time overlay of TRace: weather and going, scratches, body weights and jockey changes from the
// day's flash files under Sokuho/<yyyymmdd>/.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "database/RecordFormats.h"
#include "foundation/FileSystem.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"
#include "race/Race.h"
#include "race/RaceText.h"

namespace turfline {

namespace rf = records;

namespace {

// The file's lines in plain string order; a missing file gives none.
std::vector<std::string_view> SortedLines(IFileSystem& fs, const std::string& path, std::string& contents) {
  std::vector<std::string_view> lines;
  // A nonzero ReadWholeFile result gives an empty list. The views point into contents, so they
  // stay valid only until contents is read into again.
  if (ReadWholeFile(fs, path, contents))
    return lines;
  ForEachLine(contents, [&lines](std::string_view line) { lines.push_back(line); });
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

// Type "AV" with course "05" and race 3 gives <program folder>/Sokuho/<date>/AV0503.dat; without
// with_race it gives AV05.dat.
std::string TRace::RealtimePath(std::string_view type, bool with_race) const {
  char number[8];
  std::snprintf(number, sizeof number, "%.2d", header.race_number);
  const std::string date = FormatYmd(header.date);
  return JoinPath(JoinPath(JoinPath(reader_.program_folder(), "Sokuho"), date),
                  std::string(type) + header.course + (with_race ? number : "") + ".dat");
}

bool TRace::IsLocalWithPayout() const {
  const char category = header.data_category;
  // Only a local race with a non-digit data category counts, and only when an HR record exists
  // under its race key.
  if (!IsLocal() || (category >= '0' && category <= '9'))
    return false;
  return reader_.FindHR(RaceKey()) >= 0;
}

bool TRace::HasResults() const {
  const char category = header.data_category;
  // A digit category decides on its own: a central race needs '3' or above and a local one '7' or
  // above, so local '5' is false and central '9' is true.
  if (category >= '0' && category <= '9')
    return category >= (IsLocal() ? '7' : '3');
  return IsLocalWithPayout();
}

bool TRace::ResultsAreIn() const {
  const char category = header.data_category;
  // Here '9' is excluded and locals are not held to '7': '3' to '8' are true for either kind.
  if (category >= '0' && category <= '9')
    return category > '2' && category != '9';
  return IsLocalWithPayout();
}

int TRace::ApplyWeatherFlash() {
  try {
    if (HasResults())
      return result::kOk;
    std::string contents;
    const bool banei = IsBanei(header.course);
    // Lines apply in sorted order, so the last applicable one sets each field.
    for (std::string_view line : SortedLines(reader_.fs(), RealtimePath("WE", false), contents)) {
      const rf::RecordView view(line);
      const std::string_view announced = view.Text(rf::we::kAnnouncementTime);
      // Skips an announcement time that is not 8 characters, or whose last four characters compare
      // as text above the post time.
      if (announced.size() != 8 || announced.substr(4, 4) > std::string_view(header.post_time))
        continue;
      const std::string_view kind = view.Text(rf::we::kChangeKind);
      // Kind "1" sets both weather and going, "2" only weather and "3" only going;
      // MoistureOrGoingText also rewrites header.going.
      if (kind == "1" || kind == "2")
        header.weather_text = WeatherName(Code(view.Text(rf::we::kWeather)));
      if (kind == "1" || kind == "3") {
        header.going_text = MoistureOrGoingText(banei, view.Text(rf::we::kTurfGoing),
                                                view.Text(rf::we::kDirtGoing), header.track, header.going);
      }
    }
    return result::kOk;
  } catch (const std::exception& e) {
    // An exception is logged with the race's details and returned as kException.
    reader_.log().ReportError(result::kException, "RACEクラス - 速報レースデータ読込み", RaceDetails(),
                              e.what());
    return result::kException;
  }
}

int TRace::ApplyRunnerFlash() {
  try {
    if (HasResults())
      return result::kOk;
    std::string contents;
    const bool banei = IsBanei(header.course);
    // A horse number outside 1..kRaceHorses, including the default 0, gives null, and the line is
    // then skipped.
    const auto slot = [this](const rf::RecordView& view, rf::Field field) -> MemberInfo* {
      const int64_t horse = view.NumberOr(field, 0);
      return horse >= 1 && horse <= kRaceHorses ? &runners[static_cast<size_t>(horse)] : nullptr;
    };
    const std::vector<std::string_view> scratches =
        SortedLines(reader_.fs(), RealtimePath("AV", true), contents);
    for (std::string_view line : scratches) {
      const rf::RecordView view(line);
      if (MemberInfo* runner = slot(view, rf::av::kHorseNumber))
        runner->scratch_state = static_cast<uint8_t>(view.NumberOr(rf::common::kDataKind, 0));
    }
    // Frames are tallied again only when the scratch file had lines.
    if (!scratches.empty())
      TallyFrames();

    const std::vector<std::string_view> weights =
        SortedLines(reader_.fs(), RealtimePath("WH", true), contents);
    // The first line as the file holds it (the sorted list is only for the other files).
    std::string_view first;
    // The emptiness check also passes over empty leading lines.
    ForEachLine(contents, [&first](std::string_view line) {
      if (first.empty())
        first = line;
    });
    if (!weights.empty()) {
      const rf::RecordView view(first);
      // Runner i + 1 reads slot i, for as many runners as the smallest of the registered count,
      // kRaceHorses and the record's slots.
      const int count = std::min<int>({header.registered, kRaceHorses, rf::wh::kHorses.count});
      const char code = banei ? 'A' : '0';
      for (int i = 0; i < count; ++i) {
        MemberInfo& runner = runners[static_cast<size_t>(i + 1)];
        runner.body_weight = ReadNumberByCode(code, view.Text(rf::wh::kHorses.Part(i, rf::wh::kWeight)), 0);
        // A runner with scratch state 1 gets its weight but keeps its previous change text.
        if (runner.scratch_state == 1)
          continue;
        const std::string_view sign = view.Text(rf::wh::kHorses.Part(i, rf::wh::kChangeSign));
        const std::string_view change = view.Text(rf::wh::kHorses.Part(i, rf::wh::kChange));
        runner.weight_change = banei ? WeightChangeTextHex(sign, change) : WeightChangeText(sign, change);
      }
    }

    // Changes apply in sorted order, so the last line for a horse decides its jockey and its
    // carried weight.
    for (std::string_view line : SortedLines(reader_.fs(), RealtimePath("JC", true), contents)) {
      const rf::RecordView view(line);
      MemberInfo* runner = slot(view, rf::jc::kHorseNumber);
      if (runner == nullptr)
        continue;
      runner->jockey_code = static_cast<int32_t>(view.NumberOr(rf::jc::kJockeyCodeAfter, 0));
      runner->jockey_name = LeadingSjisUtf8(view.Text(rf::jc::kJockeyNameAfter), 6);
      // Ban'ei weights are hexadecimal kilograms, as in the runner records; elsewhere tenths.
      const int carried = ReadNumberByCode(banei ? 'A' : '0', view.Text(rf::jc::kWeightCarriedAfter), 0);
      // Outside Ban'ei a field of 550 becomes 55.0.
      runner->carried_weight = banei ? carried : carried / 10.0;
      runner->jockey_changed = 1;
    }
    return result::kOk;
  } catch (const std::exception& e) {
    reader_.log().ReportError(result::kException, "RACEクラス - 速報レースデータ読込み", RaceDetails(),
                              e.what());
    return result::kException;
  }
}

}  // namespace turfline
