#pragma once

#include <QDialog>
#include <array>

#include "voting/IpatAccounts.h"
#include "voting/IpatBridge.h"

class QLineEdit;
class QRadioButton;

// TfrmIpatNinshoCode ("IPAT認証コード"): the modal dialog of the five IPAT accounts, one row of a use
// radio button and five edits each. OK runs the account checks and stores the rows protected; the PIN
// and P-ARS edits are masked, and no code ever reaches the log. The services must outlive the dialog.
namespace turfline {

struct IpatDialogServices {
  TConfig& config;
  IUserDialogs& dialogs;
  IUserValueStore& store;
  ITextProtector& protector;
};

class TfrmIpatNinshoCode final : public QDialog {
  Q_OBJECT
 public:
  TfrmIpatNinshoCode(IpatDialogServices services, QWidget* parent);
  ~TfrmIpatNinshoCode() override;

  // What the rows hold now.
  IpatAccountRows Rows() const;
  // The edit of a row (1–5) and field, for tests and the focus after a refused OK.
  QLineEdit* Edit(int row, IpatAccountField field) const;
  QRadioButton* UseButton(int row) const;

 public slots:
  void btnOKClick();

 private:
  struct RowControls {
    QRadioButton* use = nullptr;
    QLineEdit *name = nullptr, *inet_id = nullptr, *subscriber = nullptr, *pin = nullptr, *pars = nullptr;
  };

  IpatDialogServices s_;
  std::array<RowControls, 5> rows_;
};

// The account dialog the central bridge opens when no account is in use: the dialog above, modal.
class TQtIpatAccountDialog final : public IIpatAccountDialog {
 public:
  TQtIpatAccountDialog(IpatDialogServices services, QWidget* parent) : s_(services), parent_(parent) {}
  bool Run() override;

 private:
  IpatDialogServices s_;
  QWidget* parent_;
};

}  // namespace turfline
