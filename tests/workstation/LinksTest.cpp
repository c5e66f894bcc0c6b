/*
 * Checks that a TImportSinkRelay passes each import report to the sink last given to SetTarget,
 * and drops reports while no sink is set. RecordingSink turns every call into one text entry.
 * ReportEverything makes nine different reports once each, and the test compares the recorded
 * entries in call order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workstation/Links.h"

namespace turfline::testing {
namespace {

// Writes down every report it gets.
class RecordingSink final : public IImportSink {
 public:
  void AddLog(std::string_view line) override { seen.push_back("log " + std::string(line)); }
  void SetStatus(int panel, std::string_view text) override {
    seen.push_back("status " + std::to_string(panel) + " " + std::string(text));
  }
  void SetTotalCount(int64_t count) override { seen.push_back("total " + std::to_string(count)); }
  void SetCurrentCount(int64_t count) override { seen.push_back("current " + std::to_string(count)); }
  void ProcessMessages() override { seen.push_back("messages"); }
  // Position is written before maximum, so SetDownloadBar(10, 5) is recorded as "download 5/10".
  void SetDownloadBar(int64_t maximum, int64_t position) override {
    seen.push_back("download " + std::to_string(position) + "/" + std::to_string(maximum));
  }
  void SetReadBar(int64_t maximum, int64_t position) override {
    seen.push_back("read " + std::to_string(position) + "/" + std::to_string(maximum));
  }
  void ClearCounts() override { seen.push_back("clear"); }
  void Sleep(int milliseconds) override { seen.push_back("sleep " + std::to_string(milliseconds)); }

  std::vector<std::string> seen;
};

// The numbers all differ, so a value sent to the wrong method or swapped would show in the
// recorded text.
void ReportEverything(IImportSink& sink) {
  sink.AddLog("a");
  sink.SetStatus(2, "b");
  sink.SetTotalCount(3);
  sink.SetCurrentCount(4);
  sink.ProcessMessages();
  sink.SetDownloadBar(10, 5);
  sink.SetReadBar(20, 6);
  sink.ClearCounts();
  sink.Sleep(7);
}

TEST(ImportSinkRelayTest, ReportsReachTheShowingWindowOnlyWhileItShows) {
  TImportSinkRelay relay;
  RecordingSink first, second;
  ReportEverything(relay);  // nobody shows the link: nothing happens, nothing breaks
  relay.SetTarget(&first);
  ReportEverything(relay);
  const std::vector<std::string> everything = {"log a",     "status 2 b", "total 3",
                                               "current 4", "messages",   "download 5/10",
                                               "read 6/20", "clear",      "sleep 7"};
  EXPECT_EQ(first.seen, everything);
  // A window opened in its place takes the reports over.
  relay.SetTarget(&second);
  relay.AddLog("x");
  // The first sink's count is unchanged, so a new target replaces the old one rather than adding
  // to it.
  EXPECT_EQ(first.seen.size(), everything.size());
  EXPECT_EQ(second.seen, std::vector<std::string>{"log x"});
  // Setting nullptr clears the target, so the next report reaches neither sink.
  relay.SetTarget(nullptr);
  relay.AddLog("y");
  EXPECT_EQ(second.seen.size(), 1u);
}

}  // namespace
}  // namespace turfline::testing
