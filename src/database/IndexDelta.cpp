/*
 * Mirrors an append-only file of fixed-length lines as one in-memory block, sorted by key, holding
 * one line per entry. Load and Append write their lines to the file and pass them to TakeIn, which
 * sorts them, keeps the last line of each key and merges them into entries_. Find and the key
 * helpers compare lines part by part, reading only the key_parts_ slices. file_bytes_ is shared
 * between Load and Append: it marks where the next append starts in the file.
 */
#include "database/IndexDelta.h"

#include <algorithm>
#include <memory>

namespace turfline {

IndexDelta::IndexDelta(size_t line_length, std::vector<records::Field> key_parts)
    : line_length_(line_length), key_parts_(std::move(key_parts)) {}

std::string IndexDelta::KeyOf(std::string_view line) const {
  std::string key;
  for (const records::Field& part : key_parts_)
    key += line.substr(static_cast<size_t>(part.offset), static_cast<size_t>(part.length));
  return key;
}

// Compares the key parts in order and stops at the first part that differs. Equal keys give false
// both ways, so the sorts and binary searches treat them as the same entry.
bool IndexDelta::KeyLess(std::string_view a, std::string_view b) const {
  for (const records::Field& part : key_parts_) {
    const size_t offset = static_cast<size_t>(part.offset);
    const size_t length = static_cast<size_t>(part.length);
    if (int order = a.substr(offset, length).compare(b.substr(offset, length)))
      return order < 0;
  }
  return false;
}

std::error_code IndexDelta::Load(IFileSystem& fs, const std::string& path,
                                 const std::function<bool(std::string_view line)>& valid,
                                 const std::function<bool(std::string_view line)>& in_index) {
  Forget();
  std::string bytes;
  if (auto ec = ReadWholeFile(fs, path, bytes))
    return ec == std::errc::no_such_file_or_directory ? std::error_code{} : ec;
  // Example: with line_length 10 and a 25-byte file, file_bytes_ becomes 20 and the last 5 bytes
  // are dropped. Skipped invalid lines still count here, so appends go after them.
  file_bytes_ = bytes.size() - bytes.size() % line_length_;  // a torn last line is left out
  std::string kept;
  bool in_stale_prefix = true;
  for (size_t at = 0; at < file_bytes_; at += line_length_) {
    const std::string_view line = std::string_view(bytes).substr(at, line_length_);
    if (!valid(line))
      continue;
    // Once any valid line is missing from the index, every later line is kept, even one the index
    // has.
    in_stale_prefix = in_stale_prefix && in_index(line);
    if (!in_stale_prefix)
      kept += line;
  }
  TakeIn(kept);
  return {};
}

void IndexDelta::Forget() {
  entries_.clear();
  file_bytes_ = 0;
}

void IndexDelta::TakeIn(std::string_view lines) {
  // In key order, a later line of an entry after an earlier one.
  std::vector<std::string_view> added;
  for (size_t at = 0; at + line_length_ <= lines.size(); at += line_length_)
    added.push_back(lines.substr(at, line_length_));
  // A stable sort keeps lines with equal keys in file order, so the last of each run is the newest
  // line.
  std::stable_sort(added.begin(), added.end(),
                   [this](std::string_view a, std::string_view b) { return KeyLess(a, b); });
  std::vector<std::string_view> inserted;
  for (size_t i = 0; i < added.size(); ++i) {
    if (i + 1 < added.size() && !KeyLess(added[i], added[i + 1]))
      continue;  // a later line of the same entry follows
    // An entry already held takes its new line in place: its key, and so the order, stays.
    size_t low = 0, high = static_cast<size_t>(size());
    // Lower-bound search over entry numbers; low ends at the first held entry whose key is not
    // below the added line's key.
    while (low < high) {
      const size_t mid = (low + high) / 2;
      if (KeyLess(std::string_view(entries_).substr(mid * line_length_, line_length_), added[i]))
        low = mid + 1;
      else
        high = mid;
    }
    const std::string_view at = std::string_view(entries_).substr(low * line_length_, line_length_);
    if (low < static_cast<size_t>(size()) && !KeyLess(added[i], at))
      entries_.replace(low * line_length_, line_length_, added[i]);
    else
      inserted.push_back(added[i]);
  }
  if (inserted.empty())
    return;
  // The inserted lines are already in key order, and none has a key that is held, so one pass
  // merges them. Here old counts bytes, not entries.
  std::string merged;
  merged.reserve(entries_.size() + inserted.size() * line_length_);
  size_t old = 0;
  for (std::string_view line : inserted) {
    while (old < entries_.size() && KeyLess(std::string_view(entries_).substr(old, line_length_), line)) {
      merged.append(entries_, old, line_length_);
      old += line_length_;
    }
    merged += line;
  }
  merged.append(entries_, old, std::string::npos);
  entries_ = std::move(merged);
}

std::optional<std::string_view> IndexDelta::Find(std::string_view key_prefix) const {
  // Returns the order of the line's key against key_prefix, comparing only as many bytes as the
  // prefix has. A prefix that ends partway through a key part compares just that part's leading
  // bytes.
  const auto compare = [&](std::string_view line) {
    size_t matched = 0;
    for (const records::Field& part : key_parts_) {
      if (matched == key_prefix.size())
        break;
      const size_t length = std::min(static_cast<size_t>(part.length), key_prefix.size() - matched);
      if (int order = line.substr(static_cast<size_t>(part.offset), length)
                          .compare(key_prefix.substr(matched, length)))
        return order;
      matched += length;
    }
    return 0;
  };
  size_t low = 0, high = static_cast<size_t>(size());
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (compare(std::string_view(entries_).substr(mid * line_length_, line_length_)) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  if (low == static_cast<size_t>(size()))
    return std::nullopt;
  const std::string_view line = std::string_view(entries_).substr(low * line_length_, line_length_);
  if (compare(line) != 0)
    return std::nullopt;
  return line;
}

std::error_code IndexDelta::Append(IFileSystem& fs, const std::string& path, std::string_view lines,
                                   std::unique_ptr<IFile>* unsynced) {
  std::unique_ptr<IFile> file;
  std::error_code ec = fs.Open(path, OpenMode::kReadWrite, file);
  // Cutting the file back to file_bytes_ drops a torn tail before the new lines are written.
  if (!ec)
    ec = file->Truncate(file_bytes_);
  if (!ec)
    ec = file->WriteAt(file_bytes_, lines);
  if (!ec && unsynced == nullptr)
    ec = file->Sync();
  if (ec)
    return ec;
  if (unsynced != nullptr)
    *unsynced = std::move(file);
  // file_bytes_ and the entries change only after every write step has succeeded.
  file_bytes_ += lines.size();
  TakeIn(lines);
  return {};
}

std::error_code IndexDelta::Clear(IFileSystem& fs, const std::string& path) {
  // A missing file needs no write; only the loaded lines are forgotten.
  if (fs.Exists(path)) {
    if (auto ec = WriteFileAtomically(fs, path, ""))
      return ec;
  }
  Forget();
  return {};
}

std::vector<std::string> IndexDelta::SortedLines() const {
  std::vector<std::string> lines;
  for (size_t at = 0; at < entries_.size(); at += line_length_)
    lines.emplace_back(entries_, at, line_length_);
  // Sorts on the whole line bytes, not on the key parts, so this order can differ from entries_.
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace turfline
