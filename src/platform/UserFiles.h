#pragma once

#include <string>
#include <string_view>
#include <system_error>

// Per-user folders and files only their owner may read. The user value store and the protection key
// need file modes, which IFileSystem does not model, so these talk to POSIX directly.
namespace turfline {

// An XDG base folder: the environment variable when it holds an absolute path, else home_relative
// below the user's home folder (HOME, or the password database when HOME is unset).
std::string XdgBaseFolder(const char* variable, std::string_view home_relative);

// Creates folder with its parents and leaves it accessible to its owner only (mode 0700).
std::error_code EnsurePrivateFolder(const std::string& folder);

// Replaces path so that a crash leaves the old or the new contents: a temporary file of mode 0600 in
// the same folder, synced, renamed over path, and the folder synced.
std::error_code WritePrivateFileAtomically(const std::string& path, std::string_view contents);

// Creates path (mode 0600) holding contents only when it does not exist yet; std::errc::file_exists
// otherwise. Path never holds a partial file.
std::error_code CreatePrivateFileExclusively(const std::string& path, std::string_view contents);

// Reads a regular file that belongs to the user and that nobody else may read or write;
// std::errc::permission_denied when it is not such a file.
std::error_code ReadPrivateFile(const std::string& path, std::string& contents);

}  // namespace turfline
