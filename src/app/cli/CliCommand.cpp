#include "app/cli/CliCommand.h"

#include <algorithm>
#include <iostream>

#include "foundation/ResultCodes.h"

namespace turfline::cli {

std::map<std::string, CliCommandInfo>& CliCommands() {
  static std::map<std::string, CliCommandInfo> commands;
  return commands;
}

CliOptions::CliOptions(const std::vector<std::string>& args, std::initializer_list<std::string_view> flags) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word.rfind("--", 0) != 0) {
      positional_.push_back(word);
      continue;
    }
    std::string name = word.substr(2);
    if (size_t eq = name.find('='); eq != std::string::npos) {
      values_[name.substr(0, eq)] = name.substr(eq + 1);
    } else if (std::find(flags.begin(), flags.end(), name) == flags.end() && i + 1 < args.size() &&
               args[i + 1].rfind("--", 0) != 0) {
      values_[name] = args[++i];
    } else {
      values_[name] = "";
    }
  }
}

bool CliOptions::Has(const std::string& name) const {
  return values_.count(name) != 0;
}

std::string CliOptions::Get(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

int Fail(JsonWriter& out, int code, const std::string& message) {
  if (code == result::kOk)
    code = result::kFailed;  // a failure never reads as success
  std::cerr << message << '\n';
  out = JsonWriter();
  out.BeginObject().Field("result", code).Field("message", message).EndObject();
  return code;
}

}  // namespace turfline::cli
