/*
 * Resolves per-user base folders and creates or reads files that only their owner may access.
 * Folder creation and the mode and ownership checks call POSIX directly.
 * CreatePrivateFileExclusively writes through the IFileSystem it is given: it stages the contents
 * in a temporary file named with the process id, then publishes that file under path with a hard
 * link. ReadPrivateFile refuses symbolic links and refuses files that are not regular, not owned
 * by the effective user, or open to group or others.
 */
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
  // Must be called right after the failing call, before anything else can overwrite errno.
  return std::error_code(errno, std::generic_category());
}

std::string HomeFolder() {
  // A relative or empty HOME is ignored. The password entry of the effective user is used instead,
  // and "/" is the last fallback.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return home;
  if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return "/";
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
  // create_directories leaves an existing folder's mode as it is, so chmod runs every time and
  // narrows even a folder that was already there to 0700.
  return ::chmod(folder.c_str(), 0700) == 0 ? std::error_code{} : LastError();
}

std::error_code CreatePrivateFileExclusively(IFileSystem& fs, const std::string& path,
                                             std::string_view contents) {
  // A name of this process alone: a temporary file another creator is still writing is never touched.
  const std::string temporary = path + ".new-" + std::to_string(::getpid());
  fs.Remove(temporary);  // a leftover of a crashed run; it may even be linked to path already
  std::error_code ec;
  {
    std::unique_ptr<IFile> file;
    ec = fs.Open(temporary, OpenMode::kTruncate, file, FileAccess::kOwnerOnly);
    if (!ec)
      ec = file->WriteAt(0, contents);
    if (!ec)
      ec = file->Sync();
  }
  // link() fails when path exists, so a second creator never replaces the first one's file.
  if (!ec)
    ec = fs.Link(temporary, path);
  // Removed on success and failure alike: after a successful link, path is a second name of the
  // same data and keeps it.
  fs.Remove(temporary);
  if (ec)
    return ec;
  // Syncing the parent folder makes the new directory entry itself durable, not only the file's
  // data.
  return fs.SyncDirectory(ParentPath(path));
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
      // An interrupted read is retried. A result of 0 is end of file, and an error ends the loop
      // with ec set.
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
