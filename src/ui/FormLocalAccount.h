#pragma once

#include <QDialog>

// The local betting service's own account form as the sandbox shows it ("楽天アカウント変更(&R)"): the
// sandbox keeps the account on this machine, so there is nothing to sign in with; the form shows the
// local account's panel and queries its balance. The desk and the settings must outlive it.
namespace turfline {

class TAccountPanel;
class TConfig;
class TVoteDesk;

class TfrmLocalAccount final : public QDialog {
  Q_OBJECT
 public:
  TfrmLocalAccount(TConfig& config, TVoteDesk& desk, QWidget* parent);

  TAccountPanel* panel() const { return panel_; }

 public slots:
  void btnZandakaClick();

 private:
  TConfig& config_;
  TVoteDesk& desk_;
  TAccountPanel* panel_;
};

}  // namespace turfline
