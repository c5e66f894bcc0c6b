/*
 * Each request builds one libcurl handle in Get, which sets protocols, redirects, time-outs, a
 * progress callback that gives up on silence and a write callback that caps the body, then sorts
 * libcurl's code and the HTTP status into an Outcome. THttpEx::Fetch, TDownload::DownloadFile and
 * IsConnected each call Get and turn that Outcome into their own result code, log line or dialog.
 * A Sink carries the state the two callbacks share during one transfer. libcurl's global set-up
 * runs lazily on the first request.
 */
#include "acquisition/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "acquisition/WebText.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"

namespace turfline {
namespace {

constexpr char kReadFailedWarning[] = "サーバからのデータ読込に失敗しました";
constexpr char kTooLargeMessage[] = "サーバからのデータが大きすぎるため読み込みませんでした";
constexpr char kFetchPlace[] = "THttpEx - Fetch";
constexpr char kDownloadPlace[] = "ClassDownload - DownloadFile";
constexpr char kAcceptHeader[] = "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
// A server that trickles a byte now and then never stalls; this caps the whole transfer.
constexpr long kWholeTransferLimitSeconds = 300;

// Callers react per outcome: only kBrokeOff makes Fetch show a warning, and IsConnected counts
// both kDone and kStatus as a reachable server.
enum class Outcome {
  kDone,       // the server answered below 400 and the body arrived whole
  kNotOpened,  // no answer: refused, unknown host, bad URL, missing file, no header in time
  kBrokeOff,   // the answer began and its body did not arrive whole
  kTooLarge,   // the body passed the size bound
  kStatus,     // the server answered with a status of 400 or above
};

// The body survives only with kDone; any_chunk tells a whole but empty answer apart from one with
// content.
struct Response {
  Outcome outcome = Outcome::kNotOpened;
  long status = 0;
  std::string body;
  bool any_chunk = false;
  std::string reason;  // why it failed, for the log
};

// The static local runs curl_global_init once, on the first Get; its result is not looked at
// again.
void EnsureCurlInitialised() {
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)initialised;
}

bool IsFileUrl(std::string_view url) {
  // Case-insensitive, so "FILE:" and "File:" count as file URLs too.
  return StartsWithNoCase(url, "file:");
}

// A file URL names a local path; like on Windows, a backslash in it separates folders.
std::string EffectiveUrl(const std::string& url) {
  // For example "file:C:\feed\a.txt" becomes "file:C:/feed/a.txt"; http and https URLs pass
  // unchanged.
  std::string effective = url;
  if (IsFileUrl(effective))
    std::replace(effective.begin(), effective.end(), '\\', '/');
  return effective;
}

// Shared by CheckStall and AppendChunk for one transfer; body points into the Response, and
// last_arrival starts at construction, so the wait for the first byte already counts toward the
// stall limit.
struct Sink {
  std::string* body;
  size_t max_bytes;
  std::chrono::milliseconds stall_limit;
  bool too_large = false;
  bool any_chunk = false;
  curl_off_t received = 0;
  std::chrono::steady_clock::time_point last_arrival = std::chrono::steady_clock::now();
};

// Gives up when nothing arrived for the stall limit: while waiting for the answer or inside the body.
int CheckStall(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* sink = static_cast<Sink*>(user);
  const auto now = std::chrono::steady_clock::now();
  // libcurl calls this periodically; any change in the received count restarts the clock, and a
  // nonzero return aborts with CURLE_ABORTED_BY_CALLBACK, which Get reports as a stalled answer.
  // With a 30000 ms limit, 30001 ms without new bytes ends the transfer.
  if (received != sink->received) {
    sink->received = received;
    sink->last_arrival = now;
    return 0;
  }
  return now - sink->last_arrival > sink->stall_limit ? 1 : 0;
}

size_t AppendChunk(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t bytes = size * count;
  // The room left is max minus the smaller of max and the body size, which cannot wrap below zero;
  // with max 1048576, a body of 1048000 and a chunk of 1000, room is 576 and the chunk is refused.
  if (bytes > sink->max_bytes - std::min(sink->max_bytes, sink->body->size())) {
    sink->too_large = true;
    // too_large lets Get report kTooLarge instead of the write error this return causes.
    return 0;  // aborts the transfer
  }
  sink->body->append(data, bytes);
  sink->any_chunk = sink->any_chunk || bytes > 0;
  return bytes;
}

// Accepts and drops everything, so a head-only request of a file URL does not fail on its size
// lines.
size_t DiscardChunk(char*, size_t size, size_t count, void*) {
  return size * count;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One GET (or, without want_body, one request for the head only).
Response Get(const std::string& url, const std::vector<std::string>& headers, const WebLimits& limits,
             bool want_body) {
  EnsureCurlInitialised();
  Response response;
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    response.reason = "curl_easy_init";
    return response;
  }
  // curl_slist_append returns the list head or null; release before reset keeps reset from freeing
  // the list that extended still heads, and on failure the list built so far is still owned and
  // freed on return.
  std::unique_ptr<curl_slist, SlistDeleter> header_list;
  for (const std::string& header : headers) {
    curl_slist* extended = curl_slist_append(header_list.get(), header.c_str());
    if (!extended) {
      response.reason = "curl_slist_append";
      return response;
    }
    (void)header_list.release();
    header_list.reset(extended);
  }
  const std::string effective = EffectiveUrl(url);
  Sink sink{&response.body, limits.max_body_bytes, std::chrono::milliseconds(limits.stall_timeout_ms)};
  // libcurl writes its own failure text here; it becomes the logged reason when not empty.
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, effective.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // A server may send us on to another web address, never into the local files.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl's time-outs from relying on signals.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
  // At least 1 ms, since 0 would hand the choice back to libcurl's default connect time-out.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, limits.connect_timeout_ms));
  // Without this the progress callback never runs and stalls are never detected.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, CheckStall);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
  if (want_body) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kWholeTransferLimitSeconds);
    // Refuses early when the server announces a larger size; AppendChunk catches bodies whose size
    // was not announced.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AppendChunk);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  } else {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    // A file URL reports its size as header lines through the body callback; they are not wanted.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, DiscardChunk);
    // A head-only request is bounded as a whole by the connect time-out.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, std::max(1L, limits.connect_timeout_ms));
  }

  const CURLcode code = curl_easy_perform(c);
  // The status stays 0 when no HTTP answer came, as for a refused connection or a file URL.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  response.any_chunk = sink.any_chunk;
  // An http status means the server's answer began; a file has begun when bytes of it arrived.
  const bool answered = response.status > 0 || sink.any_chunk;
  // Checked first because an abort from AppendChunk also leaves a failing code that would
  // otherwise read as kBrokeOff.
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    response.outcome = Outcome::kTooLarge;
  } else if (code == CURLE_OK) {
    // Redirects are followed, so this status is the final server's.
    response.outcome = response.status >= 400 ? Outcome::kStatus : Outcome::kDone;
    if (response.outcome == Outcome::kStatus)
      response.reason = "HTTP " + std::to_string(response.status);
  } else {
    response.outcome = answered ? Outcome::kBrokeOff : Outcome::kNotOpened;
    // A stall abort gets its own text; otherwise libcurl's detailed buffer is preferred over its
    // generic code text.
    response.reason = code == CURLE_ABORTED_BY_CALLBACK ? "応答が止まりました"
                      : error_text[0] != '\0'           ? error_text
                                                        : curl_easy_strerror(code);
  }
  // Callers never see a partial or error-page body.
  if (response.outcome != Outcome::kDone)
    response.body.clear();
  return response;
}

