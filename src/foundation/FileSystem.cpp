/*
 * Implements the file-system interface on POSIX calls, and builds the replace-by-rename write
 * helpers on top of any IFileSystem. PosixFile owns one descriptor: its reads and writes loop over
 * pread and pwrite, and it may hold one read-only mapping. PosixFileSystem opens those files and
 * answers path queries, and DefaultFileSystem hands out a single static instance of it. The write
 * helpers write a ".tmp" sibling, optionally sync it, rename it over the target and sync the
 * parent folder. The batch form groups its syncs through SyncTogether, so the disk waits twice for
 * the whole batch.
 */
#include "foundation/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace turfline {
namespace {

// Reads errno as it stands, so it must be called straight after the failing call, before anything
// else can overwrite errno.
std::error_code LastError() {
  return std::error_code(errno, std::generic_category());
}

// pread until out is full or the file ends.
std::error_code ReadFully(int fd, uint64_t offset, std::span<char> out, size_t& bytes_read) {
  // A short pread is continued from where it stopped, and EINTR repeats the same call. A zero
  // return means end of file. Example: for a 10-byte file, offset 4 and a 16-byte out, the first
  // pread gives 6 and the second gives 0, so bytes_read is 6.
  bytes_read = 0;
  while (bytes_read < out.size()) {
    ssize_t n = ::pread(fd, out.data() + bytes_read, out.size() - bytes_read,
                        static_cast<off_t>(offset + bytes_read));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return LastError();
    }
    if (n == 0)
      break;
    bytes_read += static_cast<size_t>(n);
  }
  return {};
}

// Owns fd_ and closes it on destruction, after releasing any mapping. Copying is deleted so two
// objects never close the same descriptor.
class PosixFile final : public IFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    Unmap();
    ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::error_code ReadAt(uint64_t offset, std::span<char> out, size_t& bytes_read) override {
    return ReadFully(fd_, offset, out, bytes_read);
  }

  std::error_code WriteAt(uint64_t offset, std::string_view data) override {
    size_t written = 0;
    // pwrite may write fewer bytes than asked, so the loop advances the offset by what was written
    // until all of data is out.
    while (written < data.size()) {
      ssize_t n =
          ::pwrite(fd_, data.data() + written, data.size() - written, static_cast<off_t>(offset + written));
      if (n < 0) {
        if (errno == EINTR)
          continue;
        return LastError();
      }
      written += static_cast<size_t>(n);
    }
    return {};
  }

  // Writes at the size fstat reports rather than through O_APPEND, so the size lookup and the
  // write are two separate steps.
  std::error_code Append(std::string_view data) override {
    uint64_t size = 0;
    if (auto ec = Size(size))
      return ec;
    return WriteAt(size, data);
  }

  std::error_code Truncate(uint64_t size) override {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? std::error_code{} : LastError();
  }

  std::error_code Size(uint64_t& size) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
      return LastError();
    size = static_cast<uint64_t>(st.st_size);
    return {};
  }

  // fdatasync flushes the data and the metadata needed to read it back, such as the size, but not
  // necessarily times.
  std::error_code Sync() override { return ::fdatasync(fd_) == 0 ? std::error_code{} : LastError(); }

  // The result of posix_fadvise is ignored because this is only a hint.
  void WillRead(uint64_t offset, uint64_t length) override {
    ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
  }

  std::error_code MapForReading(std::string_view& bytes) override {
    // Any earlier view is cleared and unmapped first, so it must not be used after this call. An
    // empty file returns an empty view without calling mmap, which rejects a length of zero.
    bytes = {};
    Unmap();
    uint64_t size = 0;
    if (auto ec = Size(size))
      return ec;
    if (size == 0)
      return {};
    // MAP_SHARED: the file's own pages, so later writes in place show without mapping again.
    void* map = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED)
      return LastError();
    map_ = map;
    map_size_ = static_cast<size_t>(size);
    bytes = std::string_view(static_cast<const char*>(map_), map_size_);
    return {};
  }

 private:
  // Resets both fields, so a second call does nothing; the destructor and MapForReading rely on
  // this.
  void Unmap() {
    if (map_ != nullptr)
      ::munmap(map_, map_size_);
    map_ = nullptr;
    map_size_ = 0;
  }

  int fd_;
  void* map_ = nullptr;
  size_t map_size_ = 0;
};

