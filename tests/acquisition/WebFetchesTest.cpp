#include <gtest/gtest.h>

#include <cstdio>

#include "acquisition/IndexValues.h"
#include "acquisition/MeetingList.h"
#include "foundation/ResultCodes.h"
#include "support/IndexValueLines.h"
#include "support/LogSearch.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::IndexValueLineText;
using testing::LoopbackServer;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr char kListPath[] = "NAR-VAN\\speedKaisaiInfo.txt";

std::string Meeting(const char* date, int course, int race, const char* start = "1500", int runners = 12) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%02d%02d%s%02d", date, course, race, start, runners);
  return text;
}

class WebFetchesTest : public ::testing::Test {
 protected:
  WebFetchesTest() {
    config.MeetingListURL = server.Url("/web/");
    config.AddressListURL = server.Url("/web/");
    config.DefaultIndexBaseURL = server.Url("/default/");
    config.WebConnectTimeout = 2;
    config.WebStallTimeout = 1;
  }

  bool LogHas(const std::string& text) const { return turfline::LogMentions(log, text); }
  std::string StoredList() const { return ReadFileBytes(dir.Path("Data/SpeedKaisaiInfo.DAT")); }

  TempDir dir;
  FixedClock clock{DateTime{2026, 12, 16, 9, 0, 0}};
  RecordingUserDialogs dialogs;
  TErrorLog log{dir.Path("Log"), false, DefaultFileSystem(), clock, dialogs};
  TConfig config{dir.path(), {DefaultFileSystem(), clock, dialogs}};
  WebServices services{config, DefaultFileSystem(), dialogs, log, clock};
  LoopbackServer server;
};

TEST(MeetingFlagsTest, TodayTomorrowAndYesterday) {
  const DateTime today{2026, 12, 16};
  const struct {
    std::string line;
    MeetingFlags flags;
  } cases[] = {
      {Meeting("20261216", 10, 1), {true, false, false, false}},
      {Meeting("20261216", 11, 1), {false, true, false, false}},
      {Meeting("20261217", 5, 1), {false, false, true, false}},
      {Meeting("20261217", 44, 1), {false, false, false, true}},
      {Meeting("20261215", 5, 1), {false, false, false, false}},  // yesterday sets nothing
      {Meeting("20261214", 44, 1), {false, false, false, true}},  // the day before yesterday
      {Meeting("20261231", 6, 1), {false, false, true, false}},   // later than tomorrow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ReadMeetingFlags({c.line}, today), c.flags);
  }
  EXPECT_EQ(ReadMeetingFlags({Meeting("20261216", 5, 1), Meeting("20261217", 30, 1)}, today),
            (MeetingFlags{true, false, false, true}));
}

