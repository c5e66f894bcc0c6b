// Feeds arbitrary bytes to the vote-log and ledger readers: comma text must split back into the items it
// was joined from, and a ledger that parses must serialize and parse to the same accounts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Text.h"
#include "platform/SandboxBetting.h"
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
  return 0;
}