class PosixFileSystem final : public IFileSystem {
 public:
  using IFileSystem::Open;
  std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<IFile>& file,
                       FileAccess access) override {
    // O_CLOEXEC keeps the descriptor out of child processes. The mode bits matter only when
    // O_CREAT creates the file and are further reduced by the umask. kRead never creates.
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead:
        flags |= O_RDONLY;
        break;
      case OpenMode::kReadWrite:
        flags |= O_RDWR | O_CREAT;
        break;
      case OpenMode::kTruncate:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    int fd = ::open(path.c_str(), flags, access == FileAccess::kOwnerOnly ? 0600 : 0644);
    if (fd < 0)
      return LastError();
    file = std::make_unique<PosixFile>(fd);
    return {};
  }

  std::error_code ReadRange(const std::string& path, uint64_t offset, std::span<char> out,
                            size_t& bytes_read) override {
    // Opens the path anew for every call, so each read sees whatever file the name points to now.
    // The descriptor is closed even when the read fails, and the read's error is returned.
    bytes_read = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return LastError();
    const std::error_code ec = ReadFully(fd, offset, out, bytes_read);
    ::close(fd);
    return ec;
  }

  // Any stat failure, including a permission error or a dangling symlink, counts as absent.
  bool Exists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }

  bool IsDirectory(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  std::error_code FileSize(const std::string& path, uint64_t& size) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
      return LastError();
    size = static_cast<uint64_t>(st.st_size);
    return {};
  }

  std::error_code FileVersion(const std::string& path, std::string& version) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
      return LastError();
    // Example: device 2049, inode 77, size 10 and modification time 5 s plus 250 ns give
    // "2049:77:10:5.250".
    version = std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) +
              ':' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
    return {};
  }

  std::error_code Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code{} : LastError();
  }

  std::error_code Link(const std::string& existing, const std::string& new_path) override {
    return ::link(existing.c_str(), new_path.c_str()) == 0 ? std::error_code{} : LastError();
  }

  std::error_code Remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? std::error_code{} : LastError();
  }

  std::error_code RemoveTree(const std::string& path) override {
    std::error_code ec;
    // The error_code overloads do not throw. A path that does not exist, or a folder that already
    // exists, gives no error.
    std::filesystem::remove_all(path, ec);
    return ec;
  }

  std::error_code CreateDirectories(const std::string& path) override {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return ec;
  }

  std::error_code List(const std::string& folder, std::vector<DirectoryEntry>& entries) override {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
      return LastError();
    // Appends to entries without clearing it first. Each entry's kind comes from a separate stat
    // through IsDirectory, so a symlink to a folder counts as a folder, and an entry that vanishes
    // meanwhile counts as a file.
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      entries.push_back(DirectoryEntry{name, IsDirectory(JoinPath(folder, name))});
    }
    ::closedir(dir);
    return {};
  }

  std::error_code SyncDirectory(const std::string& folder) override {
    // An empty folder means the current directory. fsync on a directory descriptor makes its
    // renames and creations durable.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      return LastError();
    std::error_code ec = ::fsync(fd) == 0 ? std::error_code{} : LastError();
    ::close(fd);
    return ec;
  }

  // Syncs waiting side by side join one journal commit: a dozen cost about what one costs.
  std::vector<std::error_code> SyncTogether(
      const std::vector<std::function<std::error_code()>>& syncs) override {
    // Syncs 1 to n-1 each run on their own thread, while sync 0 runs on the calling thread, so a
    // single sync starts no thread. Each thread writes only its own slot of results, so no lock is
    // needed. If a thread cannot be started, that sync runs inline.
    std::vector<std::error_code> results(syncs.size());
    std::vector<std::jthread> waiting;
    for (size_t i = 1; i < syncs.size(); ++i) {
      try {
        waiting.emplace_back([&syncs, &results, i] { results[i] = syncs[i](); });
      } catch (const std::system_error&) {
        results[i] = syncs[i]();  // no thread to spare: this one waits on its own
      }
    }
    if (!syncs.empty())
      results[0] = syncs[0]();
    // Destroying each jthread joins it; this must happen before results is returned, because the
    // threads hold references to it.
    waiting.clear();  // joins
    return results;
  }
};

}  // namespace

