// The window tests run headless on the offscreen platform with one application object.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "ui/QtUserDialogs.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  turfline::ApplyFormatSettings();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
