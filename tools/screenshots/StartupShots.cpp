// Pictures of the windows of the first desktop part: splash, progress, alarms, options, rebuild,
// past-race dialog, import windows, link settings and the version dialog.
#include <QTabWidget>
#include <QTreeWidget>
#include <string>

#include "Shots.h"
#include "foundation/DateTime.h"
#include "ui/CommonDialogs.h"
#include "ui/FormImport.h"
#include "ui/FormIndexRemake.h"
#include "ui/FormKakoRaceShow.h"
#include "ui/FormMain.h"
#include "ui/FormOptionSetting.h"
#include "ui/QtUserDialogs.h"

namespace {

// Takes each picture in turn on widgets built here, most parented to the main window; SaveShot
// shows, writes and hides each one, so every window is pictured alone.
void RenderStartupWindows(ShotContext& context) {
  turfline::TfrmMain& main_window = context.main_window;
  turfline::RecordingUserDialogs& dialogs = context.dialogs;
  turfline::IClock& clock = context.clock;
  // The splash has no parent; its status text is set before the shot so the picture carries a
  // loading message.
  turfline::TfrmSplash splash(nullptr, 60000);
  splash.SetStatus(QStringLiteral("インデックスファイルロード中"));
  SaveShot(splash, "splash");

  turfline::TfrmProgress progress(&main_window);
  progress.ShowProgress(QStringLiteral("キャッシュファイル削除中"), true, true);
  progress.SetPosition(100, 40);
  SaveShot(progress, "progress_window");

  turfline::TfrmAlarm first_setup(
      {"初回セットアップ", "これからTurflineの初期セットアップを行います", {"キャンセル", "はい"}, {}, 0},
      &main_window);
  SaveShot(first_setup, "alarm_first_setup");
  turfline::TfrmAlarm confirm({"中央競馬のセットアップ",
                               "中央競馬初期セットアップを行います",
                               {"キャンセル", "はい"},
                               "IPAT認証コードを設定してください",
                               0},
                              &main_window);
  SaveShot(confirm, "alarm_central_setup");
  turfline::TfrmAlarm install({"地方競馬のセットアップ",
                               "UmaConnがインストールされていません",
                               {"キャンセル", "UmaConnをインストールする"},
                               {},
                               470},
                              &main_window);
  SaveShot(install, "alarm_local_install");

  // The options dialog is pictured once per page: index 0 is the tree's first top-level item and
  // index n is that item's child n−1, so page 3 gives root->child(2), saved as "options_rules".
  turfline::TfrmOptionSetting options(main_window.config(), dialogs, &main_window);
  auto* tree = options.findChild<QTreeWidget*>();
  const char* const pages[] = {"options_start", "options_denma", "options_odds",        "options_rules",
                               "options_tqv",   "options_value", "options_odds_history"};
  QTreeWidgetItem* root = tree->topLevelItem(0);
  for (int page = 0; page < static_cast<int>(std::size(pages)); ++page) {
    // The category handler is called directly to switch the page, and the tree's current item is
    // then set to the same item so the picture shows it highlighted.
    options.trvCategolyClick(page == 0 ? root : root->child(page - 1));
    tree->setCurrentItem(page == 0 ? root : root->child(page - 1));
    SaveShot(options, pages[page]);
  }

  // Both dialogs are built on the reader, so without one neither picture is taken.
  if (main_window.reader() != nullptr) {
    turfline::TfrmIndexRemake remake(*main_window.reader(), *main_window.log(), dialogs, &main_window,
                                     main_window.jobs());
    SaveShot(remake, "index_remake");
    turfline::TfrmKakoRaceShow past(*main_window.reader(), main_window.config(), dialogs,
                                    turfline::DateOnly(clock.Now()), &main_window);
    SaveShot(past, "past_race_dialog");
  }
  // Either import window may be absent and is then skipped; each one present gives two pictures,
  // tab 0 as "<name>_settings" and tab 1 as "<name>_log".
  const std::pair<turfline::TfrmImport*, const char*> imports[] = {
      {main_window.CentralImportWindow(), "import_central"},
      {main_window.LocalImportWindow(), "import_local"}};
  for (auto [window, name] : imports) {
    if (window == nullptr)
      continue;
    auto* tabs = window->findChild<QTabWidget*>();
    tabs->setCurrentIndex(0);
    // The temporary name string lives until this call returns, long enough for SaveShot to use it.
    SaveShot(*window, (std::string(name) + "_settings").c_str());
    tabs->setCurrentIndex(1);
    SaveShot(*window, (std::string(name) + "_log").c_str());
  }
  // The two link settings pictures differ only in the boolean passed to the constructor.
  turfline::TfrmLinkSettings jv(main_window.config(), false, &main_window);
  SaveShot(jv, "link_settings_central");
  turfline::TfrmLinkSettings nv(main_window.config(), true, &main_window);
  SaveShot(nv, "link_settings_local");
  turfline::TfrmAbout about(&main_window);
  SaveShot(about, "about");
}

// Order 10 runs this pass before the passes registered here with higher orders (25 up to 90).
const ShotRegistrar registrar(10, RenderStartupWindows);

}  // namespace
