#include "ui/DeadlineLabel.h"

#include <QPalette>
#include <QTimer>
#include <exception>

#include "foundation/Clock.h"
#include "race/VoteDeadline.h"
#include "ui/QtUserDialogs.h"

namespace turfline {

// The label starts hidden with a bold, centred text. Its one-second timer only starts in
// StartCountdown.
TDeadlineLabel::TDeadlineLabel(const IClock& clock, QWidget* parent)
    : QLabel(QStringLiteral("締切99分前"), parent), clock_(clock), timDeadline_(new QTimer(this)) {
  setObjectName(QStringLiteral("lblDeadlineTimer"));
  setAccessibleName(QStringLiteral("投票締切までの時間"));
  setAlignment(Qt::AlignCenter);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  hide();
  timDeadline_->setObjectName(QStringLiteral("timDeadline"));
  timDeadline_->setInterval(1000);
  connect(timDeadline_, &QTimer::timeout, this, &TDeadlineLabel::Tick);
}

void TDeadlineLabel::StartCountdown(const DateTime& race_date, std::string post_time, std::string course) {
  race_date_ = race_date;
  post_time_ = std::move(post_time);
  course_ = std::move(course);
  timDeadline_->start();
  // Calls Tick at once, so the label shows the right state without waiting a full second.
  Tick();
}

void TDeadlineLabel::StopCountdown() {
  timDeadline_->stop();
  hide();
}

bool TDeadlineLabel::counting() const {
  return timDeadline_->isActive();
}

void TDeadlineLabel::Tick() {
  try {
    int millisecond = 0;
    const DateTime now = clock_.Now(millisecond);
    const DeadlineLabelState state = DeadlineLabelAt(now, millisecond, race_date_, post_time_, course_);
    // An empty text leaves the old text and colour in place, but the visibility is still applied
    // below. The text is replaced only when it changed. The colour is red or blue as
    // DeadlineLabelAt decides.
    if (!state.text.empty()) {
      const QString text = ToQt(state.text);
      if (this->text() != text)
        setText(text);
      QPalette colours = palette();
      colours.setColor(QPalette::WindowText, state.red ? Qt::red : Qt::blue);
      setPalette(colours);
    }
    setVisible(state.visible);
  } catch (const std::exception&) {
    // Any exception stops the timer, so counting() then reports false and the label keeps its last
    // state until StartCountdown is called again.
    timDeadline_->stop();
  }
}

}  // namespace turfline
