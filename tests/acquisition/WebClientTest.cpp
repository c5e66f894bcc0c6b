#include "acquisition/WebClient.h"
#include "support/LogSearch.h"

#include <gtest/gtest.h>

#include <chrono>

#include "foundation/ResultCodes.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::LoopbackServer;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr char kReadFailed[] = "サーバからのデータ読込に失敗しました";
constexpr char kAccept[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

class WebClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Serve("/ok.txt", 200, "20261216051101\r\nsecond line\r\n");
    server.Serve("/denied.txt", 401, "<html>denied</html>", "text/html");
    server.Serve("/missing.txt", 404, "<html>not found</html>", "text/html");
    server.Serve("/empty.txt", 200, "");
    server.Serve("/large.txt", 200, std::string(limits.max_body_bytes + 1, '7'));
    server.ServeBrokenOff("/broken.txt", 4000, 1000);
    server.ServeStalled("/stalled.txt", 4000, 1000, std::chrono::seconds(5));
    server.http().Get("/moved.txt", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/ok.txt");
    });
    server.Start();
  }

  int WarningCount() const {
    int count = 0;
    for (const auto& shown : dialogs.shown())
      count += shown.kind == DialogKind::kWarning && shown.text == kReadFailed;
    return count;
  }
  bool LogHas(const std::string& text) const { return turfline::LogMentions(log, text); }

  TempDir dir;
  FixedClock clock{DateTime{2026, 12, 16, 9, 0, 0}};
  RecordingUserDialogs dialogs;
  TErrorLog log{dir.Path("Log"), false, DefaultFileSystem(), clock, dialogs};
  WebLimits limits{2000, 800, 64 * 1024};
  LoopbackServer server;
};

