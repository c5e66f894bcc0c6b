#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "acquisition/ImportDriver.h"
#include "acquisition/RecordTables.h"
#include "foundation/DateTime.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"
#include "platform/DataLink.h"

// The real-time (速報) fetches of one link: the latest odds of a race and the changes of a meeting day,
// read through the import's silent pass so every record takes the reflector's road, and the flash files
// under Sokuho/<yyyymmdd>/ written from the reflector's real-time list. One object per link (central or
// local); it borrows the link, the import driver and the reflector of that link's import window.
// Single-threaded; nothing throws.
namespace turfline {

struct RealtimeProfile;
extern const RealtimeProfile kCentralRealtime;
extern const RealtimeProfile kLocalRealtime;

class TRealtimeFetch {
 public:
  struct Services {
    IDataLink& link;
    TImportDriver& driver;  // the same link's driver
    TRecordTables& tables;  // the driver's reflector
    TErrorLog& log;
    IFileSystem& fs;
    std::string program_folder;
    // The pause after a batch of flash files (1000 ms); tests pass a function that does not wait.
    std::function<void(int milliseconds)> sleep;
  };
  TRealtimeFetch(const RealtimeProfile& profile, Services services);

  // OpenJVRTData / OpenNVRTData: the link's code (0 records follow, -1 none), -999 after a failure.
  int OpenRTData(std::string_view dataspec, std::string_view key);
  // ImportJVRTData / ImportNVRTData: 0 (also when there was nothing) or -900.
  int ImportRTData(std::string_view dataspec, std::string_view key);
  // The meeting-day fetch (0B12, 0B11, 0B14, then the flash files): 0 or -900.
  int RequestSokuhoInfo(std::string_view date);
  // The race-information fetch (0B15); its flash records stay in the list.
  int RequestSokuhoInfoRace(const DateTime& date);
  // Empties the real-time list and creates the date folder.
  void ClearSokuhoList(std::string_view date);
  // Writes the list to the date folder, replacing this link's files of the day (central courses 01–10,
  // local above 10; the other link's stay): 0, -902 when the list is empty, -900 after a failure. An
  // entry whose type, course or race number could not name a file is refused and logged.
  int WriteSokuhoFiles(std::string_view date);

  // The race card's "オッズ取得": final odds already shown (odds category "4" or "5") give the
  // information box "すでに確定オッズを表示中です" and -901 without a fetch. Otherwise the 0B30 fetch of
  // the race key; a failure shows the link's failure box. The caller reloads the odds on 0. silent: no
  // boxes (a race opened with DenmaGetBataijuOdds).
  int FetchRaceOdds(std::string_view race_key, char odds_category, IUserDialogs& dialogs, bool silent);
  // The race card's "速報取得" for a date: RequestSokuhoInfo, with the failure box.
  // Both write an error entry ("出馬表 - 中央オッズ取得" / "出馬表 - 地方オッズ取得" / "出馬表 - 速報データ
  // 取得", shown unless silent) and answer -999 when something throws.
  int FetchMeetingDay(std::string_view date, IUserDialogs& dialogs, bool silent);

  // Sokuho/<date> under the program folder.
  std::string DateFolder(std::string_view date) const;

 private:
  // Runs one of the card's fetches under the hourglass (fetch turns it off); an exception becomes the
  // error entry of `place`.
  int CardFetch(std::string_view place, const std::string& details, IUserDialogs& dialogs, bool silent,
                const std::function<int()>& fetch);

  const RealtimeProfile& profile_;
  Services s_;
};

}  // namespace turfline
