#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "betting/NaviList.h"
#include "betting/SelectionModel.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The race card's control panel under its grid: bet type, method, マルチ, ゾロ目 and the conversions; the
// extraction condition; the automatic distribution; the card's options and the odds kind. The card
// connects its handlers to these controls; the panel shows what the selection and the settings hold and
// reads the extraction and distribution choices back.
namespace turfline {

class TConfig;
class TStakePanel;

class TDenmaControls final : public QWidget {
  Q_OBJECT
 public:
  explicit TDenmaControls(QWidget* parent);

  // The card's start: the values kept in the settings and the odds kind shown.
  void ShowSettings(const TConfig& config, int odds_mode);
  // The bet types on sale, with the selection's chosen.
  void ShowBetTypes(const std::array<bool, 9>& on_sale, int bet_type);
  // The methods of the selection's bet type, with its method chosen.
  void FillMethods(const TSelectionModel& selection);
  // マルチ, ゾロ目 and the conversion choices as the selection offers them.
  void ShowChoices(const TSelectionModel& selection);
  // "範囲指定": the upper edit and its label shown with it.
  void ShowOddsRange();
  // The edit of the chosen distribution on, the other off.
  void ShowHaibunMode();
  // A refused extraction or distribution puts the focus on the field at fault.
  void FocusRefused(NaviFocus focus);
  // The expected-value condition shown with the value columns only.
  void ShowValueCondition(bool shown);

  TOddsCondition OddsCondition() const;
  // kelly: the caps and bankroll of the settings; the panel gives the fraction.
  DistributionChoice HaibunChoice(int rounding, const KellySettings& kelly) const;
  bool HaibunModeChosen() const;
  // The panel's controls in the order they are laid out, from 式別 to the odds kind: its tab order.
  std::vector<QWidget*> TabOrder() const;

  QComboBox* cboKakeshiki;
  QComboBox* cboHoshiki;
  QCheckBox* chkMulti;
  QCheckBox* chkZorome;
  QButtonGroup* rgrHenkan;
  QRadioButton* radTsujyo;
  QRadioButton* radHenkan1;
  QRadioButton* radHenkan2;
  QCheckBox* chkNagashiMatome;
  QCheckBox* chkUseAlwaysTQVToShirushi;
  QCheckBox* chkGetBataijuOdds;
  QButtonGroup* rgrOddsKubun;
  QLineEdit* edtOdds1;
  QLineEdit* edtOdds2;
  QLabel* lblOdds1;
  QLabel* lblOdds2;
  QCheckBox* chkOddsRange;
  QLabel* lblKitaichi;
  QLineEdit* edtKitaichi;  // expected value per 100 yen, at least
  QLabel* lblKitaichiIjo;
  QPushButton* btnKaimeChushutsu;
  QRadioButton* radHaibunKinto;
  QRadioButton* radHaibunHaraimodoshi;
  QLineEdit* edtHaibunTanka;
  QLineEdit* edtHaibunTotalKingaku;
  QPushButton* btnHaibun;
  QButtonGroup* rgrHaibun;  // the four plans
  TStakePanel* pnlStake;

 private:
  QWidget* BuildExtraction();
  QWidget* BuildDistribution();
};

}  // namespace turfline
