/*
 * Keeps the meeting lines in memory, filled either by fetching the endpoint and storing the usable
 * lines, or by reading the stored file. The meeting flags are derived from whichever set is held.
 * Load makes that choice at start-up: a fetch when connected, the stored file when no line
 * arrived, and the flags last in every case.
 */
#include "acquisition/MeetingList.h"

#include "acquisition/WebText.h"
#include "foundation/ResultCodes.h"

namespace turfline {
namespace {

constexpr char kEndpointPath[] = "NAR-VAN\\speedKaisaiInfo.txt";
constexpr char kStoredFile[] = "Data/SpeedKaisaiInfo.DAT";
constexpr char kFetchPlace[] = "UnitInetUtility - FetchMeetingList";
constexpr char kFileName[] = "speedKaisaiInfo.txt";

}  // namespace

bool IsMeetingListReachable(const TConfig& config) {
  // The empty check short-circuits, so no connection is tried without an address.
  return !config.MeetingListURL.empty() &&
         IsConnected(config.MeetingListURL + kEndpointPath, WebLimitsFrom(config));
}

TMeetingList::TMeetingList(WebServices services) : services_(services) {}

std::string TMeetingList::EndpointURL() const {
  return services_.config.MeetingListURL + kEndpointPath;
}

bool TMeetingList::IsConnected() const {
  return IsMeetingListReachable(services_.config);
}

std::string TMeetingList::StoredPath() const {
  return JoinPath(services_.config.program_folder(), kStoredFile);
}

int TMeetingList::FetchMeetingList() {
  services_.dialogs.SetBusyCursor(true);
  lines_.clear();
  // Every path that reaches neither kOk nor the storing failure keeps kFailed, including a fetch
  // whose own code is not kOk.
  int outcome = result::kFailed;
  try {
    THttpEx http(services_.dialogs, services_.log, WebLimitsFrom(services_.config));
    http.URL = EndpointURL();
    if (http.Fetch() == result::kOk) {
      LayoutLines parsed = MeetingLinesOf(http.Body);
      LogRefusedLines(services_.log, kFetchPlace, kFileName, parsed.refused);
      // Refused lines were logged just above, so they appear in the log even when nothing usable
      // remains.
      if (IsWebPageOrEmpty(http.Body) || parsed.lines.empty()) {
        services_.log.AddInfo(kFetchPlace, std::string(kFileName) + " : 開催情報の行がありません");
      } else {
        lines_ = std::move(parsed.lines);
        const std::string path = StoredPath();
        if (std::error_code ec = StoreFetchedText(services_.fs, path, JoinedLines(lines_))) {
          services_.log.LogError(result::kException, kFetchPlace, path, ec.message());
          outcome = result::kException;
        } else {
          outcome = result::kOk;
        }
      }
    }
  } catch (const std::exception& e) {
    services_.log.LogError(result::kException, kFetchPlace, "", e.what());
    outcome = result::kException;
  }
  // Reached after the catch as well, so the busy cursor is cleared on every path.
  services_.dialogs.SetBusyCursor(false);
  return outcome;
}

bool TMeetingList::LoadKaisaiFile() {
  lines_.clear();
  std::string text;
  // A true answer from ReadWholeFile is taken as no file; lines_ was emptied first, so the caller
  // then sees no lines.
  if (ReadWholeFile(services_.fs, StoredPath(), text)) {
    services_.log.AddInfo("LoadKaisaiFile", "開催ファイルがありません");
    return false;
  }
  LayoutLines parsed = MeetingLinesOf(text);
  LogRefusedLines(services_.log, "LoadKaisaiFile", "SpeedKaisaiInfo.DAT", parsed.refused);
  lines_ = std::move(parsed.lines);
  return true;
}

MeetingSource TMeetingList::Load(bool connected) {
  MeetingSource source = MeetingSource::kNone;
  if (connected) {
    FetchMeetingList();  // lines that arrived count even when storing them failed
    if (!lines_.empty())
      source = MeetingSource::kFetched;
  }
  // Online only means the machine has a network: a list that did not come falls back to the stored one,
  // which a failed fetch leaves as it was.
  if (source == MeetingSource::kNone && LoadKaisaiFile())
    source = MeetingSource::kStored;
  // Runs even when neither source gave lines, so the flags always follow the lines now held.
  ReadMeetingFlags();
  return source;
}

void TMeetingList::ReadMeetingFlags() {
  // Qualified so the free function is called rather than this member of the same name.
  flags_ = turfline::ReadMeetingFlags(lines_, DateOnly(services_.clock.Now()));
}

}  // namespace turfline
