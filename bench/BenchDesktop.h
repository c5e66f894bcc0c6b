#pragma once

// The desktop program on the benchmarks' generated database: its settings for an offline start over a
// feed, and its main window started and shown. A benchmark that includes this header links the window room.
#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchDatabase.h"
#include "ui/FormMain.h"
#include "workstation/Workstation.h"

namespace turfline::bench {

// Both racing kinds set up over feed's links, no web endpoints, the race list of both kinds.
inline void SetUpDesktop(Home& h, const std::string& feed) {
  h.config.SetupKubunJRA = h.config.SetupKubunNAR = 1;
  h.config.CentralFeedFolder = JoinPath(feed, "central");
  h.config.LocalFeedFolder = JoinPath(feed, "local");
  h.config.MeetingListURL = h.config.AddressListURL = "";
  h.config.RaceBrowseDispArea = "中央・地方";
}

// The desktop program: the workstation and, over it, its main window (destroyed first).
struct Desktop {
  std::unique_ptr<TWorkstation> workstation;
  std::unique_ptr<TfrmMain> window;
  TfrmMain* operator->() const { return window.get(); }
  explicit operator bool() const { return window != nullptr; }
};

// The main window started offline on home (the splash's minimum aside) and shown; empty, after a message,
// when the folder is not set up.
inline Desktop StartDesktop(const std::string& home, const IClock& clock, IUserDialogs& dialogs) {
  WorkstationServices services{home, DefaultFileSystem(), clock, dialogs};
  services.is_connected = [] { return false; };
  Desktop desktop;
  desktop.workstation = std::make_unique<TWorkstation>(services);
  MainWindowOptions options;
  options.splash_minimum_ms = 0;
  desktop.window = std::make_unique<TfrmMain>(*desktop.workstation, options);
  if (desktop.window->FormCreate() != 0) {
    std::fprintf(stderr, "the program folder is not set up\n");
    return {};
  }
  desktop.window->show();
  QCoreApplication::processEvents();
  return desktop;
}

}  // namespace turfline::bench
