#include "platform/Trash.h"

#include <cstdio>
#include <filesystem>

#include "platform/UserFiles.h"

namespace turfline {
namespace {

// The Path= value: the absolute path with every byte but the unreserved ones and "/" percent-encoded.
std::string EncodePath(const std::string& path) {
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

}  // namespace

Trash::Trash(IFileSystem& fs, const IClock& clock, std::string trash_folder)
    : fs_(fs), clock_(clock), folder_(std::move(trash_folder)) {}

std::string Trash::DefaultTrashFolder() {
  return JoinPath(XdgBaseFolder("XDG_DATA_HOME", ".local/share"), "Trash");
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

  const std::string files = JoinPath(folder_, "files");
  const std::string info = JoinPath(folder_, "info");
  if ((ec = fs_.CreateDirectories(files)) || (ec = fs_.CreateDirectories(info)))
    return ec;

  std::string trashed = name;
  for (int n = 2; fs_.Exists(JoinPath(files, trashed)) || fs_.Exists(JoinPath(info, trashed + ".trashinfo"));
       ++n)
    trashed = name + "." + std::to_string(n);

  // The info file comes first: a crash in between leaves an entry without its item, never an item the
  // file managers cannot restore.
  const std::string info_path = JoinPath(info, trashed + ".trashinfo");
  const std::string contents =
      "[Trash Info]\nPath=" + EncodePath(source) + "\nDeletionDate=" + DeletionDate(clock_.Now()) + "\n";
  if ((ec = WriteFileAtomically(fs_, info_path, contents)))
    return ec;
  if ((ec = fs_.Rename(source, JoinPath(files, trashed)))) {
    fs_.Remove(info_path);
    return ec;
  }
  return fs_.SyncDirectory(files);
}

}  // namespace turfline
