#include "foundation/UserDialogs.h"

namespace turfline {

DialogAnswer RecordingUserDialogs::Show(DialogKind kind, std::string_view text, DialogButtons buttons) {
  shown_.push_back(Shown{kind, std::string(text), buttons});
  if (!answers_.empty()) {
    DialogAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return buttons == DialogButtons::kYesNo || buttons == DialogButtons::kYesNoCancel ? DialogAnswer::kYes
                                                                                    : DialogAnswer::kOk;
}

}  // namespace turfline
