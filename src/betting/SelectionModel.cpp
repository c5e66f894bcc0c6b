/*
 * Holds and polices the race card's ticks: position columns A to C per horse row and frame columns
 * F1 and F2 per frame, and turns them into per-runner position flags. SetField comes first so rows
 * and frames match the race. Each bet type or method change clears the ticks and lays out the
 * columns again, and the column kinds then drive Validate's limits on clicks.
 * RemoveConflictingTicks runs after each accepted check-box click, header toggle, horse-number
 * toggle and "ﾏﾙﾁ" change. kCopyRules gives, per bet type and method, which column and which tick
 * feeds each of the three positions.
 */
#include "betting/SelectionModel.h"

#include <algorithm>

#include "foundation/General.h"

namespace turfline {

namespace {

// Shown when a frame that has only one horse would be paired with itself.
constexpr const char* kNoZoromeMessage = "ゾロ目はありません！\r\nもう一度、枠番を選択してください。";

bool IsPositionColumn(int column) {
  return column >= kColumnA && column <= kColumnC;
}

bool IsFrameColumn(int column) {
  return column == kColumnF1 || column == kColumnF2;
}

// Where a position flag comes from: a column's ticks (all, or only the nth, 1-based).
struct FlagSource {
  int column = -1;  // -1: the flag stays off
  int nth = 0;      // 0: every tick
};
// flags[0] to flags[2] feed the first, second and third positions of a combination.
struct CopyRule {
  int bet_type;
  int method;
  FlagSource flags[3];
};

constexpr FlagSource kNone{};
constexpr FlagSource All(int column) {
  return {column, 0};
}
constexpr FlagSource Nth(int column, int nth) {
  return {column, nth};
}

// Example: 馬単 2着ながし takes every B tick as first and the first A tick as second, so the axis chosen
// in A finishes second.
constexpr CopyRule kCopyRules[] = {
    {kTansho, kTsujo, {All(kColumnA), kNone, kNone}},
    {kFukusho, kTsujo, {All(kColumnA), kNone, kNone}},
    {kWakuren, kTsujo, {Nth(kColumnF1, 1), Nth(kColumnF1, 2), kNone}},  // ｿﾞﾛ目: handled below
    {kWakuren, kBox, {All(kColumnF1), All(kColumnF1), kNone}},
    {kWakuren, kNagashi, {Nth(kColumnF1, 1), All(kColumnF2), kNone}},
    {kUmaren, kTsujo, {Nth(kColumnA, 1), Nth(kColumnA, 2), kNone}},
    {kUmaren, kFormation, {All(kColumnA), All(kColumnB), kNone}},
    {kUmaren, kBox, {All(kColumnA), All(kColumnA), kNone}},
    {kUmaren, kNagashi, {Nth(kColumnA, 1), All(kColumnB), kNone}},
    {kWide, kTsujo, {Nth(kColumnA, 1), Nth(kColumnA, 2), kNone}},
    {kWide, kFormation, {All(kColumnA), All(kColumnB), kNone}},
    {kWide, kBox, {All(kColumnA), All(kColumnA), kNone}},
    {kWide, kNagashi, {Nth(kColumnA, 1), All(kColumnB), kNone}},
    {kUmatan, kTsujo, {Nth(kColumnA, 1), Nth(kColumnB, 1), kNone}},
    {kUmatan, kFormation, {All(kColumnA), All(kColumnB), kNone}},
    {kUmatan, kBox, {All(kColumnA), All(kColumnA), kNone}},
    {kUmatan, kNagashi, {Nth(kColumnA, 1), All(kColumnB), kNone}},
    {kUmatan, kNagashi2nd, {All(kColumnB), Nth(kColumnA, 1), kNone}},
    {kSanrenpuku, kTsujo, {Nth(kColumnA, 1), Nth(kColumnA, 2), Nth(kColumnA, 3)}},
    {kSanrenpuku, kFormation, {All(kColumnA), All(kColumnB), All(kColumnC)}},
    {kSanrenpuku, kBox, {All(kColumnA), All(kColumnA), All(kColumnA)}},
    {kSanrenpuku, kNagashi, {Nth(kColumnA, 1), All(kColumnB), All(kColumnB)}},
    {kSanrenpuku, kNagashi12, {Nth(kColumnA, 1), Nth(kColumnA, 2), All(kColumnB)}},
    {kSanrentan, kTsujo, {Nth(kColumnA, 1), Nth(kColumnB, 1), Nth(kColumnC, 1)}},
    {kSanrentan, kFormation, {All(kColumnA), All(kColumnB), All(kColumnC)}},
    {kSanrentan, kBox, {All(kColumnA), All(kColumnA), All(kColumnA)}},
    {kSanrentan, kNagashi, {Nth(kColumnA, 1), All(kColumnB), All(kColumnB)}},
    {kSanrentan, kNagashi2nd, {All(kColumnB), Nth(kColumnA, 1), All(kColumnB)}},
    {kSanrentan, kNagashi3rd, {All(kColumnB), All(kColumnB), Nth(kColumnA, 1)}},
    {kSanrentan, kNagashi12, {Nth(kColumnA, 1), Nth(kColumnB, 1), All(kColumnC)}},
    {kSanrentan, kNagashi13, {Nth(kColumnA, 1), All(kColumnB), Nth(kColumnC, 1)}},
    {kSanrentan, kNagashi23, {All(kColumnA), Nth(kColumnB, 1), Nth(kColumnC, 1)}},
};

}  // namespace

void TSelectionModel::SetField(const RunnerField& field) {
  field_ = field;
  // Clamping keeps the row loops inside the tick tables. The ticks are cleared because the old
  // rows may not match the new horses.
  field_.registered = std::clamp(field.registered, 0, kMaxRunners);
  ClearTicks();
}

void TSelectionModel::ClearTicks() {
  ticks_ = {};
  frame_ticks_ = {};
  column_toggles_ = {};
  row_toggles_ = {};
}

void TSelectionModel::Warn(const char* text) const {
  dialogs_.Show(DialogKind::kWarning, text, DialogButtons::kOk);
}

void TSelectionModel::ChangeBetType(int bet_type) {
  ClearTicks();
  bet_type_ = bet_type;
  multi_ = false;
  zorome_ = false;
  // ConversionCode already reads the new bet_type_, so a choice the new type does not show drops
  // to 0.
  if (ConversionCode() == 0)
    conversion_ = 0;
  // ChangeMethod clears the ticks again and lays out the columns, which needs bet_type_ to be set
  // first.
  ChangeMethod(DefaultMethod(bet_type));
}

void TSelectionModel::ChangeMethod(int method) {
  ClearTicks();
  method_ = method;
  if (!MultiShown(bet_type_, method_))
    multi_ = false;
  zorome_ = false;
  layout_ = LayoutSelectionColumns(bet_type_, method_);
  // An unsupported layout shows no column, so IsEditable and ClickHeader then refuse every column.
  if (!layout_.supported)
    dialogs_.Show(DialogKind::kInformation, kUnsupportedPairMessage, DialogButtons::kOk);
}

int TSelectionModel::ConversionCode() const {
  const ConversionChoices choices = ShowConversionChoices(bet_type_);
  return conversion_ >= 1 && conversion_ <= 2 && choices.shown[conversion_ - 1] ? conversion_ : 0;
}

void TSelectionModel::ClickMulti(bool checked) {
  multi_ = checked && multi_shown();
  RemoveConflictingTicks();
}

bool TSelectionModel::ClickZorome(bool checked) {
  if (!layout_.zorome_shown)
    return false;
  zorome_ = checked;
  // Checks the existing F1 ticks with ゾロ目 counted in; nothing is written, and a refusal clears
  // zorome_. Example: two frames ticked, then ゾロ目: 2 + 1 = 3 is refused. Unticking is always
  // accepted.
  return !checked || Validate(kColumnF1, 0, true, true);
}

int TSelectionModel::FrameOfRow(int row) const {
  // Rows outside the field, or frames outside 1 to kMaxFrames, give 0, meaning no frame.
  const int frame = row >= 1 && row <= field_.registered ? field_.FrameOf(row) : 0;
  return frame >= 1 && frame <= kMaxFrames ? frame : 0;
}

bool& TSelectionModel::Tick(int column, int row) {
  // scratch_ is reset on every call and handed out for addresses outside the tables, so a stray
  // write is dropped and a read through the reference sees false.
  scratch_ = false;
  if (IsPositionColumn(column) && row >= 1 && row <= kMaxRunners)
    return ticks_[column][row];
  // Every row of a frame addresses the same box, so ticking any of them ticks the frame.
  if (IsFrameColumn(column) && FrameOfRow(row) != 0)
    return frame_ticks_[column - kColumnF1][FrameOfRow(row)];
  return scratch_;
}

bool TSelectionModel::Ticked(int column, int row) const {
  if (IsPositionColumn(column) && row >= 1 && row <= kMaxRunners)
    return ticks_[column][row];
  const int frame = FrameOfRow(row);
  return IsFrameColumn(column) && frame != 0 && frame_ticks_[column - kColumnF1][frame];
}

void TSelectionModel::SetTick(int column, int row, bool ticked) {
  Tick(column, row) = ticked;
}

int TSelectionModel::CountTicks(int column) const {
  int count = 0;
  if (IsFrameColumn(column)) {
    for (int f = 1; f <= kMaxFrames; ++f)
      count += frame_ticks_[column - kColumnF1][f] ? 1 : 0;
  } else if (IsPositionColumn(column)) {
    // Only rows up to registered are counted; ticks beyond them are ignored.
    for (int r = 1; r <= field_.registered; ++r)
      count += ticks_[column][r] ? 1 : 0;
  }
  return count;
}

// The row of the nth tick of a column (a frame box counts as its frame's first row); 0 when none.
int TSelectionModel::FirstTicked(int column, int nth) const {
  int seen = 0;
  for (int r = 1; r <= field_.registered; ++r) {
    // A frame box is met only once, on a row whose predecessor is in another frame. Example: rows
    // 1 to 3 in frames 1, 1, 2: rows 1 and 3 qualify.
    const bool first_row_of_frame = FrameOfRow(r) != 0 && (r == 1 || FrameOfRow(r - 1) != FrameOfRow(r));
    if (IsFrameColumn(column) && !first_row_of_frame)
      continue;
    if (Ticked(column, r) && ++seen == nth)
      return r;
  }
  return 0;
}

int TSelectionModel::FrameState(int frame) const {
  if (frame < 1 || frame > kMaxFrames || !(frame_ticks_[0][frame] || frame_ticks_[1][frame]))
    return 0;
  // The running count is capped at 2, so a frame with three running horses reports 2.
  return std::min(field_.RunningPerFrame()[frame], 2);
}

bool TSelectionModel::IsEditable(int column, int row) const {
  if (column < 0 || column >= kSelectionColumns || !layout_.shown[column])
    return false;
  if (IsFrameColumn(column))
    return FrameOfRow(row) != 0 && field_.RunningPerFrame()[FrameOfRow(row)] > 0;
  return field_.IsRunning(row);
}

bool TSelectionModel::ClickCheckBox(int column, int row, bool checked) {
  // Validate has already written the tick; it unticks it again on refusal, so a refused click
  // leaves the tables as they were.
  if (!IsEditable(column, row) || !Validate(column, row, checked, false))
    return false;
  RemoveConflictingTicks();
  return true;
}

bool TSelectionModel::ValidateSelectionClick(int column, int row, bool checked) {
  return Validate(column, row, checked, false);
}

bool TSelectionModel::Validate(int column, int row, bool checked, bool from_zorome) {
  // A ゾロ目 check writes no tick, since the ゾロ目 box itself is what is being checked.
  if (!from_zorome)
    Tick(column, row) = checked;
  // Unticking is never refused.
  if (!checked)
    return true;
  const auto refuse = [&](const char* text) {
    Warn(text);
    if (from_zorome)
      zorome_ = false;
    else
      Tick(column, row) = false;
    return false;
  };
  const bool bracket = bet_type_ == kWakuren;
  const int registered = field_.registered;
  switch (layout_.KindOf(column)) {
    case kKindSingle: {
      const int frame = FrameOfRow(row);
      // Except in 枠連 ながし, a single tick clears this row in the columns kClears lists for its
      // column (-1 skips), so one horse keeps only one place.
      if (!(bracket && method_ == kNagashi)) {
        static constexpr int kClears[kSelectionColumns][3] = {{kColumnB, kColumnC, kColumnF2},
                                                              {kColumnA, kColumnC, kColumnF1},
                                                              {kColumnA, kColumnB, -1},
                                                              {kColumnB, kColumnC, kColumnF2},
                                                              {kColumnA, kColumnC, kColumnF1}};
        for (int other : kClears[column]) {
          if (other >= 0)
            Tick(other, row) = false;
        }
      }
      // The column holds this one tick only.
      if (IsPositionColumn(column)) {
        // Runs up to kMaxRunners, so ticks left beyond the registered rows are cleared as well.
        for (int r = 1; r <= kMaxRunners; ++r)
          ticks_[column][r] = r == row;
      } else {
        for (int f = 1; f <= kMaxFrames; ++f)
          frame_ticks_[column - kColumnF1][f] = f == frame;
      }
      // In 枠連 ながし, the axis and a partner may share a frame only when it holds more than one
      // horse; otherwise this box is unticked again.
      if (bracket && method_ == kNagashi && frame_ticks_[0][frame] && frame_ticks_[1][frame] &&
          HorsesInFrame(frame, registered) == 1)
        return refuse(kNoZoromeMessage);
      return true;
    }
    case kKindAtMostTwo: {
      const int count = CountTicks(column);
      if (bracket && method_ == kTsujo) {
        // The count already includes this tick. With ゾロ目 on, a single ticked frame of one horse is
        // refused, and ゾロ目 counts as one more frame, so two ticked frames plus ゾロ目 make 3 and are
        // refused.
        if (zorome_ && count == 1 && HorsesInFrame(FrameOfRow(FirstTicked(column, 1)), registered) == 1)
          return refuse(kNoZoromeMessage);
        if (count + (zorome_ ? 1 : 0) >= 3)
          return refuse("3枠以上は選択できません");
        return true;
      }
      // The count includes the new tick: the third tick makes 3 > 2 and is refused.
      return count > 2 ? refuse("3頭以上は選択できません") : true;
    }
    case kKindAtMostThree:
      // Refused on the fourth tick, when the count reaches 4.
      return CountTicks(column) >= 4 ? refuse("4頭以上は選択できません") : true;
    default:
      return true;
  }
}

void TSelectionModel::RemoveConflictingTicks() {
  const int m = method_;
  // axis_in_a marks methods whose axis sits in A, and a row ticked there loses its B tick.
  // two_axes covers the ３連単 codes from kNagashi12 to kNagashi23, where rows in A or B lose their C
  // tick.
  const bool axis_in_a = ((bet_type_ == kUmaren || bet_type_ == kWide) && m == kNagashi) ||
                         (bet_type_ == kUmatan && (m == kNagashi || m == kNagashi2nd)) ||
                         (bet_type_ == kSanrenpuku && (m == kNagashi || m == kNagashi12)) ||
                         (bet_type_ == kSanrentan && m >= kNagashi && m <= kNagashi23);
  const bool two_axes = bet_type_ == kSanrentan && m >= kNagashi12 && m <= kNagashi23;
  for (int r = 1; r <= kMaxRunners; ++r) {
    if (axis_in_a && ticks_[kColumnA][r])
      ticks_[kColumnB][r] = false;
    if (two_axes && (ticks_[kColumnA][r] || ticks_[kColumnB][r]))
      ticks_[kColumnC][r] = false;
  }
  // In 枠連 ながし, a one-horse frame ticked in both F1 and F2 loses its F2 box, with a warning.
  if (bet_type_ == kWakuren && m == kNagashi) {
    for (int f = 1; f <= kMaxFrames; ++f) {
      if (frame_ticks_[0][f] && frame_ticks_[1][f] && HorsesInFrame(f, field_.registered) == 1) {
        Warn(kNoZoromeMessage);
        frame_ticks_[1][f] = false;
      }
    }
  }
}

bool TSelectionModel::ClickHeader(int column) {
  if (column < 0 || column >= kSelectionColumns || !layout_.shown[column])
    return false;
  if (IsFrameColumn(column)) {
    // Frame headers toggle only F1 in 枠連 ボックス and F2 in 枠連 ながし.
    const bool allowed =
        bet_type_ == kWakuren && (column == kColumnF1 ? method_ == kBox : method_ == kNagashi);
    if (!allowed)
      return false;
    ToggleFrames(column);
  } else {
    const int kind = layout_.kinds[column];
    // Single and at-most-two columns have no header toggle.
    if (kind == kKindSingle || kind == kKindAtMostTwo)
      return false;
    // Flips on each click: the first click ticks the column and the next one unticks it.
    const bool state = column_toggles_[column] = !column_toggles_[column];
    for (int r = 1; r <= field_.registered; ++r) {
      // A row already ticked in another single or at-most-two column keeps its place, so the
      // toggle does not also put an axis horse into this column; scratched rows are skipped.
      bool held_elsewhere = false;
      for (int other = kColumnA; other <= kColumnC; ++other) {
        const int other_kind = layout_.kinds[other];
        held_elsewhere = held_elsewhere || (other != column && ticks_[other][r] &&
                                            (other_kind == kKindSingle || other_kind == kKindAtMostTwo));
      }
      if (field_.IsRunning(r) && !held_elsewhere)
        ticks_[column][r] = state;
    }
  }
  RemoveConflictingTicks();
  return true;
}

void TSelectionModel::ToggleFrames(int column) {
  const auto running = field_.RunningPerFrame();
  auto& boxes = frame_ticks_[column - kColumnF1];
  const auto& axis = frame_ticks_[0];
  // An F2 box beside a ticked axis is a ゾロ目 and needs two running horses.
  const auto eligible = [&](int f) {
    // An F2 box beside a ticked F1 axis needs two running horses, because it pairs the frame with
    // itself.
    return running[f] > 0 && (column == kColumnF1 || !axis[f] || running[f] >= 2);
  };
  // If any eligible box is unticked, all eligible boxes are ticked; otherwise all are unticked
  // except F2 boxes beside an axis. Example: eligible frames 1 to 3 with only frame 2 ticked: the
  // first click ticks all three and the next clears them.
  bool some_unselected = false;
  for (int f = 1; f <= kMaxFrames; ++f)
    some_unselected = some_unselected || (eligible(f) && !boxes[f]);
  for (int f = 1; f <= kMaxFrames; ++f) {
    if (some_unselected && eligible(f))
      boxes[f] = true;
    else if (!some_unselected && (column == kColumnF1 || !axis[f]))
      boxes[f] = false;
  }
}

bool TSelectionModel::ClickHorseNumber(int row) {
  if (!field_.IsRunning(row))
    return false;
  // Flips the row in A, B and C at once without Validate, so column limits are not applied here.
  const bool state = row_toggles_[row] = !row_toggles_[row];
  for (int c = kColumnA; c <= kColumnC; ++c)
    ticks_[c][row] = state;
  RemoveConflictingTicks();
  return true;
}

PositionFlags TSelectionModel::CopySelectionsToRace() const {
  PositionFlags flags{};
  // The first matching rule is used; with none, every flag stays off.
  for (const CopyRule& rule : kCopyRules) {
    if (rule.bet_type != bet_type_ || rule.method != method_)
      continue;
    for (int position = 0; position < 3; ++position) {
      FlagSource source = rule.flags[position];
      // With ゾロ目 in 枠連 通常, the second position also takes the first F1 tick. Example: only frame 3
      // ticked gives the first row of frame 3 both the first and the second position.
      if (bet_type_ == kWakuren && method_ == kTsujo && position == 1 && zorome_)
        source = Nth(kColumnF1, 1);
      if (source.column < 0)
        continue;
      // Only the nth tick counts; if it is missing the flag stays off, as for the second position
      // of 馬連 通常 with one tick.
      if (source.nth > 0) {
        const int row = FirstTicked(source.column, source.nth);
        if (row != 0)
          flags[row][position] = true;
        continue;
      }
      // Walks ticks 1, 2, and so on, until FirstTicked returns 0.
      for (int tick = 1;; ++tick) {
        const int row = FirstTicked(source.column, tick);
        if (row == 0)
          break;
        flags[row][position] = true;
      }
    }
    break;
  }
  return flags;
}

}  // namespace turfline
