#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/RaceList.h"
#include "foundation/Config.h"
#include "foundation/DateTime.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"

// The start-up checks of the main program without its windows: whether the two data links are installed,
// the first-run setup of central and local racing, the re-check of set-up links at start and the setup an
// area of the race list needs. The windows it needs (alarm dialogs, the progress window, the import
// windows' link checks, the link settings and IPAT account dialogs) come through IStartupWindows; error
// boxes through IUserDialogs. Works on the settings object's setup states and link flags.
namespace turfline {

// A two-button (or three-button) alarm dialog.
struct AlarmDialog {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;  // left to right
  std::string note;                  // an extra line under the text; empty: none
  int width = 0;                     // 0: the dialog's own width
};

class IStartupWindows {
 public:
  virtual ~IStartupWindows() = default;
  // The index of the pressed button, -1 when the dialog was closed otherwise.
  virtual int ShowAlarm(const AlarmDialog& dialog) = 0;
  virtual void ShowProgress(std::string_view message) = 0;
  virtual void CloseProgress() = 0;
  // The import window's start-up link check (created when needed): the link's code.
  virtual int CheckCentralOpen() = 0;
  virtual int CheckLocalOpen() = 0;
  // The link's error text of a code (the import windows' table).
  virtual std::string LinkErrorText(bool local, int code) = 0;
  // The link's own settings dialog (with us: the feed folder), modal.
  virtual void ShowLinkSettings(bool local) = 0;
  virtual void ShowIpatAccountDialog() = 0;
  virtual void OpenUrl(const std::string& url) = 0;
};

// One real-time fetch of an online start: a date's race information (0B15) or today's meeting day (results,
// weights, meeting changes and the flash files).
struct StartupRealtimeFetch {
  bool local = false;
  bool meeting_day = false;
  DateTime date;
  friend bool operator==(const StartupRealtimeFetch&, const StartupRealtimeFetch&) = default;
};

// The day's real-time fetches of an online start, in order: for each racing kind that is set up and whose
// link is present (central: not in maintenance), today's race information, today's meeting day, and
// tomorrow's race information when the meeting list has races of that kind after today.
std::vector<StartupRealtimeFetch> StartupRealtimeFetches(const TConfig& config, const MeetingFlags& flags,
                                                         const DateTime& today);

class TStartup {
 public:
  TStartup(TConfig& config, IFileSystem& fs, IUserDialogs& dialogs, IStartupWindows& windows)
      : config_(config), fs_(fs), dialogs_(dialogs), windows_(windows) {}

  // Whether the link is installed; set the link flags (the local check sets local betting with it).
  void CheckCentralLink();
  void CheckLocalLink();

  // 0 go on, -1 end the program.
  int RunFirstSetup();
  int SetupCentral();
  int SetupLocal();
  void ConfirmCentralSetup();
  // Only when connected.
  void RecheckLinks();

  // Before listing an area: runs the setups the area needs and has not had; false when one is still
  // not done afterwards (the caller keeps the previous area).
  bool PrepareArea(std::string_view area);

 private:
  // The data service was not usable: the user is led to the link's settings, then the check runs once more.
  int RetryCentral();
  int RetryLocal();
  // "…やりますか？": true for "はい"; "いいえ" declines the kind (state 2).
  bool WantsKind(bool local);
  // The import window's link check under the progress window.
  int CheckOpenWhileWaiting(bool local);
  void ShowError(std::string_view text);

  TConfig& config_;
  IFileSystem& fs_;
  IUserDialogs& dialogs_;
  IStartupWindows& windows_;
};

}  // namespace turfline
