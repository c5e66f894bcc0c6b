#include "ui/FrameDenma.h"

#include <QLabel>
#include <QVBoxLayout>

#include "database/RecordFormats.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "ui/QtUserDialogs.h"

namespace turfline {

TfraDenma::TfraDenma(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraDenma"));
  auto* layout = new QVBoxLayout(this);
  lblRaceTitle_ = new QLabel(this);
  lblRaceTitle_->setObjectName(QStringLiteral("lblRaceTitle"));
  QFont big = lblRaceTitle_->font();
  big.setPointSize(14);
  big.setBold(true);
  lblRaceTitle_->setFont(big);
  lblRaceName_ = new QLabel(this);
  lblRaceName_->setObjectName(QStringLiteral("lblRaceName"));
  QFont name = lblRaceName_->font();
  name.setPointSize(12);
  lblRaceName_->setFont(name);
  lblRaceDetail_ = new QLabel(this);
  lblRaceDetail_->setObjectName(QStringLiteral("lblRaceDetail"));
  for (QLabel* label : {lblRaceTitle_, lblRaceName_, lblRaceDetail_}) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
  }
  layout->addStretch();
}

void TfraDenma::ShowRace(TReadStructure* reader, const std::optional<_DenmaRaceKey>& race) {
  std::string record;
  if (reader != nullptr && race && reader->OpenRAFile() == result::kOk) {
    const int64_t number = reader->FindRA(race->date + race->course + race->race_number);
    if (number < 0 || reader->ReadRARecord(number, record) != result::kOk)
      record.clear();
  }
  setVisible(!record.empty());
  if (record.empty())
    return;
  namespace ra = records::ra;
  const records::RecordView view(record);
  const QString date =
      ToQt(race->date.substr(0, 4) + "/" + race->date.substr(4, 2) + "/" + race->date.substr(6, 2));
  lblRaceTitle_->setText(date + QStringLiteral("  ") + ToQt(CourseName(race->course)) +
                         QString::number(Code(race->race_number).value()) + QStringLiteral("R"));
  QString name = ToQt(view.TextUtf8(ra::kRaceName));
  if (name.isEmpty())
    name = ToQt(view.TextUtf8(ra::kConditionName));
  lblRaceName_->setText(name);
  lblRaceDetail_->setText(ToQt(TrackSurfaceName(Code(view.Text(ra::kTrack)))) +
                          QString::number(view.NumberOr(ra::kDistance, 0)) + QStringLiteral("m  発走 ") +
                          QString::number(view.NumberOr(ra::kStartHour, 0)) + QStringLiteral(":") +
                          ToQt(view.Text(ra::kStartMinute)) + QStringLiteral("  登録頭数 ") +
                          QString::number(view.NumberOr(ra::kRegisteredRunners, 0)) + QStringLiteral("頭"));
}

QString TfraDenma::HeaderText() const {
  return lblRaceTitle_->text() + QLatin1Char('\n') + lblRaceName_->text() + QLatin1Char('\n') +
         lblRaceDetail_->text();
}

}  // namespace turfline
