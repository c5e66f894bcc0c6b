// Feeds arbitrary bytes as delivered records through the central or the local reflector into a scratch
// database, in normal or append mode: it must never crash, and nothing may be written outside Data/.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "acquisition/RecordTables.h"
#include "database/RecordFormats.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"

namespace {

using namespace turfline;

std::string ProgramFolder() {
  static std::string folder = [] {
    std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/turfline-reflect-fuzz-XXXXXX"
                                                          : "/tmp/turfline-reflect-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      std::abort();
    return pattern;
  }();
  return folder;
}

// Forwards to the machine's file system and stops the run at the first change outside Data/.
class DataOnlyFileSystem final : public IFileSystem {
 public:
  explicit DataOnlyFileSystem(std::string data) : data_(std::move(data) + "/") {}
  using IFileSystem::Open;
  std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<IFile>& file,
                       FileAccess access) override {
    if (mode != OpenMode::kRead)
      Guard(path);
    return base_.Open(path, mode, file, access);
  }
  bool Exists(const std::string& path) override { return base_.Exists(path); }
  bool IsDirectory(const std::string& path) override { return base_.IsDirectory(path); }
  std::error_code FileSize(const std::string& path, uint64_t& size) override {
    return base_.FileSize(path, size);
  }
  std::error_code Rename(const std::string& from, const std::string& to) override {
    Guard(from);
    Guard(to);
    return base_.Rename(from, to);
  }
  std::error_code Remove(const std::string& path) override {
    Guard(path);
    return base_.Remove(path);
  }
  std::error_code RemoveTree(const std::string& path) override {
    Guard(path);
    return base_.RemoveTree(path);
  }
  std::error_code CreateDirectories(const std::string& path) override {
    Guard(path + "/");
    return base_.CreateDirectories(path);
  }
  std::error_code List(const std::string& folder, std::vector<DirectoryEntry>& entries) override {
    return base_.List(folder, entries);
  }
  std::error_code SyncDirectory(const std::string& folder) override { return base_.SyncDirectory(folder); }

 private:
  void Guard(const std::string& path) const {
    if (path.compare(0, data_.size(), data_) != 0 || path.find("/../") != std::string::npos)
      std::abort();
  }

  IFileSystem& base_ = DefaultFileSystem();
  std::string data_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const uint8_t mode = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string home = ProgramFolder();
  DefaultFileSystem().RemoveTree(home + "/Data");
  DataOnlyFileSystem fs(home + "/Data");

  FixedClock clock(DateTime{2026, 12, 16, 12, 0, 0});
  RecordingUserDialogs dialogs;
  TErrorLog log(home + "/Log", false, DefaultFileSystem(), clock, dialogs);
  log.SetShowDialogs(false);
  TConfig config(home, TConfig::Services{DefaultFileSystem(), clock, dialogs});
  TReadStructure reader(home, fs, log, config);
  if (reader.OpenAll() != 0)
    std::abort();
  TSortFileName sorter(reader, dialogs);
  {
    std::unique_ptr<TRecordTables> tables;
    if (mode & 1)
      tables = std::make_unique<TNVTables>(reader, sorter, dialogs);
    else
      tables = std::make_unique<TJVTables>(reader, sorter, dialogs);
    tables->SetAppendMode(mode & 2);
    // Records end with CR LF as the link delivers them; with bit 2 each is fitted to its type's length, so
    // the fuzzer reaches the steps behind the length check.
    std::string target, target2;
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find("\r\n", start);
      end = end == std::string::npos ? bytes.size() : end + 2;
      std::string record = bytes.substr(start, end - start);
      start = end;
      const int length = records::RecordLength(record.substr(0, 2));
      if ((mode & 4) && length > 2) {
        record.resize(static_cast<size_t>(length) - 2, ' ');
        record += "\r\n";
      }
      if (std::string path = tables->TargetPath(record, 0); path != target) {
        tables->CloseOutFile();
        tables->OpenOutFile(record, path);
        target = path;
      }
      if (record.compare(0, 2, "SE") == 0) {
        if (std::string path = tables->TargetPath(record, 1); path != target2) {
          tables->CloseOutFile2();
          tables->OpenOutFile2(record, path);
          target2 = path;
        }
      }
      tables->ReflectRecord(record);
    }
    tables->FinishPass();
  }
  RecordingProgressSink sink;
  CancelFlag never;
  sorter.SortAll(sink, never, true);
  reader.CloseAll();
  return 0;
}
