// import central|local: the stored-data import windows from the command line.
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "acquisition/ImportDriver.h"
#include "acquisition/RecordTables.h"
#include "acquisition/SetupFinisher.h"
#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "foundation/ResultCodes.h"
#include "platform/DataLink.h"

namespace turfline::cli {
namespace {

// Prints the window's log as it grows; the rest of the window is not shown.
class ConsoleImportSink final : public IImportSink {
 public:
  explicit ConsoleImportSink(int poll_ms) : poll_ms_(poll_ms) {}
  void AddLog(std::string_view line) override {
    std::cerr << line << '\n';
    log.emplace_back(line);
  }
  void SetStatus(int, std::string_view) override {}
  void SetDownloadBar(int64_t, int64_t) override {}
  void SetReadBar(int64_t, int64_t) override {}
  void ClearCounts() override {}
  void Sleep(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, poll_ms_)));
  }

  std::vector<std::string> log;

 private:
  int poll_ms_;
};

constexpr const char* kSpecs[kBoxCount] = {"RACE", "DIFF", "BLOD", "SLOP", "RCOV"};

// "RACE,DIFF" -> the boxes; false for an unknown kind.
bool ParseSpecs(const std::string& text, std::array<bool, kBoxCount>& boxes) {
  boxes = {};
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(',', start), text.size());
    const std::string word = text.substr(start, end - start);
    bool known = false;
    for (int box = 0; box < kBoxCount; ++box) {
      if (word == kSpecs[box])
        boxes[static_cast<size_t>(box)] = known = true;
    }
    if (!known)
      return false;
    start = end + 1;
  }
  return true;
}

int Import(CliContext& context, JsonWriter& out) {
  CliOptions options(context.args, {"setup-mode", "no-odds", "odds"});
  const std::vector<std::string>& words = options.positional();
  const std::string kind_text = options.Get("kind", "0");
  if (words.size() != 1 || (words[0] != "central" && words[0] != "local") ||
      (kind_text != "0" && kind_text != "1" && kind_text != "2"))
    return Fail(out, result::kFailed, "usage: import central|local --kind 0|1|2 [options]");
  const bool local = words[0] == "local";
  CliEnvironment env(context.home);
  TConfig& config = env.config();
  std::unique_ptr<IDataLink> link =
      CreateDataLink(env.fs(), local ? LocalLinkSettings(config) : CentralLinkSettings(config));
  if (!link)
    return Fail(out, result::kFailed,
                std::string(local ? "LocalFeedFolder" : "CentralFeedFolder") +
                    " does not name an existing feed folder");
  TReadStructure reader(context.home, env.fs(), env.log(), config);
  if (int code = reader.OpenAll(); code != result::kOk)
    return Fail(out, code, "cannot open the indexes under " + reader.DataPath(""));
  env.log().SetShowDialogs(false);
  TSortFileName sorter(reader, env.dialogs());
  TMakeIndex builder(reader);
  std::unique_ptr<TRecordTables> tables;
  if (local)
    tables = std::make_unique<TNVTables>(reader, sorter, env.dialogs());
  else
    tables = std::make_unique<TJVTables>(reader, sorter, env.dialogs());
  TSetupFinisher finisher(reader, sorter, builder);
  const std::string poll = options.Get("poll-ms", "500");
  ConsoleImportSink sink(std::max(0, std::atoi(poll.c_str())));
  TImportDriver driver(
      local ? kLocalImport : kCentralImport,
      TImportDriver::Services{*link, *tables, config, env.log(), env.dialogs(), env.fs(), sink, &finisher});

  ImportChoices choices = driver.FormCreate(0);
  choices.kind = static_cast<ShoriKubun>(kind_text[0] - '0');
  if (options.Has("no-odds"))
    choices.not_get_odds = true;
  if (options.Has("odds"))
    choices.not_get_odds = false;
  std::array<bool, kBoxCount> boxes{};
  if (options.Has("spec") && !ParseSpecs(options.Get("spec"), boxes))
    return Fail(out, result::kFailed, "--spec takes RACE, DIFF, BLOD, SLOP, RCOV separated by commas");
  if (choices.kind == ShoriKubun::kKobetsu) {
    if (options.Has("spec")) {
      for (int box = 0; box < kBoxCount; ++box)
        choices.kobetsu[static_cast<size_t>(box)].checked = boxes[static_cast<size_t>(box)];
    }
    if (options.Has("from")) {
      const std::string from = options.Get("from");
      for (auto& field : choices.kobetsu) {
        if (field.checked) {
          field.date = from.substr(0, 8);
          field.time = from.size() > 8 ? from.substr(8) : std::string();
        }
      }
    }
    choices.option_setup = options.Has("setup-mode");
  } else if (choices.kind == ShoriKubun::kSetup) {
    if (options.Has("spec")) {
      for (int box = 0; box < 4; ++box)
        choices.setup[static_cast<size_t>(box)] = boxes[static_cast<size_t>(box)];
    }
    choices.start_year = options.Get("year", choices.start_year);
    choices.start_month = options.Get("month", choices.start_month);
  }
  const int code = driver.btnExecDownloadClick(choices);
  driver.FormClose(choices);
  tables.reset();
  reader.CloseAll();
  if (code != result::kOk) {
    std::string message = "import ended with " + std::to_string(code);
    if (!driver.focus().empty() && !env.dialogs().shown().empty())
      message = env.dialogs().shown().back().text;
    return Fail(out, code, message);
  }
  out.BeginObject().Field("result", 0).Field("racing", words[0]).Field("kind", kind_text[0] - '0');
  out.Key("timestamps").BeginObject();
  for (const char* spec : {"RACE", "DIFF", "BLOD", "SLOP", "RCOV"}) {
    std::string timestamp;
    local ? config.GetLastReadTimeNV(spec, timestamp) : config.GetLastReadTime(spec, timestamp);
    if (!local || std::string(spec) == "RACE" || std::string(spec) == "DIFF")
      out.Field(spec, timestamp);
  }
  out.EndObject();
  out.Key("log").BeginArray();
  for (const std::string& line : sink.log)
    out.String(line);
  out.EndArray().EndObject();
  return 0;
}

CliCommandRegistrar import_command(
    "import",
    "import central|local --kind 0|1|2 [--spec RACE,DIFF,...] [--from yyyymmddhhnnss] [--year Y --month M]\n"
    "       [--setup-mode] [--no-odds|--odds] [--poll-ms N]   stored-data import",
    Import);

}  // namespace
}  // namespace turfline::cli
