#include "platform/DataLink.h"

#include "platform/FileDataLink.h"

namespace turfline {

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

}  // namespace turfline
