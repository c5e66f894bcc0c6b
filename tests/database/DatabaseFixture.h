/*
 * Shared helpers and a fixture for the database tests. Builders turn fields into the bytes of
 * race, runner and horse records, Line formats index lines, and DatabaseFixture opens a
 * TReadStructure over a temporary program folder with the clock fixed at 2024-03-10 12:00.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "database/ReadStructure.h"
#include "database/RecordFormats.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"
#include "support/LogSearch.h"
#include "support/TempDir.h"

// A program folder in a temporary directory with the settings, the error log and an opened reader. The
// reader works through faults_, which passes everything on until a test tells it to fail an operation.
namespace turfline::testing {

// Meeting and day are fixed at 1. EXPECT_TRUE flags a builder that rejected a field, and the bytes
// are returned either way.
inline std::string RaceRecord(const char* type, const char* date, int course, int race, char kind = '7',
                              const char* created = "20240101") {
  records::RecordBuilder b(type);
  b.SetHeader(kind, created).SetRace(date, course, 1, 1, race);
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

inline std::string RunnerRecord(const char* date, int course, int race, int horse, const char* registration,
                                char kind = '7', const char* created = "20240101") {
  records::RecordBuilder b("SE");
  b.SetHeader(kind, created).SetRace(date, course, 1, 1, race).SetNumber(records::se::kHorseNumber, horse);
  b.Set(records::se::kRegistrationNumber, registration);
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

// An index line: key, eight-digit record number, CR LF.
inline std::string Line(const std::string& key, int number) {
  // %.8d pads to eight digits, so 42 becomes 00000042.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%.8d", number);
  return key + digits + "\r\n";
}

inline std::string HorseRecord(const char* registration, char kind = '1', const char* created = "20240101") {
  records::RecordBuilder b("UM");
  b.SetHeader(kind, created).Set(records::um::kRegistrationNumber, registration);
  EXPECT_TRUE(b.ok());
  return b.bytes();
}

class DatabaseFixture : public ::testing::Test {
 protected:
  // Members are built in declaration order, so dir_, clock_ and dialogs_ exist before log_ and
  // config_ use them. The reader is made in the body, after faults_ exists, and OpenAll must
  // succeed there.
  DatabaseFixture()
      : clock_(DateTime{2024, 3, 10, 12, 0, 0}),
        log_(dir_.Path("Log"), false, DefaultFileSystem(), clock_, dialogs_),
        config_(dir_.path(), TConfig::Services{DefaultFileSystem(), clock_, dialogs_}) {
    // With dialogs turned off, tests check what was reported through LogMentions.
    log_.SetShowDialogs(false);
    reader_ = std::make_unique<TReadStructure>(dir_.path(), faults_, log_, config_);
    EXPECT_EQ(reader_->OpenAll(), 0);
  }

  std::string Data(const std::string& relative) const { return dir_.Path("Data/" + relative); }
  std::string ReadData(const std::string& relative) const { return ReadFileBytes(Data(relative)); }
  void WriteData(const std::string& relative, const std::string& bytes) {
    // Creates the parent folder first, so a test can write a file such as RA/RA.DAT into a folder
    // that does not exist yet.
    DefaultFileSystem().CreateDirectories(ParentPath(Data(relative)));
    WriteFileBytes(Data(relative), bytes);
  }
  bool LogMentions(const std::string& text) const { return turfline::LogMentions(log_, text); }

  TempDir dir_;
  FixedClock clock_;
  RecordingUserDialogs dialogs_;
  TErrorLog log_;
  TConfig config_;
  FaultInjectingFileSystem faults_{DefaultFileSystem()};
  std::unique_ptr<TReadStructure> reader_;
};

}  // namespace turfline::testing
