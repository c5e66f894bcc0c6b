#pragma once

// The desktop program on the benchmarks' generated database: its settings for an offline start over a
// feed, and its main window started and shown. A benchmark that includes this header links the window room.
#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchDatabase.h"
#include "ui/FormMain.h"

namespace turfline::bench {

// Both racing kinds set up over feed's links, no web endpoints, the race list of both kinds.
inline void SetUpDesktop(Home& h, const std::string& feed) {
  h.config.SetupKubunJRA = h.config.SetupKubunNAR = 1;
  h.config.CentralFeedFolder = JoinPath(feed, "central");
  h.config.LocalFeedFolder = JoinPath(feed, "local");
  h.config.MeetingListURL = h.config.AddressListURL = "";
  h.config.RaceBrowseDispArea = "中央・地方";
}

// The main window started offline on home (the splash's minimum aside) and shown; null, after a message,
// when the folder is not set up.
inline std::unique_ptr<TfrmMain> StartDesktop(const std::string& home, const IClock& clock,
                                              IUserDialogs& dialogs) {
  MainServices services{home, DefaultFileSystem(), clock, &dialogs};
  services.is_connected = [] { return false; };
  services.splash_minimum_ms = 0;
  auto window = std::make_unique<TfrmMain>(services);
  if (window->FormCreate() != 0) {
    std::fprintf(stderr, "the program folder is not set up\n");
    return nullptr;
  }
  window->show();
  QCoreApplication::processEvents();
  return window;
}

}  // namespace turfline::bench
