/*
 * Wraps another file system to inject failures and simulated crashes for tests. Every mutating
 * call and every sync first asks Check, which counts operations and applies the per-kind
 * fail-on-nth rules and the crash threshold. Alongside, synced_size_ records for each touched path
 * its size at the last sync, or before the first write since then. DropUnsyncedData uses that
 * record to cut each file back to that size, as a crash would. Reads pass straight through.
 */
#include "foundation/FaultInjectingFileSystem.h"

namespace turfline {
namespace {

class FaultInjectingFile final : public IFile {
 public:
  FaultInjectingFile(FaultInjectingFileSystem& fs, std::string path, std::unique_ptr<IFile> base)
      : fs_(fs), path_(std::move(path)), base_(std::move(base)) {}

  std::error_code ReadAt(uint64_t offset, std::span<char> out, size_t& bytes_read) override {
    return base_->ReadAt(offset, out, bytes_read);
  }
  std::error_code WriteAt(uint64_t offset, std::string_view data) override {
    if (auto ec = BeforeWrite())
      return ec;
    return base_->WriteAt(offset, data);
  }
  std::error_code Append(std::string_view data) override {
    if (auto ec = BeforeWrite())
      return ec;
    return base_->Append(data);
  }
  std::error_code Truncate(uint64_t size) override {
    if (auto ec = BeforeWrite())
      return ec;
    return base_->Truncate(size);
  }
  std::error_code Size(uint64_t& size) override { return base_->Size(size); }
  std::error_code MapForReading(std::string_view& bytes) override { return base_->MapForReading(bytes); }
  void WillRead(uint64_t offset, uint64_t length) override { base_->WillRead(offset, length); }
  std::error_code Sync() override {
    if (auto ec = fs_.Check(FaultInjectingFileSystem::Op::kSync))
      return ec;
    if (auto ec = base_->Sync())
      return ec;
    fs_.NoteSynced(path_, *base_);
    return {};
  }

 private:
  // The size is recorded only after Check passes, so a refused write leaves the record as it was.
  std::error_code BeforeWrite() {
    if (auto ec = fs_.Check(FaultInjectingFileSystem::Op::kWrite))
      return ec;
    fs_.NoteBeforeWrite(path_, *base_);
    return {};
  }

  FaultInjectingFileSystem& fs_;
  std::string path_;
  std::unique_ptr<IFile> base_;
};

}  // namespace

void FaultInjectingFileSystem::FailNth(Op op, int n, int error, bool sticky) {
  // Replaces any earlier rule for the same kind, and n counts calls of that kind from now. With n
  // 3 the first two pass and the third fails; later calls fail too only when sticky. An n of 0
  // never fires.
  rules_[op] = Rule{n, error, sticky, false};
}

void FaultInjectingFileSystem::CrashAfter(int mutating_operations) {
  crash_after_ = mutating_operations;
  mutating_operations_ = 0;
}

void FaultInjectingFileSystem::Reset() {
  rules_.clear();
  crash_after_ = -1;
  mutating_operations_ = 0;
}

std::error_code FaultInjectingFileSystem::Check(Op op) {
  ++mutating_operations_;
  // Once crash_after_ mutating operations have passed, every later call fails with EIO, whatever
  // the rules say.
  if (crash_after_ >= 0 && mutating_operations_ > crash_after_)
    return std::error_code(EIO, std::generic_category());
  auto it = rules_.find(op);
  if (it == rules_.end())
    return {};
  Rule& rule = it->second;
  if (rule.firing)
    return std::error_code(rule.error, std::generic_category());
  if (rule.countdown > 0 && --rule.countdown == 0) {
    rule.firing = rule.sticky;
    return std::error_code(rule.error, std::generic_category());
  }
  return {};
}

void FaultInjectingFileSystem::NoteBeforeWrite(const std::string& path, IFile& file) {
  // Only the first write since the last sync records a size, so the recorded size is the last
  // durable one.
  if (synced_size_.count(path) != 0)
    return;
  uint64_t size = 0;
  file.Size(size);
  synced_size_[path] = size;
}

void FaultInjectingFileSystem::NoteSynced(const std::string& path, IFile& file) {
  uint64_t size = 0;
  file.Size(size);
  synced_size_[path] = size;
}

void FaultInjectingFileSystem::DropUnsyncedData() {
  for (const auto& [path, size] : synced_size_) {
    uint64_t current = 0;
    // Files whose size cannot be read or that have not grown are left alone; only growth past the
    // recorded size is cut.
    if (base().FileSize(path, current) || current <= size)
      continue;
    std::unique_ptr<IFile> file;
    if (!base().Open(path, OpenMode::kReadWrite, file))
      file->Truncate(size);
  }
  synced_size_.clear();
}

std::error_code FaultInjectingFileSystem::Open(const std::string& path, OpenMode mode,
                                               std::unique_ptr<IFile>& file, FileAccess access) {
  // Opening that truncates or creates a file counts as a write, and such a file is recorded at
  // size 0, so dropping unsynced data empties it.
  const bool creates = mode != OpenMode::kRead && !base().Exists(path);
  if (mode == OpenMode::kTruncate || creates) {
    if (auto ec = Check(Op::kWrite))
      return ec;
  }
  std::unique_ptr<IFile> base_file;
  if (auto ec = base().Open(path, mode, base_file, access))
    return ec;
  if (mode == OpenMode::kTruncate || creates)
    synced_size_[path] = 0;
  file = std::make_unique<FaultInjectingFile>(*this, path, std::move(base_file));
  return {};
}

std::error_code FaultInjectingFileSystem::Link(const std::string& existing, const std::string& new_path) {
  if (auto ec = Check(Op::kWrite))
    return ec;
  if (auto ec = base().Link(existing, new_path))
    return ec;
  if (auto it = synced_size_.find(existing); it != synced_size_.end())
    synced_size_[new_path] = it->second;
  return {};
}

std::error_code FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to) {
  if (auto ec = Check(Op::kRename))
    return ec;
  if (auto ec = base().Rename(from, to))
    return ec;
  auto it = synced_size_.find(from);
  // The record follows the renamed file; an untracked source leaves the destination untracked too,
  // since its old contents are gone.
  if (it != synced_size_.end()) {
    synced_size_[to] = it->second;
    synced_size_.erase(it);
  } else {
    synced_size_.erase(to);
  }
  return {};
}

std::error_code FaultInjectingFileSystem::Remove(const std::string& path) {
  if (auto ec = Check(Op::kRemove))
    return ec;
  synced_size_.erase(path);
  return base().Remove(path);
}

std::error_code FaultInjectingFileSystem::RemoveTree(const std::string& path) {
  if (auto ec = Check(Op::kRemove))
    return ec;
  return base().RemoveTree(path);
}

std::error_code FaultInjectingFileSystem::CreateDirectories(const std::string& path) {
  // An existing folder is not a mutating operation and does not advance the counters.
  if (base().IsDirectory(path))
    return {};
  if (auto ec = Check(Op::kWrite))
    return ec;
  return base().CreateDirectories(path);
}

std::error_code FaultInjectingFileSystem::SyncDirectory(const std::string& folder) {
  if (auto ec = Check(Op::kSync))
    return ec;
  return base().SyncDirectory(folder);
}

}  // namespace turfline
