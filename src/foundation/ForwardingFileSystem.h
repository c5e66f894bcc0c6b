#pragma once

#include "foundation/FileSystem.h"

// Forwards every call to another file system; a wrapper overrides only what it changes (a test that
// fails one file's reads, a guard that refuses writes outside a folder).
namespace turfline {

class ForwardingFileSystem : public IFileSystem {
 public:
  explicit ForwardingFileSystem(IFileSystem& base) : base_(base) {}

  using IFileSystem::Open;
  std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<IFile>& file,
                       FileAccess access) override {
    return base_.Open(path, mode, file, access);
  }
  bool Exists(const std::string& path) override { return base_.Exists(path); }
  bool IsDirectory(const std::string& path) override { return base_.IsDirectory(path); }
  std::error_code FileSize(const std::string& path, uint64_t& size) override {
    return base_.FileSize(path, size);
  }
  std::error_code Rename(const std::string& from, const std::string& to) override {
    return base_.Rename(from, to);
  }
  std::error_code Remove(const std::string& path) override { return base_.Remove(path); }
  std::error_code RemoveTree(const std::string& path) override { return base_.RemoveTree(path); }
  std::error_code CreateDirectories(const std::string& path) override {
    return base_.CreateDirectories(path);
  }
  std::error_code List(const std::string& folder, std::vector<DirectoryEntry>& entries) override {
    return base_.List(folder, entries);
  }
  std::error_code SyncDirectory(const std::string& folder) override { return base_.SyncDirectory(folder); }

 protected:
  IFileSystem& base() { return base_; }

 private:
  IFileSystem& base_;
};

}  // namespace turfline
