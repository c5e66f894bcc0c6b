#pragma once

#include "betting/Marks.h"

namespace turfline {

class TConfig;
class TSelectionModel;

// The bet-selection rules (買い目引きルール): a runner's mark ticks or unticks its position columns by the
// settings "KaimeRule…", for 単勝 and 複勝 通常 and for the ﾌｫｰﾒｰｼｮﾝ of the other bet types (except
// 枠連); other methods keep their ticks. A scratched runner loses its position ticks whatever the mark.
void ApplyMarkRule(TSelectionModel& selection, const TConfig& config, int horse, int mark);
// ApplyMarkRule for runners 1 to registered with their current marks.
void ApplyMarkRulesToAllRows(TSelectionModel& selection, const TConfig& config, const RaceMarks& marks);

// grdDenmaMainComboObjectChange: gives the runner the mark (a unique mark leaves its earlier holder,
// whose rule ticks are then removed) and applies the rule.
void ChooseMark(TSelectionModel& selection, const TConfig& config, RaceMarks& marks, int horse, int mark);

}  // namespace turfline
