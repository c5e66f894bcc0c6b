/*
 * Fetches and caches index values for a race day at one course. FetchIndexServerAddress chooses
 * the base address: the first line of a downloaded list if it parses, otherwise the configured
 * default. DownloadIndexValues fetches a day's file from that base, keeps its parsed lines in
 * lines_ and writes them under Data/TQV. LoadIndexValues reads that stored file first and
 * downloads only when the file, the race's line or a non-final value near the deadline calls for
 * it. Downloads fail until base_address_ is non-empty.
 */
#include "acquisition/IndexValues.h"

#include <cstdio>

#include "foundation/ResultCodes.h"
#include "foundation/Text.h"

namespace turfline {
namespace {

constexpr char kAddressFile[] = "Temp/URL.txt";
constexpr char kDownloadPlace[] = "出馬表 - 出馬表グリッド新TQ値ファイルダウンロード";
constexpr char kAddressPlace[] = "FormMain - FetchIndexServerAddress";
// Values that are not final are fetched again from this many minutes before the deadline on.
constexpr long long kRefetchMinutes = 25;

// True only for exactly width ASCII digits: "0315" passes for width 4, but "315" does not.
bool IsDigitsOfWidth(std::string_view text, size_t width) {
  return text.size() == width && IsAsciiDigits(text);
}

}  // namespace

// Start time on the race date, less 60 seconds for courses 1–10 and 120 otherwise; a 15:40 start
// at course 5 gives 15:39:00.
DateTime IndexValueDeadline(const IndexValueRace& race) {
  DateTime start = DateOnly(race.date);
  start.hour = race.start_hour;
  start.minute = race.start_minute;
  const bool central = race.course >= 1 && race.course <= 10;
  return AddSeconds(start, central ? -60 : -120);
}

TIndexValues::TIndexValues(WebServices services) : services_(services) {}

std::string TIndexValues::StoredPath(std::string_view year, std::string_view month_day,
                                     std::string_view course) const {
  return JoinPath(
      services_.config.program_folder(),
      "Data/TQV/" + std::string(year) + "/" + std::string(month_day) + std::string(course) + ".txt");
}

// The temporary file is removed before and after the download, so no earlier copy stays behind. A
// refused first line is logged only when it is not blank.
void TIndexValues::FetchIndexServerAddress() {
  const std::string path = JoinPath(services_.config.program_folder(), kAddressFile);
  services_.fs.Remove(path);
  std::optional<std::string> address;
  if (!services_.config.AddressListURL.empty()) {
    TDownload download(services_.fs, services_.dialogs, services_.log, WebLimitsFrom(services_.config));
    download.TargetPath = path;
    std::string text;
    if (download.DownloadFile(services_.config.AddressListURL + "URL.txt") == result::kOk &&
        !ReadWholeFile(services_.fs, path, text)) {
      address = IndexBaseAddressOf(text);
      if (!address && !TrimAsciiBlanks(text.substr(0, text.find('\n'))).empty())
        LogRefusedLines(services_.log, kAddressPlace, "URL.txt", {text.substr(0, text.find('\n'))});
    }
    services_.fs.Remove(path);
  }
  base_address_ = address.value_or(services_.config.DefaultIndexBaseURL);
}

// lines_ is cleared first, so every early failure leaves it empty. Returns kNothing for a web page
// or a body with no lines, and kOk only once the stored file is written. The busy cursor is reset
// after the try block, even when an exception was caught.
int TIndexValues::DownloadIndexValues(std::string_view year, std::string_view month_day,
                                      std::string_view course) {
  lines_.clear();
  if (!IsDigitsOfWidth(year, 4) || !IsDigitsOfWidth(month_day, 4) || !IsDigitsOfWidth(course, 2)) {
    services_.log.LogError(result::kFailed, kDownloadPlace,
                           std::string(year) + " " + std::string(month_day) + " " + std::string(course),
                           "年・月日・競馬場コードが正しくありません");
    return result::kFailed;
  }
  if (base_address_.empty())
    return result::kFailed;
  services_.dialogs.SetBusyCursor(true);
  int outcome = result::kFailed;
  try {
    THttpEx http(services_.dialogs, services_.log, WebLimitsFrom(services_.config));
    http.URL = base_address_ + "tqv/newdata1/" + std::string(year) + std::string(month_day) +
               std::string(course) + ".txt";
    const std::string file_name = std::string(month_day) + std::string(course) + ".txt";
    if (http.Fetch() == result::kOk) {
      LayoutLines parsed = IndexLinesOf(http.Body);
      LogRefusedLines(services_.log, kDownloadPlace, file_name, parsed.refused);
      if (IsWebPageOrEmpty(http.Body) || parsed.lines.empty()) {
        services_.log.AddInfo(kDownloadPlace, file_name + " : 新TQ値の行がありません");
        outcome = result::kNothing;
      } else {
        lines_ = std::move(parsed.lines);
        const std::string path = StoredPath(year, month_day, course);
        if (std::error_code ec = StoreFetchedText(services_.fs, path, JoinedLines(lines_)))
          services_.log.LogError(result::kException, kDownloadPlace, path, ec.message());
        else
          outcome = result::kOk;
      }
    }
  } catch (const std::exception& e) {
    services_.log.LogError(result::kException, kDownloadPlace, "", e.what());
  }
  services_.dialogs.SetBusyCursor(false);
  return outcome;
}

int TIndexValues::LoadIndexValues(const IndexValueRace& race) {
  lines_.clear();
  race_line_.reset();
  fetched_ = false;
  // A bad date or a course outside 0–99 answers kNothing without any file or network access.
  if (!IsValidCivilDate(race.date.year, race.date.month, race.date.day) || race.course < 0 ||
      race.course > 99)
    return result::kNothing;
  const std::string ymd = FormatYmd(race.date);
  char course[8];
  std::snprintf(course, sizeof course, "%02d", race.course);
  const std::string year = ymd.substr(0, 4);
  const std::string month_day = ymd.substr(4, 4);

  const long long seconds = SecondsBetween(services_.clock.Now(), IndexValueDeadline(race));
  // Whole minutes left before the deadline; at or past it this is -1, so the refetch test below
  // always holds. For example, 1,500 seconds gives 25 (refetch), and 1,560 gives 26 (no refetch).
  const long long minutes = seconds > 0 ? seconds / 60 : -1;

  std::string text;
  const bool stored = !ReadWholeFile(services_.fs, StoredPath(year, month_day, course), text);
  if (stored) {
    LayoutLines parsed = IndexLinesOf(text);
    LogRefusedLines(services_.log, kDownloadPlace, month_day + course + ".txt", parsed.refused);
    lines_ = std::move(parsed.lines);
    race_line_ = FindIndexLine(lines_, race.race);
  }
  // A download is needed when there is no stored file, when the race has no line, or when its
  // status is not '2' and 25 minutes or fewer remain.
  const bool needed = !stored || !race_line_ || (race_line_->status != '2' && minutes <= kRefetchMinutes);
  if (needed) {
    // Copied because DownloadIndexValues clears lines_ before it can fail.
    std::vector<std::string> stored_lines = lines_;
    if (DownloadIndexValues(year, month_day, course) == result::kOk) {
      race_line_ = FindIndexLine(lines_, race.race);
      // Set only when this call's download succeeded, even if the race's line is still absent.
      fetched_ = true;
    } else {
      lines_ = std::move(stored_lines);  // a failed download leaves the stored values in place
    }
  }
  return race_line_ ? result::kOk : result::kNothing;
}

}  // namespace turfline
