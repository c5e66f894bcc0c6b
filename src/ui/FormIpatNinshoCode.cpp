/*
 * Shows the five stored IPAT account rows in a grid, one use radio button and five edits each, and
 * on OK passes all five rows to SaveIpatAccounts with the dialog's config, store and protector.
 * The radio buttons share one exclusive QButtonGroup, so at most one row is checked as in use.
 * After each save attempt the copied codes are overwritten; when the save is refused, the field it
 * names gets the focus with its text selected. TQtIpatAccountDialog::Run opens the dialog modally
 * through OnWindowThread and reports whether it was accepted.
 */
#include "ui/FormIpatNinshoCode.h"

#include <sodium.h>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/JobHost.h"
#include "ui/QtUserDialogs.h"

namespace turfline {

namespace {

// Overwrites a code copied out of an edit once it has served.
void Wipe(std::string& code) {
  // Zeroes the characters in place with a write the compiler may not drop; clear() then sets the
  // size to zero.
  sodium_memzero(code.data(), code.size());
  code.clear();
}

}  // namespace

TfrmIpatNinshoCode::TfrmIpatNinshoCode(IpatDialogServices services, QWidget* parent)
    : QDialog(parent), s_(services) {
  setObjectName(QStringLiteral("frmIpatNinshoCode"));
  setWindowTitle(QStringLiteral("IPAT認証コード"));
  setModal(true);
  auto* grid = new QGridLayout;
  // The heading order matches the column numbers given to the edit lambda below, 0 to 5.
  static const char* const kHeads[] = {"使用",       "識別名（任意）", "INET-ID",
                                       "加入者番号", "暗証番号",       "P-ARS番号"};
  for (int column = 0; column < 6; ++column)
    grid->addWidget(new QLabel(QString::fromUtf8(kHeads[column]), this), 0, column, Qt::AlignCenter);
  auto* group = new QButtonGroup(this);
  const IpatAccountRows stored = IpatAccountRowsOf(s_.config);
  // r is the grid row, starting at 1 because row 0 holds the headings, so r - 1 indexes both rows_
  // and stored.
  for (int r = 1; r <= 5; ++r) {
    RowControls& row = rows_[static_cast<size_t>(r - 1)];
    const QString n = QString::number(r);
    row.use = new QRadioButton(this);
    row.use->setObjectName(QStringLiteral("radUse") + n);
    row.use->setAccessibleName(QStringLiteral("使用 ") + n);
    // The group is exclusive, so checking one row's button unchecks the others, including a second
    // stored row marked in use.
    group->addButton(row.use);
    const auto edit = [&](const QString& name, const QString& caption, int max_length, int column) {
      auto* field = new QLineEdit(this);
      field->setObjectName(name + n);
      field->setAccessibleName(caption + QLatin1Char(' ') + n);
      // A length of 0 leaves the name unlimited; INET-ID and subscriber number take 8 characters,
      // PIN and P-ARS take 4.
      if (max_length > 0)
        field->setMaxLength(max_length);
      grid->addWidget(field, r, column);
      return field;
    };
    row.name = edit(QStringLiteral("edtName"), QStringLiteral("識別名"), 0, 1);
    row.inet_id = edit(QStringLiteral("edtInetID"), QStringLiteral("INET-ID"), 8, 2);
    row.subscriber = edit(QStringLiteral("edtKanyushaNo"), QStringLiteral("加入者番号"), 8, 3);
    row.pin = edit(QStringLiteral("edtAnshoNo"), QStringLiteral("暗証番号"), 4, 4);
    row.pars = edit(QStringLiteral("edtParsNo"), QStringLiteral("P-ARS番号"), 4, 5);
    for (QLineEdit* secret : {row.pin, row.pars}) {
      secret->setEchoMode(QLineEdit::Password);
      // Asks input methods not to show, learn or predict what is typed into the two secret fields.
      secret->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    grid->addWidget(row.use, r, 0, Qt::AlignCenter);
    const IpatAccountRow& slot = stored[static_cast<size_t>(r - 1)];
    row.use->setChecked(slot.use);
    row.name->setText(ToQt(slot.account.name));
    row.inet_id->setText(ToQt(slot.account.inet_id));
    row.subscriber->setText(ToQt(slot.account.subscriber_number));
    row.pin->setText(ToQt(slot.account.pin));
    row.pars->setText(ToQt(slot.account.pars_number));
  }
  grid->setColumnMinimumWidth(1, 120);

  auto* ok = MakeButton(QStringLiteral("OK"), QStringLiteral("btnOK"), this);
  auto* cancel = MakeButton(QStringLiteral("キャンセル"), QStringLiteral("btnCancel"), this);
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("使用するPAT認証コードを選択／入力して下さい"), this));
  layout->addLayout(grid);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TfrmIpatNinshoCode::btnOKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmIpatNinshoCode::~TfrmIpatNinshoCode() {
  // The edits hold codes in the clear: empty them before their memory goes back.
  for (RowControls& row : rows_)
    for (QLineEdit* field : {row.inet_id, row.subscriber, row.pin, row.pars})
      field->clear();
}

// Builds a fresh set of rows from the edits as they stand; the returned codes are plain copies
// that the caller has to wipe, as btnOKClick does.
IpatAccountRows TfrmIpatNinshoCode::Rows() const {
  IpatAccountRows rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    const RowControls& c = rows_[i];
    rows[i].use = c.use->isChecked();
    rows[i].account = {FromQt(c.name->text()), FromQt(c.inet_id->text()), FromQt(c.subscriber->text()),
                       FromQt(c.pin->text()), FromQt(c.pars->text())};
  }
  return rows;
}