std::error_code IFileSystem::ReadRange(const std::string& path, uint64_t offset, std::span<char> out,
                                       size_t& bytes_read) {
  bytes_read = 0;
  std::unique_ptr<IFile> file;
  if (auto ec = Open(path, OpenMode::kRead, file))
    return ec;
  return file->ReadAt(offset, out, bytes_read);
}

std::vector<std::error_code> IFileSystem::SyncTogether(
    const std::vector<std::function<std::error_code()>>& syncs) {
  // Runs the syncs one after another; a failing sync does not stop the later ones.
  std::vector<std::error_code> results;
  results.reserve(syncs.size());
  for (const auto& sync : syncs)
    results.push_back(sync());
  return results;
}

IFileSystem& DefaultFileSystem() {
  // A function-local static is constructed once, on first use, with thread-safe initialization.
  static PosixFileSystem fs;
  return fs;
}

std::error_code ReadWholeFile(IFileSystem& fs, const std::string& path, std::string& contents) {
  std::unique_ptr<IFile> file;
  if (auto ec = fs.Open(path, OpenMode::kRead, file))
    return ec;
  uint64_t size = 0;
  if (auto ec = file->Size(size))
    return ec;
  // The buffer is sized from Size and then trimmed to what was read. A file that shrank in between
  // yields fewer bytes, and bytes added after Size are not read.
  contents.resize(size);
  size_t read = 0;
  if (auto ec = file->ReadAt(0, contents, read))
    return ec;
  contents.resize(read);
  return {};
}

std::string TemporaryPathFor(const std::string& path) {
  // The suffix is fixed, so two writers of the same path at once would share one temporary file.
  return path + ".tmp";
}

std::error_code WriteFileAtomically(IFileSystem& fs, const std::string& path, std::string_view contents,
                                    FileAccess access) {
  return WriteFileAtomically(
      fs, path, [contents](IFile& file) { return file.WriteAt(0, contents); }, access);
}

std::error_code WriteFileIfChanged(IFileSystem& fs, const std::string& path, std::string_view contents,
                                   FileAccess access) {
  std::string current;
  // Any read failure, a missing file included, counts as changed. Example: a missing path with
  // empty contents is still written.
  if (!ReadWholeFile(fs, path, current) && current == contents)
    return {};
  return WriteFileAtomically(fs, path, contents, access);
}

std::vector<std::error_code> WriteEachFileIfChanged(
    IFileSystem& fs, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::error_code> results(files.size());
  std::vector<std::unique_ptr<IFile>> temporaries;
  std::vector<size_t> written;  // indexes into files of the temporaries
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [path, contents] = files[i];
    std::string current;
    if (!ReadWholeFile(fs, path, current) && current == contents)
      continue;
    std::unique_ptr<IFile> file;
    // Temporaries are created with the default kShared access. Each one is kept open in
    // temporaries so that it is synced through the same descriptor that wrote it.
    std::error_code ec = fs.Open(TemporaryPathFor(path), OpenMode::kTruncate, file);
    if (!ec)
      ec = file->WriteAt(0, contents);
    if (ec) {
      // The temporary is closed before it is removed, and the target keeps its old contents.
      file.reset();
      fs.Remove(TemporaryPathFor(path));
      results[i] = ec;
      continue;
    }
    temporaries.push_back(std::move(file));
    written.push_back(i);
  }
  std::vector<std::function<std::error_code()>> syncs;
  for (const auto& file : temporaries)
    syncs.push_back([&file] { return file->Sync(); });
  const std::vector<std::error_code> synced = fs.SyncTogether(syncs);
  // Closes every temporary before the renames.
  temporaries.clear();
  std::vector<std::string> folders;
  std::vector<size_t> renamed;
  for (size_t k = 0; k < written.size(); ++k) {
    const std::string& path = files[written[k]].first;
    std::error_code ec = synced[k];
    if (!ec)
      ec = fs.Rename(TemporaryPathFor(path), path);
    // A failed sync or rename removes the temporary and leaves the old file in place.
    if (ec) {
      fs.Remove(TemporaryPathFor(path));
      results[written[k]] = ec;
      continue;
    }
    renamed.push_back(written[k]);
    // The linear search lists each folder once. Example: a/x, a/y and b/z give the folders a and
    // b, so only two folder syncs run.
    if (std::find(folders.begin(), folders.end(), ParentPath(path)) == folders.end())
      folders.push_back(ParentPath(path));
  }
  syncs.clear();
  for (const std::string& folder : folders)
    syncs.push_back([&fs, &folder] { return fs.SyncDirectory(folder); });
  const std::vector<std::error_code> folders_synced = fs.SyncTogether(syncs);
  // A folder that did not sync fails every file renamed into it.
  for (const size_t i : renamed) {
    // The lookup cannot miss, because every renamed file's folder was pushed in the loop above.
    const auto folder = std::find(folders.begin(), folders.end(), ParentPath(files[i].first));
    results[i] = folders_synced[static_cast<size_t>(folder - folders.begin())];
  }
  return results;
}

