/*
 * Drives the real-time fetches of one link. Each fetch opens a dataspec for a key, lets the import
 * driver read the records into the reflector's real-time list, and closes the link. The
 * meeting-day fetch clears that list, runs three dataspecs in order, then writes the list out as
 * flash files named by type, course and race. The race card's buttons run these under the
 * hourglass through CardFetch, which turns exceptions into error entries. The profile supplies
 * every text and the central/local split of courses.
 */
#include "acquisition/RealtimeFetch.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"
#include "foundation/Text.h"

namespace turfline {

// The per-link texts and the local flag. Local selects courses above 10 and admits CC records as a
// flash type.
struct RealtimeProfile {
  bool local;
  const char* caption;         // place of the information lines
  const char* exception_info;  // an open that failed
  const char* import_place;
  const char* form_place;
  const char* race_info;
  const char* race_place;
  const char* odds_failure;
  const char* odds_place;  // the race card's odds fetch, for its error entries
};

const RealtimeProfile kCentralRealtime = {
    false,
    "FormJVLink",
    "速報系ダウンロード 例外発生",
    "FormDownloadJV - ImportJVRTData",
    "FormJVLink - 速報データ取得",
    "中央速報レース情報取得メソッド",
    "FormJVLink - 速報データ取得（RequestSokuhoInfoRace）",
    "中央オッズデータを取得できませんでした\r\n\r\n内容 = ",
    "出馬表 - 中央オッズ取得",
};
const RealtimeProfile kLocalRealtime = {
    true,
    "FormNVLink",
    "速報系ダウンロード　例外発生：リターンコード：0",
    "FormDownloadNV - ImportNVRTData",
    "FormNVLink - 速報データ取得",
    "地方速報レース情報取得メソッド",
    "FormNVLink - 速報データ取得（RequestSokuhoInfoRace）",
    "地方オッズデータを取得できませんでした\r\n\r\n内容 = ",
    "出馬表 - 地方オッズ取得",
};

namespace {

constexpr char kFinalOddsShown[] = "すでに確定オッズを表示中です";
constexpr char kMeetingDayFailure[] = "速報データを取得できませんでした\r\n\r\n内容 = ";
constexpr char kMeetingDayPlace[] = "出馬表 - 速報データ取得";

// The size check comes first, so a record too short for the field is rejected instead of making
// substr throw.
bool IsDigitsField(std::string_view text, size_t offset, size_t length) {
  return text.size() >= offset + length && IsAsciiDigits(text.substr(offset, length));
}

bool IsFlashType(std::string_view type, bool local) {
  return type == "WE" || type == "WH" || type == "AV" || type == "JC" || (local && type == "CC");
}

// A flash file name of this link: type, course, race number unless WE, ".dat".
bool IsOwnFlashFile(std::string_view name, bool local) {
  // The shortest own file is a WE name such as "WE05.dat", eight characters.
  if (name.size() < 8 || !name.ends_with(".dat") || !IsFlashType(name.substr(0, 2), local))
    return false;
  const std::string_view stem = name.substr(0, name.size() - 4);
  // For example "WH0511.dat" gives the stem "WH0511": six characters with digits after the type,
  // and course 05, so it belongs only to the central link.
  if (stem.size() != (stem.starts_with("WE") ? 4u : 6u) || !IsAsciiDigits(stem.substr(2)))
    return false;
  const int course = ParseInteger(stem.substr(2, 2)).value_or(0);
  return local ? course > 10 : course <= 10;
}

}  // namespace

TRealtimeFetch::TRealtimeFetch(const RealtimeProfile& profile, Services services)
    : profile_(profile), s_(std::move(services)) {}

std::string TRealtimeFetch::DateFolder(std::string_view date) const {
  return JoinPath(JoinPath(s_.program_folder, "Sokuho"), date);
}

int TRealtimeFetch::OpenRTData(std::string_view dataspec, std::string_view key) {
  s_.log.AddInfo(profile_.caption,
                 "速報系ダウンロード実行（" + std::string(dataspec) + "," + std::string(key) + "）");
  // The same identification text re-initialises the link after an exception, so a later open
  // starts from an initialised link.
  const std::string sid = s_.driver.IdentificationText();
  try {
    s_.link.Init(sid);
    return s_.link.RTOpen(dataspec, key);
  } catch (const std::exception&) {
    s_.log.AddInfo(profile_.caption, profile_.exception_info);
    s_.link.Init(sid);
    return result::kException;
  }
}

int TRealtimeFetch::ImportRTData(std::string_view dataspec, std::string_view key) {
  int answer = result::kFailed;
  try {
    const int opened = OpenRTData(dataspec, key);
    // kNoData means the dataspec had no records, which counts as success; any code other than kOk
    // leaves kFailed.
    if (opened == link::kNoData)
      answer = result::kOk;
    else if (opened == link::kOk)
      answer = s_.driver.ReadRealtimeData() == result::kOk ? result::kOk : result::kFailed;
  } catch (const std::exception& e) {
    s_.log.ReportError(result::kException, profile_.import_place, "開催日 = " + std::string(key), e.what());
    answer = result::kFailed;
  }
  // Runs after every outcome, including a failed open or a caught exception.
  s_.driver.CloseLink();
  return answer;
}

void TRealtimeFetch::ClearSokuhoList(std::string_view date) {
  s_.tables.ClearRealtimeList();
  s_.fs.CreateDirectories(DateFolder(date));
}

int TRealtimeFetch::RequestSokuhoInfo(std::string_view date) {
  try {
    s_.log.AddInfo(profile_.caption, "速報開催情報取得メソッド");
    // The list is emptied first so the flash files written at the end hold only this run's
    // records.
    ClearSokuhoList(date);
    const struct {
      const char* dataspec;
      const char* failure;
    } steps[] = {{"0B12", "速報レース情報(成績確定後）取得エラー"},
                 {"0B11", "速報馬体重取得エラー"},
                 {"0B14", "速報開催情報(一括)取得エラー"}};
    // The dataspecs run in this order. The first failure stops the run, so later steps are not
    // tried and no flash file is written.
    for (const auto& step : steps) {
      if (ImportRTData(step.dataspec, date) != result::kOk) {
        s_.log.AddInfo(profile_.caption, step.failure);
        return result::kFailed;
      }
    }
    // WriteSokuhoFiles answers kNothing when the list stayed empty, which maps to kFailed here
    // like any other answer that is not kOk.
    return WriteSokuhoFiles(date) == result::kOk ? result::kOk : result::kFailed;
  } catch (const std::exception& e) {
    s_.log.ReportError(result::kException, profile_.form_place, "開催日 = " + std::string(date), e.what());
    return result::kFailed;
  }
}

int TRealtimeFetch::RequestSokuhoInfoRace(const DateTime& date) {
  try {
    s_.log.AddInfo(profile_.caption, profile_.race_info);
    const std::string ymd = FormatYmd(date);
    ClearSokuhoList(ymd);
    return ImportRTData("0B15", ymd);
  } catch (const std::exception& e) {
    s_.log.ReportError(result::kException, profile_.race_place,
                       "開催日 = " + FormatDateTimeText(DateOnly(date)), e.what());
    return result::kFailed;
  }
}

int TRealtimeFetch::WriteSokuhoFiles(std::string_view date) {
  try {
    const std::vector<std::string>& list = s_.tables.realtime_list();
    if (list.empty())
      return result::kNothing;
    // The date becomes a folder name, so only eight ASCII digits are accepted.
    if (date.size() != 8 || !IsAsciiDigits(date)) {
      s_.log.LogError(result::kFailed, profile_.form_place, "開催日 = " + std::string(date),
                      "日付が不正です");
      return result::kFailed;
    }
    const std::string folder = DateFolder(date);
    // An error code from CreateDirectories ends the write before any existing file is removed.
    if (s_.fs.CreateDirectories(folder))
      return result::kFailed;
    // This link's files of the day go; the other link's files of the same day stay.
    std::vector<DirectoryEntry> entries;
    s_.fs.List(folder, entries);
    for (const DirectoryEntry& entry : entries) {
      if (!entry.is_directory && IsOwnFlashFile(entry.name, profile_.local))
        s_.fs.Remove(JoinPath(folder, entry.name));
    }
    // These are views into the reflector's list, sorted as whole byte strings. A name that differs
    // from the previous record's flushes the previous file.
    std::vector<std::string_view> sorted(list.begin(), list.end());
    std::sort(sorted.begin(), sorted.end());
    // Sorted entries of one file are neighbours: each file is written once, whole.
    std::string name, contents;
    // Writes the collected contents under the current name and resets both. An empty name, as
    // before the first record, means no write and counts as success.
    const auto flush = [&]() -> bool {
      if (name.empty())
        return true;
      const bool written = !WriteFileAtomically(s_.fs, JoinPath(folder, name), contents);
      name.clear();
      contents.clear();
      return written;
    };
    for (std::string_view record : sorted) {
      const std::string_view type = record.substr(0, 2);
      const bool with_race = type != "WE";
      // The course is bytes 19–20 and must fall on this link's side of 10; for example "12" passes
      // only for the local link.
      const bool course_ok = IsDigitsField(record, 19, 2) &&
                             (ParseInteger(record.substr(19, 2)).value_or(0) > 10) == profile_.local;
      // A refused record is logged with its first 30 bytes converted from CP932 and skipped; the
      // other records are still written.
      if (!IsFlashType(type, profile_.local) || !course_ok || (with_race && !IsDigitsField(record, 25, 2))) {
        s_.log.LogError(result::kFailed, profile_.form_place, Cp932ToUtf8(record.substr(0, 30)),
                        "速報ファイル名に使えないレコードです");
        continue;
      }
      // Type, course, race number unless WE, then ".dat": a WH record with course "05" and race
      // "11" gives "WH0511.dat".
      const std::string file = std::string(type) + std::string(record.substr(19, 2)) +
                               (with_race ? std::string(record.substr(25, 2)) : std::string()) + ".dat";
      if (file != name) {
        if (!flush())
          return result::kFailed;
        name = file;
      }
      contents.append(record).append("\r\n");
    }
    if (!flush())
      return result::kFailed;
    // The pause runs only when a sleep function was supplied.
    if (s_.sleep)
      s_.sleep(1000);
    return result::kOk;
  } catch (const std::exception& e) {
    s_.log.LogError(result::kFailed, profile_.form_place, "開催日 = " + std::string(date), e.what());
    return result::kFailed;
  }
}

int TRealtimeFetch::FetchRaceOdds(std::string_view race_key, char odds_category, IUserDialogs& dialogs,
                                  bool silent) {
  s_.log.AddInfo("出馬表", "「オッズ取得」ボタン");
  // Categories 4 and 5 stop here, before any fetch or hourglass.
  if (odds_category == '4' || odds_category == '5') {
    if (!silent)
      dialogs.Show(DialogKind::kInformation, kFinalOddsShown, DialogButtons::kOk);
    return result::kCancelled;
  }
  // Race key positions 0–7, 8–9 and 10–11 give the date, course and race. The clamped starts keep
  // a short key from making substr throw.
  const std::string details =
      "開催日 = " + std::string(race_key.substr(0, 8)) +
      "\r\n競馬場 = " + std::string(race_key.substr(std::min<size_t>(8, race_key.size()), 2)) +
      "\r\nレース番号 = " + std::string(race_key.substr(std::min<size_t>(10, race_key.size()), 2));
  return CardFetch(profile_.odds_place, details, dialogs, silent, [&] {
    const int fetched = ImportRTData("0B30", race_key);
    // The hourglass is turned off before any failure box, so the box is not shown under a busy
    // cursor.
    dialogs.SetBusyCursor(false);
    if (fetched != result::kOk && !silent)
      dialogs.Show(DialogKind::kWarning, profile_.odds_failure + s_.driver.ErrorText(fetched),
                   DialogButtons::kOk);
    return fetched;
  });
}

int TRealtimeFetch::FetchMeetingDay(std::string_view date, IUserDialogs& dialogs, bool silent) {
  return CardFetch(kMeetingDayPlace, "開催日 = " + std::string(date), dialogs, silent, [&] {
    const int fetched = RequestSokuhoInfo(date);
    dialogs.SetBusyCursor(false);
    if (fetched != result::kOk && !silent)
      dialogs.Show(DialogKind::kWarning, kMeetingDayFailure + s_.driver.ErrorText(fetched),
                   DialogButtons::kOk);
    return fetched;
  });
}

int TRealtimeFetch::CardFetch(std::string_view place, const std::string& details, IUserDialogs& dialogs,
                              bool silent, const std::function<int()>& fetch) {
  try {
    dialogs.SetBusyCursor(true);
    // On a normal return the fetch lambda has already turned the hourglass off; only an exception
    // reaches the code below.
    return fetch();
  } catch (const std::exception& e) {
    // A fetch the card runs by itself reports no box.
    if (silent)
      s_.log.LogError(result::kException, place, details, e.what());
    else
      s_.log.ReportError(result::kException, place, details, e.what());
  }
  try {
    // Turns off the hourglass that the thrown fetch left on. A failure here is swallowed, so the
    // answer is still kException.
    dialogs.SetBusyCursor(false);
  } catch (const std::exception&) {
    // The cursor is the window's; the error is already in the log.
  }
  return result::kException;
}

}  // namespace turfline
