// Pictures of the first start on a folder that init made: the windows the start-up leads a new user
// through, taken from the start-up itself rather than built one by one.
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <string>
#include <vector>

#include "Shots.h"
#include "foundation/FileSystem.h"
#include "foundation/ProgramFolders.h"
#include "ui/CommonDialogs.h"
#include "ui/FormMain.h"

namespace {

// What init leaves: the folder tree and every setting at its default.
bool InitFolder(const std::string& home, turfline::RecordingUserDialogs& dialogs,
                const turfline::IClock& clock) {
  turfline::IFileSystem& fs = turfline::DefaultFileSystem();
  for (const char* folder : turfline::kProgramFolders) {
    if (fs.CreateDirectories(turfline::JoinPath(home, folder)))
      return false;
  }
  turfline::TConfig config(home, turfline::TConfig::Services{fs, clock, dialogs});
  return config.SaveSettings();
}

// The link settings dialog the start-up opens, pictured and closed once it shows (looked for a while).
void TakeLinkSettingsWhenShown(int tries = 500) {
  QTimer::singleShot(10, [tries] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<turfline::TfrmLinkSettings*>(widget);
      if (dialog != nullptr && dialog->isVisible()) {
        SaveShot(*dialog, "first_run_link_settings");  // hiding it ends its modal loop as a cancel would
        return;
      }
    }
    if (tries > 1)
      TakeLinkSettingsWhenShown(tries - 1);
  });
}

void RenderFirstRun(ShotContext& context) {
  QTemporaryDir folder;
  const std::string home = folder.path().toStdString();
  if (!folder.isValid() || !InitFolder(home, context.dialogs, context.clock)) {
    std::fprintf(stderr, "cannot make a fresh program folder\n");
    return;
  }
  turfline::WorkstationServices services{home, turfline::DefaultFileSystem(), context.clock, context.dialogs};
  services.is_connected = [] { return true; };  // the machine is online; no link is installed yet
  turfline::TWorkstation workstation(services);
  // The user agrees to the setup, wants central racing and so reaches the link settings, then declines
  // local racing: the start-up ends with its warning.
  struct Step {
    const char* name;
    int answer;
  };
  const std::vector<Step> steps = {{"first_run", 1}, {"first_run_central", 1}, {"first_run_local", 0}};
  size_t next = 0;
  turfline::MainWindowOptions options;
  options.splash_minimum_ms = 0;
  turfline::TfrmMain* main_window = nullptr;
  options.alarm = [&](const turfline::AlarmDialog& dialog) {
    if (next >= steps.size())
      return -1;
    const Step& step = steps[next++];
    turfline::TfrmAlarm alarm(dialog, main_window);
    SaveShot(alarm, step.name);
    if (step.name == std::string("first_run_central"))
      TakeLinkSettingsWhenShown();
    return step.answer;
  };
  turfline::TfrmMain window(workstation, options);
  main_window = &window;
  context.dialogs.Clear();
  if (window.FormCreate() != -1 || next != steps.size())
    std::fprintf(stderr, "the first start did not take the expected path\n");
}

const ShotRegistrar registrar(90, RenderFirstRun);

}  // namespace