TEST_F(WebFetchesTest, FetchKeepsAndStoresTheLinesOfTheLayout) {
  const std::string first = Meeting("20261216", 5, 1, "1010", 16);
  const std::string second = Meeting("20261217", 44, 12, "2050", 9);
  server.Serve(std::string("/web/") + kListPath, 200, first + "\r\n<b>not a meeting</b>\r\n\r\n" + second);
  server.Start();
  TMeetingList meetings(services);
  EXPECT_TRUE(meetings.IsConnected());
  EXPECT_EQ(meetings.Load(true), MeetingSource::kFetched);
  EXPECT_EQ(server.LastPath(), std::string("/web/") + kListPath);
  EXPECT_EQ(meetings.lines(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(StoredList(), first + "\r\n" + second + "\r\n");
  EXPECT_EQ(meetings.flags(), (MeetingFlags{true, false, false, true}));
  EXPECT_TRUE(LogHas("形式の違う行を読み飛ばしました : <b>not a meeting</b>"));
  EXPECT_FALSE(dialogs.busy());
}

TEST_F(WebFetchesTest, ABodyWithoutLineBreaksIsOneMeetingLine) {
  const std::string only = Meeting("20261216", 11, 3);
  server.Serve(std::string("/web/") + kListPath, 200, only);
  server.Start();
  TMeetingList meetings(services);
  EXPECT_EQ(meetings.FetchMeetingList(), result::kOk);
  EXPECT_EQ(meetings.lines(), std::vector<std::string>{only});
}

TEST_F(WebFetchesTest, AnUnusableAnswerLeavesTheStoredFileAsItWasAndTheListComesFromIt) {
  const std::string body = Meeting("20261216", 5, 1) + "\r\n";
  server.Serve(std::string("/html/") + kListPath, 200, "<html>" + body + "</html>", "text/html");
  server.Serve(std::string("/missing/") + kListPath, 404, body);
  server.Serve(std::string("/empty/") + kListPath, 200, "");
  server.Serve(std::string("/garbage/") + kListPath, 200, "no meetings today\r\n");
  server.Serve(std::string("/large/") + kListPath, 200, std::string(3 << 20, '1'));
  server.ServeBrokenOff(std::string("/broken/") + kListPath, 4000, 100);
  server.Start();
  const std::string stored = Meeting("20261215", 5, 1) + "\r\n";
  WriteFileBytes(dir.Path("Data/SpeedKaisaiInfo.DAT"), stored);
  for (const char* base : {"/html/", "/missing/", "/empty/", "/garbage/", "/large/", "/broken/"}) {
    SCOPED_TRACE(base);
    config.MeetingListURL = server.Url(base);
    TMeetingList meetings(services);
    EXPECT_EQ(meetings.Load(true), MeetingSource::kStored);
    EXPECT_EQ(meetings.lines(), std::vector<std::string>{Meeting("20261215", 5, 1)});
    EXPECT_EQ(StoredList(), stored);
  }
  EXPECT_TRUE(LogHas("大きすぎる"));
}

TEST_F(WebFetchesTest, OfflineTheStoredFileIsRead) {
  TMeetingList meetings(services);
  EXPECT_EQ(meetings.Load(false), MeetingSource::kNone);
  EXPECT_TRUE(LogHas("[LoadKaisaiFile] 開催ファイルがありません"));
  EXPECT_TRUE(meetings.lines().empty());

  const std::string line = Meeting("20261216", 44, 1);
  WriteFileBytes(dir.Path("Data/SpeedKaisaiInfo.DAT"), line + "\r\n");
  EXPECT_EQ(meetings.Load(false), MeetingSource::kStored);
  EXPECT_EQ(meetings.lines(), std::vector<std::string>{line});
  EXPECT_EQ(meetings.flags(), (MeetingFlags{false, true, false, false}));
  EXPECT_EQ(server.Requests(std::string("/web/") + kListPath), 0);

  config.MeetingListURL.clear();
  EXPECT_FALSE(meetings.IsConnected());
}

TEST_F(WebFetchesTest, IndexServerAddressFromTheAddressListOrTheDefault) {
  server.Serve("/web/URL.txt", 200, " http://127.0.0.1:1/tqvbase/ \r\nsecond line\r\n");
  server.Serve("/refused/URL.txt", 401, "");
  server.Serve("/script/URL.txt", 200, "javascript:alert(1)\r\n");
  server.Serve("/blank/URL.txt", 200, "\r\nhttp://127.0.0.1:1/second/\r\n");
  server.Serve("/local/URL.txt", 200, "file:///etc/\r\n");
  server.Serve("/LOCAL/URL.txt", 200, "FILE:///etc/\r\n");
  server.Serve("/secure/URL.txt", 200, "HTTPS://example.test/tqv/\r\n");
  server.Start();
  const struct {
    std::string list_url;
    std::string base;
  } cases[] = {
      {server.Url("/web/"), "http://127.0.0.1:1/tqvbase/"},
      {server.Url("/refused/"), server.Url("/default/")},
      {server.Url("/script/"), server.Url("/default/")},
      {server.Url("/blank/"), server.Url("/default/")},
      {server.Url("/local/"), server.Url("/default/")},
      {server.Url("/LOCAL/"), server.Url("/default/")},
      {server.Url("/secure/"), "HTTPS://example.test/tqv/"},
      {server.Url("/missing/"), server.Url("/default/")},
      {"", server.Url("/default/")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list_url);
    WriteFileBytes(dir.Path("Temp/URL.txt"), "file:///left/over/\r\n");
    config.AddressListURL = c.list_url;
    TIndexValues values(services);
    values.FetchIndexServerAddress();
    EXPECT_EQ(values.base_address(), c.base);
    EXPECT_FALSE(DefaultFileSystem().Exists(dir.Path("Temp/URL.txt")));
  }
}

class IndexValuesTest : public WebFetchesTest {
 protected:
  // Race 5 of course `course` on 2026-12-16, starting 15:00.
  IndexValueRace Race(int course) const { return IndexValueRace{DateTime{2026, 12, 16}, course, 5, 15, 0}; }
  std::string TqvPath(int course) const {
    char name[64];
    std::snprintf(name, sizeof name, "/default/tqv/newdata1/20261216%02d.txt", course);
    return name;
  }
  void StoreLine(int course, char status) {
    char path[64];
    std::snprintf(path, sizeof path, "Data/TQV/2026/1216%02d.txt", course);
    WriteFileBytes(dir.Path(path), IndexValueLineText(status, 5, {{1, 150}, {2, 80}}, 60) + "\r\n");
  }
  TIndexValues Values() {
    config.AddressListURL.clear();
    TIndexValues values(services);
    values.FetchIndexServerAddress();
    return values;
  }
};

TEST_F(IndexValuesTest, NotFinalValuesAreFetchedFromTwentyFiveMinutesBeforeTheDeadline) {
  for (int course : {5, 44})
    server.Serve(TqvPath(course), 200, IndexValueLineText('1', 5, {{1, 170}, {3, 90}}, 70) + "\r\n");
  server.Start();
  const struct {
    int course;
    int stored;  // status of the stored line; 0: no file
    DateTime now;
    bool fetch;
  } cases[] = {
      {5, '1', {2026, 12, 16, 14, 33, 0}, false},   // deadline 14:59: 26 minutes
      {5, '1', {2026, 12, 16, 14, 33, 1}, true},    // 25 minutes 59 seconds
      {5, '1', {2026, 12, 16, 14, 34, 0}, true},    // 25 minutes
      {44, '1', {2026, 12, 16, 14, 32, 0}, false},  // local deadline 14:58: 26 minutes
      {44, '1', {2026, 12, 16, 14, 33, 0}, true},   // 25 minutes
      {5, '2', {2026, 12, 16, 14, 50, 0}, false},   // final values stay
      {5, '2', {2026, 12, 16, 16, 0, 0}, false},
      {5, '1', {2026, 12, 16, 16, 0, 0}, true},  // deadline passed, values not final
      {5, 0, {2026, 12, 16, 9, 0, 0}, true},     // no file
  };
  int requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatTimestamp(c.now) + " course " + std::to_string(c.course));
    std::remove(dir.Path("Data/TQV/2026/121605.txt").c_str());
    std::remove(dir.Path("Data/TQV/2026/121644.txt").c_str());
    if (c.stored)
      StoreLine(c.course, static_cast<char>(c.stored));
    clock.Set(c.now);
    TIndexValues values = Values();
    ASSERT_EQ(values.LoadIndexValues(Race(c.course)), result::kOk);
    requests += c.fetch;
    EXPECT_EQ(server.Requests(TqvPath(5)) + server.Requests(TqvPath(44)), requests);
    EXPECT_EQ(values.fetched(), c.fetch);
    const IndexValueLine& line = *values.race_line();
    EXPECT_EQ(line.PercentText(), c.fetch ? "70%" : "60%");
    EXPECT_EQ(line.ValueOfHorse(1), c.fetch ? 70 : 50);
    EXPECT_EQ(line.ValueOfHorse(2), c.fetch ? 0 : 80);
    EXPECT_EQ(line.ValueOfHorse(3), c.fetch ? 90 : 0);
    EXPECT_EQ(line.ValueOfHorse(3, 1), 0);  // only the first entry searched
  }
}

