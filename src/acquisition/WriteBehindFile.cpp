/*
 * Writes are held in memory as runs keyed by offset that never overlap or touch, and go to the
 * underlying file when the held bytes pass a bound or on Sync. Reads lay the held runs over what
 * is on disk, so the logical size_ can run ahead of disk_size_. The first write or sync error
 * sticks in failed_ and is returned by every later write and sync.
 */
#include "acquisition/WriteBehindFile.h"

#include <algorithm>
#include <iterator>

namespace turfline {

WriteBehindFile::WriteBehindFile(std::unique_ptr<IFile> file, uint64_t size, uint64_t max_held_bytes)
    : file_(std::move(file)), disk_size_(size), size_(size), max_held_bytes_(max_held_bytes) {}

std::error_code WriteBehindFile::ReadAt(uint64_t offset, std::string& out, size_t& bytes_read) {
  // The read is clamped to the logical size; out's size is the requested length.
  bytes_read = offset < size_ ? static_cast<size_t>(std::min<uint64_t>(out.size(), size_ - offset)) : 0;
  if (bytes_read == 0)
    return {};
  const uint64_t end = offset + bytes_read;
  auto it = held_.upper_bound(offset);
  // Fast path: one held run covering the whole range answers the read without disk access.
  if (it != held_.begin()) {
    const auto& [start, bytes] = *std::prev(it);
    if (end <= start + bytes.size()) {
      out.replace(0, bytes_read, bytes, static_cast<size_t>(offset - start), bytes_read);
      return {};
    }
    // Steps back so the run that starts before offset also takes part in the merge loop below.
    --it;
  }
  size_t from_disk = 0;
  // Only the part already on disk is read; bytes past it read as zero unless a held run covers
  // them. With disk_size_ 100, reading 90 to 110 takes 10 bytes from disk and zeroes the rest.
  if (offset < disk_size_) {
    if (auto ec = file_->ReadAt(offset, std::span<char>(out.data(), bytes_read), from_disk))
      return ec;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(from_disk),
            out.begin() + static_cast<std::ptrdiff_t>(bytes_read), '\0');
  // Held runs are newer than the disk, so they are laid over it.
  for (; it != held_.end() && it->first < end; ++it) {
    const uint64_t from = std::max(offset, it->first);
    const uint64_t to = std::min(end, it->first + it->second.size());
    if (from < to) {
      out.replace(static_cast<size_t>(from - offset), static_cast<size_t>(to - from), it->second,
                  static_cast<size_t>(from - it->first), static_cast<size_t>(to - from));
    }
  }
  return {};
}

void WriteBehindFile::WillRead(uint64_t offset, uint64_t length) {
  // The hint is passed on only for the range already on disk.
  if (offset < disk_size_)
    file_->WillRead(offset, std::min(length, disk_size_ - offset));
}

std::error_code WriteBehindFile::WriteAt(uint64_t offset, std::string_view data) {
  // Once failed, every write returns that error; an empty write changes nothing.
  if (failed_ || data.empty())
    return failed_;
  const uint64_t end = offset + data.size();
  size_ = std::max(size_, end);
  // Runs that overlap or touch the write, from the one that starts at or before it.
  auto first = held_.upper_bound(offset);
  // A run ending exactly at offset counts too, so a write at 10 after a run covering 0–9 extends
  // that run instead of starting another.
  if (first != held_.begin() && std::prev(first)->first + std::prev(first)->second.size() >= offset)
    --first;
  auto last = first;
  // A run starting exactly at the write's end is merged as well.
  while (last != held_.end() && last->first <= end)
    ++last;
  if (first == last) {
    held_.emplace(offset, data);
    held_bytes_ += data.size();
  } else if (std::next(first) == last && first->first <= offset) {
    // Inside one run or extending it: the common cases, in place.
    std::string& run = first->second;
    const size_t at = static_cast<size_t>(offset - first->first);
    const size_t before = run.size();
    if (at + data.size() > run.size())
      run.resize(at + data.size());
    run.replace(at, data.size(), data);
    // held_bytes_ grows only by the part that extended the run.
    held_bytes_ += run.size() - before;
  } else {
    // Every merged run touches the write, so the joined range has no gaps left at zero: runs at
    // 0–9 and 20–29 with a write of 20 bytes at 5 join into one 30-byte run from 0.
    const uint64_t start = std::min(offset, first->first);
    const uint64_t stop = std::max(end, std::prev(last)->first + std::prev(last)->second.size());
    std::string joined(static_cast<size_t>(stop - start), '\0');
    for (auto it = first; it != last; ++it) {
      joined.replace(static_cast<size_t>(it->first - start), it->second.size(), it->second);
      held_bytes_ -= it->second.size();
    }
    joined.replace(static_cast<size_t>(offset - start), data.size(), data);
    held_bytes_ += joined.size();
    held_.erase(first, last);
    held_.emplace(start, std::move(joined));
  }
  // Passing the bound flushes all held runs.
  return held_bytes_ > max_held_bytes_ ? WriteHeld() : std::error_code{};
}

std::error_code WriteBehindFile::WriteHeld() {
  // Runs go out in offset order; after a failure the rest are skipped, and every run is cleared
  // either way.
  for (const auto& [offset, bytes] : held_) {
    if (failed_)
      break;
    failed_ = file_->WriteAt(offset, bytes);
    // disk_size_ grows with each successful write, so later reads know how far the disk holds
    // data.
    if (!failed_)
      disk_size_ = std::max<uint64_t>(disk_size_, offset + bytes.size());
  }
  held_.clear();
  held_bytes_ = 0;
  return failed_;
}

std::error_code WriteBehindFile::Sync() {
  if (auto ec = WriteHeld())
    return ec;
  return SyncWritten();
}

std::error_code WriteBehindFile::SyncWritten() {
  // Syncs only what is already on disk; held runs stay held.
  if (!failed_)
    failed_ = file_->Sync();
  return failed_;
}

}  // namespace turfline
