#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// All file I/O of the core goes through IFileSystem, so tests can fail a chosen write or sync, or drop
// what was never synced, and then check that nothing the user owns was lost. Errors are returned as
// std::error_code (errno values); nothing here throws.
namespace turfline {

class IFile {
 public:
  virtual ~IFile() = default;
  // Reads up to out.size() bytes at offset; bytes_read is less only at the end of the file.
  virtual std::error_code ReadAt(uint64_t offset, std::span<char> out, size_t& bytes_read) = 0;
  virtual std::error_code WriteAt(uint64_t offset, std::string_view data) = 0;
  virtual std::error_code Append(std::string_view data) = 0;
  virtual std::error_code Truncate(uint64_t size) = 0;
  virtual std::error_code Size(uint64_t& size) = 0;
  // Flushes the file's data to the disk.
  virtual std::error_code Sync() = 0;
  // A hint that the bytes will be read soon, so the disk can fetch scattered ones side by side instead of
  // one read after another. The default ignores it.
  virtual void WillRead(uint64_t /*offset*/, uint64_t /*length*/) {}
  // Maps the file's current bytes read-only into memory, so a search reads them without a system call
  // per probe. The view stays valid until the file is closed or mapped again; writes through this
  // object inside the mapped range show in it, growth does not (map again). Shrinking the file below the
  // mapped size while the view is in use is not allowed. An empty file gives an empty view.
  virtual std::error_code MapForReading(std::string_view& bytes) = 0;
};

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing or new file, kept as it is
  kTruncate,   // existing or new file, emptied
};

// Who may read a file the program creates.
enum class FileAccess {
  kShared,     // the usual permissions (0644)
  kOwnerOnly,  // the user alone (0600): secrets and per-user values
};

struct DirectoryEntry {
  std::string name;
  bool is_directory = false;
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  // access applies when the file is created.
  virtual std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<IFile>& file,
                               FileAccess access) = 0;
  std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<IFile>& file) {
    return Open(path, mode, file, FileAccess::kShared);
  }
  // Reads up to out.size() bytes at offset of the file at path, opened for this read alone: bytes_read
  // is less only at the end of the file. Without a file object, so a load that reads files again and
  // again allocates nothing, and each read sees the file as it is now (one replaced in between too).
  // The default opens through Open.
  virtual std::error_code ReadRange(const std::string& path, uint64_t offset, std::span<char> out,
                                    size_t& bytes_read);
  virtual bool Exists(const std::string& path) = 0;
  virtual bool IsDirectory(const std::string& path) = 0;
  virtual std::error_code FileSize(const std::string& path, uint64_t& size) = 0;
  // A text that changes whenever the file is replaced or written: its device, inode, size and
  // modification time.
  virtual std::error_code FileVersion(const std::string& path, std::string& version) = 0;
  // Replaces `to` atomically when it exists.
  virtual std::error_code Rename(const std::string& from, const std::string& to) = 0;
  // Gives an existing file a second name (a hard link): no data is written. Fails when new_path exists
  // or lies on another file system.
  virtual std::error_code Link(const std::string& existing, const std::string& new_path) = 0;
  virtual std::error_code Remove(const std::string& path) = 0;
  // Removes a folder with everything inside it.
  virtual std::error_code RemoveTree(const std::string& path) = 0;
  // Creates the folder and every missing parent.
  virtual std::error_code CreateDirectories(const std::string& path) = 0;
  virtual std::error_code List(const std::string& folder, std::vector<DirectoryEntry>& entries) = 0;
  // Makes renames and creations inside the folder durable.
  virtual std::error_code SyncDirectory(const std::string& folder) = 0;
  // Runs syncs of different files and folders of this file system (each an IFile::Sync or a
  // SyncDirectory) at once, so that the disk makes them durable in one commit instead of one after
  // another; answers each one's result, in order. The default runs them one after another.
  virtual std::vector<std::error_code> SyncTogether(
      const std::vector<std::function<std::error_code()>>& syncs);
};

// The file system of the machine.
IFileSystem& DefaultFileSystem();

// Reads a whole file.
std::error_code ReadWholeFile(IFileSystem& fs, const std::string& path, std::string& contents);

// Replaces a whole file so that a crash leaves either the old or the new contents: writes a temporary
// file in the same folder, syncs it, renames it over the original and syncs the folder.
std::error_code WriteFileAtomically(IFileSystem& fs, const std::string& path, std::string_view contents,
                                    FileAccess access = FileAccess::kShared);
// Replaces a whole file through a temporary file and a rename, without syncing: a reader never sees
// a partial file, but after a crash the file may be the old one, missing, empty or torn. Only for
// copies that are checked when read (a cache).
std::error_code ReplaceFileUnsynced(IFileSystem& fs, const std::string& path, std::string_view contents);
std::error_code ReplaceFileUnsynced(IFileSystem& fs, const std::string& path,
                                    const std::function<std::error_code(IFile& file)>& write);
// WriteFileAtomically, skipped when the file already holds exactly these bytes: a save that changes
// nothing costs a small read instead of two syncs.
std::error_code WriteFileIfChanged(IFileSystem& fs, const std::string& path, std::string_view contents,
                                   FileAccess access = FileAccess::kShared);
// WriteFileIfChanged for several files (path, contents), with one wait for the disk for all their
// temporary files and one for all their folders. Each file is the old or the new one after a crash; the
// first failure is answered, and a file whose temporary file failed keeps its old contents.
std::error_code WriteFilesIfChanged(IFileSystem& fs,
                                    const std::vector<std::pair<std::string, std::string>>& files);
// The same, answering each file's failure (none where it was written or unchanged), in the order given.
std::vector<std::error_code> WriteEachFileIfChanged(
    IFileSystem& fs, const std::vector<std::pair<std::string, std::string>>& files);
// The same for contents written piece by piece into the temporary file by `write`.
std::error_code WriteFileAtomically(IFileSystem& fs, const std::string& path,
                                    const std::function<std::error_code(IFile& file)>& write,
                                    FileAccess access = FileAccess::kShared);

// The temporary name WriteFileAtomically uses beside path (tests look for leftovers).
std::string TemporaryPathFor(const std::string& path);

// The folder of the running program.
std::string ExecutableFolder();

// True for a relative '/'-separated path whose every step is a real name (no empty step, ".", "..",
// backslash or NUL): joined to a folder, it stays inside that folder.
bool IsSafeRelativePath(std::string_view path);

// Path helpers on '/'-separated paths.
std::string JoinPath(std::string_view folder, std::string_view name);
std::string ParentPath(std::string_view path);
std::string FileNameOf(std::string_view path);

}  // namespace turfline
