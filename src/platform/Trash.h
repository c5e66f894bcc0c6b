#pragma once

#include <string>
#include <system_error>

#include "foundation/Clock.h"
#include "foundation/FileSystem.h"
#include "foundation/General.h"

// The stand-in of the shell's delete-to-recycle-bin: moves a file or folder into the user's XDG trash
// (<trash>/files/<name> with <trash>/info/<name>.trashinfo), so desktop file managers can restore it.
// A name already in the trash gets ".2", ".3", … appended.
namespace turfline {

class Trash final : public ITrash {
 public:
  // trash_folder: DefaultTrashFolder() for the user's own trash.
  Trash(IFileSystem& fs, const IClock& clock, std::string trash_folder);

  // $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
  static std::string DefaultTrashFolder();

  // Leaves path where it is and answers the error when it cannot be moved (for example when it lies on
  // another file system than the trash).
  std::error_code MoveToTrash(const std::string& path) override;

 private:
  IFileSystem& fs_;
  const IClock& clock_;
  std::string folder_;
};

}  // namespace turfline
