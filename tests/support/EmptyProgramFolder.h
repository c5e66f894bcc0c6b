#pragma once

#include "database/ReadStructure.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"
#include "support/TempDir.h"

namespace turfline::testing {

// A program folder without data, its settings, a quiet error log and a reader over it, the clock standing
// at now: for the rooms that need a reader but no races.
struct EmptyProgramFolder {
  explicit EmptyProgramFolder(const DateTime& now) : clock{now} { log.SetShowDialogs(false); }

  TempDir dir;
  FixedClock clock;
  RecordingUserDialogs dialogs;
  TErrorLog log{dir.Path("Log"), false, DefaultFileSystem(), clock, dialogs};
  TConfig config{dir.path(), TConfig::Services{DefaultFileSystem(), clock, dialogs}};
  TReadStructure reader{dir.path(), DefaultFileSystem(), log, config};
};

}  // namespace turfline::testing
