// turfline-cli driven as a process: usage faults, help, the program folder check and the answer's form.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/CliProcess.h"
#include "support/ProcessRun.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::Answer;
using testing::Cli;
using testing::kCli;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;

// std::filesystem::is_empty throws if the path does not exist, so these checks rely on TempDir
// having created the folder.
bool IsEmptyFolder(const std::string& path) {
  return std::filesystem::is_empty(path);
}

TEST(CliUsage, FaultsExitTwoWithTheFaultNamedAndTheUsage) {
  // Each message is compared with the answer's whole text, or, when it ends in a space, only with
  // its start.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"bogus"}, "unknown command bogus"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{}, "a command must follow: "},
      {{"rebuild-index", "--bogus"}, "rebuild-index: unknown option --bogus"},
      {{"races", "20261216", "extra"}, "races: unexpected argument extra"},
      {{"races"}, "races: date is required"},
      {{"races", "20261340"}, "races: date: 20261340 is not a real date in the form yyyymmdd"},
      {{"races", "2026-12-16"}, "races: date: 2026-12-16 is not a real date in the form yyyymmdd"},
      {{"races", "20250229"}, "races: date: 20250229 is not a real date in the form yyyymmdd"},
      {{"import", "central"}, "import: --kind is required"},
      {{"import", "--kind", "0"}, "import: racing is required"},
      {{"import", "abroad", "--kind", "0"}, "import: racing: abroad not in {central,local}"},
      {{"import", "central", "--kind", "3"}, "import: --kind: 3 is not a whole number from 0 to 2"},
      {{"import", "central", "--kind", "x"}, "import: --kind: x is not a whole number from 0 to 2"},
      {{"import", "central", "--kind", "1", "--from", "notadate"},
       "import: --from: notadate is not a real time in the form yyyymmddhhnnss (or a day yyyymmdd)"},
      {{"import", "central", "--kind", "1", "--spec", "RACE,FOO"},
       "import: --spec: FOO not in {RACE,DIFF,BLOD,SLOP,RCOV}"},
      {{"import", "central", "--kind", "0", "--odds", "--no-odds"}, "import: --no-odds excludes --odds"},
      {{"combos", "20240229", "05", "11", "--type", "baren", "--method", "box"},
       "combos: --type: baren is not a bet type (1-8 or a name of --help)"},
      {{"combos", "20240229", "05", "11", "--type", "馬連", "--method", "boxes"},
       "combos: --method: boxes is not a method (0-8 or a name of --help)"},
      {{"combos", "20240229", "05", "11", "--type", "9", "--method", "0"},
       "combos: --type: 9 is not a whole number from 1 to 8"},
      {{"history", "--type", "place-show"},
       "history: --type: place-show is not a bet type (1-8 or a name of --help)"},
      {{"config"}, "config: a command must follow: get, set"},
      {{"config", "get", "System"}, "config get: key is required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // A fresh, uninitialised folder per case, so the emptiness check at the end speaks for this
    // case alone.
    TempDir home;
    const ProcessResult run = Cli(home, c.args);
    EXPECT_EQ(run.exit_code, 2);
    const nlohmann::json answer = Answer(run);
    // Usage faults answer result -900 together with exit code 2.
    EXPECT_EQ(answer.value("result", 0), -900);
    if (c.message.back() == ' ') {
      // rfind with position 0 finds a match only at the start, so a result of 0 means the message
      // begins with the expected text.
      EXPECT_EQ(answer.value("message", "").rfind(c.message, 0), 0u) << run.out;
    } else {
      EXPECT_EQ(answer.value("message", ""), c.message);
    }
    // The usage text goes to stderr, while the JSON answer stays on stdout.
    EXPECT_NE(run.err.find("Usage: turfline-cli"), std::string::npos) << run.err;
    EXPECT_TRUE(IsEmptyFolder(home.path()));  // a usage fault touches nothing
  }
}

// The command names listed by the program's help.
std::vector<std::string> Commands(const std::string& help) {
  // Skips to the Subcommands: header and past its line, then takes the first word of each
  // following line that begins with two spaces, stopping at the first line that does not.
  std::vector<std::string> names;
  std::istringstream lines(help.substr(help.find("Subcommands:")));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    names.push_back(name);
  }
  return names;
}

