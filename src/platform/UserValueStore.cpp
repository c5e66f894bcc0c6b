/*
 * Keeps named text values in one INI section of registry.ini inside a per-user folder. Read
 * reparses the whole file on every call and returns nothing when the file cannot be read or lacks
 * the name. Write checks that the pair would read back unchanged, makes the folder private, loads
 * and parses the current file, sets the value, and rewrites the whole file atomically with
 * owner-only access.
 */
#include "platform/UserValueStore.h"

#include <cerrno>

#include "foundation/FileSystem.h"
#include "foundation/IniFile.h"
#include "foundation/Text.h"
#include "platform/UserFiles.h"

namespace turfline {
namespace {

constexpr std::string_view kSection = "Turfline";

bool HoldsLineBreakOrNul(std::string_view text) {
  // The explicit length of 3 keeps the NUL in the set; a plain literal would end at it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool HasBlankAround(std::string_view text) {
  return TrimAsciiBlanks(text).size() != text.size();
}

// The INI form trims blanks and treats "=", "[" and ";" specially: refuse what would not read back.
bool Storable(std::string_view name, std::string_view value) {
  // Examples: the name " speed" and the value "a\nb" are refused. The name "a=b" is refused, while
  // the value "a=b" is accepted because only names are split at "=".
  return !name.empty() && !HoldsLineBreakOrNul(name) && !HasBlankAround(name) &&
         name.find('=') == std::string_view::npos && name.front() != '[' && name.front() != ';' &&
         !HoldsLineBreakOrNul(value) && !HasBlankAround(value);
}

}  // namespace

UserValueStore::UserValueStore(std::string folder, IFileSystem& fs) : folder_(std::move(folder)), fs_(fs) {}

std::string UserValueStore::DefaultUserConfigFolder() {
  return JoinPath(XdgBaseFolder("XDG_CONFIG_HOME", ".config"), "turfline");
}

std::string UserValueStore::FilePath() const {
  return JoinPath(folder_, "registry.ini");
}

std::optional<std::string> UserValueStore::Read(std::string_view name) {
  std::string contents;
  // ReadWholeFile reports failure as a non-empty error code, so any read error, including a
  // missing file, reads as absent.
  if (ReadWholeFile(fs_, FilePath(), contents))
    return std::nullopt;
  return IniFile::Parse(contents).Get(kSection, name);
}

bool UserValueStore::Write(std::string_view name, std::string_view value) {
  if (!Storable(name, value) || EnsurePrivateFolder(folder_))
    return false;
  std::string contents;
  // A missing file counts as empty, so the first write starts a fresh INI; any other error stops
  // the write.
  if (std::error_code ec = ReadWholeFile(fs_, FilePath(), contents);
      ec && ec != std::errc::no_such_file_or_directory) {
    return false;  // never replace values that could not be read
  }
  IniFile ini = IniFile::Parse(contents);
  ini.Set(kSection, name, value);
  // WriteFileAtomically returns an error code, and a non-empty one becomes false.
  return !WriteFileAtomically(fs_, FilePath(), ini.Serialize(), FileAccess::kOwnerOnly);
}

}  // namespace turfline
