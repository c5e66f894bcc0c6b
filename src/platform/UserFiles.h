#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "foundation/FileSystem.h"

// Per-user folders and files only their owner may read. Folder modes, exclusive creation and the
// ownership checks need POSIX calls that IFileSystem does not model; the writes go through IFileSystem.
namespace turfline {

// An XDG base folder: the environment variable when it holds an absolute path, else home_relative
// below the user's home folder (HOME, or the password database when HOME is unset).
std::string XdgBaseFolder(const char* variable, std::string_view home_relative);

// Creates folder with its parents and leaves it accessible to its owner only (mode 0700).
std::error_code EnsurePrivateFolder(const std::string& folder);

// Creates path (mode 0600) holding contents only when it does not exist yet; std::errc::file_exists
// otherwise. Path never holds a partial file.
std::error_code CreatePrivateFileExclusively(IFileSystem& fs, const std::string& path,
                                             std::string_view contents);

// Reads a regular file that belongs to the user and that nobody else may read or write;
// std::errc::permission_denied when it is not such a file.
std::error_code ReadPrivateFile(const std::string& path, std::string& contents);

}  // namespace turfline
