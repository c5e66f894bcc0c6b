#include "feedgen/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <optional>

#include "foundation/Text.h"

namespace turfline::feedgen {

namespace {

// A value option read by parse, which gives nothing for a text it refuses. The whole text must be a
// value of the option's own type: a wider number is refused, not cut.
template <class T, class Parse>
void AddValue(CLI::App& app, const std::string& name, T& target, Parse parse) {
  app.add_option_function<std::string>(name, [&target, parse, name](const std::string& text) {
    const auto value = parse(text);
    if (!value)
      throw CLI::ValidationError(name, "not a valid value: " + text);
    target = *value;
  });
}

std::optional<uint64_t> ParseSeed(const std::string& text) {
  uint64_t seed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return seed;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line, std::string& error) {
  line = CommandLine{};
  error.clear();
  FeedOptions& options = line.options;
  bool central = false, local = false;
  CLI::App app("turfline-feedgen");
  app.set_help_flag();  // kHelp is the help; the flag below only asks for it
  app.add_flag("-h,--help", line.help);
  app.add_option("--out", options.out);
  const auto integer = [](const std::string& text) { return ParseInteger(text); };
  AddValue(app, "--from", options.from, [](const std::string& text) { return ParseYmd(text); });
  AddValue(app, "--now", options.now, [](const std::string& text) { return ParseTimestamp(text); });
  AddValue(app, "--seed", options.seed, ParseSeed);
  AddValue(app, "--days", options.days, integer);
  AddValue(app, "--central-meetings", options.central_meetings, integer);
  AddValue(app, "--local-meetings", options.local_meetings, integer);
  AddValue(app, "--races", options.races, integer);
  AddValue(app, "--recent-days", options.recent_days, integer);
  app.add_flag("--central", central);
  app.add_flag("--local", local);
  app.add_flag("--lean", options.lean);
  app.add_flag("--validate", line.validate);
  app.add_flag("--central-every-day", options.central_every_day);
  // CLI11 takes the words last first.
  std::vector<std::string> words(arguments.rbegin(), arguments.rend());
  try {
    app.parse(words);
  } catch (const CLI::ParseError& fault) {
    error = fault.what();
    return false;
  }
  if (line.help)
    return true;
  if (options.out.empty()) {
    error = "--out is required";
    return false;
  }
  // Both racing kinds unless one is named.
  if (central || local) {
    options.central = central;
    options.local = local;
  }
  return true;
}

}  // namespace turfline::feedgen
