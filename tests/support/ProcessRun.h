#pragma once

#include <string>
#include <vector>

namespace turfline::testing {

struct ProcessResult {
  int exit_code = -1;  // the program's exit status; -1 when it did not exit normally
  std::string out;     // everything it wrote on stdout
  std::string err;     // everything it wrote on stderr
};

// Runs program with args (no shell), input on stdin, and waits for it. stdin, stdout and stderr are
// files, never a terminal. extra_env adds or replaces "NAME=value" entries of this process's environment.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extra_env = {}, const std::string& input = {});

}  // namespace turfline::testing
