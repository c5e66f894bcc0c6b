#include "platform/DataLink.h"

#include "platform/FileDataLink.h"

namespace turfline {

bool IsDataLinkPresent(IFileSystem& fs, const DataLinkSettings& settings) {
  return !settings.feed_folder.empty() && fs.IsDirectory(settings.feed_folder);
}

std::unique_ptr<IDataLink> CreateDataLink(IFileSystem& fs, const DataLinkSettings& settings) {
  if (!IsDataLinkPresent(fs, settings))
    return nullptr;
  return std::make_unique<TFileDataLink>(fs, settings);
}

}  // namespace turfline
