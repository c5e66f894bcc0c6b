#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/Json.h"

// Each room's commands live in their own file under src/app/cli and register themselves with a
// static CliCommandRegistrar, so adding a command never touches the dispatcher.
namespace turfline::cli {

struct CliContext {
  std::string home;               // the program folder
  std::vector<std::string> args;  // the words after the command name
};

// Writes the command's JSON answer into out and returns the result code (0 = success).
using CliHandler = std::function<int(CliContext& context, JsonWriter& out)>;

struct CliCommandInfo {
  std::string usage;
  CliHandler handler;
};

std::map<std::string, CliCommandInfo>& CliCommands();

struct CliCommandRegistrar {
  CliCommandRegistrar(const std::string& name, std::string usage, CliHandler handler) {
    CliCommands()[name] = CliCommandInfo{std::move(usage), std::move(handler)};
  }
};

// Simple option parsing over context.args: "--name value" pairs, "--name=value", and the command's bare
// flags, which never take the next word as their value.
class CliOptions {
 public:
  explicit CliOptions(const std::vector<std::string>& args,
                      std::initializer_list<std::string_view> flags = {});
  bool Has(const std::string& name) const;
  std::string Get(const std::string& name, const std::string& fallback = "") const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

// A failure the command reports: message on stderr and in the JSON answer, code as the result.
int Fail(JsonWriter& out, int code, const std::string& message);

}  // namespace turfline::cli
