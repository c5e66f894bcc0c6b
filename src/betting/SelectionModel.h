#pragma once

#include <array>

#include "betting/CombinationGenerator.h"
#include "betting/RunnerField.h"
#include "betting/SelectionLayout.h"
#include "foundation/UserDialogs.h"

namespace turfline {

// TSelectionModel: the ticks of the race card's position columns A, B, C (per runner row) and frame
// columns F1, F2 (per frame), the header and horse-number toggles, "ﾏﾙﾁ", "ｿﾞﾛ目" and the conversion,
// with the rules that accept, refuse and clean up ticks. Rows are horse numbers 1 to registered.
// Warnings go through the dialogs given at construction, word for word.
class TSelectionModel {
 public:
  explicit TSelectionModel(IUserDialogs& dialogs) : dialogs_(dialogs) {}

  // A race is opened: every tick and toggle is cleared.
  void SetField(const RunnerField& field);
  const RunnerField& field() const { return field_; }

  // cboKakeshikiChange: ticks, toggles, "ﾏﾙﾁ" and "ｿﾞﾛ目" cleared, the default method chosen and the
  // columns laid out. A conversion the new bet type does not show falls back to none.
  void ChangeBetType(int bet_type);
  // cboHoshikiChange: ticks and toggles cleared, "ﾏﾙﾁ" kept only where it is offered, "ｿﾞﾛ目" cleared.
  // An unsupported pair shows kUnsupportedPairMessage and leaves no column.
  void ChangeMethod(int method);
  void SetConversion(int conversion) { conversion_ = conversion; }
  // The conversion that counts: 0 unless the chosen choice is shown for the bet type.
  int ConversionCode() const;
  // chkMultiClick: ignored where "ﾏﾙﾁ" is not offered.
  void ClickMulti(bool checked);
  // chkZoromeClick: false when the tick is refused (and "ｿﾞﾛ目" unticked).
  bool ClickZorome(bool checked);

  // grdDenmaMainCheckBoxClick: true when the click was accepted and the list must be rebuilt. Rows of
  // scratched runners (frames without a running horse) cannot be edited.
  bool ClickCheckBox(int column, int row, bool checked);
  // grdDenmaMainClickCell on the header row (columns A–C, F1, F2) and on a horse number; true when the
  // list must be rebuilt.
  bool ClickHeader(int column);
  bool ClickHorseNumber(int row);

  // The single rules, exposed for the card's handlers and tests.
  bool ValidateSelectionClick(int column, int row, bool checked);
  void RemoveConflictingTicks();
  // Per-runner position flags from the ticks (the runner of a frame box is the frame's first runner).
  PositionFlags CopySelectionsToRace() const;

  // A tick without validation (the mark rules set them this way). F columns address the row's frame.
  bool Ticked(int column, int row) const;
  void SetTick(int column, int row, bool ticked);
  // 0 none, else the frame's running horses (1 or 2) when its F1 or F2 box is ticked.
  int FrameState(int frame) const;

  int bet_type() const { return bet_type_; }
  int method() const { return method_; }
  bool multi() const { return multi_; }
  bool zorome() const { return zorome_; }
  bool multi_shown() const { return MultiShown(bet_type_, method_); }
  const SelectionLayout& layout() const { return layout_; }

 private:
  bool& Tick(int column, int row);
  int FrameOfRow(int row) const;
  int CountTicks(int column) const;
  int FirstTicked(int column, int nth) const;
  bool IsEditable(int column, int row) const;
  void ClearTicks();
  void Warn(const char* text) const;
  bool Validate(int column, int row, bool checked, bool from_zorome);
  void ToggleFrames(int column);

  IUserDialogs& dialogs_;
  RunnerField field_;
  int bet_type_ = kSanrentan;
  int method_ = kFormation;
  int conversion_ = 0;
  bool multi_ = false;
  bool zorome_ = false;
  SelectionLayout layout_ = LayoutSelectionColumns(kSanrentan, kFormation);
  std::array<std::array<bool, kMaxRunners + 1>, 3> ticks_{};       // A, B, C by row
  std::array<std::array<bool, kMaxFrames + 1>, 2> frame_ticks_{};  // F1, F2 by frame
  std::array<bool, 3> column_toggles_{};
  std::array<bool, kMaxRunners + 1> row_toggles_{};
  bool scratch_ = false;  // target of writes to an address outside the tables
};

}  // namespace turfline
