#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/Clock.h"
#include "foundation/FileSystem.h"
#include "foundation/General.h"

// The stand-in of the shell's delete-to-recycle-bin: moves a file or folder into the user's XDG trash
// (<trash>/files/<name> with <trash>/info/<name>.trashinfo), so desktop file managers can restore it.
// A name already in the trash gets ".2", ".3", … appended. An item on another file system goes to the
// trash of that file system, $topdir/.Trash-$uid (made with mode 0700), with its path recorded relative
// to $topdir; when that trash cannot be used either, the item is deleted for good.
namespace turfline {

class Trash final : public ITrash {
 public:
  // The top folder (mount point) of the file system holding an absolute, symlink-free path.
  using TopFolderFinder = std::function<std::string(const std::string& path)>;

  // trash_folder: DefaultTrashFolder() for the user's own trash.
  Trash(IFileSystem& fs, const IClock& clock, std::string trash_folder,
        TopFolderFinder top_folder_of = MountPointOf);

  // $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
  static std::string DefaultTrashFolder();
  static std::string MountPointOf(const std::string& path);

  // The item is gone from path when this answers no error: in a trash, or deleted. An error (missing
  // item, a failed move within one file system) leaves it where it is.
  std::error_code MoveToTrash(const std::string& path) override;

 private:
  // Moves source into trash, recording path_value as its original location.
  std::error_code MoveInto(const std::string& trash, const std::string& source, std::string_view path_value);
  std::error_code MoveToTopTrash(const std::string& source);

  IFileSystem& fs_;
  const IClock& clock_;
  std::string folder_;
  TopFolderFinder top_folder_of_;
};

}  // namespace turfline