std::vector<std::string> HeaderLines(std::string_view text) {
  std::vector<std::string> lines;
  // Empty lines between headers are dropped, so "A: 1", a blank line and "B: 2" give two header
  // lines.
  ForEachLine(text, [&](std::string_view line) {
    if (!line.empty())
      lines.emplace_back(line);
  });
  return lines;
}

}  // namespace

WebLimits WebLimitsFrom(const TConfig& config) {
  WebLimits limits;
  // Settings below 1 become 1 second: 0 gives 1000 ms, 15 gives 15000 ms; max_body_bytes keeps its
  // default.
  limits.connect_timeout_ms = std::max(1, config.WebConnectTimeout) * 1000L;
  limits.stall_timeout_ms = std::max(1, config.WebStallTimeout) * 1000L;
  return limits;
}

std::string UrlForLog(const std::string& url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos)
    return url;
  const size_t host_start = scheme_end + 3;
  const size_t host_end = url.find_first_of("/?#", host_start);
  const size_t at = url.rfind('@', host_end == std::string::npos ? url.size() : host_end);
  if (at == std::string::npos || at < host_start)
    return url;
  return url.substr(0, host_start) + "***" + url.substr(at);
}

std::error_code StoreFetchedText(IFileSystem& fs, const std::string& path, std::string_view text) {
  // A folder that cannot be created is reported as a general I/O error.
  if (!EnsureFolderOf(fs, path))
    return std::make_error_code(std::errc::io_error);
  return WriteFileAtomically(fs, path, text);
}

