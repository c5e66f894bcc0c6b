#pragma once

#include <QDialog>
#include <vector>

#include "voting/VoteSafety.h"

class QCheckBox;
class QPushButton;
class QTableWidget;

// TfrmTohyoKakunin ("投票内容の確認"): what a vote is about to send — race, rows, tickets, total, the
// least and most a hit returns, the account — and every safety check that failed, each with a box that
// lets it through. 投票する (Enter) stays off until every failed check is ticked; Esc cancels.
namespace turfline {

class TfrmTohyoKakunin final : public QDialog {
  Q_OBJECT
 public:
  TfrmTohyoKakunin(const VoteConfirmation& confirmation, QWidget* parent);

  // Send when accepted, with the checks ticked.
  VoteConfirmAnswer Answer() const;
  QPushButton* btnSend() const { return btnSend_; }
  // The box of each failed check, in order; none for a check that cannot be let through.
  const std::vector<QCheckBox*>& OverrideBoxes() const { return boxes_; }

 private:
  void UpdateSend();

  std::vector<SafetyCheck> checks_;
  std::vector<QCheckBox*> boxes_;
  QTableWidget* grdRows_;
  QPushButton* btnSend_;
};

// The confirmation of the navigator's vote: the dialog above, modal over parent.
class TQtVoteConfirmation final : public IVoteConfirmation {
 public:
  explicit TQtVoteConfirmation(QWidget* parent) : parent_(parent) {}
  VoteConfirmAnswer Ask(const VoteConfirmation& confirmation) override;

 private:
  QWidget* parent_;
};

}  // namespace turfline
