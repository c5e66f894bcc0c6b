#pragma once

#include <QString>

class QWidget;

namespace turfline {
class IClock;
class RecordingUserDialogs;
class TfrmMain;
}  // namespace turfline

// Each window family renders its pictures in a pass of its own file, registered with ShotRegistrar, so
// the windows of one room add their pictures without touching the others.
struct ShotContext {
  turfline::TfrmMain& main_window;
  turfline::RecordingUserDialogs& dialogs;
  turfline::IClock& clock;
};

using ShotPass = void (*)(ShotContext&);

// Passes run in ascending order; equal orders in link order.
struct ShotRegistrar {
  ShotRegistrar(int order, ShotPass pass);
};

// Shows the widget, writes <out>/<name>.png, hides it again.
void SaveShot(QWidget& widget, const char* name);