TEST(CliUsage, EveryCommandAnswersHelpAndTheProgramItsVersion) {
  TempDir home;
  const ProcessResult help = Cli(home, {"--help"});
  ASSERT_EQ(help.exit_code, 0);
  const std::vector<std::string> commands = Commands(help.out);
  // These five must be among the listed commands; the loop below then asks every listed command
  // for its own help, under both flags.
  for (const char* name : {"init", "config", "import", "rebuild-index", "races"})
    EXPECT_NE(std::find(commands.begin(), commands.end(), name), commands.end()) << name;
  EXPECT_EQ(Cli(home, {"-h"}).out, help.out);
  for (const std::string& command : commands) {
    for (const char* flag : {"--help", "-h"}) {
      const ProcessResult run = Cli(home, {command, flag});
      EXPECT_EQ(run.exit_code, 0) << command;
      EXPECT_NE(run.out.find("Usage: turfline-cli " + command), std::string::npos) << run.out;
    }
  }
  // The import help must name each of these options.
  const ProcessResult import = Cli(home, {"import", "--help"});
  for (const char* option : {"--kind", "--spec", "--from", "--year", "--month", "--setup-mode", "--odds",
                             "--no-odds", "--poll-ms"})
    EXPECT_NE(import.out.find(option), std::string::npos) << option;
  EXPECT_EQ(Cli(home, {"config", "set", "--help"}).exit_code, 0);

  const ProcessResult version = Cli(home, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("turfline-cli ", 0), 0u) << version.out;
  // Help and version create nothing in the folder, even though init was never run.
  EXPECT_TRUE(IsEmptyFolder(home.path()));
}

TEST(CliUsage, OnlyInitWorksOnAFolderThatIsNotAProgramFolder) {
  TempDir home;
  // Each command here, with init left out, exits 1 on a folder without the ini, and the message
  // names the folder twice, the second time inside the init command to run.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"races", "20261216"},
                                             {"rebuild-index"},
                                             {"config", "get", "System", "LogOutput"},
                                             {"import", "local", "--kind", "0"}}) {
    const ProcessResult run = Cli(home, args);
    EXPECT_EQ(run.exit_code, 1) << args[0];
    EXPECT_EQ(Answer(run).value("message", ""),
              home.path() +
                  " is not a Turfline program folder (no Turfline.ini); run "
                  "`turfline-cli --home " +
                  home.path() + " init` first");
    EXPECT_TRUE(IsEmptyFolder(home.path())) << args[0];  // no Data or Log made on the way
  }
  // After init, the same folder is accepted; races for a day with nothing imported answers an
  // empty list as compact JSON ending in a newline.
  ASSERT_EQ(Cli(home, {"init"}).exit_code, 0);
  const ProcessResult races = Cli(home, {"races", "20261216"});
  EXPECT_EQ(races.exit_code, 0);
  EXPECT_EQ(races.out, "{\"result\":0,\"date\":\"20261216\",\"races\":[]}\n");
}

TEST(CliUsage, PrettyIndentsTheAnswerAndGlobalOptionsMayFollowTheCommand) {
  TempDir home;
  ASSERT_EQ(Cli(home, {"init"}).exit_code, 0);
  // --pretty and --home come after the command's own words and are still taken as global options;
  // --pretty indents the answer by two spaces.
  const ProcessResult run =
      RunProcess(kCli, {"config", "get", "System", "LogOutput", "--pretty", "--home", home.path()});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(
      run.out,
      "{\n  \"result\": 0,\n  \"section\": \"System\",\n  \"key\": \"LogOutput\",\n  \"value\": \"1\"\n}\n");
  // TURFLINE_HOME in the environment takes the place of --home; a key that is not set answers
  // value null with result 0.
  const ProcessResult from_env =
      RunProcess(kCli, {"config", "get", "System", "Missing"}, {"TURFLINE_HOME=" + home.path()});
  EXPECT_EQ(from_env.out, "{\"result\":0,\"section\":\"System\",\"key\":\"Missing\",\"value\":null}\n");
}

TEST(CliUsage, ConfigSetChangesOneKeyAndKeepsTheRest) {
  TempDir home;
  ASSERT_EQ(Cli(home, {"init"}).exit_code, 0);
  // Set first so that the end of the test can show the later sets left this key as it was.
  ASSERT_EQ(Cli(home, {"config", "set", "CustomSetting", "NagashiMatome", "0"}).exit_code, 0);
  // The cases run in order: the second relies on the first having stored 30, which an unreadable
  // value leaves in force; a section of the user's own keeps whatever text is set.
  const struct {
    std::vector<std::string> set;
    std::string answered;
  } cases[] = {
      {{"System", "LogHozonKikan", "30"}, "30"},
      {{"System", "LogHozonKikan", "abc"}, "30"},  // unreadable: the value in force stays
      {{"Mine", "Own", "kept"}, "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set[1] + "=" + c.set[2]);
    std::vector<std::string> args{"config", "set"};
    args.insert(args.end(), c.set.begin(), c.set.end());
    const ProcessResult run = Cli(home, args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Both the answer of the set and a later get report the value in force.
    EXPECT_EQ(Answer(run)["value"], c.answered);
    EXPECT_EQ(Answer(Cli(home, {"config", "get", c.set[0], c.set[1]}))["value"], c.answered);
  }
  // Each set wrote its own key only: the first one is still in the file.
  EXPECT_EQ(Answer(Cli(home, {"config", "get", "CustomSetting", "NagashiMatome"}))["value"], "0");
}

}  // namespace
}  // namespace turfline
