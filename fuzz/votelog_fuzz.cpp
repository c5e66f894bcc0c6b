// Feeds arbitrary bytes to the vote-log, ledger and journal readers: comma text must split back into the
// items it was joined from, and a ledger or a journal that parses must serialize and parse to the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Text.h"
#include "platform/SandboxBetting.h"
#include "voting/VoteJournal.h"
#include "voting/VoteLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace turfline;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ForEachLine(bytes, [](std::string_view line) {
    const std::vector<std::string> items = SplitCommaText(line);
    if (items.empty() || SplitCommaText(JoinCommaText(items)) != items)
      std::abort();
  });
  TSandboxBetting::Ledger ledger;
  if (ParseSandboxLedger(bytes, ledger)) {
    const std::string text = SerializeSandboxLedger(ledger);
    TSandboxBetting::Ledger again;
    if (!ParseSandboxLedger(text, again) || SerializeSandboxLedger(again) != text)
      std::abort();
  }
  PendingBlock block;
  if (ParsePendingText(bytes, block)) {
    const std::string text = PendingText(block);
    PendingBlock again;
    if (!ParsePendingText(text, again) || PendingText(again) != text)
      std::abort();
  }
  return 0;
}
