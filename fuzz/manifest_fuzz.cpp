// Feeds arbitrary bytes to the file-backed data link as its manifest.tsv and link.ini (split at the first
// "\0LINK\0"): Open, Status, Read, Skip and RTOpen must never crash, and the link may read only inside
// the feed and storage folders and change only the storage folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/FileSystem.h"
#include "foundation/ForwardingFileSystem.h"
#include "platform/FileDataLink.h"

namespace {

using namespace turfline;

// The six bytes hold NULs, so the length is given; built from the bare literal, the view would
// stop at the first NUL.
constexpr std::string_view kSeparator("\0LINK\0", 6);

// The folder is made once per process by the static's initializer, and every later call returns
// the same path.
std::string Root() {
  static std::string folder = [] {
    std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/turfline-manifest-fuzz-XXXXXX"
                                                          : "/tmp/turfline-manifest-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      std::abort();
    return pattern;
  }();
  return folder;
}

// Creates the parent folders, then writes; a nonzero result from either step ends the run.
void WriteOrAbort(const std::string& path, std::string_view contents) {
  if (DefaultFileSystem().CreateDirectories(ParentPath(path)) ||
      WriteFileAtomically(DefaultFileSystem(), path, contents))
    std::abort();
}

// The delivered files the manifests of the seeds name.
void MakeFeed(const std::string& feed) {
  // Among these files are a record without its CR LF end, an empty file and a 3000-byte line.
  WriteOrAbort(JoinPath(feed, "RA/RAVM20240105.jvd"), "RA1\r\nRA2\r\nRA3 without an end");
  WriteOrAbort(JoinPath(feed, "RA/RAVM20240106.jvd"), "RA4\r\n");
  WriteOrAbort(JoinPath(feed, "UM/UMUM20240104.jvd"), "");
  WriteOrAbort(JoinPath(feed, "HN/HNBL20240102.jvd"), std::string(3000, 'H') + "\r\n");
  WriteOrAbort(JoinPath(feed, "realtime/0B12/20240106.jvd"), "HR1\r\nHR2\r\n");
}

// Stops the run at the first step outside the allowed folders: reads inside the feed or the storage,
// changes inside the storage only.
class ConfinedFileSystem final : public ForwardingFileSystem {
 public:
  // The trailing slash keeps the prefix test from accepting a sibling folder such as "feed2".
  ConfinedFileSystem(std::string feed, std::string storage)
      : ForwardingFileSystem(DefaultFileSystem()),
        feed_(std::move(feed) + "/"),
        storage_(std::move(storage) + "/") {}

 private:
  static bool Inside(const std::string& path, const std::string& folder) {
    // Appending "/" lets the folder itself match, and normalizing resolves ".." first, so
    // "feed/../x" becomes "x/" and fails the test.
    const std::string normal = std::filesystem::path(path + "/").lexically_normal().string();
    return normal.compare(0, folder.size(), folder) == 0;
  }
  void BeforeRead(const std::string& path) override {
    if (!Inside(path, feed_) && !Inside(path, storage_))
      std::abort();
  }
  void BeforeChange(const std::string& path) override {
    if (!Inside(path, storage_))
      std::abort();
  }

  std::string feed_, storage_;
};

void Drain(TFileDataLink& link, int files_to_download) {
  // Polls until Status is negative or reaches the count to download, at most 100 times; with a
  // count of 0 any non-negative status ends it at once.
  for (int poll = 0; poll < 100; ++poll) {
    const int status = link.Status();
    if (status < 0 || status >= files_to_download)
      break;
  }
  std::string record, file_name;
  for (int read = 0; read < 200; ++read) {
    const int code = link.Read(record, file_name);
    // A code of 0 or below -1 ends the reading; -1 does not, and reading goes on up to 200 times.
    if (code == 0 || code < -1)
      break;
    // Skipping after the second read puts Skip between reads.
    if (read == 1)
      link.Skip();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find(kSeparator);
  const std::string_view manifest = bytes.substr(0, split);
  // Without the separator the whole input is the manifest and link.ini is written empty.
  const std::string_view ini =
      split == std::string_view::npos ? std::string_view() : bytes.substr(split + kSeparator.size());

  const std::string root = Root();
  const DataLinkSettings settings{JoinPath(root, "feed"), JoinPath(root, "store"), "0420"};
  // The delivered files are written once per process, while the manifest and link.ini are
  // rewritten for each input.
  static const bool made = (MakeFeed(settings.feed_folder), true);
  (void)made;
  // Clearing the storage folder keeps one input's stored files from reaching the next.
  DefaultFileSystem().RemoveTree(settings.storage_folder);
  WriteOrAbort(JoinPath(settings.feed_folder, "manifest.tsv"), manifest);
  WriteOrAbort(JoinPath(settings.feed_folder, "link.ini"), ini);

  ConfinedFileSystem fs(settings.feed_folder, settings.storage_folder);
  TFileDataLink link(fs, settings);
  link.Init("SID/Turfline/Ver.1.0");
  link.Version();
  const struct {
    const char* dataspec;
    const char* from;
    int option;
  } opens[] = {
      {"RACE", "20240101000000", 1}, {"RACEDIFFBLOD", "20000101000000", 4}, {"RACE", "20240105000000", 3}};
  for (const auto& open : opens) {
    int files_to_read = 0, files_to_download = 0;
    std::string last;
    // Records are drained only after a successful Open, but Close follows every attempt.
    if (link.Open(open.dataspec, open.from, open.option, files_to_read, files_to_download, last) == 0)
      Drain(link, files_to_download);
    link.Close();
  }
  if (link.RTOpen("0B12", "20240106") == 0)
    Drain(link, 0);
  link.Close();
  return 0;
}
