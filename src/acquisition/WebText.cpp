/*
 * Fetched text is split into lines that are kept only when they match a fixed-width all-digit
 * layout, and kept lines are decoded by fixed offsets. KeepLines is the shared filter, and the
 * decoders rely on its check rather than validating again. The address-list reader accepts only a
 * web address on the first line.
 */
#include "acquisition/WebText.h"

#include <algorithm>

#include "foundation/Text.h"

namespace turfline {
namespace {

template <class Fits>
LayoutLines KeepLines(std::string_view text, Fits&& fits) {
  LayoutLines out;
  ForEachLine(text, [&](std::string_view raw) {
    // The trimmed line is tested and kept, but a refused line is stored raw so the log shows it as
    // received; lines that are blank after trimming are neither kept nor refused.
    const std::string_view line = TrimAsciiBlanks(raw);
    if (line.empty())
      return;
    if (fits(line))
      out.lines.emplace_back(line);
    else
      out.refused.emplace_back(raw);
  });
  return out;
}

// REQUIRES: digits only.
int DigitsValue(std::string_view digits) {
  // Anything that does not parse reads as 0.
  return ParseInteger(digits).value_or(0);
}

bool IsDigitLine(std::string_view line, size_t length) {
  return line.size() == length && IsAsciiDigits(line);
}

}  // namespace

std::string JoinedLines(const std::vector<std::string>& lines) {
  // Every line, the last one included, ends in CR LF; an empty vector gives an empty string.
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

LayoutLines MeetingLinesOf(std::string_view text) {
  return KeepLines(text, [](std::string_view line) { return IsDigitLine(line, kMeetingLineLength); });
}

MeetingLine DecodeMeetingLine(std::string_view line) {
  MeetingLine out;
  // Offsets: date 0–7, course 8–9, race 10–11, start 12–15, runners 16–17, filling the 18 checked
  // digits.
  out.date = std::string(line.substr(0, 8));
  out.course = DigitsValue(line.substr(8, 2));
  out.race = DigitsValue(line.substr(10, 2));
  out.start = std::string(line.substr(12, 4));
  out.runners = DigitsValue(line.substr(16, 2));
  return out;
}

std::optional<std::string> IndexBaseAddressOf(std::string_view text) {
  // Only the first line counts; its CR and surrounding blanks are removed before the checks.
  const size_t end = text.find('\n');
  std::string_view first = text.substr(0, end);
  if (!first.empty() && first.back() == '\r')
    first.remove_suffix(1);
  first = TrimAsciiBlanks(first);
  // Fetched content may only lead to the web, as for redirects; it must never point the fetch at a
  // file of this machine.
  const bool web_scheme = StartsWithNoCase(first, "http://") || StartsWithNoCase(first, "https://");
  if (!web_scheme)
    return std::nullopt;
  // Any space, control character or DEL inside the address rejects it.
  const bool clean = std::none_of(first.begin(), first.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 127;
  });
  if (!clean)
    return std::nullopt;
  return std::string(first);
}

LayoutLines IndexLinesOf(std::string_view text) {
  return KeepLines(text, [](std::string_view line) { return IsDigitLine(line, kIndexLineLength); });
}

IndexValueLine DecodeIndexLine(std::string_view line) {
  IndexValueLine out;
  // Entry k has its horse at 3+5k and its value at 6+5k, skipping the field's first digit at 5+5k;
  // entry 17 ends at offset 92 and the percent takes 93–95, the last of the 96 digits.
  out.status = line[0];
  out.race = DigitsValue(line.substr(1, 2));
  for (size_t k = 0; k < kIndexEntries; ++k)
    out.entries[k] = {DigitsValue(line.substr(3 + 5 * k, 2)), DigitsValue(line.substr(6 + 5 * k, 2))};
  out.percent = DigitsValue(line.substr(93, 3));
  return out;
}

int IndexValueLine::ValueOfHorse(int horse, int searched) const {
  // searched is clamped to 0–18, and horse 0 never matches, so empty entries are never reported.
  const int limit = std::clamp(searched, 0, kIndexEntries);
  for (int k = 0; k < limit; ++k) {
    if (horse != 0 && entries[static_cast<size_t>(k)].horse == horse)
      return entries[static_cast<size_t>(k)].value;
  }
  return 0;
}

std::optional<IndexValueLine> FindIndexLine(const std::vector<std::string>& lines, int race) {
  for (const std::string& line : lines) {
    // Race numbers are read at offsets 1–2, which assumes lines kept by IndexLinesOf.
    if (DigitsValue(std::string_view(line).substr(1, 2)) == race)
      return DecodeIndexLine(line);
  }
  return std::nullopt;
}

bool StartsWithNoCase(std::string_view text, std::string_view lower_prefix) {
  // Only the text's letters are lowered, so lower_prefix must already be lower case.
  return text.size() >= lower_prefix.size() &&
         std::equal(lower_prefix.begin(), lower_prefix.end(), text.begin(),
                    [](char p, char c) { return p == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
}

bool IsWebPageOrEmpty(std::string_view body) {
  return body.empty() || body.front() == '<';
}

}  // namespace turfline
