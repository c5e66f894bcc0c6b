/*
 * Asks for a past meeting date in three boxes and, on Exec, accepts only when PastRaceDate parses
 * the boxes and PastMeetingLines finds races for that date through the reader; date() and lines()
 * then hold the result. The boxes start from the date stored in the config when it parses,
 * otherwise from the day before today. done writes the boxes' text back into the config on every
 * close, so the next opening starts from it.
 */
#include "ui/FormKakoRaceShow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "ui/QtUserDialogs.h"

namespace turfline {

TfrmKakoRaceShow::TfrmKakoRaceShow(TReadStructure& reader, TConfig& config, IUserDialogs& dialogs,
                                   const DateTime& today, QWidget* parent)
    : QDialog(parent), reader_(reader), config_(config), dialogs_(dialogs) {
  setObjectName(QStringLiteral("frmKakoRaceShow"));
  setWindowTitle(QStringLiteral("過去レース表示"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("表示する開催日付を入力して下さい"), this));
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("日付(&D)："), this);
  row->addWidget(label);
  auto edit = [&](const char* name, const QString& accessible, int length, const QString& unit) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessible);
    box->setMaxLength(length);
    // Year boxes take 4 characters at 60 pixels; month and day boxes take 2 characters at 40.
    box->setFixedWidth(length == 4 ? 60 : 40);
    // Only digits and dots get through; PastRaceDate decides whether the result is a real date.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), box));
    row->addWidget(box);
    row->addWidget(new QLabel(unit, this));
    return box;
  };
  edtYear_ = edit("edtYear", QStringLiteral("年"), 4, QStringLiteral("年"));
  edtMonth_ = edit("edtMonth", QStringLiteral("月"), 2, QStringLiteral("月"));
  edtDay_ = edit("edtDay", QStringLiteral("日"), 2, QStringLiteral("日"));
  // Makes the label's Alt+D move the focus to the year box.
  label->setBuddy(edtYear_);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* exec = new QPushButton(QStringLiteral("実行(&E)"), this);
  exec->setObjectName(QStringLiteral("btnExec"));
  exec->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(exec);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(exec, &QPushButton::clicked, this, &TfrmKakoRaceShow::btnExecClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // A stored date is shown as stored; the fallback uses QString::number, so a single-digit month
  // appears without a leading zero.
  if (PastRaceDate(config.KakoRaceShowYY, config.KakoRaceShowMM, config.KakoRaceShowDD)) {
    SetDate(ToQt(config.KakoRaceShowYY), ToQt(config.KakoRaceShowMM), ToQt(config.KakoRaceShowDD));
  } else {
    const DateTime yesterday = AddDays(today, -1);
    SetDate(QString::number(yesterday.year), QString::number(yesterday.month),
            QString::number(yesterday.day));
  }
}

void TfrmKakoRaceShow::SetDate(const QString& year, const QString& month, const QString& day) {
  edtYear_->setText(year);
  edtMonth_->setText(month);
  edtDay_->setText(day);
}

void TfrmKakoRaceShow::btnExecClick() {
  const auto date =
      PastRaceDate(FromQt(edtYear_->text()), FromQt(edtMonth_->text()), FromQt(edtDay_->text()));
  // An unparsable date warns, moves the focus to the year box and leaves the dialog open.
  if (!date) {
    dialogs_.Show(DialogKind::kWarning, "入力された日付が不正です", DialogButtons::kOk);
    edtYear_->setFocus();
    return;
  }
  std::vector<std::string> lines = PastMeetingLines(reader_, *date);
  // A valid date with no races warns and leaves the dialog open without touching the stored
  // result.
  if (lines.empty()) {
    dialogs_.Show(DialogKind::kWarning, "指定した日付のレースデータがありません", DialogButtons::kOk);
    return;
  }
  // date_ and lines_ change only here, just before accepting, so a cancelled dialog keeps its
  // earlier values.
  date_ = *date;
  lines_ = std::move(lines);
  accept();
}

void TfrmKakoRaceShow::done(int result) {
  // QDialog routes both accept and reject through done, so even cancelled or invalid text is
  // stored; invalid text makes the next opening fall back to yesterday.
  config_.KakoRaceShowYY = FromQt(edtYear_->text());
  config_.KakoRaceShowMM = FromQt(edtMonth_->text());
  config_.KakoRaceShowDD = FromQt(edtDay_->text());
  QDialog::done(result);
}

}  // namespace turfline
