#pragma once

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include "race/Race.h"

// The race header strip of the race card (TfraRaceHeader): date, course, race number (white on black),
// the race text and the information box, the deadline label and the course thumbnail. Hidden until a
// race is shown. Hovering the thumbnail asks for the course window through the two signals.
namespace turfline {

// A label that reports the mouse entering and leaving it.
class HoverLabel final : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void Entered();
  void Left();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

class TfraRaceHeader final : public QWidget {
  Q_OBJECT
 public:
  explicit TfraRaceHeader(QWidget* parent);

  // The texts the race object composed (the race text ends in the runners and "頭立"), and the
  // percentage text of the index values (may be empty).
  void ShowHeader(const HeaderTexts& texts, const QString& percent);
  // The course thumbnail: a null picture hides it.
  void SetCourseThumbnail(const QPixmap& picture);
  void SetScale(bool large);
  QString Text() const;

  // The deadline label takes its place between the information box and the thumbnail.
  void SetDeadlineLabel(QLabel* label);
  HoverLabel* imgCourse() const { return imgCourse_; }

 private:
  QLabel* lblDate_;
  QLabel* lblCourse_;
  QLabel* lblRaceNumber_;
  QLabel* lblRaceName_;
  QLabel* lblInfo_;
  HoverLabel* imgCourse_;
  QPixmap course_;
};

// The course window (TfrmCourse, "当該コース図"): borderless and black, the picture with a 1-pixel edge.
class TfrmCourse final : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmCourse(QWidget* parent);
  void SetPicture(const QPixmap& picture);
  // Beside the thumbnail: its right edge 6 pixels right of the thumbnail's left edge.
  void ShowBeside(const QWidget& thumbnail);

 private:
  QLabel* image_;
};

}  // namespace turfline
