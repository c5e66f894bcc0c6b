// Judges arbitrary history lines against an arbitrary payout record: the first 719 bytes are the record,
// the rest the lines. Judging must never crash, a judged line must stay judged, and judging a line twice
// must change nothing the second time.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Text.h"
#include "history/HistoryJudge.h"
#include "voting/VoteLog.h"

namespace {

class FixedPayouts final : public turfline::IPayoutLookup {
 public:
  explicit FixedPayouts(std::string record) : record_(std::move(record)) {}
  std::optional<std::string_view> Find(std::string_view) override { return std::string_view(record_); }

 private:
  std::string record_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace turfline;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t record_size = std::min<size_t>(bytes.size(), 719);
  FixedPayouts payouts(bytes.substr(0, record_size));
  TCombinationSet set;
  ForEachLine(std::string_view(bytes).substr(record_size), [&](std::string_view line) {
    std::vector<std::string> items = SplitCommaText(line);
    JudgeHistoryLine(items, set, payouts);
    const std::vector<std::string> once = items;
    if (JudgeHistoryLine(items, set, payouts) && once.size() == kHistoryItems && once[17] == "1")
      std::abort();
    if (items != once)
      std::abort();
  });
  return 0;
}