TEST_F(IndexValuesTest, AfterTheDeadlineEveryDisplayFetchesUntilTheValuesAreFinal) {
  int answers = 0;
  server.http().Get(
      R"(/default/tqv/newdata1/2026121605\.txt)", [&](const httplib::Request&, httplib::Response& response) {
        ++answers;
        response.set_content(IndexValueLineText(answers < 3 ? '1' : '2', 5, {{1, 120}}, 50) + "\r\n",
                             "text/plain");
      });
  server.Start();
  clock.Set(DateTime{2026, 12, 16, 15, 30, 0});
  TIndexValues values = Values();
  for (int display = 1; display <= 5; ++display)
    ASSERT_EQ(values.LoadIndexValues(Race(5)), result::kOk);
  EXPECT_EQ(answers, 3);
  EXPECT_EQ(ReadFileBytes(dir.Path("Data/TQV/2026/121605.txt")),
            IndexValueLineText('2', 5, {{1, 120}}, 50) + "\r\n");
}

TEST_F(IndexValuesTest, AWebPageOrAFailedFetchKeepsTheStoredValues) {
  server.Serve(TqvPath(5), 200, "<html><body>Service Unavailable</body></html>", "text/html");
  server.Serve(TqvPath(6), 500, "");
  server.Start();
  clock.Set(DateTime{2026, 12, 16, 14, 50, 0});
  for (int course : {5, 6}) {
    SCOPED_TRACE(course);
    StoreLine(course, '1');
    const std::string path = dir.Path(course == 5 ? "Data/TQV/2026/121605.txt" : "Data/TQV/2026/121606.txt");
    const std::string stored = ReadFileBytes(path);
    TIndexValues values = Values();
    EXPECT_EQ(values.DownloadIndexValues("2026", "1216", course == 5 ? "05" : "06"),
              course == 5 ? result::kNothing : result::kFailed);
    EXPECT_TRUE(values.lines().empty());
    ASSERT_EQ(values.LoadIndexValues(Race(course)), result::kOk);
    EXPECT_FALSE(values.fetched());
    EXPECT_EQ(values.race_line()->PercentText(), "60%");
    EXPECT_EQ(values.lines().size(), 1u);
    EXPECT_EQ(ReadFileBytes(path), stored);
  }
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(IndexValuesTest, NoLineForTheRaceAndArgumentsThatAreNotDigits) {
  server.Serve(TqvPath(5), 200, IndexValueLineText('2', 6, {{1, 120}}, 50) + "\r\n");
  server.Start();
  TIndexValues values = Values();
  EXPECT_EQ(values.LoadIndexValues(Race(5)), result::kNothing);
  EXPECT_FALSE(values.race_line());
  EXPECT_EQ(values.lines().size(), 1u);

  const struct {
    const char *year, *month_day, *course;
  } bad[] = {{"2026", "1216", "/."}, {"../x", "1216", "05"}, {"2026", "12", "05"}, {"2026", "1216", "123"}};
  for (const auto& b : bad) {
    EXPECT_EQ(values.DownloadIndexValues(b.year, b.month_day, b.course), result::kFailed);
  }
  EXPECT_EQ(server.Requests(TqvPath(5)), 1);
}

}  // namespace
}  // namespace turfline
