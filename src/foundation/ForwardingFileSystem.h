#pragma once

#include "foundation/FileSystem.h"

// Forwards every call to another file system. A wrapper overrides what it changes (a test that fails
// one file's reads) or watches paths through the two hooks (a fuzz guard that stops at the first step
// outside a folder): BeforeRead sees every path that is read or looked at, BeforeChange every path that
// is created, written, renamed or removed. ReadRange is left to IFileSystem's, which opens through Open,
// so a wrapper's Open sees those reads too.
namespace turfline {

class ForwardingFileSystem : public IFileSystem {
 public:
  explicit ForwardingFileSystem(IFileSystem& base) : base_(base) {}

  using IFileSystem::Open;
  std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<IFile>& file,
                       FileAccess access) override {
    mode == OpenMode::kRead ? BeforeRead(path) : BeforeChange(path);
    return base_.Open(path, mode, file, access);
  }
  bool Exists(const std::string& path) override {
    BeforeRead(path);
    return base_.Exists(path);
  }
  bool IsDirectory(const std::string& path) override {
    BeforeRead(path);
    return base_.IsDirectory(path);
  }
  std::error_code FileSize(const std::string& path, uint64_t& size) override {
    BeforeRead(path);
    return base_.FileSize(path, size);
  }
  std::error_code FileVersion(const std::string& path, std::string& version) override {
    BeforeRead(path);
    return base_.FileVersion(path, version);
  }
  std::error_code Rename(const std::string& from, const std::string& to) override {
    BeforeChange(from);
    BeforeChange(to);
    return base_.Rename(from, to);
  }
  std::error_code Link(const std::string& existing, const std::string& new_path) override {
    BeforeRead(existing);
    BeforeChange(new_path);
    return base_.Link(existing, new_path);
  }
  std::error_code Remove(const std::string& path) override {
    BeforeChange(path);
    return base_.Remove(path);
  }
  std::error_code RemoveTree(const std::string& path) override {
    BeforeChange(path);
    return base_.RemoveTree(path);
  }
  std::error_code CreateDirectories(const std::string& path) override {
    BeforeChange(path);
    return base_.CreateDirectories(path);
  }
  std::error_code List(const std::string& folder, std::vector<DirectoryEntry>& entries) override {
    BeforeRead(folder);
    return base_.List(folder, entries);
  }
  std::error_code SyncDirectory(const std::string& folder) override {
    BeforeChange(folder);
    return base_.SyncDirectory(folder);
  }

 protected:
  IFileSystem& base() { return base_; }
  virtual void BeforeRead(const std::string& /*path*/) {}
  virtual void BeforeChange(const std::string& /*path*/) {}

 private:
  IFileSystem& base_;
};

}  // namespace turfline
