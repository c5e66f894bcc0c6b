#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"

// The two HTTP clients of the web fetches over libcurl: THttpEx (a GET into memory) and TDownload (a GET
// into a file). Both take http, https and file URLs, always read from the server (no cache), use the
// system's proxy settings from the environment, and give up on a dead or stalled server after the
// configured time-outs. Bodies beyond a size bound are refused. Single-threaded; calls block.
namespace turfline {

struct WebLimits {
  long connect_timeout_ms = 10000;  // until the server accepts the connection
  long stall_timeout_ms = 30000;    // a transfer that receives nothing for this long is given up
  size_t max_body_bytes = 1 << 20;  // the files fetched are a few kilobytes; more is not ours
};

// The limits of the settings WebConnectTimeout and WebStallTimeout (seconds, at least 1).
WebLimits WebLimitsFrom(const TConfig& config);

// What the fetches of the meeting list and the index values work with; all outlive them.
struct WebServices {
  const TConfig& config;  // program folder, endpoints, time-outs
  IFileSystem& fs;
  IUserDialogs& dialogs;
  TErrorLog& log;
  const IClock& clock;
};

// A GET into memory. Set URL (and RequestHeaders, lines "Name: value" separated by CR LF) and call
// Fetch; Body holds the content after a success and is empty after a failure. A transfer that broke off
// after the server answered shows the warning "サーバからのデータ読込に失敗しました" once; every failure
// writes an information line to the log.
class THttpEx {
 public:
  THttpEx(IUserDialogs& dialogs, TErrorLog& log, WebLimits limits);

  // 0: the server answered with a status below 400 and at least one byte; -900 otherwise.
  int Fetch();

  std::string URL;
  std::string RequestHeaders;
  std::string Body;

 private:
  IUserDialogs& dialogs_;
  TErrorLog& log_;
  WebLimits limits_;
};

// The download window "ダウンロード共通": a GET whose body replaces the file TargetPath (created with its
// folder). Sends the accepted content types of a browser. Failures write an error entry (-999) without a
// box.
class TDownload {
 public:
  TDownload(IFileSystem& fs, IUserDialogs& dialogs, TErrorLog& log, WebLimits limits);

  // 0: done (an empty body stores nothing); 401: refused, nothing stored; -900: failed, nothing stored.
  int DownloadFile(const std::string& url);

  std::string TargetPath;

 private:
  IFileSystem& fs_;
  IUserDialogs& dialogs_;
  TErrorLog& log_;
  WebLimits limits_;
};

// True when the server of url answers (any HTTP status) or, for a file URL, the file can be read,
// within the connect time-out. Nothing of the body is read.
bool IsConnected(const std::string& url, const WebLimits& limits);

// Replaces the file at path with text (temporary file, sync, rename), creating its folder first.
std::error_code StoreFetchedText(IFileSystem& fs, const std::string& path, std::string_view text);

// Logs the lines of a fetched or stored text that were skipped for lacking the layout: the first few
// (printable ASCII only, shortened) and their number.
void LogRefusedLines(TErrorLog& log, std::string_view place, std::string_view file_name,
                     const std::vector<std::string>& refused);

// url with any user name and password replaced by "***", for log lines.
std::string UrlForLog(const std::string& url);

}  // namespace turfline
