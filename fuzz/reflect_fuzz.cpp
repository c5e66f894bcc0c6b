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
#include "foundation/ForwardingFileSystem.h"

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

// Stops the run at the first change outside Data/.
class DataOnlyFileSystem final : public ForwardingFileSystem {
 public:
  explicit DataOnlyFileSystem(std::string data)
      : ForwardingFileSystem(DefaultFileSystem()), data_(std::move(data)) {}

 protected:
  void BeforeChange(const std::string& path) override {
    if (path != data_ &&
        (path.compare(0, data_.size() + 1, data_ + "/") != 0 || path.find("/../") != std::string::npos))
      std::abort();
  }

 private:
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
