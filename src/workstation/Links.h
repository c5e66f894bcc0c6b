#pragma once

#include <array>
#include <memory>

#include "workstation/LinkStack.h"

// The workstation's data links: per racing kind one TLinkStack, made on first need from the settings and
// kept for the run, so that the start-up checks, the race card's fetches and pictures and the import
// windows all use the same link without one window reaching it through another. Progress goes to a
// relay: to the import window while one shows the kind, nowhere otherwise.
namespace turfline {

// Forwards every report to the sink set as target; without one nothing is shown and pauses are skipped.
class TImportSinkRelay final : public IImportSink {
 public:
  void SetTarget(IImportSink* target) { target_ = target; }
  IImportSink* target() const { return target_; }

  void AddLog(std::string_view line) override;
  void SetStatus(int panel, std::string_view text) override;
  void SetTotalCount(int64_t count) override;
  void SetCurrentCount(int64_t count) override;
  void ProcessMessages() override;
  void SetDownloadBar(int64_t maximum, int64_t position) override;
  void SetReadBar(int64_t maximum, int64_t position) override;
  void ClearCounts() override;
  void Sleep(int milliseconds) override;

 private:
  IImportSink* target_ = nullptr;
};

struct LinksServices {
  TConfig& config;
  TErrorLog& log;
  IUserDialogs& dialogs;
  IFileSystem& fs;
  TReadStructure& reader;
};

class TWorkstationLinks {
 public:
  explicit TWorkstationLinks(LinksServices services) : s_(services) {}

  // The kind's stack; null when the settings name no link for it.
  TLinkStack* Get(bool local);
  // The settings name another feed folder: the next Get makes the stack anew. REQUIRES: no job uses it.
  void Reset(bool local) { stacks_[local ? 1 : 0].reset(); }
  TImportSinkRelay& relay(bool local) { return relays_[local ? 1 : 0]; }

 private:
  LinksServices s_;
  std::array<TImportSinkRelay, 2> relays_;
  std::array<std::unique_ptr<TLinkStack>, 2> stacks_;
};

}  // namespace turfline
