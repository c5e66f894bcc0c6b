#include "ui/FrameRaceHeader.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "betting/DenmaRows.h"
#include "ui/QtUserDialogs.h"

namespace turfline {
namespace {

constexpr int kThumbnailHeight = 44;

QLabel* MakeLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

void HoverLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  emit Entered();
}

void HoverLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  emit Left();
}

TfraRaceHeader::TfraRaceHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraRaceHeader"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  lblDate_ = MakeLabel("lblDate", this);
  lblCourse_ = MakeLabel("lblCourse", this);
  lblRaceNumber_ = MakeLabel("lblRaceNumber", this);
  lblRaceNumber_->setStyleSheet(QStringLiteral("background-color: black; color: white; padding: 2px 6px;"));
  lblRaceName_ = MakeLabel("lblRaceName", this);
  lblRaceName_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblInfo_ = MakeLabel("lblInfo", this);
  lblInfo_->setFrameShape(QFrame::Box);
  imgCourse_ = new HoverLabel(this);
  imgCourse_->setObjectName(QStringLiteral("imgCourse"));
  imgCourse_->setAccessibleName(QStringLiteral("コース図"));
  imgCourse_->hide();
  for (QLabel* label : {lblDate_, lblCourse_, lblRaceNumber_, lblRaceName_})
    layout->addWidget(label);
  layout->addStretch();
  layout->addWidget(lblInfo_);
  layout->addWidget(imgCourse_);
  SetScale(false);
  hide();
}

void TfraRaceHeader::ShowHeader(const HeaderTexts& texts, const QString& percent) {
  lblDate_->setText(ToQt(texts.date));
  lblCourse_->setText(ToQt(texts.course));
  lblRaceNumber_->setText(ToQt(texts.race_number));
  lblRaceName_->setText(ToQt(texts.race_name));
  QString info = ToQt(texts.info);
  if (!percent.isEmpty())
    info += QStringLiteral("  ") + percent;
  lblInfo_->setText(info.trimmed());
  show();
}

void TfraRaceHeader::SetCourseThumbnail(const QPixmap& picture) {
  course_ = picture;
  if (picture.isNull()) {
    imgCourse_->hide();
    return;
  }
  imgCourse_->setPixmap(picture.scaledToHeight(kThumbnailHeight, Qt::SmoothTransformation));
  imgCourse_->show();
}

void TfraRaceHeader::SetScale(bool large) {
  const auto font_of = [large](int points, bool bold) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSize(ScaledSize(points, large));
    font.setBold(bold);
    return font;
  };
  lblDate_->setFont(font_of(10, false));
  lblCourse_->setFont(font_of(12, true));
  lblRaceNumber_->setFont(font_of(12, true));
  lblRaceName_->setFont(font_of(12, true));
  lblInfo_->setFont(font_of(9, false));
}

void TfraRaceHeader::SetDeadlineLabel(QLabel* label) {
  auto* row = static_cast<QHBoxLayout*>(layout());
  row->insertWidget(row->indexOf(imgCourse_), label);
}

QString TfraRaceHeader::Text() const {
  return lblDate_->text() + QLatin1Char(' ') + lblCourse_->text() + QLatin1Char(' ') +
         lblRaceNumber_->text() + QLatin1Char(' ') + lblRaceName_->text() + QLatin1Char(' ') +
         lblInfo_->text();
}

TfrmCourse::TfrmCourse(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmCourse"));
  setWindowTitle(QStringLiteral("当該コース図"));
  setStyleSheet(QStringLiteral("background-color: black;"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  image_ = new QLabel(this);
  layout->addWidget(image_);
}

void TfrmCourse::SetPicture(const QPixmap& picture) {
  image_->setPixmap(picture);
  resize(picture.width() + 2, picture.height() + 2);
}

void TfrmCourse::ShowBeside(const QWidget& thumbnail) {
  const QPoint left_top = thumbnail.mapToGlobal(QPoint(0, 0));
  move(left_top.x() + 6 - width(), left_top.y() - height() / 2);
  show();
  raise();
}

}  // namespace turfline
