#pragma once

#include <map>
#include <string>

#include "foundation/ForwardingFileSystem.h"

// Forwards to another file system and fails chosen operations, so tests can show that a failed or
// interrupted write never loses what the user owns.
//
// A simulated crash (CrashAfter) lets the first n mutating operations through and fails every later
// one with EIO, as if the process had died at that point: nothing after it reaches the disk.
// DropUnsyncedData then cuts every file back to what its last Sync made durable (appends only; an
// overwrite in place is not undone).
namespace turfline {

class FaultInjectingFileSystem final : public ForwardingFileSystem {
 public:
  enum class Op { kWrite, kSync, kRename, kRemove };

  explicit FaultInjectingFileSystem(IFileSystem& base) : ForwardingFileSystem(base) {}

  // The nth operation of kind op from now on (1-based) fails with error; with sticky, every later one too.
  void FailNth(Op op, int n, int error = EIO, bool sticky = false);
  void CrashAfter(int mutating_operations);
  void Reset();
  // Mutating operations seen so far (to size a loop of crash points).
  int mutating_operations() const { return mutating_operations_; }
  bool crashed() const { return crash_after_ >= 0 && mutating_operations_ > crash_after_; }
  void DropUnsyncedData();

  using ForwardingFileSystem::Open;
  std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<IFile>& file,
                       FileAccess access) override;
  std::error_code Rename(const std::string& from, const std::string& to) override;
  // A write: the new name shares the file's data, synced or not.
  std::error_code Link(const std::string& existing, const std::string& new_path) override;
  std::error_code Remove(const std::string& path) override;
  std::error_code RemoveTree(const std::string& path) override;
  std::error_code CreateDirectories(const std::string& path) override;
  std::error_code SyncDirectory(const std::string& folder) override;

  // Used by the files this wrapper hands out.
  std::error_code Check(Op op);
  void NoteBeforeWrite(const std::string& path, IFile& file);
  void NoteSynced(const std::string& path, IFile& file);

 private:
  struct Rule {
    int countdown = 0;  // 0 = no rule
    int error = EIO;
    bool sticky = false;
    bool firing = false;
  };

  std::map<Op, Rule> rules_;
  int crash_after_ = -1;
  int mutating_operations_ = 0;
  std::map<std::string, uint64_t> synced_size_;
};

}  // namespace turfline