void LogRefusedLines(TErrorLog& log, std::string_view place, std::string_view file_name,
                     const std::vector<std::string>& refused) {
  constexpr size_t kLinesShown = 3;
  constexpr size_t kCharactersShown = 100;
  // At most three lines of at most 100 bytes each; every byte outside printable ASCII, each byte
  // of a multibyte character included, becomes '?'. Five refused lines give three sample lines and
  // one count line.
  for (size_t i = 0; i < std::min(kLinesShown, refused.size()); ++i) {
    std::string shown = refused[i].substr(0, kCharactersShown);
    for (char& c : shown) {
      if (c < ' ' || c > '~')
        c = '?';
    }
    log.AddInfo(place, std::string(file_name) + " : 形式の違う行を読み飛ばしました : " + shown);
  }
  if (refused.size() > kLinesShown) {
    log.AddInfo(place, std::string(file_name) + " : 形式の違う行 " + std::to_string(refused.size()) +
                           " 行を読み飛ばしました");
  }
}

THttpEx::THttpEx(IUserDialogs& dialogs, TErrorLog& log, WebLimits limits)
    : dialogs_(dialogs), log_(log), limits_(limits) {}

int THttpEx::Fetch() {
  // Body is cleared first, so a failed call never leaves the previous content behind.
  Body.clear();
  try {
    std::vector<std::string> headers = HeaderLines(RequestHeaders);
    // The no-cache headers are added after the caller's own lines.
    headers.emplace_back("Cache-Control: no-cache");
    headers.emplace_back("Pragma: no-cache");
    Response response = Get(URL, headers, limits_, true);
    switch (response.outcome) {
      case Outcome::kDone:
        // An answer below 400 with no bytes counts as a failure.
        if (!response.any_chunk) {
          log_.AddInfo(kFetchPlace, UrlForLog(URL) + " : 空の応答");
          return result::kFailed;
        }
        Body = std::move(response.body);
        return result::kOk;
      case Outcome::kTooLarge:
        log_.LogError(result::kFailed, kFetchPlace, UrlForLog(URL), kTooLargeMessage);
        return result::kFailed;
      case Outcome::kBrokeOff:
        log_.AddInfo(kFetchPlace, UrlForLog(URL) + " : " + response.reason);
        // Only a transfer that broke off after the server answered shows a dialog; the other
        // failures only log.
        dialogs_.Show(DialogKind::kWarning, kReadFailedWarning, DialogButtons::kOk);
        return result::kFailed;
      case Outcome::kNotOpened:
      case Outcome::kStatus:
        log_.AddInfo(kFetchPlace, UrlForLog(URL) + " : " + response.reason);
        return result::kFailed;
    }
  } catch (const std::exception& e) {
    // An exception from building headers or from the transfer is logged and ends as a plain
    // failure.
    log_.AddInfo(kFetchPlace, UrlForLog(URL) + " : " + e.what());
  }
  Body.clear();
  return result::kFailed;
}

TDownload::TDownload(IFileSystem& fs, IUserDialogs& dialogs, TErrorLog& log, WebLimits limits)
    : fs_(fs), dialogs_(dialogs), log_(log), limits_(limits) {}

int TDownload::DownloadFile(const std::string& url) {
  // The busy cursor is switched back off at the end on every path, since exceptions are caught
  // inside.
  dialogs_.SetBusyCursor(true);
  int outcome = result::kFailed;
  std::string failure;
  try {
    Response response = Get(url, {kAcceptHeader}, limits_, true);
    // 401 is returned as its own code without a log entry, so the caller can ask for credentials.
    if (response.outcome == Outcome::kStatus && response.status == 401) {
      outcome = 401;
    } else if (response.outcome == Outcome::kTooLarge) {
      failure = kTooLargeMessage;
    } else if (response.outcome != Outcome::kDone) {
      failure = response.reason;
    } else if (response.body.empty()) {
      outcome = result::kOk;
    } else if (std::error_code ec = StoreFetchedText(fs_, TargetPath, response.body)) {
      failure = TargetPath + " : " + ec.message();
    } else {
      outcome = result::kOk;
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Every other failure writes one error entry naming the URL with its credentials hidden.
  if (!failure.empty())
    log_.LogError(result::kException, kDownloadPlace, UrlForLog(url), failure);
  dialogs_.SetBusyCursor(false);
  return outcome;
}

bool IsConnected(const std::string& url, const WebLimits& limits) {
  // An empty URL is treated as not connected without making a request.
  if (url.empty())
    return false;
  try {
    const Response response = Get(url, {}, limits, false);
    // Any HTTP status, 404 included, proves the server answered, so both count as connected.
    return response.outcome == Outcome::kDone || response.outcome == Outcome::kStatus;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace turfline
