// The other programs as a user meets them: help, usage faults and a folder that is not theirs.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ProcessRun.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;

// Folder of the built programs; each case appends its program name.
const std::string kBin = std::string(TURFLINE_BINARY_DIR) + "/";

// Each case runs one program and checks its exit code and the start of stdout; a usage fault must
// also print the usage and name the offending argument on stderr.
TEST(Programs, AnswerHelpAndRefuseWhatTheyDoNotKnow) {
  const struct {
    const char* program;
    std::vector<std::string> args;
    int exit_code;
    const char* out;    // text the answer starts with
    const char* named;  // what a usage fault names on stderr
  } cases[] = {
      {"TurflineService", {"--help"}, 0, "usage: TurflineService [--home DIR]", ""},
      {"TurflineService", {"-h"}, 0, "usage: TurflineService [--home DIR]", ""},
      {"TurflineService", {"--bogus"}, 2, "", "--bogus"},
      {"TurflineService", {"--home"}, 2, "", "--home"},
      {"TurflineService", {"extra"}, 2, "", "extra"},
      {"turfline-feedgen", {"--help"}, 0, "usage: turfline-feedgen --out DIR", ""},
      {"turfline-feedgen", {"-h"}, 0, "usage: turfline-feedgen --out DIR", ""},
      {"turfline-feedgen", {"--bogus"}, 2, "", "--bogus"},
      {"turfline-feedgen", {"--out", "x", "--days", "3x"}, 2, "", "--days"},
      {"turfline-feedgen", {"--days", "3"}, 2, "", "--out"},
  };
  for (const auto& c : cases) {
    // The trace names program and first argument, so a failure shows which case broke.
    SCOPED_TRACE(std::string(c.program) + " " + c.args[0]);
    const ProcessResult run = RunProcess(kBin + c.program, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // An empty expected prefix matches any output, so the fault cases put no demand on stdout.
    EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    if (c.exit_code != 0) {
      EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
  }
}

// A folder set up by init is neither empty nor a feed, so the generator refuses it with exit code
// 1.
TEST(Programs, TheGeneratorLeavesAProgramFolderAlone) {
  TempDir home;
  ASSERT_EQ(RunProcess(kBin + "turfline-cli", {"--home", home.path(), "init"}).exit_code, 0);
  const ProcessResult run = RunProcess(kBin + "turfline-feedgen", {"--out", home.path(), "--races", "1"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(home.path() + ": is not empty and is not a feed of turfline-feedgen"),
            std::string::npos)
      << run.err;
  // The refusal comes before anything is written: no web or central folder appears.
  EXPECT_FALSE(std::filesystem::exists(home.Path("web")));
  EXPECT_FALSE(std::filesystem::exists(home.Path("central")));
}

}  // namespace
}  // namespace turfline
