/*
 * Implements the relay that passes import progress to whichever sink is its target, and the
 * per-kind cache of link stacks. Get fills that cache on first use, wiring each stack's progress
 * reports and pauses through the same kind's relay.
 */
#include "workstation/Links.h"

namespace turfline {

void TImportSinkRelay::AddLog(std::string_view line) {
  // Every relay method forwards only while a target is set. With none the report is dropped and
  // Sleep returns at once, so a fetch with no import window shown runs without pauses.
  if (target_ != nullptr)
    target_->AddLog(line);
}

void TImportSinkRelay::SetStatus(int panel, std::string_view text) {
  if (target_ != nullptr)
    target_->SetStatus(panel, text);
}

void TImportSinkRelay::SetTotalCount(int64_t count) {
  if (target_ != nullptr)
    target_->SetTotalCount(count);
}

void TImportSinkRelay::SetCurrentCount(int64_t count) {
  if (target_ != nullptr)
    target_->SetCurrentCount(count);
}

void TImportSinkRelay::ProcessMessages() {
  if (target_ != nullptr)
    target_->ProcessMessages();
}

void TImportSinkRelay::SetDownloadBar(int64_t maximum, int64_t position) {
  if (target_ != nullptr)
    target_->SetDownloadBar(maximum, position);
}

void TImportSinkRelay::SetReadBar(int64_t maximum, int64_t position) {
  if (target_ != nullptr)
    target_->SetReadBar(maximum, position);
}

void TImportSinkRelay::ClearCounts() {
  if (target_ != nullptr)
    target_->ClearCounts();
}

void TImportSinkRelay::Sleep(int milliseconds) {
  if (target_ != nullptr)
    target_->Sleep(milliseconds);
}

TLinkStack* TWorkstationLinks::Get(bool local) {
  // Slot 0 holds the central stack and slot 1 the local one; relays_ uses the same indexing.
  std::unique_ptr<TLinkStack>& stack = stacks_[local ? 1 : 0];
  if (!stack) {
    TImportSinkRelay& sink = relay(local);
    // The sleep callback captures the relay by reference; relays_ lives as long as this object and
    // so outlives the stack in stacks_.
    stack =
        TLinkStack::Create(local, LinkStackServices{s_.config, s_.log, s_.dialogs, s_.fs, s_.reader, sink,
                                                    [&sink](int milliseconds) { sink.Sleep(milliseconds); }});
    // A new link starts initialised, as opening its import window did.
    if (stack)
      stack->driver().FormCreate(0);
  }
  // A failed Create leaves the slot empty, so each later Get tries again and returns null until
  // the settings name a link.
  return stack.get();
}

}  // namespace turfline
