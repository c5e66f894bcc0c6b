/*
 * Holds the desktop's Qt helpers: message boxes and the busy cursor, text and yen conversion,
 * widget factories that set object and accessible names, start-up locale, font and translations,
 * and tab-order utilities. Show and SetBusyCursor pass their work through OnWindowThread to the
 * Here methods. busy_depth_ counts the nested busy calls still open, so ShowHere knows to put an
 * arrow over the hourglass while a box waits for an answer.
 */
#include "ui/QtUserDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTranslator>
#include <memory>

#include "ui/JobHost.h"

namespace turfline {

// Core texts such as kNoBettingService use CR LF; "a\r\nb" becomes "a\nb".
QString ToQt(std::string_view text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

QString YenFigure(int64_t yen) {
  // Uses the default locale, which ApplyFormatSettings makes Japanese, so 1234567 reads
  // "1,234,567".
  return QLocale().toString(static_cast<qlonglong>(yen));
}

std::string FromQt(const QString& text) {
  return text.toStdString();
}

namespace {

QString WithoutMnemonic(const QString& caption) {
  // Drops a "(&X)" suffix first, then any bare ampersand: "保存(&S)" gives "保存" and "&Open" gives
  // "Open".
  return QString(caption).remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(QLatin1Char('&'));
}

}  // namespace

QPushButton* MakeButton(const QString& caption, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAccessibleName(WithoutMnemonic(caption));
  return button;
}

QCheckBox* MakeCheckBox(const QString& caption, const QString& name, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setAccessibleName(WithoutMnemonic(caption));
  return box;
}

QRadioButton* MakeRadio(const QString& caption, const QString& name, QWidget* parent) {
  auto* radio = new QRadioButton(caption, parent);
  radio->setObjectName(name);
  radio->setAccessibleName(WithoutMnemonic(caption));
  return radio;
}

QLineEdit* MakeDigitsEdit(const QString& name, const QString& accessible, int max_length, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setAccessibleName(accessible);
  edit->setMaxLength(max_length);
  // Only the digits 0 to 9 are taken; any other key is dropped.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  edit->setAlignment(Qt::AlignRight);
  edit->setMaximumWidth(70);
  return edit;
}

int64_t NumberIn(const QLineEdit* edit) {
  bool ok = false;
  const qlonglong value = edit->text().toLongLong(&ok);
  // Empty text, or a value too large for toLongLong, gives 0.
  return ok ? value : 0;
}

DialogAnswer QtUserDialogs::Show(DialogKind kind, std::string_view text, DialogButtons buttons) {
  // A job running off the window thread shows its boxes there.
  DialogAnswer answer = DialogAnswer::kOk;
  // The lambda writes answer by reference, so answer is read only after OnWindowThread returns.
  OnWindowThread([&] { answer = ShowHere(kind, text, buttons); });
  return answer;
}

DialogAnswer QtUserDialogs::ShowHere(DialogKind kind, std::string_view text, DialogButtons buttons) {
  // With no parent and no active window the box is top-level.
  QMessageBox box(parent_ != nullptr ? parent_ : QApplication::activeWindow());
  box.setWindowTitle(QStringLiteral("Turfline"));
  box.setText(ToQt(text));
  switch (kind) {
    case DialogKind::kPlain:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case DialogKind::kInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case DialogKind::kWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case DialogKind::kError:
      box.setIcon(QMessageBox::Critical);
      break;
    case DialogKind::kConfirmation:
      box.setIcon(QMessageBox::Question);
      break;
  }
  switch (buttons) {
    case DialogButtons::kOk:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case DialogButtons::kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case DialogButtons::kYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case DialogButtons::kYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // The accessible name carries the message, so a screen reader announces the text itself.
  box.setAccessibleName(box.text());
  // A box must be seen even while the hourglass of a long operation is up.
  const bool restore_busy = busy_depth_ > 0;
  // QApplication override cursors stack: the arrow is pushed over the hourglass and popped
  // afterwards, leaving the hourglass in place.
  if (restore_busy)
    QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int pressed = box.exec();
  if (restore_busy)
    QApplication::restoreOverrideCursor();
  switch (pressed) {
    case QMessageBox::Yes:
      return DialogAnswer::kYes;
    case QMessageBox::No:
      return DialogAnswer::kNo;
    case QMessageBox::Cancel:
      return DialogAnswer::kCancel;
    // Ok and any other result of exec map to kOk.
    default:
      return DialogAnswer::kOk;
  }
}

void QtUserDialogs::SetBusyCursor(bool busy) {
  OnWindowThread([&] { SetBusyCursorHere(busy); });
}

void QtUserDialogs::SetBusyCursorHere(bool busy) {
  // Each busy call pushes one wait cursor; a release pops one only while the depth is positive, so
  // a release with nothing open does nothing.
  if (busy) {
    ++busy_depth_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (busy_depth_ > 0) {
    --busy_depth_;
    QApplication::restoreOverrideCursor();
  }
}

void ApplyFormatSettings() {
  // Japanese conventions: "yyyy/MM/dd", "," for thousands and "." for decimals.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  QFont font(QStringLiteral("IPAGothic"), 9);
  font.setStyleHint(QFont::SansSerif);
  QApplication::setFont(font);
}

QTranslator* LoadQtTranslations() {
  // The translator is parented to the application; on failure the unique_ptr deletes it, and on
  // success release leaves it with the application.
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator.get()))
    return nullptr;
  return translator.release();
}

namespace {

// Ctrl+Tab reaches the grid as a key of its own; it leaves as Tab does.
class CtrlTabLeaves final : public QObject {
 public:
  using QObject::QObject;
  // Only Ctrl with Tab or Backtab is caught; it is resent as a plain key to the same widget,
  // which, with tab navigation off, moves focus out of the grid.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress)
      return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (!tab || !(key->modifiers() & Qt::ControlModifier))
      return false;
    // Shift+Tab usually arrives as Key_Backtab, but the Shift modifier is checked as well.
    const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
    QKeyEvent plain(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(watched, &plain);
    return true;
  }
};

}  // namespace

void LeaveGridByTab(QAbstractItemView& grid) {
  // With cell tab navigation off, plain Tab moves focus to the next widget; the arrow keys still
  // move between cells.
  grid.setTabKeyNavigation(false);
  grid.installEventFilter(new CtrlTabLeaves(&grid));
}

std::vector<QWidget*> TabOrderWithin(const QWidget& container) {
  std::vector<QWidget*> order;
  QWidget* start = container.window();
  // Walks the window's whole focus chain once, from the window back round to itself, keeping only
  // Tab-focusable descendants of container.
  for (QWidget* widget = start->nextInFocusChain(); widget != start; widget = widget->nextInFocusChain()) {
    if ((widget->focusPolicy() & Qt::TabFocus) && container.isAncestorOf(widget))
      order.push_back(widget);
  }
  return order;
}

void ChainTabOrder(const std::vector<QWidget*>& order) {
  // Links each adjacent pair; a list of zero or one widget changes nothing.
  for (size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace turfline
