#include "platform/Trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/UserFiles.h"

namespace turfline {
namespace {

// The Path= value: the absolute path with every byte but the unreserved ones and "/" percent-encoded.
std::string EncodePath(std::string_view path) {
  std::string out;
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      out += escaped;
    }
  }
  return out;
}

std::string DeletionDate(const DateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

// $topdir/.Trash-$uid, made when missing; refused unless it is a real folder of the user that nobody
// else may write to (anyone could have put a symlink there, to catch what is deleted).
std::error_code PrepareTopTrash(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::error_code(errno, std::generic_category());
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    return std::error_code(errno, std::generic_category());
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0022) != 0)
    return std::make_error_code(std::errc::permission_denied);
  return {};
}

}  // namespace

Trash::Trash(IFileSystem& fs, const IClock& clock, std::string trash_folder, TopFolderFinder top_folder_of)
    : fs_(fs), clock_(clock), folder_(std::move(trash_folder)), top_folder_of_(std::move(top_folder_of)) {}

std::string Trash::DefaultTrashFolder() {
  return JoinPath(XdgBaseFolder("XDG_DATA_HOME", ".local/share"), "Trash");
}

std::string Trash::MountPointOf(const std::string& path) {
  struct stat st {};
  std::string top = ParentPath(path);
  if (::stat(top.c_str(), &st) != 0)
    return {};
  const dev_t device = st.st_dev;
  while (top != "/") {
    const std::string parent = ParentPath(top);
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device)
      break;
    top = parent;
  }
  return top;
}

std::error_code Trash::MoveInto(const std::string& trash, const std::string& source,
                                std::string_view path_value) {
  const std::string files = JoinPath(trash, "files");
  const std::string info = JoinPath(trash, "info");
  std::error_code ec;
  if ((ec = fs_.CreateDirectories(files)) || (ec = fs_.CreateDirectories(info)))
    return ec;

  const std::string name = FileNameOf(source);
  std::string trashed = name;
  for (int n = 2; fs_.Exists(JoinPath(files, trashed)) || fs_.Exists(JoinPath(info, trashed + ".trashinfo"));
       ++n)
    trashed = name + "." + std::to_string(n);

  // The info file comes first: a crash in between leaves an entry without its item, never an item the
  // file managers cannot restore.
  const std::string info_path = JoinPath(info, trashed + ".trashinfo");
  const std::string contents =
      "[Trash Info]\nPath=" + EncodePath(path_value) + "\nDeletionDate=" + DeletionDate(clock_.Now()) + "\n";
  if ((ec = WriteFileAtomically(fs_, info_path, contents)))
    return ec;
  if ((ec = fs_.Rename(source, JoinPath(files, trashed)))) {
    fs_.Remove(info_path);
    return ec;
  }
  return fs_.SyncDirectory(files);
}

std::error_code Trash::MoveToTopTrash(const std::string& source) {
  // The folder the item really lies in decides its file system.
  std::error_code ec;
  const std::string parent = std::filesystem::canonical(ParentPath(source), ec).string();
  if (ec)
    return ec;
  const std::string real = JoinPath(parent, FileNameOf(source));
  const std::string top = top_folder_of_(real);
  if (top.empty() || !real.starts_with(top == "/" ? top : top + "/"))
    return std::make_error_code(std::errc::no_such_file_or_directory);
  const std::string trash = JoinPath(top, ".Trash-" + std::to_string(::getuid()));
  if ((ec = PrepareTopTrash(trash)))
    return ec;
  // Paths in a top folder's trash are relative to that folder.
  return MoveInto(trash, source, std::string_view(real).substr(top == "/" ? 1 : top.size() + 1));
}

std::error_code Trash::MoveToTrash(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
  if (ec)
    return ec;
  std::string source = absolute.string();
  while (source.size() > 1 && source.back() == '/')
    source.pop_back();
  const std::string name = FileNameOf(source);
  if (name.empty() || name == "." || name == ".." || source == "/")
    return std::make_error_code(std::errc::invalid_argument);
  if (!fs_.Exists(source))
    return std::make_error_code(std::errc::no_such_file_or_directory);

  ec = MoveInto(folder_, source, source);
  if (ec != std::errc::cross_device_link)
    return ec;
  if (!MoveToTopTrash(source))
    return {};
  // The user asked for the item to go: one that silently stayed would be a failure shown as success.
  return fs_.RemoveTree(source);
}

}  // namespace turfline
