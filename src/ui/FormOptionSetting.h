#pragma once

#include <QDialog>
#include <map>
#include <utility>
#include <vector>

#include "foundation/OptionValues.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QGridLayout;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "オプション": a category tree and one page per category; the controls are those of OptionControls(),
// filled from the settings when the dialog opens and copied back by OK, which also writes the settings
// file and asks the main window to show the race again. Cancel takes nothing over.
namespace turfline {

class TfrmOptionSetting final : public QDialog {
  Q_OBJECT
 public:
  TfrmOptionSetting(TConfig& config, IUserDialogs& dialogs, QWidget* parent);

  // The control's value as the settings take it (see OptionValues.h).
  std::vector<std::string> Values() const;
  QWidget* Control(const char* name) const;
  int current_page() const;
  // Presets the colour of a sample as the colour dialog would.
  void SetSampleColor(const char* name, int color);

 signals:
  // OK succeeded: the race on screen is shown again with the new settings.
  void ReloadRace();

 public slots:
  void btnOKClick();
  void trvCategolyClick(QTreeWidgetItem* item);
  void btnDenmaKyochoColorOdds1Click() { ChooseColor("lblDenmaKyochoColorOdds1"); }
  void btnDenmaKyochoColorOdds2Click() { ChooseColor("lblDenmaKyochoColorOdds2"); }
  void btnDenmaKyochoColorOdds3Click() { ChooseColor("lblDenmaKyochoColorOdds3"); }
  void btnDenmaKyochoColorOdds4Click() { ChooseColor("lblDenmaKyochoColorOdds4"); }
  void btnDenmaKyochoColorBataijyu1Click() { ChooseColor("lblDenmaKyochoColorBataijyu1"); }
  void btnDenmaKyochoColorBataijyu2Click() { ChooseColor("lblDenmaKyochoColorBataijyu2"); }

 private:
  QWidget* BuildDenmaPage();
  QWidget* BuildOddsPage();
  QWidget* BuildRulePage();
  QWidget* BuildTqvPage();
  QWidget* BuildValuePage();
  QWidget* BuildOddsHistoryPage();
  QWidget* MakeControl(const char* name, QWidget* parent);
  // The radio group of the choice control name; items: each button's text and accessible name.
  QGroupBox* MakeChoice(const char* name, const QString& caption,
                        const std::vector<std::pair<QString, QString>>& items, QWidget* parent);
  void ChooseColor(const char* name);
  void FillControls();

  TConfig& config_;
  IUserDialogs& dialogs_;
  QTreeWidget* trvCategoly_;
  QCheckBox* chkOddsRefresh_ = nullptr;
  QStackedWidget* pages_;
  std::map<std::string, QWidget*> controls_;
  std::map<std::string, int> colors_;
  std::map<std::string, QButtonGroup*> choices_;
  std::map<std::string, int> page_of_;
};

}  // namespace turfline
