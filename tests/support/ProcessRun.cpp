/*
 * Runs a program as a child process with stdin read from a file holding input, and with stdout and
 * stderr written to files in a temporary folder. After the child has ended, those files are read
 * back. The child's environment is this process's own, where each extra entry overrides an
 * inherited one of the same name. Arguments and environment are turned into null-terminated
 * pointer arrays before fork.
 */
#include "support/ProcessRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/TempDir.h"

extern char** environ;

namespace turfline::testing {
namespace {

// Each inherited entry is compared with each extra entry's prefix up to and including '='. With
// that '=', PATH=... replaces PATH but not PATHEXT. The extras are appended after the kept
// entries.
std::vector<std::string> Environment(const std::vector<std::string>& extra_env) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const std::string& extra : extra_env)
      replaced = replaced || text.rfind(extra.substr(0, extra.find('=') + 1), 0) == 0;
    if (!replaced)
      entries.push_back(text);
  }
  entries.insert(entries.end(), extra_env.begin(), extra_env.end());
  return entries;
}

// The pointers point into texts, so texts must outlive them and not be resized. The trailing null
// ends the array, as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extra_env, const std::string& input) {
  // The capture folder and its files are removed when this function returns, after out and err
  // were read.
  TempDir capture;
  const std::string in_path = capture.Path("in"), out_path = capture.Path("out"),
                    err_path = capture.Path("err");
  WriteFileBytes(in_path, input);
  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = Environment(extra_env);
  std::vector<char*> argv = Pointers(argv_texts), envp = Pointers(env_texts);

  ProcessResult result;
  const pid_t child = fork();
  // If any open or dup2 fails, or execve returns, the child exits with 127. The parent sees that
  // as an ordinary exit code.
  if (child == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // A child killed by a signal, or a failed fork, leaves exit_code at -1. The capture files are
  // read either way.
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  result.out = ReadFileBytes(out_path);
  result.err = ReadFileBytes(err_path);
  return result;
}

}  // namespace turfline::testing
