#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

class QAbstractItemView;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTranslator;

#include "foundation/UserDialogs.h"

// The message boxes of the desktop program: every text reaches the user word for word in a QMessageBox
// of the kind asked for, over the given parent window (null: the active window).
namespace turfline {

class QtUserDialogs final : public IUserDialogs {
 public:
  explicit QtUserDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  DialogAnswer Show(DialogKind kind, std::string_view text, DialogButtons buttons) override;
  void SetBusyCursor(bool busy) override;

 private:
  DialogAnswer ShowHere(DialogKind kind, std::string_view text, DialogButtons buttons);
  void SetBusyCursorHere(bool busy);

  QWidget* parent_;
  int busy_depth_ = 0;
};

// The program's own number and date formats, whatever the desktop's locale, and its window font (9 points,
// IPA Gothic for the Japanese texts; Qt scales points with the desktop's scale factor).
void ApplyFormatSettings();

// Qt's own texts (the file dialog, the standard buttons) in Japanese like the program's: qtbase_ja from
// Qt's translations folder, installed on the application, which owns it. Null, and Qt stays in English,
// when the file is missing: start-up goes on.
QTranslator* LoadQtTranslations();

// The warning of an action that needs the betting service when none is set up, with where to set it.
inline constexpr char kNoBettingService[] =
    "投票サービスが設定されていません\r\n"
    "Turfline.ini の [Platform] SandboxFolder に投票サービスのフォルダを指定してください";

// A UTF-8 text of the core as shown in a widget (CR LF line ends become plain line ends).
QString ToQt(std::string_view text);
// Yen as the program shows them: thousands separated by the locale, no decimals.
QString YenFigure(int64_t yen);
std::string FromQt(const QString& text);

// A button or check box with its object name, and its caption without the mnemonic as accessible name.
QPushButton* MakeButton(const QString& caption, const QString& name, QWidget* parent);
QCheckBox* MakeCheckBox(const QString& caption, const QString& name, QWidget* parent);
QRadioButton* MakeRadio(const QString& caption, const QString& name, QWidget* parent);
// A right-aligned edit that takes the digits 0 to 9 only, at most max_length of them.
QLineEdit* MakeDigitsEdit(const QString& name, const QString& accessible, int max_length, QWidget* parent);
// The edit's whole number; 0 when it holds none.
int64_t NumberIn(const QLineEdit* edit);

// A grid that Tab and Shift+Tab leave, as Ctrl+Tab and Ctrl+Shift+Tab do; the arrows move between cells.
void LeaveGridByTab(QAbstractItemView& grid);

// The widgets inside container that Tab reaches, in the window's present tab order.
std::vector<QWidget*> TabOrderWithin(const QWidget& container);
// Tab goes through the widgets in this order (each moved right after the one before it).
void ChainTabOrder(const std::vector<QWidget*>& order);

}  // namespace turfline
