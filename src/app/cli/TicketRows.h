#pragma once

#include <optional>
#include <string>

#include "betting/TohyoKaime.h"

// The rows that tickets and vote take on the command line.
namespace turfline::cli {

// "TYPE:N-N-N:YEN" → a ticked row; nullopt when the text is not one.
std::optional<TicketRow> ParseTicketRow(const std::string& text);

}  // namespace turfline::cli