TEST_F(WebClientTest, FetchKeepsOnlyAWholeAnswerAndWarnsOnceWhenTheReadBreaks) {
  const struct {
    std::string url;
    int result;
    const char* body;
    int warnings;
    const char* logged;
  } cases[] = {
      {server.Url("/ok.txt"), result::kOk, "20261216051101\r\nsecond line\r\n", 0, nullptr},
      {server.Url("/moved.txt"), result::kOk, "20261216051101\r\nsecond line\r\n", 0, nullptr},
      {server.Url("/denied.txt"), result::kFailed, "", 0, "HTTP 401"},
      {server.Url("/missing.txt"), result::kFailed, "", 0, "HTTP 404"},
      {server.Url("/empty.txt"), result::kFailed, "", 0, "空の応答"},
      {server.Url("/large.txt"), result::kFailed, "", 0, "大きすぎる"},
      {server.Url("/broken.txt"), result::kFailed, "", 1, "/broken.txt"},
      {server.Url("/stalled.txt"), result::kFailed, "", 1, "/stalled.txt"},
      {"http://127.0.0.1:" + std::to_string(testing::RefusingPort()) + "/ok.txt", result::kFailed, "", 0,
       "127.0.0.1"},
      {"ftp://127.0.0.1/ok.txt", result::kFailed, "", 0, "ftp://"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    dialogs.Clear();
    THttpEx http(dialogs, log, limits);
    http.Body = "left over";
    http.URL = c.url;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(http.Fetch(), c.result);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(http.Body, c.body);
    EXPECT_EQ(WarningCount(), c.warnings);
    EXPECT_TRUE(!c.logged || LogHas(c.logged));
  }
}

TEST_F(WebClientTest, FetchAlwaysAsksTheServerAndSendsTheGivenHeaders) {
  THttpEx http(dialogs, log, limits);
  http.URL = server.Url("/ok.txt");
  http.RequestHeaders = "X-Turfline: 1\r\n";
  ASSERT_EQ(http.Fetch(), result::kOk);
  EXPECT_EQ(server.LastHeader("Cache-Control"), "no-cache");
  EXPECT_EQ(server.LastHeader("X-Turfline"), "1");
  ASSERT_EQ(http.Fetch(), result::kOk);
  EXPECT_EQ(server.Requests("/ok.txt"), 2);
}

TEST_F(WebClientTest, FileUrlsReadLocalFilesWithBackslashesAsFolders) {
  WriteFileBytes(dir.Path("web/NAR-VAN/list.txt"), "line\r\n");
  THttpEx http(dialogs, log, limits);
  http.URL = "file://" + dir.Path("web/NAR-VAN\\list.txt");
  EXPECT_EQ(http.Fetch(), result::kOk);
  EXPECT_EQ(http.Body, "line\r\n");
  http.URL = "file://" + dir.Path("web/none.txt");
  EXPECT_EQ(http.Fetch(), result::kFailed);
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(WebClientTest, DownloadStoresTheBodyOrNothing) {
  const std::string target = dir.Path("Temp/URL.txt");
  const struct {
    std::string url;
    int result;
    const char* stored;  // nullptr: the earlier file stays
    const char* logged;
  } cases[] = {
      {server.Url("/ok.txt"), result::kOk, "20261216051101\r\nsecond line\r\n", nullptr},
      {server.Url("/denied.txt"), 401, nullptr, nullptr},
      {server.Url("/missing.txt"), result::kFailed, nullptr, "エラー : -999"},
      {server.Url("/empty.txt"), result::kOk, nullptr, nullptr},
      {server.Url("/large.txt"), result::kFailed, nullptr, "大きすぎる"},
      {server.Url("/broken.txt"), result::kFailed, nullptr, "エラー : -999"},
      {"http://127.0.0.1:" + std::to_string(testing::RefusingPort()) + "/", result::kFailed, nullptr,
       "エラー : -999"},
      {"file://" + dir.Path("earlier.txt"), result::kOk, "earlier", nullptr},
  };
  WriteFileBytes(dir.Path("earlier.txt"), "earlier");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    WriteFileBytes(target, "earlier");
    TDownload download(DefaultFileSystem(), dialogs, log, limits);
    download.TargetPath = target;
    EXPECT_EQ(download.DownloadFile(c.url), c.result);
    EXPECT_EQ(ReadFileBytes(target), c.stored ? c.stored : "earlier");
    EXPECT_FALSE(dialogs.busy());
    EXPECT_TRUE(!c.logged || LogHas(c.logged));
  }
  EXPECT_TRUE(dialogs.shown().empty());  // download failures are logged without a box
}

TEST_F(WebClientTest, DownloadSendsTheAcceptedTypesAndCreatesTheFolder) {
  TDownload download(DefaultFileSystem(), dialogs, log, limits);
  download.TargetPath = dir.Path("new/folder/URL.txt");
  ASSERT_EQ(download.DownloadFile(server.Url("/ok.txt")), result::kOk);
  EXPECT_EQ(server.LastHeader("Accept"), kAccept);
  EXPECT_EQ(ReadFileBytes(download.TargetPath), "20261216051101\r\nsecond line\r\n");
}

TEST_F(WebClientTest, ConnectedWhenTheEndpointAnswers) {
  WriteFileBytes(dir.Path("web/list.txt"), "x");
  const struct {
    std::string url;
    bool connected;
  } cases[] = {
      {server.Url("/ok.txt"), true},
      {server.Url("/missing.txt"), true},  // the server answered
      {"http://127.0.0.1:" + std::to_string(testing::RefusingPort()) + "/", false},
      {"file://" + dir.Path("web/list.txt"), true},
      {"file://" + dir.Path("web/none.txt"), false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsConnected(c.url, limits), c.connected);
  }
}

TEST(WebClientLogTest, UrlsAreLoggedWithoutCredentials) {
  EXPECT_EQ(UrlForLog("https://user:secret@example.test/a@b"), "https://***@example.test/a@b");
  EXPECT_EQ(UrlForLog("http://example.test/path"), "http://example.test/path");
  EXPECT_EQ(UrlForLog("file:///tmp/web/"), "file:///tmp/web/");
}

}  // namespace
}  // namespace turfline
