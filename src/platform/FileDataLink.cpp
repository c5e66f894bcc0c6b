/*
 * Serves the data link from a feed folder of plain files. Open reads manifest.tsv (kind, delivery
 * timestamp and relative path per line), keeps the deliveries of the asked kinds after from_time
 * in timestamp order and starts a session; Status copies uncached ones into the storage folder's
 * cache a few per call, and Read hands out the CR LF records of each copy in turn through a
 * reusable 1 MiB window. RTOpen reads one real-time file straight from the feed. link.ini, reread
 * at Init, Open and RTOpen, sets the version, the copies per Status call and faults. Problems
 * collect as notices until TakeNotices.
 */
#include "platform/FileDataLink.h"

#include <utility>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "foundation/DateTime.h"
#include "foundation/IniFile.h"
#include "foundation/ShiftJis.h"
#include "foundation/Text.h"

namespace turfline {
namespace {

// Files are read a window at a time; a record never spans more than one window.
constexpr size_t kWindowBytes = 1 << 20;
// A record within kMaxRecordSize always fits beside the part kept from the window, so its line end
// is found before the window fills.
static_assert(kWindowBytes > static_cast<size_t>(link::kMaxRecordSize));

int FileErrorCode(std::error_code ec) {
  // A missing file answers kFileNotFound; any other failure kDownloadFailed.
  return ec == std::errc::no_such_file_or_directory ? link::kFileNotFound : link::kDownloadFailed;
}

// Hands the file to take a window at a time, read through buffer; size receives the bytes read.
std::error_code ForEachChunk(IFile& file, std::string& buffer, uint64_t& size,
                             const std::function<std::error_code(std::string_view chunk)>& take) {
  buffer.resize(kWindowBytes);
  size = 0;
  // Reading goes on while each read fills the buffer: a 2.5 MiB file is handed over as 1, 1 and
  // 0.5 MiB, and a file of exactly 1 MiB ends with an empty chunk.
  for (size_t got = buffer.size(); got == buffer.size(); size += got) {
    if (auto ec = file.ReadAt(size, buffer, got))
      return ec;
    if (auto ec = take(std::string_view(buffer).substr(0, got)))
      return ec;
  }
  return {};
}

uLong Crc32(uLong crc, std::string_view bytes) {
  return crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

// What the stamp of a cached copy holds: the delivery timestamp, then the copy's size and CRC-32.
std::string CopyStamp(std::string_view timestamp, uint64_t size, uLong crc) {
  char checksum[16];
  // Eight lower-case hex digits, giving stamps of the form "<timestamp> <size> <crc>".
  std::snprintf(checksum, sizeof checksum, "%08lx", crc);
  return std::string(timestamp) + ' ' + std::to_string(size) + ' ' + checksum;
}

// The stamp the copy at path should have, read through buffer.
std::error_code CopyStampOf(IFileSystem& fs, const std::string& path, std::string_view timestamp,
                            std::string& buffer, std::string& stamp) {
  std::unique_ptr<IFile> file;
  if (auto ec = fs.Open(path, OpenMode::kRead, file))
    return ec;
  uLong crc = Crc32(0, {});
  uint64_t size = 0;
  if (auto ec = ForEachChunk(*file, buffer, size, [&crc](std::string_view chunk) {
        crc = Crc32(crc, chunk);
        return std::error_code{};
      }))
    return ec;
  stamp = CopyStamp(timestamp, size, crc);
  return {};
}

constexpr std::string_view kManifest = "manifest.tsv";
constexpr std::string_view kLinkIni = "link.ini";
constexpr std::string_view kDefaultVersion = "0100";

bool IsVersion(std::string_view text) {
  return text.size() == 4 && IsAsciiDigits(text);
}

// Stored-data kinds are four upper-case letters; several run together.
bool IsValidDataspec(std::string_view dataspec) {
  // "RACEDIFF" passes; "RACE1" (length not a multiple of 4) and lower-case letters fail.
  if (dataspec.empty() || dataspec.size() % 4 != 0)
    return false;
  return std::all_of(dataspec.begin(), dataspec.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Real-time kinds are four characters of digits and upper-case letters ("0B12").
bool IsValidRealtimeSpec(std::string_view dataspec) {
  return dataspec.size() == 4 && std::all_of(dataspec.begin(), dataspec.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
         });
}

bool IsValidTimestamp(std::string_view text) {
  return text.size() == 14 && ParseTimestamp(text).has_value();
}

std::string HexOf(std::string_view bytes) {
  // Two upper-case hex digits per byte, high nibble first: "AB" gives "4142", which lets any
  // description bytes name a picture file.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

}  // namespace

TFileDataLink::TFileDataLink(IFileSystem& fs, DataLinkSettings settings)
    : fs_(fs), settings_(std::move(settings)) {}

std::string TFileDataLink::Version() const {
  // Precedence: link.ini's Version, then the configured version, then "0100", each used only when
  // it is four ASCII digits.
  if (IsVersion(ini_version_))
    return ini_version_;
  if (IsVersion(settings_.version))
    return settings_.version;
  return std::string(kDefaultVersion);
}

void TFileDataLink::LoadLinkIni() {
  // Everything is reset first, so a key or the whole link.ini removed since the last call ends its
  // setting.
  ini_version_.clear();
  files_per_status_ = 3;
  faults_ = Faults{};
  std::string bytes;
  if (ReadWholeFile(fs_, JoinPath(settings_.feed_folder, kLinkIni), bytes))
    return;
  IniFile ini = IniFile::ParseCp932(bytes);
  ini_version_ = ini.Get("Link", "Version").value_or("");
  auto number = [&](const char* section, const char* key) {
    return ParseInteger(ini.Get(section, key).value_or(""));
  };
  // Each value is taken only in its range; ReadErrorCode must be -2 or lower so that Read reports
  // an error rather than the end of a file (-1) or of the data (0).
  if (auto value = number("Link", "FilesPerStatus"); value && *value > 0)
    files_per_status_ = *value;
  if (auto value = number("Faults", "OpenCode"); value && *value < 0)
    faults_.open_code = *value;
  if (auto value = number("Faults", "ReadErrorAfter"); value && *value >= 0)
    faults_.read_error_after = *value;
  if (auto value = number("Faults", "ReadErrorCode"); value && *value <= -2)
    faults_.read_error_code = *value;
  if (auto value = number("Faults", "StatusOvershoot"); value && *value > 0)
    faults_.status_overshoot = *value;
}

int TFileDataLink::Init(std::string_view sid) try {
  // link.ini is loaded even when the identification string is then refused; Init may be repeated
  // and does not look at an open session.
  LoadLinkIni();
  if (sid.empty())
    return link::kSidMissing;
  if (sid.size() > static_cast<size_t>(link::kMaxSidBytes))
    return link::kSidTooLong;
  initialized_ = true;
  return link::kOk;
} catch (...) {
  return link::kInternalError;
}

void TFileDataLink::StartSession() {
  session_open_ = true;
  cancelled_ = false;
  next_download_ = 0;
  downloaded_ = 0;
  to_download_ = 0;
  total_bytes_ = 0;
  // to_download_ counts only deliveries without a cached copy, while total_bytes_ sums the sizes
  // of all of them.
  for (const Delivery& delivery : deliveries_) {
    if (!delivery.cached)
      ++to_download_;
    total_bytes_ += static_cast<int64_t>(delivery.size);
  }
  current_file_ = 0;
  file_.reset();
  current_file_size_ = 0;
  records_delivered_ = 0;
}

int TFileDataLink::SelectDeliveries(std::string_view dataspec, std::string_view from_time, int option) {
  deliveries_.clear();
  // A missing feed folder is an error, but a missing manifest only means nothing was delivered yet
  // (kNoData).
  if (!fs_.IsDirectory(settings_.feed_folder))
    return link::kFileNotFound;
  std::string manifest;
  if (auto ec = ReadWholeFile(fs_, JoinPath(settings_.feed_folder, kManifest), manifest)) {
    return ec == std::errc::no_such_file_or_directory ? link::kNoData : link::kDownloadFailed;
  }
  // Options 3 and 4 also take deliveries stamped exactly at from_time, 1 and 2 only later ones;
  // both are 14-digit texts, so text order is time order.
  const bool not_earlier = option >= 3;
  // A bad line is refused by itself, with its line number, and the other deliveries still go out: one
  // bad delivery must not block every later import.
  int line_number = 0;
  auto refuse = [&](std::string_view reason, std::string_view text) {
    notices_.push_back(std::string(kManifest) + " " + std::to_string(line_number) + "行目 " +
                       std::string(reason) + ": " + std::string(text));
  };
  ForEachLine(manifest, [&](std::string_view line) {
    ++line_number;
    if (line.empty() || line.front() == '#')
      return;
    // The path is everything after the second tab; a line with fewer than two tabs is refused.
    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos)
      return refuse("項目が足りません", line);
    std::string_view kind = line.substr(0, tab1);
    std::string_view timestamp = line.substr(tab1 + 1, tab2 - tab1 - 1);
    std::string_view path = line.substr(tab2 + 1);
    // A manifest line names a single kind, so eight valid letters are refused too.
    if (!IsValidDataspec(kind) || kind.size() != 4)
      return refuse("データ種別が不正です", line);
    bool wanted = false;
    // Kinds not asked for are dropped silently before the timestamp and path checks, so bad lines
    // of other kinds raise no notice in this run.
    for (size_t i = 0; i < dataspec.size(); i += 4)
      wanted = wanted || dataspec.substr(i, 4) == kind;
    if (!wanted)
      return;
    if (!IsValidTimestamp(timestamp))
      return refuse("提供日時が不正です", line);
    if (!IsSafeRelativePath(path))
      return refuse("フィードフォルダの外を指すパスです", path);
    if (not_earlier ? timestamp < from_time : timestamp <= from_time)
      return;
    Delivery delivery;
    delivery.timestamp = timestamp;
    delivery.relative_path = path;
    // FileSize fills delivery.size; a directory, or a file whose size cannot be read, is refused.
    if (fs_.IsDirectory(SourcePath(delivery)) || fs_.FileSize(SourcePath(delivery), delivery.size))
      return refuse("ファイルが見つかりません", path);
    delivery.cached = IsCached(delivery);
    deliveries_.push_back(std::move(delivery));
  });
  if (deliveries_.empty())
    return link::kNoData;
  // Timestamp, then path: Read hands the files out in this order, and the last one gives
  // last_file_timestamp.
  std::sort(deliveries_.begin(), deliveries_.end(), [](const Delivery& a, const Delivery& b) {
    return a.timestamp != b.timestamp ? a.timestamp < b.timestamp : a.relative_path < b.relative_path;
  });
  return link::kOk;
}

int TFileDataLink::Open(std::string_view dataspec, std::string_view from_time, int option, int& files_to_read,
                        int& files_to_download, std::string& last_file_timestamp) try {
  // Checks run in this order, so an uninitialised link answers kNotInitialized before any argument
  // is looked at; on every failure the out values stay untouched.
  if (!initialized_)
    return link::kNotInitialized;
  if (session_open_)
    return link::kNotClosed;
  if (!IsValidDataspec(dataspec))
    return link::kBadDataspec;
  if (!IsValidTimestamp(from_time))
    return link::kBadFromTime;
  if (option < 1 || option > 4)
    return link::kBadOption;
  LoadLinkIni();
  if (faults_.open_code != 0)
    return faults_.open_code;
  if (int code = SelectDeliveries(dataspec, from_time, option); code != link::kOk) {
    deliveries_.clear();
    return code;
  }
  for (const char* sub : {"data", "cache"}) {
    if (fs_.CreateDirectories(JoinPath(settings_.storage_folder, sub)))
      return link::kDownloadFailed;
  }
  StartSession();
  realtime_ = false;
  files_to_read = static_cast<int>(deliveries_.size());
  files_to_download = to_download_;
  last_file_timestamp = deliveries_.back().timestamp;
  return link::kOk;
} catch (...) {
  return link::kInternalError;
}

std::string TFileDataLink::SourcePath(const Delivery& delivery) const {
  return JoinPath(settings_.feed_folder, delivery.relative_path);
}

std::string TFileDataLink::CachePath(const Delivery& delivery) const {
  return JoinPath(JoinPath(settings_.storage_folder, "cache"), delivery.relative_path);
}

std::string TFileDataLink::StampPath(const Delivery& delivery) const {
  return JoinPath(JoinPath(settings_.storage_folder, "cache-stamps"), delivery.relative_path);
}

bool TFileDataLink::IsCached(Delivery& delivery) {
  // A file delivered again under the same name may have the same size: only the delivery's own
  // timestamp tells the copies apart. The contents are checked when the file is read.
  uint64_t cached_size = 0;
  // Also loads delivery.stamp, which IsCachedCopyWhole compares when the file is read.
  return !fs_.FileSize(CachePath(delivery), cached_size) && cached_size == delivery.size &&
         !ReadWholeFile(fs_, StampPath(delivery), delivery.stamp) &&
         delivery.stamp.starts_with(delivery.timestamp + ' ');
}

bool TFileDataLink::IsCachedCopyWhole(const Delivery& delivery) {
  std::string expected;
  // A hard-linked copy's stamp is "<timestamp> L<version>", while a byte copy's has size digits
  // after the space, so the L tells them apart; the first compares the file's version now, the
  // second recomputes size and CRC.
  if (delivery.stamp.starts_with(delivery.timestamp + " L"))
    return !LinkStamp(delivery, expected) && delivery.stamp == expected;
  return !CopyStampOf(fs_, CachePath(delivery), delivery.timestamp, scratch_, expected) &&
         delivery.stamp == expected;
}

std::error_code TFileDataLink::LinkStamp(const Delivery& delivery, std::string& stamp) {
  std::string version;
  if (auto ec = fs_.FileVersion(CachePath(delivery), version))
    return ec;
  stamp = delivery.timestamp + " L" + version;
  return {};
}

int TFileDataLink::CopyToCache(const Delivery& delivery) {
  const std::string source = SourcePath(delivery);
  const std::string target = CachePath(delivery);
  const std::string stamp_path = StampPath(delivery);
  std::string stamp;
  // The stamp is replaced only after the file is in place: after a crash between the two, the old
  // stamp or none is checked against the new file, and a mismatch is fetched again.
  if (fs_.CreateDirectories(ParentPath(target)))
    return link::kDownloadFailed;
  if (auto ec = PlaceInCache(delivery, stamp))
    return FileErrorCode(ec);
  if (fs_.CreateDirectories(ParentPath(stamp_path)) || ReplaceFileUnsynced(fs_, stamp_path, stamp))
    return link::kDownloadFailed;
  return link::kOk;
}

std::error_code TFileDataLink::PlaceInCache(const Delivery& delivery, std::string& stamp) {
  // Nothing is synced: the stamp tells a cached file that is whole from one a crash left behind.
  // A second name for the delivered file writes no data, and its stamp names the file's version
  // (inode, size, time), so a file replaced or changed in place since is fetched again. A feed folder on
  // another file system is copied, and the stamp names the copy's size and checksum.
  const std::string source = SourcePath(delivery);
  const std::string target = CachePath(delivery);
  const std::string temporary = TemporaryPathFor(target);
  // Link fails on an existing name, so a temporary left by an earlier attempt is removed first.
  fs_.Remove(temporary);  // left by an earlier attempt, if at all
  // A falsy error code means the hard link was made; the rename then puts it over any older copy
  // in one step.
  if (!fs_.Link(source, temporary)) {
    if (auto ec = fs_.Rename(temporary, target)) {
      fs_.Remove(temporary);
      return ec;
    }
    return LinkStamp(delivery, stamp);
  }
  // Any link failure, not only another file system, falls back to copying the bytes.
  std::unique_ptr<IFile> in;
  if (auto ec = fs_.Open(source, OpenMode::kRead, in))
    return ec;
  // The checksum is taken from the bytes as they are copied.
  uLong crc = Crc32(0, {});
  uint64_t size = 0;
  // A copy that fails part way answers its error before any stamp is made.
  if (auto ec = ReplaceFileUnsynced(fs_, target, [&](IFile& out) {
        return ForEachChunk(*in, scratch_, size, [&](std::string_view chunk) {
          crc = Crc32(crc, chunk);
          return out.Append(chunk);
        });
      }))
    return ec;
  stamp = CopyStamp(delivery.timestamp, size, crc);
  return {};
}

int TFileDataLink::Status() try {
  // Real-time sessions have nothing to download, so Status is refused there.
  if (!session_open_ || realtime_)
    return link::kNotOpened;
  int copied = 0;
  // At most files_per_status_ copies per call, cached deliveries passed without counting: with 5
  // to download and 3 per call, the first call answers 3 and the second 5.
  while (!cancelled_ && next_download_ < deliveries_.size() && copied < files_per_status_) {
    // next_download_ moves past a delivery before it is copied, so after a failure the next call
    // goes on with the following one; Read copies the failed one when it reaches it, since it is
    // still uncached.
    Delivery& delivery = deliveries_[next_download_++];
    if (delivery.cached)
      continue;
    if (int code = CopyToCache(delivery); code != link::kOk) {
      notices_.push_back(delivery.relative_path + " " + std::to_string(code));
      return code;
    }
    delivery.cached = true;
    delivery.copied_now = true;
    ++downloaded_;
    ++copied;
  }
  // The overshoot is added once everything is copied, clamped to INT_MAX: 5 copied with overshoot
  // 2 answers 7.
  if (downloaded_ == to_download_ && faults_.status_overshoot > 0)
    return downloaded_ + std::min(faults_.status_overshoot, std::numeric_limits<int>::max() - downloaded_);
  return downloaded_;
} catch (...) {
  return link::kInternalError;
}

int TFileDataLink::OpenCurrentFile() {
  Delivery& delivery = deliveries_[current_file_];
  // A copy made by this session needs no check: only a crash tears a copy.
  if (!realtime_ && (!delivery.cached || (!delivery.copied_now && !IsCachedCopyWhole(delivery)))) {
    // Reading a file the download has not reached yet waits for it, as the link does; a copy that
    // does not match its stamp is fetched again.
    if (int code = CopyToCache(delivery); code != link::kOk)
      return code;
    delivery.cached = true;
    delivery.copied_now = true;
  }
  uint64_t size = 0;
  // Real-time files are read straight from the feed, the others from the cache.
  std::error_code ec =
      fs_.Open(realtime_ ? SourcePath(delivery) : CachePath(delivery), OpenMode::kRead, file_);
  if (!ec)
    ec = file_->Size(size);
  // file_ stays null, so the next Read tries to open the same file again.
  if (ec) {
    file_.reset();
    return FileErrorCode(ec);
  }
  window_offset_ = window_size_ = 0;
  file_offset_ = 0;
  current_file_size_ = static_cast<int64_t>(size);
  return link::kOk;
}

int TFileDataLink::Read(std::string& record, std::string& file_name) try {
  record.clear();
  if (!session_open_)
    return link::kNotOpened;
  // Once read_error_after records are delivered, every later Read answers the configured code.
  if (faults_.read_error_after >= 0 && records_delivered_ >= faults_.read_error_after) {
    return faults_.read_error_code;
  }
  // Past the last file: 0 with an empty file name, repeated on every further Read.
  if (current_file_ >= deliveries_.size()) {
    file_name.clear();
    return link::kEndOfData;
  }
  file_name = FileNameOf(deliveries_[current_file_].relative_path);
  if (file_ == nullptr) {
    // Files are opened on the first Read that reaches them; a failure is noted and current_file_
    // is not advanced.
    if (int code = OpenCurrentFile(); code != link::kOk) {
      FileFailed(code);
      return code;
    }
  }
  for (;;) {
    size_t end = 0;
    if (!FindLineEnd(end)) {
      FileFailed(link::kDownloadFailed);
      return link::kDownloadFailed;
    }
    // An empty window after a refill means nothing was kept and nothing more was read: the file is
    // done, and the next Read starts the next one.
    if (window_size_ == 0) {
      NextFile();
      return link::kNoData;
    }
    // Records keep their CR LF, so "ABC\r\n" answers 5; a last line without CR LF runs to the end
    // of the window.
    end = end == std::string::npos ? window_size_ : end + 2;
    const size_t length = end - window_offset_;
    // The notice counts records from 1 over the whole session, not per file.
    if (length > static_cast<size_t>(link::kMaxRecordSize)) {
      // No record is this long: the line is passed over (a notice names it) and reading goes on.
      notices_.push_back(deliveries_[current_file_].relative_path + " " +
                         std::to_string(records_delivered_ + 1) + "件目 長すぎる行を読み飛ばしました");
      if (!SkipLongLine()) {
        FileFailed(link::kDownloadFailed);
        return link::kDownloadFailed;
      }
      continue;
    }
    record.assign(window_.data() + window_offset_, length);
    window_offset_ = end;
    ++records_delivered_;
    return static_cast<int>(length);
  }
} catch (...) {
  return link::kInternalError;
}

bool TFileDataLink::FindLineEnd(size_t& end) {
  end = std::string_view(window_.data(), window_size_).find("\r\n", window_offset_);
  if (end != std::string::npos)
    return true;
  // The rest of the window and the next part of the file; a CR LF may straddle the two.
  window_.resize(kWindowBytes);  // allocated once, reused for every file
  // The unread tail moves to the front and the rest of the window is filled from file_offset_; a
  // tail without CR LF that fills the whole window is longer than any record, and Read passes it
  // over.
  const size_t kept = window_size_ - window_offset_;
  std::memmove(window_.data(), window_.data() + window_offset_, kept);
  window_offset_ = 0;
  size_t got = 0;
  if (file_->ReadAt(file_offset_, std::span<char>(window_.data() + kept, kWindowBytes - kept), got))
    return false;
  file_offset_ += got;
  window_size_ = kept + got;
  // Starting at kept - 1 re-examines the last kept byte, the only place a split CR LF can begin.
  end = std::string_view(window_.data(), window_size_).find("\r\n", kept > 0 ? kept - 1 : 0);
  return true;
}

void TFileDataLink::FileFailed(int code) {
  notices_.push_back(deliveries_[current_file_].relative_path + " " + std::to_string(code));
}

// Passes over the current line window by window up to its CR LF and leaves window_offset_ just
// after it.
bool TFileDataLink::SkipLongLine() {
  for (;;) {
    const size_t end = std::string_view(window_.data(), window_size_).find("\r\n", window_offset_);
    if (end != std::string::npos) {
      window_offset_ = end + 2;
      return true;
    }
    // Keep the last byte: it may be the CR of a CR LF across the refill.
    window_offset_ = window_size_ > 0 ? window_size_ - 1 : 0;
    size_t got = 0;
    const size_t kept = window_size_ - window_offset_;
    std::memmove(window_.data(), window_.data() + window_offset_, kept);
    window_offset_ = 0;
    if (file_->ReadAt(file_offset_, std::span<char>(window_.data() + kept, kWindowBytes - kept), got))
      return false;
    file_offset_ += got;
    window_size_ = kept + got;
    // End of file without CR LF: the window is marked fully read, so the next FindLineEnd reads
    // nothing and Read reports the end of the file.
    if (got == 0) {
      window_offset_ = window_size_;
      return true;
    }
  }
}

void TFileDataLink::NextFile() {
  ++current_file_;
  file_.reset();
}

void TFileDataLink::Skip() {
  if (!session_open_ || current_file_ >= deliveries_.size())
    return;
  // A file never opened reports its manifest size as the current file size; an opened one keeps
  // the size it had when opened.
  if (file_ == nullptr)
    current_file_size_ = static_cast<int64_t>(deliveries_[current_file_].size);
  NextFile();
}

void TFileDataLink::Cancel() {
  // Only Status looks at this: copying stops, Read goes on; StartSession clears it.
  cancelled_ = true;
}

std::vector<std::string> TFileDataLink::TakeNotices() {
  return std::exchange(notices_, {});
}

int TFileDataLink::Close() {
  // Always succeeds, also without a session; Init's state and the cache on disk are kept.
  session_open_ = false;
  realtime_ = false;
  deliveries_.clear();
  file_.reset();
  return link::kOk;
}

int TFileDataLink::RTOpen(std::string_view dataspec, std::string_view key) try {
  if (!initialized_)
    return link::kNotInitialized;
  if (session_open_)
    return link::kNotClosed;
  if (!IsValidRealtimeSpec(dataspec))
    return link::kBadDataspec;
  // The key is 8 to 16 ASCII digits: a date or a race key.
  if (key.size() < 8 || key.size() > 16 || !IsAsciiDigits(key))
    return link::kBadKey;
  LoadLinkIni();
  if (faults_.open_code != 0)
    return faults_.open_code;
  Delivery delivery;
  // Marked cached so the file is never copied into storage; Status refuses real-time sessions
  // anyway.
  delivery.relative_path = "realtime/" + std::string(dataspec) + "/" + std::string(key) + ".jvd";
  delivery.cached = true;
  if (fs_.FileSize(SourcePath(delivery), delivery.size))
    return link::kNoData;
  deliveries_.assign(1, std::move(delivery));
  StartSession();
  realtime_ = true;
  return link::kOk;
} catch (...) {
  return link::kInternalError;
}

int TFileDataLink::CopyPicture(const std::string& source, const std::string& target_path) {
  std::string bytes;
  // An unreadable source answers kNoData; the target's folders are created and it is written
  // atomically.
  if (ReadWholeFile(fs_, source, bytes))
    return link::kNoData;
  if (fs_.CreateDirectories(ParentPath(target_path)))
    return link::kDownloadFailed;
  return WriteFileAtomically(fs_, target_path, bytes) ? link::kDownloadFailed : link::kOk;
}

int TFileDataLink::SilksImage(std::string_view silks_description, const std::string& target_path) try {
  std::string folder = JoinPath(settings_.feed_folder, "images/silks");
  // The own picture is named by the hex of the description's bytes; default.bmp is the fallback,
  // and neither present answers kNoData.
  std::string own = JoinPath(folder, HexOf(silks_description) + ".bmp");
  std::string fallback = JoinPath(folder, "default.bmp");
  if (!silks_description.empty() && fs_.Exists(own))
    return CopyPicture(own, target_path);
  // An empty description asks for the no-picture image itself.
  if (!fs_.Exists(fallback))
    return link::kNoData;
  return CopyPicture(fallback, target_path);
} catch (...) {
  return link::kInternalError;
}

std::string TFileDataLink::CoursePicturePath(std::string_view key) const {
  // The picture depends on course, distance and track, not on the date.
  return JoinPath(settings_.feed_folder, "images/course/" + std::string(key.substr(8)) + ".bmp");
}

int TFileDataLink::CourseImage(std::string_view key, std::string& image_path, std::string& explanation) try {
  if (key.size() != 16 || !IsAsciiDigits(key))
    return link::kBadKey;
  std::string path = CoursePicturePath(key);
  if (!fs_.Exists(path))
    return link::kNoData;
  std::string text;
  std::string text_path = path.substr(0, path.size() - 4) + ".txt";
  // The explanation is the .txt of the same name converted from CP932 to UTF-8, empty when
  // unreadable; image_path points into the feed itself.
  explanation = ReadWholeFile(fs_, text_path, text) ? std::string() : Cp932ToUtf8(text);
  image_path = path;
  return link::kOk;
} catch (...) {
  return link::kInternalError;
}

int TFileDataLink::CourseImageCopy(std::string_view key, const std::string& target_path) try {
  if (key.size() != 16 || !IsAsciiDigits(key))
    return link::kBadKey;
  return CopyPicture(CoursePicturePath(key), target_path);
} catch (...) {
  return link::kInternalError;
}

}  // namespace turfline
