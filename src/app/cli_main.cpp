// turfline-cli: every core capability without a window. JSON on stdout, messages on stderr.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/CliCommand.h"
#include "foundation/FileSystem.h"

namespace {

void PrintUsage() {
  std::cerr << "usage: turfline-cli [--home DIR] COMMAND ...\ncommands:\n";
  for (const auto& [name, info] : turfline::cli::CliCommands())
    std::cerr << "  " << info.usage << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  using namespace turfline::cli;
  CliContext context;
  if (const char* env = std::getenv("TURFLINE_HOME"); env != nullptr && *env != '\0')
    context.home = env;
  std::string command;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (command.empty() && word == "--home" && i + 1 < argc) {
      context.home = argv[++i];
    } else if (command.empty() && word.rfind("--home=", 0) == 0) {
      context.home = word.substr(7);
    } else if (command.empty()) {
      command = word;
    } else {
      context.args.push_back(word);
    }
  }
  if (context.home.empty())
    context.home = turfline::ExecutableFolder();
  while (context.home.size() > 1 && context.home.back() == '/')
    context.home.pop_back();

  auto it = CliCommands().find(command);
  if (it == CliCommands().end()) {
    PrintUsage();
    return command.empty() || command == "help" || command == "--help" ? 0 : 1;
  }
  JsonWriter out;
  int result = it->second.handler(context, out);
  if (out.empty())
    out.BeginObject().Field("result", result).EndObject();
  std::cout << out.text() << std::endl;
  return result == 0 ? 0 : 1;
}
