// turfline-screenshots: renders every window of the desktop program on a program folder into PNG files,
// so the windows can be judged without a display (run it on the offscreen platform).
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdio>

#include "database/RaceList.h"
#include "foundation/Clock.h"
#include "ui/CommonDialogs.h"
#include "ui/FormIndexRemake.h"
#include "ui/FormKakoRaceShow.h"
#include "ui/FormMain.h"
#include "ui/FormOptionSetting.h"
#include "ui/QtUserDialogs.h"

namespace {

QString out_folder;

void Save(QWidget& widget, const char* name) {
  widget.show();
  QCoreApplication::processEvents();
  const QString path = out_folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (!widget.grab().save(path))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  else
    std::printf("%s\n", qPrintable(path));
  widget.hide();
}

}  // namespace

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

  turfline::SystemClock clock;
  turfline::RecordingUserDialogs dialogs;
  turfline::MainServices services{parser.value(home).toStdString(), turfline::DefaultFileSystem(), clock,
                                  &dialogs};
  services.splash_minimum_ms = 0;
  turfline::TfrmMain main_window(services);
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
  Save(main_window, "main_window");
  main_window.show();

  turfline::TfrmSplash splash(nullptr, 60000);
  splash.SetStatus(QStringLiteral("インデックスファイルロード中"));
  Save(splash, "splash");

  turfline::TfrmProgress progress(&main_window);
  progress.ShowProgress(QStringLiteral("キャッシュファイル削除中"), true, true);
  progress.SetPosition(100, 40);
  Save(progress, "progress_window");

  turfline::TfrmAlarm first_setup(
      {"初回セットアップ", "これからTurflineの初期セットアップを行います", {"キャンセル", "はい"}, {}, 0},
      &main_window);
  Save(first_setup, "alarm_first_setup");
  turfline::TfrmAlarm confirm({"中央競馬のセットアップ",
                               "中央競馬初期セットアップを行います",
                               {"キャンセル", "はい"},
                               "IPAT認証コードを設定してください",
                               0},
                              &main_window);
  Save(confirm, "alarm_central_setup");
  turfline::TfrmAlarm install({"地方競馬のセットアップ",
                               "UmaConnがインストールされていません",
                               {"キャンセル", "UmaConnをインストールする"},
                               {},
                               470},
                              &main_window);
  Save(install, "alarm_local_install");

  turfline::TfrmOptionSetting options(main_window.config(), dialogs, &main_window);
  auto* tree = options.findChild<QTreeWidget*>();
  const char* const pages[] = {"options_start", "options_denma", "options_odds", "options_rules",
                               "options_tqv"};
  QTreeWidgetItem* root = tree->topLevelItem(0);
  for (int page = 0; page < 5; ++page) {
    options.trvCategolyClick(page == 0 ? root : root->child(page - 1));
    tree->setCurrentItem(page == 0 ? root : root->child(page - 1));
    Save(options, pages[page]);
  }

  if (main_window.reader() != nullptr) {
    turfline::TfrmIndexRemake remake(*main_window.reader(), *main_window.log(), dialogs, &main_window);
    Save(remake, "index_remake");
    turfline::TfrmKakoRaceShow past(*main_window.reader(), main_window.config(), dialogs,
                                    turfline::DateOnly(clock.Now()), &main_window);
    Save(past, "past_race_dialog");
  }
  const std::pair<turfline::TfrmImport*, const char*> imports[] = {
      {main_window.CentralImportWindow(), "import_central"},
      {main_window.LocalImportWindow(), "import_local"}};
  for (auto [window, name] : imports) {
    if (window == nullptr)
      continue;
    auto* tabs = window->findChild<QTabWidget*>();
    tabs->setCurrentIndex(0);
    Save(*window, (std::string(name) + "_settings").c_str());
    tabs->setCurrentIndex(1);
    Save(*window, (std::string(name) + "_log").c_str());
  }
  turfline::TfrmLinkSettings jv(main_window.config(), false, &main_window);
  Save(jv, "link_settings_central");
  turfline::TfrmLinkSettings nv(main_window.config(), true, &main_window);
  Save(nv, "link_settings_local");
  turfline::TfrmAbout about(&main_window);
  Save(about, "about");
  return 0;
}
