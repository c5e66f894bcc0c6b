#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/FileSystem.h"

// WriteBehindFile: a data file whose writes are held in memory and written out in offset order, runs
// that touch joined into one write. An import pass writes a runner up to three times (card, result,
// confirmed) and appends a day's new records one by one; held back, those become one write per file,
// and a read of a record the pass wrote is answered without a system call.
//
// Nothing changes for a crash: a pass's records were never durable before its closing sync, and the
// index lines that name them are written only after it. Reads see the held writes; writes still held
// when the object goes are dropped, as a crash would drop them. Once a write to the disk failed, every
// later write and the sync answer that error: nothing lands behind a gap the failed write left.
namespace turfline {

class WriteBehindFile {
 public:
  // size: the file's size on the disk.
  WriteBehindFile(std::unique_ptr<IFile> file, uint64_t size, uint64_t max_held_bytes);
  WriteBehindFile(const WriteBehindFile&) = delete;
  WriteBehindFile& operator=(const WriteBehindFile&) = delete;

  // The size with the held writes.
  uint64_t size() const { return size_; }
  // Reads out.size() bytes at offset; bytes_read is less only at the end of the file.
  std::error_code ReadAt(uint64_t offset, std::string& out, size_t& bytes_read);
  // Passes the hint on for the bytes the disk holds (IFile::WillRead).
  void WillRead(uint64_t offset, uint64_t length);
  // Holds the write; writes everything held once more than max_held_bytes are held.
  std::error_code WriteAt(uint64_t offset, std::string_view data);
  // Writes what is held, then syncs the file.
  std::error_code Sync();
  // Sync in two halves, so that several files can wait for the disk together: writes what is held, then
  // syncs what was written (answering the first failure of either).
  std::error_code WriteHeld();
  std::error_code SyncWritten();

 private:
  std::unique_ptr<IFile> file_;
  std::error_code failed_;
  uint64_t disk_size_;
  uint64_t size_;
  uint64_t max_held_bytes_;
  uint64_t held_bytes_ = 0;
  // Offset -> bytes; the runs never overlap.
  std::map<uint64_t, std::string> held_;
};

}  // namespace turfline
