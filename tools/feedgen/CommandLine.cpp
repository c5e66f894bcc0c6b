#include "feedgen/CommandLine.h"

#include <charconv>

#include "foundation/Text.h"

namespace turfline::feedgen {

bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& bad_argument) {
  line = CommandLine{};
  FeedOptions& options = line.options;
  bool central = false, local = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    const bool has_value = i + 1 < arguments.size();
    // The whole text must be a number of the option's own type: a wider one is refused, not cut.
    auto integer = [&](int& target) {
      std::optional<int> number = has_value ? ParseInteger(arguments[++i]) : std::nullopt;
      if (number)
        target = *number;
      return number.has_value();
    };
    bool ok = true;
    if (word == "--out" && has_value) {
      options.out = arguments[++i];
    } else if (word == "--from" && has_value) {
      auto date = ParseYmd(arguments[++i]);
      ok = date.has_value();
      if (ok)
        options.from = *date;
    } else if (word == "--now" && has_value) {
      auto moment = ParseTimestamp(arguments[++i]);
      ok = moment.has_value();
      if (ok)
        options.now = *moment;
    } else if (word == "--seed" && has_value) {
      const std::string& text = arguments[++i];
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), options.seed);
      ok = ec == std::errc() && end == text.data() + text.size() && !text.empty();
    } else if (word == "--days") {
      ok = integer(options.days);
    } else if (word == "--central-meetings") {
      ok = integer(options.central_meetings);
    } else if (word == "--local-meetings") {
      ok = integer(options.local_meetings);
    } else if (word == "--races") {
      ok = integer(options.races);
    } else if (word == "--recent-days") {
      ok = integer(options.recent_days);
    } else if (word == "--central") {
      central = true;
    } else if (word == "--local") {
      local = true;
    } else if (word == "--lean") {
      options.lean = true;
    } else if (word == "--validate") {
      line.validate = true;
    } else if (word == "--central-every-day") {
      options.central_every_day = true;
    } else if (word == "--help" || word == "-h") {
      line.help = true;
      return true;
    } else {
      ok = false;
    }
    if (!ok) {
      bad_argument = word;
      return false;
    }
  }
  if (options.out.empty()) {
    bad_argument.clear();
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
