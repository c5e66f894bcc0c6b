/*
 * Tests TFileDataLink, which serves deliveries listed in a feed folder's manifest.tsv. Init checks
 * the SID; Open picks manifest lines by dataspec, from-time and option and reports the counts and
 * last timestamp; Status brings files into the storage cache a few per call; Read then yields
 * records one per call, -1 after each file and 0 at the end; Close frees the link for the next
 * Open. A link.ini in the feed folder sets files per Status, the version and injected faults.
 * RTOpen, pictures and settings built from TConfig are tested too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Config.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ForwardingFileSystem.h"
#include "platform/DataLink.h"
#include "platform/FileDataLink.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// What one Read answered.
struct Answer {
  // Read's return: a record's length, -1 at the end of a file, 0 at the end of everything, or a
  // code of -2 or below.
  int code;
  std::string record;
  std::string file_name;
};

class DataLinkTest : public ::testing::Test {
 protected:
  // The feed folder exists from the start but storage does not, so the tests see the link create
  // its cache; 0420 is what Version answers when link.ini names none.
  DataLinkTest() {
    settings_.feed_folder = dir_.Path("feed");
    settings_.storage_folder = dir_.Path("store");
    settings_.version = "0420";
    std::filesystem::create_directories(settings_.feed_folder);
  }

  // Adds a delivered file and its manifest line.
  void Deliver(const std::string& dataspec, const std::string& timestamp, const std::string& path,
               const std::string& contents) {
    Write(path, contents);
    // manifest_ keeps every line so far and the whole manifest is rewritten each call, so clearing
    // it first starts a new manifest holding only the next delivery.
    manifest_ += dataspec + "\t" + timestamp + "\t" + path + "\n";
    Write("manifest.tsv", manifest_);
  }
  void Write(const std::string& relative, const std::string& contents) {
    std::string path = settings_.feed_folder + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileBytes(path, contents);
  }

  // Option defaults to 1, which selects only files stamped strictly later than from.
  int OpenLink(TFileDataLink& link, const std::string& dataspec, const std::string& from, int option = 1) {
    return link.Open(dataspec, from, option, to_read_, to_download_, last_timestamp_);
  }
  // Downloads everything delivered since the start of 2024 in one poll.
  void DownloadOnce(TFileDataLink& link, int files) {
    // A from-time of 2024-01-01 00:00 selects every file these tests stamp on a later day.
    ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
    EXPECT_EQ(link.Status(), files);
    link.Close();
  }
  static std::vector<Answer> ReadAll(IDataLink& link) {
    std::vector<Answer> answers;
    // -1 only ends one file, so reading goes on; 0 or a code of -2 or below stops, and 100 reads
    // cap a link that never ends.
    for (int guard = 0; guard < 100; ++guard) {
      Answer answer;
      answer.code = link.Read(answer.record, answer.file_name);
      answers.push_back(answer);
      if (answer.code == 0 || answer.code <= -2)
        break;
    }
    return answers;
  }

  TempDir dir_;
  DataLinkSettings settings_;
  std::string manifest_;
  // Preset to -7 so an Open that does not write them cannot pass as a real count.
  int to_read_ = -7;
  int to_download_ = -7;
  std::string last_timestamp_;
};

TEST_F(DataLinkTest, OpenSelectsByKindAndTimeAndAnswersCountsAndLastTimestamp) {
  // RACE files stamped the 1st, 3rd and 5th, DIFF the 4th and BLOD the 2nd, delivered out of
  // order.
  Deliver("RACE", "20240105090000", "RA/RAVM20240105a.jvd", "RA1\r\n");
  Deliver("RACE", "20240101090000", "RA/RAVM20240101a.jvd", "RA2\r\n");
  Deliver("RACE", "20240103090000", "RA/RAVM20240103a.jvd", "RA3\r\n");
  Deliver("DIFF", "20240104090000", "UM/UMUM20240104a.jvd", "UM1\r\n");
  Deliver("BLOD", "20240102090000", "HN/HNBL20240102a.jvd", "HN1\r\n");

  const struct {
    const char* dataspec;
    const char* from;
    int option;
    int code;
    int files;
    const char* last;
  } cases[] = {
      {"RACE", "20231231000000", 1, 0, 3, "20240105090000"},
      {"RACE", "20240103090000", 1, 0, 1, "20240105090000"},  // later than from-time only
      {"RACE", "20240103090000", 3, 0, 2, "20240105090000"},  // set-up: not earlier
      {"RACE", "20240103090000", 4, 0, 2, "20240105090000"},
      {"RACEDIFF", "20240101090000", 2, 0, 3, "20240105090000"},
      {"BLOD", "20231231000000", 1, 0, 1, "20240102090000"},
      {"RACE", "20240105090000", 1, -1, 0, ""},
      {"SLOP", "20231231000000", 1, -1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dataspec) + " " + c.from + " option " + std::to_string(c.option));
    TFileDataLink link(DefaultFileSystem(), settings_);
    ASSERT_EQ(link.Init("SID/Turfline/Ver.1.0"), 0);
    // Cleared so each successful case must set it itself.
    last_timestamp_.clear();
    // With option 1 from the 3rd only the 5th counts, and from the 5th nothing (-1); options 3 and
    // 4 also take the file stamped at from, giving 2; RACEDIFF from the 1st takes RACE 3rd and 5th
    // plus DIFF 4th, 3 files; the last timestamp is the latest file selected.
    EXPECT_EQ(OpenLink(link, c.dataspec, c.from, c.option), c.code);
    if (c.code == 0) {
      EXPECT_EQ(to_read_, c.files);
      EXPECT_EQ(to_download_, c.files);
      EXPECT_EQ(last_timestamp_, c.last);
    }
    link.Close();
  }
}

TEST_F(DataLinkTest, FilesAreDeliveredInTimestampOrderThenPathOrder) {
  // z.jvd is stamped a day earlier, so it leads; a.jvd and b.jvd share a stamp and go by path.
  Deliver("RACE", "20240102000000", "b.jvd", "B\r\n");
  Deliver("RACE", "20240101000000", "z.jvd", "Z\r\n");
  Deliver("RACE", "20240102000000", "a.jvd", "A\r\n");
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");
  // Option 3 also takes z.jvd, stamped exactly at from.
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000", 3), 0);
  std::vector<std::string> names;
  for (const Answer& answer : ReadAll(link)) {
    if (answer.code > 0)
      names.push_back(answer.file_name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"z.jvd", "a.jvd", "b.jvd"}));
}

TEST_F(DataLinkTest, ArgumentAndSequenceErrorsAnswerTheLinkCodes) {
  Deliver("RACE", "20240105090000", "ra.jvd", "RA\r\n");
  TFileDataLink link(DefaultFileSystem(), settings_);
  std::string record, name;
  // Before Init, Open and RTOpen both answer kNotInitialized.
  EXPECT_EQ(OpenLink(link, "RACE", "20240101000000"), link::kNotInitialized);
  EXPECT_EQ(link.RTOpen("0B12", "20240105"), link::kNotInitialized);
  // The SID must be 1 to 64 characters: empty and 65 are refused, 64 accepted.
  EXPECT_EQ(link.Init(""), link::kSidMissing);
  EXPECT_EQ(link.Init(std::string(65, 'x')), link::kSidTooLong);
  ASSERT_EQ(link.Init(std::string(64, 'x')), 0);
  // Read and Status before any Open answer kNotOpened.
  EXPECT_EQ(link.Read(record, name), link::kNotOpened);
  EXPECT_EQ(link.Status(), link::kNotOpened);

  // Refused: an empty, three-letter, lower-case or path-bearing dataspec; a from-time of 13
  // digits, month 13 or a letter; options 0 and 5, outside the 1 to 4 used elsewhere.
  const struct {
    const char* dataspec;
    const char* from;
    int option;
    int code;
  } cases[] = {
      {"", "20240101000000", 1, link::kBadDataspec},
      {"RAC", "20240101000000", 1, link::kBadDataspec},
      {"race", "20240101000000", 1, link::kBadDataspec},
      {"RACE/../", "20240101000000", 1, link::kBadDataspec},
      {"RACE", "2024010100000", 1, link::kBadFromTime},
      {"RACE", "20241301000000", 1, link::kBadFromTime},
      {"RACE", "2024010100000x", 1, link::kBadFromTime},
      {"RACE", "20240101000000", 0, link::kBadOption},
      {"RACE", "20240101000000", 5, link::kBadOption},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dataspec) + " " + c.from);
    EXPECT_EQ(OpenLink(link, c.dataspec, c.from, c.option), c.code);
  }
  // Real-time dataspecs are refused at three characters or in lower case; keys are refused when
  // short, path-like or, for 0B30, 17 digits.
  const struct {
    const char* dataspec;
    const char* key;
    int code;
  } rt_cases[] = {
      {"0B1", "20240105", link::kBadDataspec},      {"0b12", "20240105", link::kBadDataspec},
      {"0B12", "2024010", link::kBadKey},           {"0B12", "../../etc", link::kBadKey},
      {"0B30", "20240105060101234", link::kBadKey},
  };
  for (const auto& c : rt_cases) {
    SCOPED_TRACE(std::string(c.dataspec) + " " + c.key);
    EXPECT_EQ(link.RTOpen(c.dataspec, c.key), c.code);
  }

  // The refused Opens left the link closed, so this one succeeds; a second Open or RTOpen before
  // Close answers kNotClosed.
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  EXPECT_EQ(OpenLink(link, "RACE", "20240101000000"), link::kNotClosed);
  EXPECT_EQ(link.RTOpen("0B12", "20240105"), link::kNotClosed);
  EXPECT_EQ(link.Close(), 0);
  // After Close reading is refused, and a new Open works again.
  EXPECT_EQ(link.Read(record, name), link::kNotOpened);
  EXPECT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
}

TEST_F(DataLinkTest, StatusDownloadsAFewFilesPerCallAndCachedFilesAreNotDownloadedAgain) {
  for (int i = 1; i <= 7; ++i) {
    Deliver("RACE", "2024010" + std::to_string(i) + "000000", "RA/RA" + std::to_string(i) + ".jvd",
            "R" + std::to_string(i) + "\r\n");
  }
  // FilesPerStatus caps how many files one Status call brings in.
  Write("link.ini", "[Link]\r\nFilesPerStatus=3\r\n");
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");
  // Seven files stamped the 1st to the 7th; from the 1st at option 1 leaves RA2 to RA7, six files.
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  EXPECT_EQ(to_read_, 6);
  EXPECT_EQ(to_download_, 6);
  std::vector<int> polls;
  for (int i = 0; i < 4; ++i)
    polls.push_back(link.Status());
  // Status answers the running total, 3 then all 6, and stays at 6 once done.
  EXPECT_EQ(polls, (std::vector<int>{3, 6, 6, 6}));
  // The cache mirrors the feed's relative path, and a data folder is made beside it.
  EXPECT_EQ(ReadFileBytes(settings_.storage_folder + "/cache/RA/RA7.jvd"), "R7\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(settings_.storage_folder + "/data"));
  link.Close();

  // Reopening from the day before also selects RA1; the six already cached count to read but not
  // to download.
  ASSERT_EQ(OpenLink(link, "RACE", "20231231000000"), 0);
  EXPECT_EQ(to_read_, 7);
  EXPECT_EQ(to_download_, 1);  // only RA1 is new to the cache
  EXPECT_EQ(link.Status(), 1);
}

TEST_F(DataLinkTest, AFileDeliveredAgainUnderItsNameIsDownloadedAgainEvenAtTheSameSize) {
  Deliver("RACE", "20240102000000", "RA/RA2.jvd", "OLD\r\n");
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");
  DownloadOnce(link, 1);

  manifest_.clear();
  // Clearing manifest_ leaves only the redelivery, stamped a day later under the same path; OLD
  // and NEW are both 5 bytes, so size cannot tell them apart.
  Deliver("RACE", "20240103000000", "RA/RA2.jvd", "NEW\r\n");
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  EXPECT_EQ(to_download_, 1);
  EXPECT_EQ(link.Status(), 1);
  std::vector<Answer> answers = ReadAll(link);
  ASSERT_FALSE(answers.empty());
  // The redelivered bytes are what Read serves.
  EXPECT_EQ(answers[0].record, "NEW\r\n");
  link.Close();

  // A cached copy whose stamp is missing (a crash after the copy) counts as absent.
  std::filesystem::remove(settings_.storage_folder + "/cache-stamps/RA/RA2.jvd");
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  // Without its stamp the cached file counts for download again.
  EXPECT_EQ(to_download_, 1);
}

// A feed folder on another file system: the cache gets copies.
class NoHardLinks final : public ForwardingFileSystem {
 public:
  NoHardLinks() : ForwardingFileSystem(DefaultFileSystem()) {}
  // Every hard link fails as if across devices, so the link has to copy.
  std::error_code Link(const std::string&, const std::string&) override {
    return std::make_error_code(std::errc::cross_device_link);
  }
};

// The cache is written without syncing: a copy a crash emptied or tore is never served.
TEST_F(DataLinkTest, ACachedCopyACrashToreIsCopiedAgainNotServed) {
  Deliver("RACE", "20240102000000", "RA/RA1.jvd", "R1\r\n");
  Deliver("RACE", "20240103000000", "RA/RA2.jvd", "R2\r\n");
  NoHardLinks other_device;
  // Fault injection over the copying system lets the test drop writes that were never synced.
  FaultInjectingFileSystem fs(other_device);
  TFileDataLink link(fs, settings_);
  link.Init("sid");
  DownloadOnce(link, 2);

  // Power lost before the copies reached the disk: both come back empty, so both are fetched again.
  fs.DropUnsyncedData();
  EXPECT_EQ(ReadFileBytes(settings_.storage_folder + "/cache/RA/RA1.jvd"), "");
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  // Both emptied copies count for download again.
  EXPECT_EQ(to_download_, 2);
  // Polls until every selected file is in the cache; Status answers the count done.
  while (link.Status() < to_download_) {
  }
  link.Close();

  // Torn at the right size, the stamp intact: counted as cached, but the feed's bytes are delivered.
  WriteFileBytes(settings_.storage_folder + "/cache/RA/RA2.jvd", std::string("R2\0\0", 4));
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  EXPECT_EQ(to_download_, 0);
  std::vector<Answer> answers = ReadAll(link);
  // Five answers: R1, -1, R2, -1, 0; RA2's record comes from the feed, not the torn copy.
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0].record, "R1\r\n");
  EXPECT_EQ(answers[2].record, "R2\r\n");
  link.Close();
  // After reading, the cached copy holds the feed's bytes again.
  EXPECT_EQ(ReadFileBytes(settings_.storage_folder + "/cache/RA/RA2.jvd"), "R2\r\n");
}

// On the feed's file system the cache holds second names of the delivered files, written without data.
// A delivered file changed in place since no longer matches its stamp: its new bytes are served.
TEST_F(DataLinkTest, ACacheOfHardLinksServesWhatTheFeedHoldsNow) {
  Deliver("RACE", "20240102000000", "RA/RA1.jvd", "R1\r\n");
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");
  DownloadOnce(link, 1);
  const std::string cached = settings_.storage_folder + "/cache/RA/RA1.jvd";
  // Two names for one file: the feed's and the cache's.
  EXPECT_EQ(std::filesystem::hard_link_count(cached), 2u);

  Write("RA/RA1.jvd", "S1\r\n");  // in place, same size
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  // Nothing to download: the cache name still shares the feed's file, and S1 is served.
  EXPECT_EQ(to_download_, 0);
  std::vector<Answer> answers = ReadAll(link);
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers[0].record, "S1\r\n");
  link.Close();

  // After a crash the stamp may have survived and the new name not: another file of the same size.
  WriteFileBytes(cached + ".other", "X1\r\n");
  // The rename gives the cache name a file of its own, of the same size as the feed's.
  std::filesystem::rename(cached + ".other", cached);
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  EXPECT_EQ(to_download_, 0);
  answers = ReadAll(link);
  ASSERT_FALSE(answers.empty());
  // The feed's bytes are served and the cache name is a hard link again, count 2.
  EXPECT_EQ(answers[0].record, "S1\r\n");
  EXPECT_EQ(std::filesystem::hard_link_count(cached), 2u);
}

// Files are read a window at a time: records of every length up to the largest, across many window
// edges, come out whole and in order, the last one without its CR LF too.
TEST_F(DataLinkTest, RecordsAcrossReadWindowsComeOutWhole) {
  std::vector<std::string> records;
  std::string contents;
  // The first window ends between a CR and its LF.
  for (int i = 0; i <= 10; ++i) {
    // Ten records of 100,000 w's plus CR LF take 1,000,020 bytes; the eleventh has 1,048,575 −
    // 1,000,020 = 48,555 w's, putting its CR at offset 1,048,575 and its LF at 1,048,576.
    records.push_back(std::string(i < 10 ? 100'000 : (1 << 20) - 1 - 10 * 100'002, 'w') + "\r\n");
    contents += records.back();
  }
  EXPECT_EQ(contents.substr((1 << 20) - 1, 2), "\r\n");
  for (size_t i = 0; contents.size() < 5'000'000; ++i) {
    // Every seventh record is exactly kMaxRecordSize with its CR LF; the rest run 1 to 3,000
    // characters, stepped by 7,919 so lengths vary, until the file passes 5,000,000 bytes.
    const size_t length = i % 7 == 0 ? static_cast<size_t>(link::kMaxRecordSize) - 2 : 1 + (i * 7919) % 3000;
    records.push_back(std::string(length, static_cast<char>('a' + i % 26)) + "\r\n");
    contents += records.back();
  }
  // The last record has no CR LF and still comes out, 4 bytes long.
  records.push_back("tail");
  contents += records.back();
  Deliver("RACE", "20240102000000", "O6VM20240102.jvd", contents);
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  std::string record, file_name;
  for (size_t i = 0; i < records.size(); ++i) {
    // Read answers the record's length, CR LF included.
    ASSERT_EQ(link.Read(record, file_name), static_cast<int>(records[i].size())) << i;
    ASSERT_EQ(record, records[i]) << i;
  }
  EXPECT_EQ(link.Read(record, file_name), -1);
  EXPECT_EQ(link.Read(record, file_name), 0);
  // CurrentFileSize reports the whole file, not the part left.
  EXPECT_EQ(link.CurrentFileSize(), static_cast<int64_t>(contents.size()));
}

TEST_F(DataLinkTest, ReadDeliversRecordsWithMinusOneAfterEachFileAndZeroAtTheEnd) {
  std::string big(1270, 'x');
  // The first file holds a 1,272-byte record and RB, the second is empty, the third holds HR1:
  // 1,276, 0 and 5 bytes.
  Deliver("RACE", "20240102000000", "RAVM20240102.jvd", "RA" + big.substr(2) + "\r\nRB\r\n");
  Deliver("RACE", "20240103000000", "SEVM20240103.jvd", "");
  Deliver("RACE", "20240104000000", "HRVM20240104.jvd", "HR1\r\n");
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  EXPECT_EQ(link.TotalReadSize(), 2);  // 1280 bytes in thousands, rounded up
  while (link.Status() < to_download_) {
  }

  std::vector<Answer> answers = ReadAll(link);
  const struct {
    int code;
    const char* file;
  } expected[] = {{1272, "RAVM20240102.jvd"},
                  {4, "RAVM20240102.jvd"},
                  {-1, "RAVM20240102.jvd"},
                  {-1, "SEVM20240103.jvd"},
                  {5, "HRVM20240104.jvd"},
                  {-1, "HRVM20240104.jvd"},
                  {0, ""}};
  // The empty file yields only its -1, and the final 0 carries no file name.
  ASSERT_EQ(answers.size(), std::size(expected));
  for (size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[i].code, expected[i].code);
    EXPECT_EQ(answers[i].file_name, expected[i].file);
  }
  EXPECT_EQ(answers[1].record, "RB\r\n");
  EXPECT_EQ(answers[4].record, "HR1\r\n");
  // CurrentFileSize now reports the last file read.
  EXPECT_EQ(link.CurrentFileSize(), 5);
  std::string record, name;
  EXPECT_EQ(link.Read(record, name), 0);  // stays at the end
}

TEST_F(DataLinkTest, SkipPassesOverTheRestOfTheFileWithoutAnEndOfFileAnswer) {
  Deliver("RACE", "20240102000000", "a.jvd", "A1\r\nA2\r\nA3\r\n");
  Deliver("RACE", "20240103000000", "b.jvd", "B1\r\n");
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  std::string record, name;
  ASSERT_EQ(link.Read(record, name), 4);
  // Skip after one record of a.jvd jumps to b.jvd, and a.jvd gives no -1.
  link.Skip();
  EXPECT_EQ(link.CurrentFileSize(), 12);  // the skipped file's size, for the progress
  EXPECT_EQ(link.Read(record, name), 4);
  EXPECT_EQ(record, "B1\r\n");
  EXPECT_EQ(name, "b.jvd");
  EXPECT_EQ(link.Read(record, name), -1);
  EXPECT_EQ(link.Read(record, name), 0);
}

TEST_F(DataLinkTest, CancelStopsTheDownload) {
  for (int i = 1; i <= 5; ++i)
    Deliver("RACE", "2024010" + std::to_string(i) + "000000", "f" + std::to_string(i), "x\r\n");
  Write("link.ini", "[Link]\r\nFilesPerStatus=2\r\n");
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");
  ASSERT_EQ(OpenLink(link, "RACE", "20231231000000"), 0);
  // From the day before all five are selected; at two per Status the first call brings in two.
  EXPECT_EQ(link.Status(), 2);
  link.Cancel();
  // After Cancel, Status brings in nothing more, so f3 never reaches the cache, and Close still
  // answers 0.
  EXPECT_EQ(link.Status(), 2);
  EXPECT_FALSE(std::filesystem::exists(settings_.storage_folder + "/cache/f3"));
  EXPECT_EQ(link.Close(), 0);
}

TEST_F(DataLinkTest, RealtimeOpenServesTheKeyFileOrAnswersMinusOne) {
  // Real-time data is read from realtime/<dataspec>/<key>.jvd.
  Write("realtime/0B12/20240105.jvd", "SE1\r\nSE2\r\n");
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");
  EXPECT_EQ(link.RTOpen("0B12", "20240106"), link::kNoData);
  // A key of the right form with no file answers kNoData, as 0B30's 12-digit key does here.
  EXPECT_EQ(link.RTOpen("0B30", "202401050601"), link::kNoData);
  ASSERT_EQ(link.RTOpen("0B12", "20240105"), 0);
  EXPECT_EQ(link.Status(), link::kNotOpened);  // nothing to download for real-time data
  std::vector<Answer> answers = ReadAll(link);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0].record, "SE1\r\n");
  EXPECT_EQ(answers[1].record, "SE2\r\n");
  EXPECT_EQ(answers[2].code, -1);
  EXPECT_EQ(answers[3].code, 0);
  // file_name is the key file's name without its folders.
  EXPECT_EQ(answers[0].file_name, "20240105.jvd");
  EXPECT_EQ(link.Close(), 0);
}

TEST_F(DataLinkTest, FaultsFromLinkIniAreInjected) {
  for (int i = 1; i <= 2; ++i) {
    Deliver("RACE", "2024010" + std::to_string(i) + "000000", "f" + std::to_string(i), "A\r\nB\r\nC\r\n");
  }
  Write("realtime/0B12/20240105.jvd", "SE1\r\n");
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");

  // OpenCode makes Open and RTOpen answer the given code; Close after the refused open still
  // answers 0.
  for (int code : {link::kMaintenance, link::kDownloadFailed}) {
    Write("link.ini", "[Faults]\r\nOpenCode=" + std::to_string(code) + "\r\n");
    EXPECT_EQ(OpenLink(link, "RACE", "20231231000000"), code);
    EXPECT_EQ(link.RTOpen("0B12", "20240105"), code);
    EXPECT_EQ(link.Close(), 0);
  }

  // Two files of three 3-byte records; the injected -402 ends ReadAll, which stops at codes of -2
  // or below.
  Write("link.ini", "[Faults]\r\nReadErrorAfter=4\r\nReadErrorCode=-402\r\n");
  ASSERT_EQ(OpenLink(link, "RACE", "20231231000000"), 0);
  std::vector<int> codes;
  for (const Answer& answer : ReadAll(link))
    codes.push_back(answer.code);
  // The error takes the place of f2's second record.
  EXPECT_EQ(codes, (std::vector<int>{3, 3, 3, -1, 3, -402}));
  link.Close();

  // Storage is emptied so both files need downloading; with StatusOvershoot, Status answers 3, one
  // more than the 2 to download.
  Write("link.ini", "[Link]\r\nFilesPerStatus=5\r\n[Faults]\r\nStatusOvershoot=1\r\n");
  std::filesystem::remove_all(settings_.storage_folder);
  ASSERT_EQ(OpenLink(link, "RACE", "20231231000000"), 0);
  EXPECT_EQ(to_download_, 2);
  EXPECT_EQ(link.Status(), 3);
  link.Close();
}

// One bad manifest line must not block every later import: it is refused by itself, with its line
// number, and the other deliveries go out.
TEST_F(DataLinkTest, ABadManifestLineIsRefusedAloneAndTheRestDelivered) {
  const struct {
    const char* line;
    const char* notice;  // "" = not refused
  } cases[] = {
      {"RACE\t20240102000000\t../outside.jvd", "フィードフォルダの外を指すパスです: ../outside.jvd"},
      {"RACE\t20240102000000\t/etc/passwd", "フィードフォルダの外を指すパスです: /etc/passwd"},
      {"RACE\t20240102000000", "項目が足りません"},
      {"RACE\t2024010200\tok.jvd", "提供日時が不正です"},
      {"RACE\t20240102000000\tmissing.jvd", "ファイルが見つかりません: missing.jvd"},
      {"RACE\t20240102000000\tfolder", "ファイルが見つかりません: folder"},
      {"# comment", ""},
      {"", ""},
  };
  Write("ok.jvd", "RA1\r\n");
  std::filesystem::create_directories(settings_.feed_folder + "/folder");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Write("manifest.tsv", std::string(c.line) + "\r\nRACE\t20240103000000\tok.jvd\r\n");
    TFileDataLink link(DefaultFileSystem(), settings_);
    link.Init("sid");
    ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
    EXPECT_EQ(to_read_, 1);
    // TakeNotices hands notices over once; comment and blank lines raise none.
    const std::vector<std::string> notices = link.TakeNotices();
    if (*c.notice == '\0') {
      EXPECT_TRUE(notices.empty());
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_THAT(notices[0], ::testing::StartsWith("manifest.tsv 1行目 "));
      EXPECT_THAT(notices[0], ::testing::HasSubstr(c.notice));
    }
    EXPECT_TRUE(link.TakeNotices().empty()) << "each notice is taken once";
    link.Status();
    const std::vector<Answer> answers = ReadAll(link);
    // RA1, then -1 and 0: the refused line added nothing.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].record, "RA1\r\n");
    link.Close();
  }
}

// A line longer than any record is passed over with a notice naming the file; the records around it
// are delivered.
TEST_F(DataLinkTest, AnOverlongLineIsPassedOverWithANotice) {
  // 3 MiB without CR LF, longer than any record; the second copy ends the file with no CR LF.
  const std::string huge(3u << 20, 'X');
  Deliver("RACE", "20240102000000", "RA/RAVM20240102.jvd", "RA1\r\n" + huge + "\r\nRA2\r\n" + huge);
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  link.Status();
  const std::vector<Answer> answers = ReadAll(link);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0].record, "RA1\r\n");
  EXPECT_EQ(answers[1].record, "RA2\r\n");
  EXPECT_EQ(answers[2].code, -1);
  EXPECT_EQ(answers[3].code, 0);
  // Notices count records from 1, so the two long lines are the 2nd and 3rd.
  EXPECT_THAT(link.TakeNotices(),
              ::testing::ElementsAre("RA/RAVM20240102.jvd 2件目 長すぎる行を読み飛ばしました",
                                     "RA/RAVM20240102.jvd 3件目 長すぎる行を読み飛ばしました"));
}

TEST_F(DataLinkTest, FailedCacheWriteReportsDownloadFailureAndLeavesNoPartialFile) {
  Deliver("RACE", "20240102000000", "a.jvd", "A\r\n");
  FaultInjectingFileSystem fs(DefaultFileSystem());
  TFileDataLink link(fs, settings_);
  link.Init("sid");
  ASSERT_EQ(OpenLink(link, "RACE", "20240101000000"), 0);
  // The first write fails with ENOSPC.
  fs.FailNth(FaultInjectingFileSystem::Op::kWrite, 1, ENOSPC, true);
  EXPECT_EQ(link.Status(), link::kDownloadFailed);
  // Neither the cache file nor its temporary path is left after the failure.
  EXPECT_FALSE(std::filesystem::exists(settings_.storage_folder + "/cache/a.jvd"));
  EXPECT_FALSE(std::filesystem::exists(TemporaryPathFor(settings_.storage_folder + "/cache/a.jvd")));
}

TEST_F(DataLinkTest, VersionComesFromLinkIniElseFromTheSettings) {
  TFileDataLink link(DefaultFileSystem(), settings_);
  link.Init("sid");
  EXPECT_EQ(link.Version(), "0420");
  // A Version in link.ini is read at the next Init and wins over the settings.
  Write("link.ini", "[Link]\r\nVersion=0200\r\n");
  link.Init("sid");
  EXPECT_EQ(link.Version(), "0200");
  EXPECT_EQ(link.StorageFolder(), settings_.storage_folder);
  link.SetParentWindow(77);
  EXPECT_EQ(link.ParentWindow(), 77);
}

TEST_F(DataLinkTest, PicturesAreCopiedFromTheFeedOrAnswerMinusOne) {
  TFileDataLink link(DefaultFileSystem(), settings_);
  std::string target = dir_.Path("prog/FukuImage/f41.bmp");
  // With no image files, silks answer kNoData.
  EXPECT_EQ(link.SilksImage("A", target), link::kNoData);
  Write("images/silks/default.bmp", "BMdefault");
  Write("images/silks/41.bmp", "BMown");
  // "A" is served 41.bmp; "B" and the empty code fall back to default.bmp.
  EXPECT_EQ(link.SilksImage("A", target), 0);
  EXPECT_EQ(ReadFileBytes(target), "BMown");
  EXPECT_EQ(link.SilksImage("B", target), 0);
  EXPECT_EQ(ReadFileBytes(target), "BMdefault");
  EXPECT_EQ(link.SilksImage("", dir_.Path("prog/FukuImage/f.bmp")), 0);
  EXPECT_EQ(ReadFileBytes(dir_.Path("prog/FukuImage/f.bmp")), "BMdefault");

  std::string path, explanation;
  // A course key is 16 characters and the files are named by its last eight, here 06180010; an
  // 8-character key is refused.
  EXPECT_EQ(link.CourseImage("2024010506180010", path, explanation), link::kNoData);
  EXPECT_EQ(link.CourseImage("20240105", path, explanation), link::kBadKey);
  Write("images/course/06180010.bmp", "BMcourse");
  Write("images/course/06180010.txt", "\x92\x86\x8e\x52");  // 中山 in Shift-JIS
  ASSERT_EQ(link.CourseImage("2024010506180010", path, explanation), 0);
  // CourseImage answers the feed's own path and the text file's content converted from Shift-JIS;
  // CourseImageCopy copies the image to the target.
  EXPECT_EQ(path, settings_.feed_folder + "/images/course/06180010.bmp");
  EXPECT_EQ(explanation, "中山");
  std::string copy = dir_.Path("prog/CourseImage/06180010.bmp");
  EXPECT_EQ(link.CourseImageCopy("2024010506180010", copy), 0);
  EXPECT_EQ(ReadFileBytes(copy), "BMcourse");
}

TEST(DataLinkPresenceTest, ALinkIsPresentWhenItsFeedFolderIsConfiguredAndExists) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path("feeds/central"));
  RecordingUserDialogs dialogs;
  FixedClock clock(DateTime{2024, 1, 6, 9, 0, 0});
  TConfig config(dir.path(), TConfig::Services{DefaultFileSystem(), clock, dialogs});
  config.CentralFeedFolder = "feeds/central";  // relative to the program folder
  config.CentralLinkVersion = "0420";
  config.LocalFeedFolder = "";
  DataLinkSettings central = CentralLinkSettings(config);
  EXPECT_EQ(central.feed_folder, dir.Path("feeds/central"));
  // Storage goes under LinkStorage/Central in the program folder.
  EXPECT_EQ(central.storage_folder, dir.Path("LinkStorage/Central"));
  EXPECT_EQ(central.version, "0420");
  EXPECT_TRUE(IsDataLinkPresent(DefaultFileSystem(), central));
  EXPECT_NE(CreateDataLink(DefaultFileSystem(), central), nullptr);

  // An empty feed folder makes the link absent and CreateDataLink answers null; a configured
  // folder that does not exist is absent too.
  EXPECT_FALSE(IsDataLinkPresent(DefaultFileSystem(), LocalLinkSettings(config)));
  EXPECT_EQ(CreateDataLink(DefaultFileSystem(), LocalLinkSettings(config)), nullptr);
  config.LocalFeedFolder = dir.Path("feeds/missing");
  EXPECT_FALSE(IsDataLinkPresent(DefaultFileSystem(), LocalLinkSettings(config)));
}

}  // namespace
}  // namespace turfline
