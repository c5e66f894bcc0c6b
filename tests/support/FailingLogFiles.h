#pragma once

#include <string>

#include "foundation/ForwardingFileSystem.h"

// A disk that fills up for the vote logs: from the first_failing-th opening of a ".log" file for writing
// on, every one fails with ENOSPC; everything else goes through.
namespace turfline::testing {

class FailingLogFiles final : public ForwardingFileSystem {
 public:
  FailingLogFiles(IFileSystem& base, int first_failing) : ForwardingFileSystem(base), first_(first_failing) {}

  using ForwardingFileSystem::Open;
  std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<IFile>& file,
                       FileAccess access) override {
    if (mode != OpenMode::kRead && path.ends_with(".log") && ++opens_ >= first_)
      return std::make_error_code(std::errc::no_space_on_device);
    return ForwardingFileSystem::Open(path, mode, file, access);
  }

 private:
  int first_;
  int opens_ = 0;
};

}  // namespace turfline::testing
