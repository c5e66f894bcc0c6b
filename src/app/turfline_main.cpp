// turfline: the desktop workstation.
#include <QApplication>
#include <QCommandLineParser>
#include <QNetworkInformation>
#include <cstdlib>

#include "foundation/Clock.h"
#include "foundation/FileSystem.h"
#include "platform/DataProtection.h"
#include "platform/UserValueStore.h"
#include "ui/FormMain.h"
#include "ui/QtUserDialogs.h"
#include "ui/SingleInstance.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("turfline"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Turfline, the betting workstation"));
  parser.addHelpOption();
  const QCommandLineOption home_option(QStringLiteral("home"), QStringLiteral("The program folder."),
                                       QStringLiteral("DIR"));
  parser.addOption(home_option);
  parser.process(app);

  // The program folder is chosen as --home if given, else a non-empty TURFLINE_HOME, else the
  // executable's folder; an empty variable is ignored.
  std::string home = turfline::ExecutableFolder();
  if (const char* env = std::getenv("TURFLINE_HOME"); env != nullptr && *env != '\0')
    home = env;
  if (parser.isSet(home_option))
    home = parser.value(home_option).toStdString();

  turfline::TSingleInstance instance(turfline::TSingleInstance::UserKey());
  // When another holder already has the instance key, this process exits with 0 and shows no
  // window.
  if (!instance.Acquire())
    return 0;

  turfline::ApplyFormatSettings();
  turfline::LoadQtTranslations();
  turfline::SystemClock clock;
  turfline::UserValueStore user_values(turfline::UserValueStore::DefaultUserConfigFolder());
  turfline::DataProtection protector(turfline::UserValueStore::DefaultUserConfigFolder());
  turfline::QtUserDialogs dialogs;
  turfline::WorkstationServices services{home, turfline::DefaultFileSystem(), clock, dialogs};
  services.user_values = &user_values;
  services.protector = &protector;
  // The system's own view of the network where Qt has a backend for it; without one the routes decide.
  services.network_reachability = []() -> std::optional<bool> {
    using Info = QNetworkInformation;
    // The backend is loaded on the first call only; later calls reuse the existing instance.
    if (Info::instance() == nullptr && !Info::loadBackendByFeatures(Info::Feature::Reachability))
      return std::nullopt;
    const Info::Reachability reachability = Info::instance()->reachability();
    if (reachability == Info::Reachability::Unknown)
      return std::nullopt;
    return reachability == Info::Reachability::Online;
  };
  turfline::TWorkstation workstation(services);
  turfline::TfrmMain window(workstation);
  // A request to activate restores a minimised window, raises it and gives it focus.
  QObject::connect(&instance, &turfline::TSingleInstance::ActivationRequested, &window, [&window] {
    window.showNormal();
    window.raise();
    window.activateWindow();
  });
  // When creating the form fails, the program ends with 0 before the window is shown.
  if (window.FormCreate() != 0)
    return 0;
  window.show();
  return QApplication::exec();
}
