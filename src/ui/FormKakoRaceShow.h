#pragma once

#include <QDialog>

#include "database/RaceList.h"
#include "foundation/Config.h"

class QLineEdit;

// "過去レース表示": asks for a race date; OK only for a valid date that has races in the race index.
// The boxes start from the stored date (or yesterday) and are stored back when the dialog closes.
namespace turfline {

class TfrmKakoRaceShow final : public QDialog {
  Q_OBJECT
 public:
  TfrmKakoRaceShow(TReadStructure& reader, TConfig& config, IUserDialogs& dialogs, const DateTime& today,
                   QWidget* parent);
  // The date and its meeting lines once the dialog closed with OK.
  const DateTime& date() const { return date_; }
  const std::vector<std::string>& lines() const { return lines_; }
  void SetDate(const QString& year, const QString& month, const QString& day);

 public slots:
  void btnExecClick();
  void done(int result) override;

 private:
  TReadStructure& reader_;
  TConfig& config_;
  IUserDialogs& dialogs_;
  QLineEdit* edtYear_;
  QLineEdit* edtMonth_;
  QLineEdit* edtDay_;
  DateTime date_;
  std::vector<std::string> lines_;
};

}  // namespace turfline
