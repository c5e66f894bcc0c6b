/*
 * Turns a runner's mark into ticks of the selection's position columns, following the KaimeRule
 * settings for the current bet type and method. ChooseMark first makes the mark unique through
 * SetMarkUnique, then clears the previous holder's rule ticks before applying the new holder's.
 * ApplyMarkRulesToAllRows re-applies every stored mark, runner by runner.
 */
#include "betting/MarkRules.h"

#include "betting/SelectionModel.h"
#include "foundation/Config.h"

namespace turfline {

void ApplyMarkRule(TSelectionModel& selection, const TConfig& config, int horse, int mark) {
  // Horse numbers outside 1 to registered are ignored.
  if (horse < 1 || horse > selection.field().registered)
    return;
  if (selection.field().scratched[horse]) {
    for (int c = kColumnA; c <= kColumnC; ++c)
      selection.SetTick(c, horse, false);
    return;
  }
  const int bet_type = selection.bet_type();
  const int method = selection.method();
  int positions = 0;
  // positions is how many columns, starting at A, the rule controls. Any other bet type and method
  // pair gives 0 and leaves the ticks untouched.
  if ((bet_type == kTansho || bet_type == kFukusho) && method == kTsujo)
    positions = 1;
  else if ((bet_type == kUmaren || bet_type == kWide || bet_type == kUmatan) && method == kFormation)
    positions = 2;
  else if ((bet_type == kSanrenpuku || bet_type == kSanrentan) && method == kFormation)
    positions = 3;
  for (int p = 0; p < positions; ++p) {
    // kNoMark, or a mark out of range, makes the rule false and so unticks. Otherwise the mark is
    // shifted so that ◎ is the settings' first mark, and p + 1 is the position asked for.
    const bool rule = mark > kNoMark && mark < kMarkCount &&
                      config.KaimeRule(bet_type, static_cast<Mark>(mark - kMarkNijumaru), p + 1);
    selection.SetTick(kColumnA + p, horse, rule);
  }
}

void ApplyMarkRulesToAllRows(TSelectionModel& selection, const TConfig& config, const RaceMarks& marks) {
  for (int horse = 1; horse <= selection.field().registered; ++horse)
    ApplyMarkRule(selection, config, horse, marks[horse]);
}

void ChooseMark(TSelectionModel& selection, const TConfig& config, RaceMarks& marks, int horse, int mark) {
  // The loser's ticks are cleared before the new holder's rule runs.
  const int loser = SetMarkUnique(marks, horse, mark);
  if (loser != 0)
    ApplyMarkRule(selection, config, loser, kNoMark);
  ApplyMarkRule(selection, config, horse, mark);
}

}  // namespace turfline
