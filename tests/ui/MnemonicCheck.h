#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <map>

namespace turfline::testing {

// Alt+letter must reach one control: a letter shared by a menu title, a button, a label's buddy or a
// group box only moves the focus between them. Hidden controls count too, since another state of the
// window shows them.
inline void ExpectMnemonicsUnique(const QWidget& window) {
  std::map<QKeySequence, QStringList> owners;
  const auto take = [&](const QString& text) {
    if (const QKeySequence key = QKeySequence::mnemonic(text); !key.isEmpty())
      owners[key] << text;
  };
  if (const auto* main = qobject_cast<const QMainWindow*>(&window)) {
    for (QAction* menu : main->menuBar()->actions())
      take(menu->text());
  }
  // Alt+letter shortcuts of the window's actions take their letter as a mnemonic does.
  for (const QAction* action : window.actions()) {
    for (const QKeySequence& key : action->shortcuts()) {
      if (key.count() == 1 && key[0].keyboardModifiers() == Qt::AltModifier)
        owners[key] << action->text();
    }
  }
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
    take(button->text());
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->buddy())
      take(label->text());
  }
  for (const QGroupBox* group : window.findChildren<QGroupBox*>())
    take(group->title());
  EXPECT_FALSE(owners.empty());
  for (const auto& [key, texts] : owners)
    EXPECT_EQ(texts.size(), 1) << key.toString().toStdString() << ": " << texts.join(", ").toStdString();
}

}  // namespace turfline::testing
