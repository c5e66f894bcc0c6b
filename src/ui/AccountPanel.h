#pragma once

#include <QGroupBox>
#include <array>

class QLabel;
class QPushButton;

// The account panel "投票口座情報": the five values of a betting account with thousands separators, the
// query time in the caption, and the button "口座残高取得" whose click the owner connects.
namespace turfline {

struct AccountPanelValues;

class TAccountPanel final : public QGroupBox {
  Q_OBJECT
 public:
  explicit TAccountPanel(QWidget* parent);

  void ShowValues(const AccountPanelValues& values);
  // 0 開始残高 … 4 購入可能件数, as shown.
  QString Value(int index) const;
  QPushButton* btnZandaka() const { return btnZandaka_; }

 private:
  std::array<QLabel*, 5> lblValues_{};
  QPushButton* btnZandaka_;
};

}  // namespace turfline
