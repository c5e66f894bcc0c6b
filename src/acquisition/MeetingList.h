#pragma once

#include <string>
#include <vector>

#include "acquisition/WebClient.h"
#include "acquisition/WebText.h"
#include "database/RaceList.h"
#include "foundation/DateTime.h"

// The meeting list of the main window: which races run today and on the next racing day, fetched from
// the meeting-list endpoint and kept in Data/SpeedKaisaiInfo.DAT for offline starts, and the four meeting
// flags read from it. Only lines of the documented layout are kept. Single-threaded.
namespace turfline {

// Where the meeting lines of the last Load came from.
enum class MeetingSource { kNone, kFetched, kStored };

// Whether the meeting-list endpoint of the settings answers: the start-up's connection state, asked
// before there is an error log (an empty MeetingListURL counts as offline).
bool IsMeetingListReachable(const TConfig& config);

class TMeetingList {
 public:
  explicit TMeetingList(WebServices services);

  // MeetingListURL + "NAR-VAN\speedKaisaiInfo.txt".
  std::string EndpointURL() const;
  // Whether the meeting-list endpoint answers: the connection state of the start-up.
  bool IsConnected() const;

  // Empties the lines, fetches the list and, when it has usable lines, keeps and stores them.
  // 0, -900 (nothing usable arrived; the stored file is untouched) or -999.
  int FetchMeetingList();
  // The stored file's lines; a missing file writes the information line "LoadKaisaiFile" /
  // "開催ファイルがありません" and leaves the lines empty. False when there is no file.
  bool LoadKaisaiFile();
  // The start-up's step: connected → FetchMeetingList, and LoadKaisaiFile when that brought no line (or
  // offline); then ReadMeetingFlags.
  MeetingSource Load(bool connected);
  // The flags of the lines for today's date.
  void ReadMeetingFlags();

  const std::vector<std::string>& lines() const { return lines_; }
  const MeetingFlags& flags() const { return flags_; }
  std::string StoredPath() const;

 private:
  WebServices services_;
  std::vector<std::string> lines_;
  MeetingFlags flags_;
};

}  // namespace turfline
