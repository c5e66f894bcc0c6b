// turfline-screenshots: renders every window of the desktop program on a program folder into PNG files,
// so the windows can be judged without a display (run it on the offscreen platform).
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "Shots.h"
#include "foundation/Clock.h"
#include "ui/CommonDialogs.h"
#include "ui/FormMain.h"
#include "ui/QtUserDialogs.h"

namespace {

QString out_folder;

std::vector<std::pair<int, ShotPass>>& Passes() {
  static std::vector<std::pair<int, ShotPass>> passes;
  return passes;
}

}  // namespace

ShotRegistrar::ShotRegistrar(int order, ShotPass pass) {
  Passes().emplace_back(order, pass);
}

void SaveShot(QWidget& widget, const char* name) {
  widget.show();
  QCoreApplication::processEvents();
  const QString path = out_folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (!widget.grab().save(path))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  else
    std::printf("%s\n", qPrintable(path));
  widget.hide();
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("The program folder."),
                                QStringLiteral("DIR"));
  const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The folder of the pictures."),
                               QStringLiteral("DIR"));
  parser.addOption(home);
  parser.addOption(out);
  parser.process(app);
  out_folder = parser.value(out);
  QDir().mkpath(out_folder);
  turfline::ApplyFormatSettings();
  turfline::LoadQtTranslations();

  turfline::SystemClock clock;
  turfline::RecordingUserDialogs dialogs;
  turfline::TWorkstation workstation(
      {parser.value(home).toStdString(), turfline::DefaultFileSystem(), clock, dialogs});
  turfline::MainWindowOptions options;
  options.splash_minimum_ms = 0;
  turfline::TfrmMain main_window(workstation, options);
  if (main_window.FormCreate() != 0) {
    std::fprintf(stderr, "the program folder is not set up\n");
    return 1;
  }
  std::fprintf(stderr, "start-up: %.3f s of our own work\n", main_window.startup_seconds());
  // How long the list takes to follow the area combo and the order.
  QElapsedTimer timer;
  turfline::TfraRaceBrowse& browse = *main_window.race_browse();
  for (int i = 0; i < browse.cboDispArea()->count(); ++i) {
    timer.start();
    browse.cboDispAreaChange(i);
    std::fprintf(stderr, "area %s: %d lines in %.1f ms\n", qPrintable(browse.cboDispArea()->itemText(i)),
                 browse.ListBoxRace()->count(), static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  main_window.resize(1024, 720);
  main_window.setEnabled(true);
  SaveShot(main_window, "main_window");
  // While a job runs one busy state holds the menus, the tool bar, the race list and the card.
  if (main_window.jobs().runner().Begin("インポート")) {
    SaveShot(main_window, "main_window_busy");
    main_window.jobs().runner().End();
  }
  main_window.show();

  ShotContext context{main_window, dialogs, clock};
  std::stable_sort(Passes().begin(), Passes().end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [order, pass] : Passes())
    pass(context);
  return 0;
}
