#pragma once

#include <deque>
#include <string>
#include <vector>

#include "acquisition/Startup.h"

namespace turfline::testing {

// Answers the start-up's alarm dialogs from a queue (-1, as if closed, once it is empty) and writes down
// their texts.
struct ScriptedAlarms {
  int Answer(const AlarmDialog& dialog) {
    alarms.push_back(dialog.text);
    if (answers.empty())
      return -1;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::deque<int> answers;  // 1 = the right button ("はい"), 0 the left one
  std::vector<std::string> alarms;
};

}  // namespace turfline::testing
