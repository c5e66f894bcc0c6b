#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "database/RecordFormats.h"
#include "foundation/FileSystem.h"

// IndexDelta: lines an index file has not taken in yet, kept in a small file beside it (the index's
// line format, unsorted, appended and synced), so that an import adding a few keys scattered through a
// large index does not rewrite it. The lines are merged into the index now and then, after which the
// file is emptied.
//
// In memory the lines are one block in key order, one line per entry. An entry is named by some parts of
// its line (a runner without its horse number, say); a later line of an entry replaces an earlier one.
namespace turfline {

class IndexDelta {
 public:
  // key_parts: the parts of a line that name its entry, in order.
  IndexDelta(size_t line_length, std::vector<records::Field> key_parts);

  // Loads the file's whole lines (none when it is missing). Lines valid() refuses are skipped (a damaged
  // or torn one), and so are the leading lines in_index() finds: a line is appended only for a key the
  // index lacks, and the file is emptied after a merge, so only a merge that ended before the emptying
  // leaves lines the index has, and they come first.
  std::error_code Load(IFileSystem& fs, const std::string& path,
                       const std::function<bool(std::string_view line)>& valid,
                       const std::function<bool(std::string_view line)>& in_index);
  // Forgets the loaded lines (the index was closed).
  void Forget();
  // The line of the first entry whose key starts with key_prefix (the key parts' bytes run together).
  std::optional<std::string_view> Find(std::string_view key_prefix) const;
  // The key of a line: its key parts run together.
  std::string KeyOf(std::string_view line) const;
  // Appends whole lines to the file and syncs it, then takes them in. A torn line left at the file's end
  // is cut off first. With unsynced, the file is handed back written but not synced, for the caller to
  // sync together with others.
  std::error_code Append(IFileSystem& fs, const std::string& path, std::string_view lines,
                         std::unique_ptr<IFile>* unsynced = nullptr);
  // Empties the file and the loaded lines.
  std::error_code Clear(IFileSystem& fs, const std::string& path);
  // The loaded lines in line order (the order of the index file).
  std::vector<std::string> SortedLines() const;
  int64_t size() const { return static_cast<int64_t>(entries_.size() / line_length_); }

 private:
  // Orders two lines by their keys.
  bool KeyLess(std::string_view a, std::string_view b) const;
  // Adds lines (whole, in file order) to the entries.
  void TakeIn(std::string_view lines);

  size_t line_length_;
  std::vector<records::Field> key_parts_;
  std::string entries_;      // one line per entry, in key order
  uint64_t file_bytes_ = 0;  // whole lines in the file; appends go after them
};

}  // namespace turfline
