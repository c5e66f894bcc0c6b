/*
 * The constructor lays the confirmation out top to bottom: race and account, a read-only table of
 * the rows, the count, total and return figures, then one coloured message for each failed check,
 * with an override box under every check except the deadline. checks_ and boxes_ are filled in
 * step, index for index, and Answer relies on that pairing when it reports which checks were
 * ticked. UpdateSend runs on every toggle and keeps 投票する enabled only while every entry of boxes_
 * is a ticked box. TQtVoteConfirmation::Ask shows a new dialog modally and reads its answer once
 * exec returns.
 */
#include "ui/FormTohyoKakunin.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace turfline {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Builds a label with the given object name whose text can be selected with the mouse but not
// edited.
QLabel* Value(const std::string& text, const char* name) {
  auto* label = new QLabel(Q(text));
  label->setObjectName(QString::fromLatin1(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

TfrmTohyoKakunin::TfrmTohyoKakunin(const VoteConfirmation& c, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmTohyoKakunin"));
  setWindowTitle(QStringLiteral("投票内容の確認"));
  setAccessibleName(windowTitle());
  auto* layout = new QVBoxLayout(this);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("レース："), Value(c.race, "lblRace"));
  form->addRow(QStringLiteral("投票口座："), Value(c.account, "lblAccount"));
  layout->addLayout(form);

  // The row count comes from c.rows; the four columns match the four cells filled for each row
  // below.
  grdRows_ = new QTableWidget(static_cast<int>(c.rows.size()), 4, this);
  grdRows_->setObjectName(QStringLiteral("grdRows"));
  grdRows_->setAccessibleName(QStringLiteral("投票する買い目"));
  grdRows_->setHorizontalHeaderLabels(
      {QStringLiteral("賭式"), QStringLiteral("買い目"), QStringLiteral("購入額"), QStringLiteral("払戻額")});
  grdRows_->verticalHeader()->hide();
  grdRows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdRows_->setSelectionMode(QAbstractItemView::NoSelection);
  grdRows_->setTabKeyNavigation(false);
  for (int r = 0; r < static_cast<int>(c.rows.size()); ++r) {
    const VoteConfirmation::Row& row = c.rows[static_cast<size_t>(r)];
    const std::string cells[] = {row.bet_type, row.combination, row.amount, row.hit_return};
    for (int col = 0; col < 4; ++col) {
      auto* item = new QTableWidgetItem(Q(cells[col]));
      // Columns 2 and 3 (amount and return) are right-aligned; bet type and combination are
      // centred.
      item->setTextAlignment(col >= 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
      grdRows_->setItem(r, col, item);
    }
  }
  grdRows_->resizeColumnsToContents();
  layout->addWidget(grdRows_);

  auto* totals = new QFormLayout;
  totals->addRow(
      QStringLiteral("点数："),
      Value(std::to_string(c.rows.size()) + "点（" + std::to_string(c.tickets) + "票）", "lblCount"));
  totals->addRow(QStringLiteral("合計金額："), Value(c.total, "lblTotal"));
  // A non-empty min_return is taken to mean both returns are known; otherwise both fields show －.
  const bool returns = !c.min_return.empty();
  totals->addRow(QStringLiteral("最小払戻額："), Value(returns ? c.min_return : "－", "lblMinReturn"));
  totals->addRow(QStringLiteral("最大払戻額："), Value(returns ? c.max_return : "－", "lblMaxReturn"));
  layout->addLayout(totals);

  // Every failed check is named; each that may be let through needs its own tick.
  int mnemonic = 1;
  // Mnemonics are numbered only for boxes that are created. For failures price, deadline, budget,
  // the boxes get &1 and &2.
  for (const FailedCheck& failed : c.checks) {
    auto* message =
        new QLabel(Q((failed.severity == VerdictKind::kRefuse ? "【不可】" : "【注意】") + failed.message));
    message->setObjectName(QStringLiteral("lblCheck_%1").arg(Q(std::string(SafetyCheckName(failed.check)))));
    message->setWordWrap(true);
    message->setStyleSheet(failed.severity == VerdictKind::kRefuse ? QStringLiteral("color: #C00000;")
                                                                   : QStringLiteral("color: #A06000;"));
    layout->addWidget(message);
    // The deadline check gets no box. A null placeholder keeps checks_ aligned with boxes_, and
    // UpdateSend counts null as unticked, so with this failure sending stays off for the dialog's
    // whole life.
    if (failed.check == SafetyCheck::kDeadline) {
      checks_.push_back(failed.check);
      boxes_.push_back(nullptr);
      continue;
    }
    auto* box = new QCheckBox(QStringLiteral("「%1」を承知で投票する(&%2)")
                                  .arg(Q(std::string(SafetyCheckCaption(failed.check))))
                                  .arg(mnemonic++));
    box->setObjectName(QStringLiteral("chkOverride_%1").arg(Q(std::string(SafetyCheckName(failed.check)))));
    box->setAccessibleName(box->text().remove(QLatin1Char('&')));
    // A box starts ticked when the confirmation marks its check as already overridden.
    box->setChecked(failed.overridden);
    connect(box, &QCheckBox::toggled, this, &TfrmTohyoKakunin::UpdateSend);
    layout->addWidget(box);
    checks_.push_back(failed.check);
    boxes_.push_back(box);
  }

  auto* buttons = new QDialogButtonBox(this);
  btnSend_ = buttons->addButton(QStringLiteral("投票する(&S)"), QDialogButtonBox::AcceptRole);
  btnSend_->setObjectName(QStringLiteral("btnSend"));
  btnSend_->setAccessibleName(QStringLiteral("投票する"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  cancel->setAccessibleName(QStringLiteral("キャンセル"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  btnSend_->setDefault(true);
  // setDefault(true) above may be cleared here; with no failed checks the loop in UpdateSend never
  // runs and sending stays enabled.
  UpdateSend();
  // The first box to tick, else the send button, takes the keyboard.
  QWidget* first = btnSend_;
  for (QCheckBox* box : boxes_)
    if (box != nullptr) {
      first = box;
      break;
    }
  first->setFocus();
}

void TfrmTohyoKakunin::UpdateSend() {
  bool all = true;
  for (QCheckBox* box : boxes_)
    all = all && box != nullptr && box->isChecked();
  btnSend_->setEnabled(all);
  btnSend_->setDefault(all);
}

VoteConfirmAnswer TfrmTohyoKakunin::Answer() const {
  VoteConfirmAnswer answer;
  // Only the accepted signal, from 投票する, yields Accepted; Esc and キャンセル reject, so send is false.
  answer.send = result() == QDialog::Accepted;
  for (size_t i = 0; i < boxes_.size(); ++i)
    if (boxes_[i] != nullptr && boxes_[i]->isChecked())
      answer.overrides.push_back(checks_[i]);
  return answer;
}

VoteConfirmAnswer TQtVoteConfirmation::Ask(const VoteConfirmation& confirmation) {
  // Each call builds and destroys its own dialog on the stack, so no state carries over between
  // votes.
  TfrmTohyoKakunin dialog(confirmation, parent_);
  dialog.exec();
  return dialog.Answer();
}

}  // namespace turfline
