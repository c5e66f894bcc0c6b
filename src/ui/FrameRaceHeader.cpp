/*
 * Builds the race card's header strip and the floating course window. The constructor lays out two
 * rows: a horizontal row of date, course, race number, a stretch, the information box and the
 * hidden thumbnail, and below it the word-wrapped race name. ShowHeader fills the texts and makes
 * the strip visible. SetScale sets fonts and minimum sizes and needs every label created first.
 * SetDeadlineLabel depends on that horizontal row staying the first item of the vertical layout.
 * TfrmCourse is a borderless tool-tip window sized to its picture, and ShowBeside places it to the
 * left of the thumbnail.
 */
#include "ui/FrameRaceHeader.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "betting/DenmaRows.h"
#include "ui/QtUserDialogs.h"

namespace turfline {
namespace {

// Thumbnail height in pixels: the picture is scaled to it with its aspect ratio kept, while
// course_ keeps the full-size picture.
constexpr int kThumbnailHeight = 44;

// Every header label starts centred and carries an object name; the race name's alignment is
// overridden after this.
QLabel* MakeLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

// The base handler runs first, then Entered; together with Left it lets the owner show and hide
// the course window while the mouse is over the thumbnail.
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
  // The race's marks on the first row, its text below, where a long one wraps in a narrow card rather
  // than widening the window or being cut.
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(2, 2, 2, 2);
  rows->setSpacing(0);
  auto* layout = new QHBoxLayout;
  layout->setSpacing(6);  // the rows hug each other, the labels of a row do not
  rows->addLayout(layout);
  lblDate_ = MakeLabel("lblDate", this);
  lblCourse_ = MakeLabel("lblCourse", this);
  lblRaceNumber_ = MakeLabel("lblRaceNumber", this);
  lblRaceNumber_->setStyleSheet(QStringLiteral("background-color: black; color: white; padding: 2px 6px;"));
  lblRaceName_ = MakeLabel("lblRaceName", this);
  lblRaceName_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblRaceName_->setWordWrap(true);
  lblInfo_ = MakeLabel("lblInfo", this);
  lblInfo_->setFrameShape(QFrame::Box);
  lblInfo_->setAccessibleName(QStringLiteral("天候・馬場"));
  imgCourse_ = new HoverLabel(this);
  imgCourse_->setObjectName(QStringLiteral("imgCourse"));
  imgCourse_->setAccessibleName(QStringLiteral("コース図"));
  imgCourse_->hide();
  for (QLabel* label : {lblDate_, lblCourse_, lblRaceNumber_})
    layout->addWidget(label);
  layout->addStretch();
  layout->addWidget(lblInfo_);
  layout->addWidget(imgCourse_);
  rows->addWidget(lblRaceName_);
  // Runs only after all labels exist, because it sets each label's font and sizes the race name
  // and information box from those fonts; hide() keeps the strip out of sight until ShowHeader.
  SetScale(false);
  hide();
}

void TfraRaceHeader::ShowHeader(const HeaderTexts& texts, const QString& percent) {
  lblDate_->setText(ToQt(texts.date));
  lblCourse_->setText(ToQt(texts.course));
  lblRaceNumber_->setText(ToQt(texts.race_number));
  lblRaceName_->setText(ToQt(texts.race_name));
  // The index file's percentage is named, so it is not taken for the going.
  QStringList info;
  // The weather is trimmed so a text of only spaces adds nothing; with neither weather nor
  // percentage the box is hidden instead of showing an empty frame. Example: "晴 良" and "85%" give
  // "晴 良  新TQ 85%".
  if (const QString weather = ToQt(texts.info).trimmed(); !weather.isEmpty())
    info << weather;
  if (!percent.isEmpty())
    info << QStringLiteral("新TQ ") + percent;
  lblInfo_->setText(info.join(QStringLiteral("  ")));
  lblInfo_->setVisible(!info.isEmpty());
  show();
}

void TfraRaceHeader::SetCourseThumbnail(const QPixmap& picture) {
  // The full picture is kept even though only a scaled copy is shown, and a null picture is stored
  // as well.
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
  // The line spacing comes from the font set just above, so this must follow setFont.
  lblRaceName_->setMinimumHeight(2 * lblRaceName_->fontMetrics().lineSpacing());  // two lines at least
  lblInfo_->setFont(font_of(9, false));
  // Room for the widest weather, going and percentage, so a short text is not squeezed into the box.
  lblInfo_->setMinimumWidth(
      QFontMetrics(lblInfo_->font()).horizontalAdvance(QStringLiteral("小雨 不良  新TQ 100%")) +
      2 * lblInfo_->frameWidth() + 8);
}

void TfraRaceHeader::SetDeadlineLabel(QLabel* label) {
  // The static_cast is not checked: it assumes item 0 of the vertical layout is the horizontal row
  // built in the constructor. Inserting at the thumbnail's index puts the label right after the
  // information box.
  auto* row = static_cast<QHBoxLayout*>(layout()->itemAt(0)->layout());
  row->insertWidget(row->indexOf(imgCourse_), label);
}

QString TfraRaceHeader::Text() const {
  // The five texts joined by single spaces; an empty label still leaves its separating space.
  return lblDate_->text() + QLatin1Char(' ') + lblCourse_->text() + QLatin1Char(' ') +
         lblRaceNumber_->text() + QLatin1Char(' ') + lblRaceName_->text() + QLatin1Char(' ') +
         lblInfo_->text();
}

// The Qt::ToolTip window type makes this a frameless top-level popup; the black background shows
// through the 1-pixel margins as the picture's edge.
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
  // Two pixels more each way for the 1-pixel margin on every side.
  resize(picture.width() + 2, picture.height() + 2);
}

void TfrmCourse::ShowBeside(const QWidget& thumbnail) {
  const QPoint left_top = thumbnail.mapToGlobal(QPoint(0, 0));
  // The right edge lands 6 pixels inside the thumbnail's left edge, and the window is centred on
  // the thumbnail's top edge. Example: thumbnail at (500,100) and a 300×200 window give (206,0).
  // width() and height() are read here, so SetPicture should come first.
  move(left_top.x() + 6 - width(), left_top.y() - height() / 2);
  show();
  raise();
}

}  // namespace turfline
