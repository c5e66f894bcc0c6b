/*
 * Tests the batch that gathers by-horse (SE) index lines in a delta and merges them into SE.IDX.
 * RunnerPasses builds the deliveries, and Pass feeds them through Lookup, Add and Commit the way
 * an import does. The first test runs three readers side by side: one whose delta merges at a line
 * limit, one that merges only at the end, and one that inserts directly. It then compares their
 * lookups and final SE.IDX bytes. The second test crashes a merge at each write in turn, checks
 * what survived, and reruns the pass to get back the clean result.
 */
#include "acquisition/IndexBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "database/DatabaseFixture.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ResultCodes.h"

namespace turfline::testing {
namespace {

// Passes of runner deliveries for the by-horse index: each race's runners arrive undrawn (horse
// number 0) and come again drawn in the next pass, next to the following race's new runners.
std::vector<std::vector<std::string>> RunnerPasses(int passes, int runners) {
  // The fixed seed gives every reader in a test the same passes.
  std::mt19937 random(3);
  std::vector<std::vector<std::string>> out(static_cast<size_t>(passes));
  std::vector<std::string> previous;
  for (int pass = 0; pass < passes; ++pass) {
    // With six passes the dates run from "20240310" to "20240315".
    const std::string date = "202403" + std::to_string(10 + pass);
    std::set<std::string> drawn;
    // The set keeps registrations distinct, drawing from 50000 numbers until there are `runners`
    // of them.
    while (static_cast<int>(drawn.size()) < runners)
      drawn.insert(std::to_string(2015100000 + std::uniform_int_distribution<int>(0, 49999)(random)));
    std::vector<std::string> registrations(drawn.begin(), drawn.end());
    // The set hands them back sorted, so shuffling keeps deliveries from arriving in key order.
    std::shuffle(registrations.begin(), registrations.end(), random);
    auto& records = out[static_cast<size_t>(pass)];
    for (const std::string& registration : registrations)
      records.push_back(RunnerRecord(date.c_str(), 5, 11, 0, registration.c_str()));
    // The previous pass's runners come again under the previous pass's date, numbered 1 to n in
    // their shuffled order. For example, pass 1 (date 20240311) also carries pass 0's runners
    // dated 20240310.
    for (size_t i = 0; i < previous.size(); ++i) {
      const std::string before = "202403" + std::to_string(9 + pass);
      records.push_back(RunnerRecord(before.c_str(), 5, 11, static_cast<int>(i) + 1, previous[i].c_str()));
    }
    previous = registrations;
  }
  return out;
}

std::string Key(const std::string& record) {
  return std::string(records::RecordView(record).MakeByHorseKey().view());
}

// One read pass through the batch, as the record tables run it (numbers from the runner counters); a
// refused step ends it.
int Pass(TReadStructure& reader, TIndexBatch& batch, const std::vector<std::string>& records) {
  for (const std::string& record : records) {
    int64_t number = -1;
    // A step of kFailed drops everything batched so far and ends the pass. A step of 1 is the only
    // one that adds a line.
    const int step = batch.Lookup(IndexKind::kSE, record, number);
    if (step == result::kFailed) {
      batch.Drop();
      return step;
    }
    if (step == 1)
      batch.Add(IndexKind::kSE, record, reader.NextSERecordNumber(Key(record).substr(0, 3)));
  }
  // Nothing batched reaches the index files until Commit, and its result is the pass's result.
  return batch.Commit();
}

class IndexBatchTest : public DatabaseFixture {
 protected:
  std::unique_ptr<TReadStructure> Reader(const std::string& home, IFileSystem& fs) {
    // Each home is its own folder under the fixture's temp dir, opened as a separate database.
    auto reader = std::make_unique<TReadStructure>(dir_.Path(home), fs, log_, config_);
    EXPECT_EQ(reader->OpenAll(), 0);
    return reader;
  }
  std::string Read(const std::string& home, const std::string& relative) const {
    return ReadFileBytes(dir_.Path(home + "/Data/" + relative));
  }
};

// A delta merged whenever it outgrows the limit, one never merged until the end and insertion one by
// one answer every lookup alike and end with the same SE.IDX bytes.
TEST_F(IndexBatchTest, ThresholdMergesGiveTheSameIndexAsOneMergeAndAsInsertion) {
  const auto passes = RunnerPasses(6, 20);
  auto by_threshold = Reader("threshold", DefaultFileSystem());
  auto at_end = Reader("end", DefaultFileSystem());
  auto one_by_one = Reader("insert", DefaultFileSystem());
  TIndexBatch threshold_batch(*by_threshold), end_batch(*at_end);
  // At 30 lines the delta outgrows the limit partway through the passes. The end batch's limit of
  // 1 << 20 is never reached.
  threshold_batch.set_min_delta_lines(30);
  end_batch.set_min_delta_lines(1 << 20);
  bool merged_between = false;
  for (size_t pass = 0; pass < passes.size(); ++pass) {
    if (pass + 1 == passes.size()) {
      // A limit of 0 on the last pass forces both batches to merge, so their SE.IDX bytes can be
      // compared with the inserted index.
      threshold_batch.set_min_delta_lines(0);
      end_batch.set_min_delta_lines(0);
    }
    ASSERT_EQ(Pass(*by_threshold, threshold_batch, passes[pass]), 0);
    ASSERT_EQ(Pass(*at_end, end_batch, passes[pass]), 0);
    for (const std::string& record : passes[pass])
      ASSERT_NE(one_by_one->SetIndexSE(record), result::kFailed);
    // This proves the threshold batch really merged before the last pass rather than only at the
    // end.
    merged_between =
        merged_between || (by_threshold->delta_size(IndexKind::kSE) == 0 && pass + 1 < passes.size());
    // Every delivery seen so far, undrawn and drawn, must resolve as it does under direct
    // insertion.
    for (size_t seen = 0; seen <= pass; ++seen) {
      for (const std::string& record : passes[seen]) {
        const int64_t expected = one_by_one->FindSE(Key(record));
        ASSERT_GE(expected, 0);
        EXPECT_EQ(by_threshold->FindSE(Key(record)), expected);
        EXPECT_EQ(at_end->FindSE(Key(record)), expected);
      }
    }
  }
  EXPECT_TRUE(merged_between);
  EXPECT_EQ(at_end->delta_size(IndexKind::kSE), 0);
  const std::string index = Read("insert", "SE/SE.IDX");
  // Six passes of 20 runners make 120 runners, each with exactly one line, even though drawn
  // runners are delivered twice.
  EXPECT_EQ(index.size(), 120u * kRunnerIndexLine);
  EXPECT_EQ(Read("threshold", "SE/SE.IDX"), index);
  EXPECT_EQ(Read("end", "SE/SE.IDX"), index);
  EXPECT_EQ(Read("threshold", "SE/SEDelta.IDX"), "");
  EXPECT_EQ(Read("end", "SE/SEDelta.IDX"), "");
}

// A crash at any write of a merge, between the rename and the emptied delta included, loses no runner
// and gives none two lines; the pass run again ends as a pass that never crashed.
TEST_F(IndexBatchTest, CrashDuringTheMergeLosesNothingAndDuplicatesNothing) {
  const auto passes = RunnerPasses(2, 20);
  // The first pass only fills the delta. The crash is armed after that pass, so crash_after counts
  // from the start of the second pass, whose commit merges.
  auto run = [&](const std::string& home, IFileSystem& fs, FaultInjectingFileSystem* crash, int crash_after) {
    auto reader = Reader(home, fs);
    TIndexBatch batch(*reader);
    batch.set_min_delta_lines(1 << 20);
    EXPECT_EQ(Pass(*reader, batch, passes[0]), 0);
    batch.set_min_delta_lines(0);
    if (crash)
      crash->CrashAfter(crash_after);
    Pass(*reader, batch, passes[1]);
  };
  run("clean", DefaultFileSystem(), nullptr, 0);
  const std::string clean = Read("clean", "SE/SE.IDX");
  ASSERT_EQ(Read("clean", "SE/SEDelta.IDX"), "");
  std::map<std::string, int64_t> expected;
  {
    auto reader = Reader("clean", DefaultFileSystem());
    for (const auto& pass : passes) {
      for (const std::string& record : pass)
        expected[Key(record).substr(0, 22)] = reader->FindSE(Key(record));
    }
  }
  int stale_delta = 0;
  // crash_after grows until a run completes without crashing, so every operation of the merging
  // pass gets a crash.
  for (int crash_after = 0;; ++crash_after) {
    SCOPED_TRACE("crash after " + std::to_string(crash_after));
    const std::string home = "crash" + std::to_string(crash_after);
    FaultInjectingFileSystem fault(DefaultFileSystem());
    run(home, fault, &fault, crash_after);
    if (!fault.crashed())
      break;
    // Odd crash points also lose unsynced data, like a power cut. Even ones are plain kills.
    if (crash_after % 2)
      fault.DropUnsyncedData();
    auto reader = Reader(home, DefaultFileSystem());
    const std::string index = Read(home, "SE/SE.IDX");
    const std::string delta = Read(home, "SE/SEDelta.IDX");
    // SE.IDX already at its clean size while the delta still holds lines is the window the final
    // expectation requires at least one crash to hit.
    if (!delta.empty() && index.size() == clean.size())
      ++stale_delta;
    // Every runner once, in SE.IDX or in the delta; the first pass's all there.
    std::map<std::string, int> lines;
    for (size_t at = 0; at + kRunnerIndexLine <= index.size(); at += kRunnerIndexLine)
      ++lines[index.substr(at, 22)];
    for (const std::string& line : reader->DeltaLines(IndexKind::kSE))
      ++lines[line.substr(0, 22)];
    for (const auto& [runner, count] : lines)
      EXPECT_EQ(count, 1) << runner;
    for (const std::string& record : passes[0])
      EXPECT_EQ(reader->FindSE(Key(record)), expected[Key(record).substr(0, 22)]);
    for (const std::string& record : passes[1]) {
      const int64_t found = reader->FindSE(Key(record));
      // A runner from the second pass may be missing after a crash, but never found at the wrong
      // record.
      EXPECT_TRUE(found == -1 || found == expected[Key(record).substr(0, 22)]) << found;
    }
    TIndexBatch batch(*reader);
    batch.set_min_delta_lines(0);
    // A fresh batch rerunning the second pass must end byte for byte like the clean run, with an
    // empty delta.
    EXPECT_EQ(Pass(*reader, batch, passes[1]), 0);
    EXPECT_EQ(Read(home, "SE/SE.IDX"), clean);
    EXPECT_EQ(reader->delta_size(IndexKind::kSE), 0);
    // Stopping at the first failing crash point keeps its trace readable.
    if (::testing::Test::HasFailure())
      break;
  }
  EXPECT_GT(stale_delta, 0) << "no crash fell between the rename and the emptied delta";
}

}  // namespace
}  // namespace turfline::testing
