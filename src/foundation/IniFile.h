#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A Windows-style INI document held in memory as UTF-8. Section and key names compare without regard
// to ASCII case, as Windows does; values are trimmed of surrounding blanks. Comments, blank lines and
// entries the program does not know are kept in place, so a user's own additions survive a save.
namespace turfline {

class IniFile {
 public:
  // Parses Shift-JIS (CP932) text. Never fails: lines that are neither a section, a key nor a comment
  // are kept as they are.
  static IniFile ParseCp932(std::string_view bytes);
  // Parses UTF-8 text.
  static IniFile Parse(std::string_view text);

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Replaces the value in place, or adds the key at the end of its section (the section at the end).
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Shift-JIS text with CR LF line ends.
  std::string SerializeCp932() const;
  std::string Serialize() const;

 private:
  struct Line {
    std::string key;    // empty for a comment or other kept text
    std::string value;  // the value, or the whole kept line
  };
  struct Section {
    std::string name;  // empty for lines before the first section
    std::vector<Line> lines;
  };

  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;

  std::vector<Section> sections_;
};

}  // namespace turfline