QLineEdit* TfrmIpatNinshoCode::Edit(int row, IpatAccountField field) const {
  // Rows outside 1 to 5 and the kNone field give nullptr, so a focus that names no field moves
  // nothing.
  if (row < 1 || row > 5)
    return nullptr;
  const RowControls& c = rows_[static_cast<size_t>(row - 1)];
  switch (field) {
    case IpatAccountField::kName:
      return c.name;
    case IpatAccountField::kInetId:
      return c.inet_id;
    case IpatAccountField::kSubscriberNumber:
      return c.subscriber;
    case IpatAccountField::kPin:
      return c.pin;
    case IpatAccountField::kParsNumber:
      return c.pars;
    case IpatAccountField::kNone:
      break;
  }
  return nullptr;
}

QRadioButton* TfrmIpatNinshoCode::UseButton(int row) const {
  return row >= 1 && row <= 5 ? rows_[static_cast<size_t>(row - 1)].use : nullptr;
}

void TfrmIpatNinshoCode::btnOKClick() {
  IpatAccountRows rows = Rows();
  IpatAccountFocus focus;
  // On refusal, SaveIpatAccounts fills focus with the row and field to correct.
  const bool saved = SaveIpatAccounts(rows, s_.dialogs, s_.config, s_.store, s_.protector, focus);
  // The wipe runs whether or not the save succeeded; the name is not a code and is left as it is.
  for (IpatAccountRow& row : rows)
    for (std::string* code :
         {&row.account.inet_id, &row.account.subscriber_number, &row.account.pin, &row.account.pars_number})
      Wipe(*code);
  if (saved) {
    accept();
    return;
  }
  // The edits still hold what was typed, so selecting all lets the user retype the refused value
  // at once.
  if (QLineEdit* field = Edit(focus.row, focus.field)) {
    field->setFocus();
    field->selectAll();
  }
}

bool TQtIpatAccountDialog::Run() {
  // A vote running off the window thread asks for its account there.
  bool accepted = false;
  // accepted is written inside the lambda and read after OnWindowThread returns; the dialog lives
  // on that lambda's stack, so its destructor clears the edits before Run answers.
  OnWindowThread([&] {
    TfrmIpatNinshoCode dialog(s_, parent_);
    accepted = dialog.exec() == QDialog::Accepted;
  });
  return accepted;
}

}  // namespace turfline
