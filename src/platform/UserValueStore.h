#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/FileSystem.h"
#include "foundation/UserStore.h"

// The stand-in of the registry key HKEY_CURRENT_USER\Software\Turfline: named text values in the
// per-user file <folder>/registry.ini (section [Turfline], UTF-8). The folder is kept at mode 0700 and
// the file at 0600; every write replaces the file atomically. Value names compare without regard to
// ASCII case, as registry value names do.
namespace turfline {

class UserValueStore final : public IUserValueStore {
 public:
  // folder: where registry.ini lives; DefaultUserConfigFolder() for the user's own store.
  explicit UserValueStore(std::string folder, IFileSystem& fs = DefaultFileSystem());

  // $XDG_CONFIG_HOME/turfline, or ~/.config/turfline.
  static std::string DefaultUserConfigFolder();

  std::optional<std::string> Read(std::string_view name) override;
  // False when the file cannot be written, or when name or value cannot be stored exactly (line
  // breaks, NUL, blanks around them; a name with "=" or starting with "[" or ";").
  bool Write(std::string_view name, std::string_view value) override;

  std::string FilePath() const;

 private:
  std::string folder_;
  IFileSystem& fs_;
};

}  // namespace turfline
