#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace turfline {
class IClock;
class RecordingUserDialogs;
class TDenmaCard;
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

// Shows the races of every area of the race list in turn until `wanted` holds for the race on the card;
// false when no race qualifies.
bool ShowAnyRace(turfline::TfrmMain& main_window, const std::function<bool(turfline::TDenmaCard&)>& wanted);