std::error_code WriteFilesIfChanged(IFileSystem& fs,
                                    const std::vector<std::pair<std::string, std::string>>& files) {
  // Every file is attempted first; then the first failure in the given order is returned.
  for (const std::error_code& ec : WriteEachFileIfChanged(fs, files)) {
    if (ec)
      return ec;
  }
  return {};
}

namespace {

std::error_code ReplaceFile(IFileSystem& fs, const std::string& path,
                            const std::function<std::error_code(IFile& file)>& write, FileAccess access,
                            bool synced) {
  const std::string temporary = TemporaryPathFor(path);
  std::error_code ec;
  {
    std::unique_ptr<IFile> file;
    ec = fs.Open(temporary, OpenMode::kTruncate, file, access);
    if (!ec)
      ec = write(*file);
    // When synced is false, neither the file nor the folder is synced.
    if (!ec && synced)
      ec = file->Sync();
  }
  if (!ec)
    ec = fs.Rename(temporary, path);
  if (ec) {
    // The temporary is removed on any failure, and the removal's own error is ignored.
    fs.Remove(temporary);
    return ec;
  }
  // A folder-sync error is returned after the rename has already happened: the new contents are in
  // place but may not be durable.
  return synced ? fs.SyncDirectory(ParentPath(path)) : std::error_code{};
}

}  // namespace

std::error_code WriteFileAtomically(IFileSystem& fs, const std::string& path,
                                    const std::function<std::error_code(IFile& file)>& write,
                                    FileAccess access) {
  return ReplaceFile(fs, path, write, access, true);
}

std::error_code ReplaceFileUnsynced(IFileSystem& fs, const std::string& path, std::string_view contents) {
  return ReplaceFileUnsynced(fs, path, [contents](IFile& file) { return file.WriteAt(0, contents); });
}

std::error_code ReplaceFileUnsynced(IFileSystem& fs, const std::string& path,
                                    const std::function<std::error_code(IFile& file)>& write) {
  return ReplaceFile(fs, path, write, FileAccess::kShared, false);
}

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  // Linux's /proc/self/exe link is read. readlink does not NUL-terminate, so only the returned
  // length is used. On failure the result is ".".
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0)
    return ".";
  return ParentPath(std::string(buffer.data(), static_cast<size_t>(n)));
}

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos)
    return false;
  size_t start = 0;
  // Using <= lets a trailing '/' produce a final empty step, which is rejected. Example: "a/b/"
  // gives the steps "a", "b" and "", so it returns false; "a//b" and "a/./b" fail the same way.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos)
      end = path.size();
    std::string_view step = path.substr(start, end - start);
    if (step.empty() || step == "." || step == "..")
      return false;
    start = end + 1;
  }
  return true;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  // An empty folder returns name unchanged, and a folder that ends in '/' gets no second slash:
  // "dir/" and "x" give "dir/x". name itself is not checked.
  if (folder.empty())
    return std::string(name);
  std::string out(folder);
  if (out.back() != '/')
    out += '/';
  out += name;
  return out;
}

std::string ParentPath(std::string_view path) {
  // Examples: "file" gives ".", "/file" gives "/", "a/b/c" gives "a/b", and "a/b/" gives "a/b".
  size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos)
    return ".";
  if (slash == 0)
    return "/";
  return std::string(path.substr(0, slash));
}

std::string FileNameOf(std::string_view path) {
  // Everything after the last '/': "a/b" gives "b", "a/" gives the empty string, and a path
  // without a slash is returned whole.
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace turfline
