#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/DataLink.h"

// TFileDataLink: a data link that serves a feed folder. The same class stands for the central and the
// local link; each instance has its own feed folder, storage folder and version.
//
// Feed folder:
//   manifest.tsv                 dataspec TAB timestamp "yyyymmddhhnnss" TAB relative path, one line per file
//   <relative path>              a delivered file: records ending CR LF, Shift-JIS
//   realtime/<dataspec>/<key>.jvd  what RTOpen(dataspec, key) delivers; missing = -1
//   images/silks/<hex of the description>.bmp, images/silks/default.bmp   silks pictures (default.bmp
//                                also for an unknown or empty description: the no-picture image)
//   images/course/<course><distance><track>.bmp (+ .txt explanation)     course pictures
//   link.ini                     optional: [Link] Version, FilesPerStatus; [Faults] OpenCode,
//                                ReadErrorAfter, ReadErrorCode, StatusOvershoot
//
// Status copies files into <storage>/cache a few per call (as hard links where the feed folder is on the
// same file system), so a download takes several polls; Read
// delivers the records from the cache. <storage>/cache-stamps/<relative path> holds the delivery
// timestamp of each cached file and either its version (inode, size, time; for a second name of the
// delivered file) or its size and CRC-32 (for a copy): a file delivered again under its old name is
// fetched again, and so is one a crash tore or left behind (the cache is written without syncing; it can
// always be fetched again). A malformed manifest line, a listed file that is missing, and a line longer
// than any record are refused by themselves (TakeNotices names them) while the rest is delivered.
namespace turfline {

class TFileDataLink final : public IDataLink {
 public:
  TFileDataLink(IFileSystem& fs, DataLinkSettings settings);

  int Init(std::string_view sid) override;
  int Open(std::string_view dataspec, std::string_view from_time, int option, int& files_to_read,
           int& files_to_download, std::string& last_file_timestamp) override;
  int Status() override;
  int Read(std::string& record, std::string& file_name) override;
  void Skip() override;
  void Cancel() override;
  int Close() override;
  std::vector<std::string> TakeNotices() override;
  int RTOpen(std::string_view dataspec, std::string_view key) override;

  int SettingsDialog() override { return link::kOk; }
  int SilksImage(std::string_view silks_description, const std::string& target_path) override;
  int CourseImage(std::string_view key, std::string& image_path, std::string& explanation) override;
  int CourseImageCopy(std::string_view key, const std::string& target_path) override;

  std::string StorageFolder() const override { return settings_.storage_folder; }
  std::string Version() const override;
  int64_t TotalReadSize() const override { return (total_bytes_ + 999) / 1000; }
  int64_t CurrentFileSize() const override { return current_file_size_; }
  intptr_t ParentWindow() const override { return parent_window_; }
  void SetParentWindow(intptr_t handle) override { parent_window_ = handle; }

 private:
  struct Delivery {
    std::string timestamp;
    std::string relative_path;  // under the feed folder, and under the cache for stored data
    uint64_t size = 0;
    bool cached = false;
    bool copied_now = false;  // copied into the cache by this session
    std::string stamp;        // the cached file's stamp, as read when the session opened
  };
  struct Faults {
    int open_code = 0;
    int read_error_after = -1;  // records delivered before the read error; -1 = none
    int read_error_code = link::kBadFileContents;
    int status_overshoot = 0;
  };

  void LoadLinkIni();
  int SelectDeliveries(std::string_view dataspec, std::string_view from_time, int option);
  // Copies the delivered file into the cache and stamps it.
  int CopyToCache(const Delivery& delivery);
  // Puts the delivered file into the cache; stamp receives what its stamp must hold.
  std::error_code PlaceInCache(const Delivery& delivery, std::string& stamp);
  // The stamp of a cached file that is a second name of the delivered one.
  std::error_code LinkStamp(const Delivery& delivery, std::string& stamp);
  // True when the cached copy matches its stamp.
  bool IsCachedCopyWhole(const Delivery& delivery);
  std::string SourcePath(const Delivery& delivery) const;
  std::string CachePath(const Delivery& delivery) const;
  // Holds the delivery timestamp, size and checksum of the cached copy.
  std::string StampPath(const Delivery& delivery) const;
  // Reads the delivery's stamp.
  bool IsCached(Delivery& delivery);
  int OpenCurrentFile();
  // The next CR LF from the window's next record on, reading on into the file when the window has none
  // (npos when the file ends first; window_size_ is 0 at its end). False on a read error.
  bool FindLineEnd(size_t& end);
  // Passes over the rest of an overlong line. False on a read error.
  bool SkipLongLine();
  // A notice naming the current file and the code it failed with.
  void FileFailed(int code);
  void NextFile();
  void StartSession();
  int CopyPicture(const std::string& source, const std::string& target_path);
  std::string CoursePicturePath(std::string_view key) const;

  IFileSystem& fs_;
  DataLinkSettings settings_;
  std::string ini_version_;
  // Checksums and copies go through this buffer, reused: fresh memory per file costs more than the copy.
  std::string scratch_;
  int files_per_status_ = 3;
  Faults faults_;
  bool initialized_ = false;
  bool session_open_ = false;
  bool realtime_ = false;
  bool cancelled_ = false;
  intptr_t parent_window_ = 0;

  std::vector<Delivery> deliveries_;
  size_t next_download_ = 0;  // deliveries_ index of the next file Status copies
  int downloaded_ = 0;
  int to_download_ = 0;
  int64_t total_bytes_ = 0;

  size_t current_file_ = 0;      // deliveries_ index Read works on
  std::unique_ptr<IFile> file_;  // open while Read works on it; opening it resets the window
  std::string window_;           // a part of it: window_size_ bytes from the first unread record on
  size_t window_size_ = 0;
  size_t window_offset_ = 0;  // the next record's start in window_
  uint64_t file_offset_ = 0;  // the file's bytes read into windows so far
  int64_t current_file_size_ = 0;
  long long records_delivered_ = 0;
  std::vector<std::string> notices_;  // for TakeNotices
};

}  // namespace turfline
