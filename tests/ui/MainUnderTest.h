#pragma once

#include <memory>

#include "ui/FormMain.h"

// The desktop as the program puts it together: the workstation, and the main window over it. The window
// goes first, as in the program, whether the test resets it, replaces it or leaves the scope.
namespace turfline::testing {

class MainUnderTest {
 public:
  MainUnderTest(const WorkstationServices& services, MainWindowOptions options)
      : workstation_(std::make_unique<TWorkstation>(services)),
        window_(std::make_unique<TfrmMain>(*workstation_, std::move(options))) {}
  MainUnderTest(MainUnderTest&&) = default;
  MainUnderTest& operator=(MainUnderTest&& other) {
    reset();
    workstation_ = std::move(other.workstation_);
    window_ = std::move(other.window_);
    return *this;
  }
  ~MainUnderTest() { reset(); }

  void reset() {
    window_.reset();
    workstation_.reset();
  }
  TfrmMain* get() const { return window_.get(); }
  TfrmMain* operator->() const { return window_.get(); }
  TfrmMain& operator*() const { return *window_; }

 private:
  std::unique_ptr<TWorkstation> workstation_;
  std::unique_ptr<TfrmMain> window_;
};

}  // namespace turfline::testing
