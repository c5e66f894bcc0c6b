/*
 * Parses INI text into an ordered list of sections, each an ordered list of lines, keeps every
 * line it does not understand verbatim, and writes the same order back with CR LF ends. After
 * Parse, sections_ starts with an unnamed section holding the lines before the first header; Get
 * and Set reach named sections only, through FindSection and the ASCII case-blind SameName. The
 * Cp932 forms convert the encoding at the edges, so the model itself stays UTF-8.
 */
#include "foundation/IniFile.h"

#include "foundation/ShiftJis.h"
#include "foundation/Text.h"

namespace turfline {
namespace {

// Only ASCII letters are folded; every other byte, multibyte UTF-8 included, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z')
      x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z')
      y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y)
      return false;
  }
  return true;
}

}  // namespace

IniFile IniFile::ParseCp932(std::string_view bytes) {
  return Parse(Cp932ToUtf8(bytes));
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  // The unnamed section comes first so lines before any header have a place to go.
  ini.sections_.push_back(Section{});
  // A lone CR ends a line too, as for Windows; otherwise it would hide inside a key and a save would
  // change what the next load reads.
  std::string lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == '\r' && (i + 1 == lines.size() || lines[i + 1] != '\n'))
      lines[i] = '\n';
  }
  ForEachLine(lines, [&ini](std::string_view raw) {
    std::string_view line = TrimAsciiBlanks(raw);
    // A header needs '[' first and a ']' somewhere; the name is the trimmed text up to the first
    // ']', and anything after it is dropped.
    if (line.size() >= 2 && line.front() == '[' && line.find(']') != std::string_view::npos) {
      ini.sections_.push_back(Section{std::string(TrimAsciiBlanks(line.substr(1, line.find(']') - 1))), {}});
      return;
    }
    size_t eq = line.find('=');
    // Blank lines, ';' comments, lines without '=' and lines starting with '=' are kept raw and
    // untrimmed under an empty key.
    if (line.empty() || line.front() == ';' || eq == std::string_view::npos || eq == 0) {
      ini.sections_.back().lines.push_back(Line{"", std::string(raw)});
      return;
    }
    // Key and value are trimmed, so "a = b" is written back as "a=b".
    ini.sections_.back().lines.push_back(Line{std::string(TrimAsciiBlanks(line.substr(0, eq))),
                                              std::string(TrimAsciiBlanks(line.substr(eq + 1)))});
  });
  return ini;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
  for (Section& section : sections_) {
    // The unnamed leading section never matches, and with repeated headers the first one is used.
    if (!section.name.empty() && SameName(section.name, name))
      return &section;
  }
  return nullptr;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  // The non-const search changes nothing, so casting away const only reuses it.
  return const_cast<IniFile*>(this)->FindSection(name);
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  if (found == nullptr)
    return std::nullopt;
  for (const Line& line : found->lines) {
    // If a section repeats a key, the first one wins.
    if (!line.key.empty() && SameName(line.key, key))
      return line.value;
  }
  return std::nullopt;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  Section* found = FindSection(section);
  if (found == nullptr) {
    // An IniFile not built by Parse may have no sections; the unnamed one is added first so the
    // new section never sits at index 0.
    if (sections_.empty())
      sections_.push_back(Section{});
    sections_.push_back(Section{std::string(section), {}});
    found = &sections_.back();
  }
  for (Line& line : found->lines) {
    if (!line.key.empty() && SameName(line.key, key)) {
      line.value = value;
      return;
    }
  }
  // New keys go after the section's last key, before trailing blank lines.
  auto insert_at = found->lines.end();
  // Walks back over trailing lines with no key and blank text, and a comment stops the walk: lines
  // "k=1", ";c", "", "" put the new key after ";c".
  while (insert_at != found->lines.begin() && std::prev(insert_at)->key.empty() &&
         TrimAsciiBlanks(std::prev(insert_at)->value).empty()) {
    --insert_at;
  }
  found->lines.insert(insert_at, Line{std::string(key), std::string(value)});
}

std::string IniFile::Serialize() const {
  std::string out;
  for (const Section& section : sections_) {
    if (!section.name.empty())
      out += "[" + section.name + "]\r\n";
    for (const Line& line : section.lines) {
      out += line.key.empty() ? line.value : line.key + "=" + line.value;
      out += "\r\n";
    }
  }
  return out;
}

std::string IniFile::SerializeCp932() const {
  return Utf8ToCp932(Serialize());
}

}  // namespace turfline
