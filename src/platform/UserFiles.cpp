#include "platform/UserFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "foundation/FileSystem.h"

namespace turfline {
namespace {

std::error_code LastError() {
  return std::error_code(errno, std::generic_category());
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return home;
  if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return "/";
}

std::error_code WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return LastError();
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

std::error_code SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return LastError();
  std::error_code ec = ::fsync(fd) == 0 ? std::error_code{} : LastError();
  ::close(fd);
  return ec;
}

// Writes contents to a new temporary file of mode 0600 beside path and syncs it; returns its name.
std::error_code WriteTemporary(const std::string& path, std::string_view contents, std::string& temporary) {
  temporary = path + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());  // mode 0600
  if (fd < 0)
    return LastError();
  std::error_code ec = WriteAll(fd, contents);
  if (!ec && ::fsync(fd) != 0)
    ec = LastError();
  ::close(fd);
  if (ec)
    ::unlink(temporary.c_str());
  return ec;
}

}  // namespace

std::string XdgBaseFolder(const char* variable, std::string_view home_relative) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
    return value;
  return JoinPath(HomeFolder(), home_relative);
}

std::error_code EnsurePrivateFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec)
    return ec;
  return ::chmod(folder.c_str(), 0700) == 0 ? std::error_code{} : LastError();
}

std::error_code WritePrivateFileAtomically(const std::string& path, std::string_view contents) {
  std::string temporary;
  if (auto ec = WriteTemporary(path, contents, temporary))
    return ec;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::error_code ec = LastError();
    ::unlink(temporary.c_str());
    return ec;
  }
  return SyncFolder(ParentPath(path));
}

std::error_code CreatePrivateFileExclusively(const std::string& path, std::string_view contents) {
  std::string temporary;
  if (auto ec = WriteTemporary(path, contents, temporary))
    return ec;
  // link() fails when path exists, so a second creator never replaces the first one's file.
  std::error_code ec = ::link(temporary.c_str(), path.c_str()) == 0 ? std::error_code{} : LastError();
  ::unlink(temporary.c_str());
  if (ec)
    return ec;
  return SyncFolder(ParentPath(path));
}

std::error_code ReadPrivateFile(const std::string& path, std::string& contents) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return LastError();
  std::error_code ec;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ec = LastError();
  } else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0) {
    ec = std::make_error_code(std::errc::permission_denied);
  } else {
    contents.clear();
    char buffer[4096];
    while (true) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        ec = LastError();
      if (n <= 0)
        break;
      contents.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return ec;
}

}  // namespace turfline
