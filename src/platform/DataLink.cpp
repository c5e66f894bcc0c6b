/*
 * Small helpers around the data links: which codes end a run, the identification string and the
 * dotted version text, whether a link's feed is installed, building the file-backed link for it,
 * and clearing a link's downloaded data.
 */
#include "platform/DataLink.h"

#include "foundation/ResultCodes.h"
#include "platform/FileDataLink.h"

namespace turfline {

// True only for the nineteen codes listed; every other code, kNoData and the -11x argument errors
// included, lets a run go on with its next dataspec.
bool link::IsFatalCode(int code) {
  switch (code) {
    case -101:
    case -102:
    case -103:
    case -201:
    case -202:
    case -203:
    case -211:
    case -401:
    case -402:
    case -403:
    case -411:
    case -412:
    case -413:
    case -421:
    case -431:
    case -501:
    case -502:
    case -503:
    case -504:
      return true;
    default:
      return false;
  }
}

std::string IdentificationString(std::string_view registration_codes, std::string_view product,
                                 std::string_view version) {
  std::string sid(registration_codes);
  // An empty registration part gives no leading slash: product "Turfline" and version "1.1.3"
  // alone give "Turfline/Ver.1.1.3".
  if (!sid.empty())
    sid += '/';
  sid += product;
  sid += "/Ver.";
  sid += version;
  return sid;
}

bool IsDataLinkPresent(IFileSystem& fs, const DataLinkSettings& settings) {
  return !settings.feed_folder.empty() && fs.IsDirectory(settings.feed_folder);
}

std::unique_ptr<IDataLink> CreateDataLink(IFileSystem& fs, const DataLinkSettings& settings) {
  if (!IsDataLinkPresent(fs, settings))
    return nullptr;
  return std::make_unique<TFileDataLink>(fs, settings);
}

std::string DottedLinkVersion(std::string_view version) {
  std::string text;
  // Takes only the characters at indexes 1 to 3, so "042" gives "4.2" and a text shorter than two
  // characters gives an empty text.
  for (size_t i = 1; i < version.size() && i < 4; ++i) {
    if (i > 1)
      text += '.';
    text += version[i];
  }
  return text;
}

int DeleteLinkCache(IFileSystem& fs, const std::string& storage_folder) {
  if (storage_folder.empty() || !fs.IsDirectory(storage_folder))
    return result::kNothing;
  // Stops at the first folder that cannot be removed, so a failure on "data" leaves "cache"
  // untouched.
  for (const char* folder : {"data", "cache"}) {
    if (fs.RemoveTree(JoinPath(storage_folder, folder)))
      return result::kFailed;
  }
  return result::kOk;
}

}  // namespace turfline
