#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/FileSystem.h"

// The two data links (central and local racing) as the rest of the program sees them. Every operation
// answers the links' own integer codes (link::k… below and the error table of the import window);
// nothing throws. One link object serves one caller on one thread.
namespace turfline {

class TConfig;

namespace link {
inline constexpr int kOk = 0;
inline constexpr int kNoData = -1;    // Open/RTOpen: nothing new; Read: end of one file
inline constexpr int kEndOfData = 0;  // Read: everything read
inline constexpr int kSidMissing = -101;
inline constexpr int kSidTooLong = -102;
inline constexpr int kBadDataspec = -111;
inline constexpr int kBadFromTime = -112;
inline constexpr int kBadKey = -114;
inline constexpr int kBadOption = -115;
inline constexpr int kNotInitialized = -201;
inline constexpr int kNotClosed = -202;
inline constexpr int kNotOpened = -203;
inline constexpr int kInternalError = -401;
inline constexpr int kBadFileContents = -403;
inline constexpr int kDownloadFailed = -502;
inline constexpr int kFileNotFound = -503;
inline constexpr int kMaintenance = -504;

inline constexpr int kMaxRecordSize = 110000;  // the read buffer callers offer
inline constexpr int kMaxSidBytes = 64;

// Codes after which a run must stop rather than go on with its next dataspec.
bool IsFatalCode(int code);
}  // namespace link

// The identification string: registration codes, product word and "Ver." + version joined by slashes
// ("CODE1/CODE2/Turfline/Ver.1.1.3"); Init refuses one longer than 64 bytes.
std::string IdentificationString(std::string_view registration_codes, std::string_view product,
                                 std::string_view version);

// A link version of four digits as shown: the 2nd, 3rd and 4th digit joined by dots ("0420" → "4.2.0").
std::string DottedLinkVersion(std::string_view version);

class IDataLink {
 public:
  virtual ~IDataLink() = default;

  // Identification string (at most 64 bytes) → code. Must precede Open and RTOpen.
  virtual int Init(std::string_view sid) = 0;
  // dataspec: four-letter kinds run together ("RACEDIFF"); from_time "yyyymmddhhnnss"; option 1–4.
  // 0 started, -1 nothing new, other negative = error. The out values are set on 0 only.
  virtual int Open(std::string_view dataspec, std::string_view from_time, int option, int& files_to_read,
                   int& files_to_download, std::string& last_file_timestamp) = 0;
  // Files downloaded so far (0 … files to download); negative = error code.
  virtual int Status() = 0;
  // > 0: one record (ending CR LF) in record; 0 everything read; -1 end of one file; ≤ -2 error.
  // file_name: the delivered file the answer concerns.
  virtual int Read(std::string& record, std::string& file_name) = 0;
  // Passes over the rest of the current file; the next Read starts the next file.
  virtual void Skip() = 0;
  virtual void Cancel() = 0;
  // Ends an Open or RTOpen session. 0 closed.
  virtual int Close() = 0;
  // What the link refused or failed on since the last call, one text each, naming the delivered file
  // (and line) so the user knows what to delete or fetch again: the import logs them.
  virtual std::vector<std::string> TakeNotices() { return {}; }
  // Real-time dataspec ("0B12") and key (date "yyyymmdd" or race key) → 0 records follow, -1 no data.
  virtual int RTOpen(std::string_view dataspec, std::string_view key) = 0;

  // The link's own settings dialog; the result is ignored by callers.
  virtual int SettingsDialog() = 0;
  // Racing-silks picture of a silks description written to target_path: 0 written, -1 no image.
  virtual int SilksImage(std::string_view silks_description, const std::string& target_path) = 0;
  // Course picture of key ("yyyymmdd" + course + distance(4) + track(2)) → 0 found.
  virtual int CourseImage(std::string_view key, std::string& image_path, std::string& explanation) = 0;
  virtual int CourseImageCopy(std::string_view key, const std::string& target_path) = 0;

  // Property 2: the storage folder; its sub-folders "data" and "cache" hold what was downloaded.
  virtual std::string StorageFolder() const = 0;
  // Property 16: the version as four digits ("0420" is shown as 4.2.0).
  virtual std::string Version() const = 0;
  // Property 17: total size of the data the open session delivers, in thousands of bytes.
  virtual int64_t TotalReadSize() const = 0;
  // Property 18: size in bytes of the file just read (or skipped).
  virtual int64_t CurrentFileSize() const = 0;
  // Property 21: the parent window handle.
  virtual intptr_t ParentWindow() const = 0;
  virtual void SetParentWindow(intptr_t handle) = 0;
};

// The local link's five betting operations. Declared here with the link; built with local voting.
class ILocalBetting {
 public:
  virtual ~ILocalBetting() = default;

  // The control's parent-window property (dispatch id 21): the owner of the forms it shows.
  virtual void SetParentWindow(intptr_t handle) = 0;
  // 0 logged in; -202 the caller logs out and tries once more; other codes fail.
  virtual int BettingLogin(std::string_view account, std::string_view password) = 0;
  virtual int BettingLogout() = 0;
  // ticket_text: up to 50 local ticket lines run together; flag is 0. status holds one character per line
  // ("0" = accepted).
  virtual int LocalVote(std::string_view pin, std::string_view ticket_text, int flag, int& accepted_amount,
                        int& purchasable_count, int& purchase_limit, std::string& status) = 0;
  virtual int LocalBalance(int& purchase_limit, int& todays_purchases, int& todays_payouts,
                           int& purchasable_count, std::string_view pin) = 0;
  // The deposit through the service's own user interface.
  virtual int LocalDeposit() = 0;
};

// Where one link finds its feed and keeps what it downloaded.
struct DataLinkSettings {
  std::string feed_folder;     // absolute; empty = the link is not installed
  std::string storage_folder;  // absolute
  std::string version;         // four digits; link.ini of the feed may override it
};

// The settings of each link from TConfig (folders resolved against the program folder). The storage
// folders are LinkStorage/Central and LinkStorage/Local under the program folder.
DataLinkSettings CentralLinkSettings(const TConfig& config);
DataLinkSettings LocalLinkSettings(const TConfig& config);

// A link is installed when its feed folder is configured and exists.
bool IsDataLinkPresent(IFileSystem& fs, const DataLinkSettings& settings);

// Deletes the "data" and "cache" folders of a link's storage folder with everything in them: 0, -902 when
// the storage folder is not named or does not exist, -900 when a deletion failed.
int DeleteLinkCache(IFileSystem& fs, const std::string& storage_folder);

// The link over its feed folder, or null when it is not installed.
std::unique_ptr<IDataLink> CreateDataLink(IFileSystem& fs, const DataLinkSettings& settings);

}  // namespace turfline
