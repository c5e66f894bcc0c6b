/*
 * Decides which picture links the settings allow and resolves the race card's silks and course
 * pictures. Silks files are kept under FukuImage and fetched through the given source operations
 * only when needed. Begin makes sure the no-picture image exists first, and PicturePath then falls
 * back to it for any runner whose own file cannot be had. A course picture comes from the link
 * first, else from the program's own CourseImage search.
 */
#include "betting/DenmaPictures.h"

#include "foundation/Config.h"
#include "foundation/General.h"

namespace turfline {

// Plain string comparison only orders zero-padded versions of equal length, so a length mismatch
// counts as too old: "0310" against "0230" passes, "310" against "0230" fails.
bool LinkVersionAtLeast(std::string_view version, std::string_view wanted) {
  return version.size() == wanted.size() && version >= wanted;
}

PictureLinks QualifiedPictureLinks(const TConfig& config, bool local_race) {
  PictureLinks links;
  // Maintenance turns off both central silks and central course pictures; local silks need no
  // version at all.
  const bool central_up = config.central_link_present && !config.central_link_in_maintenance;
  links.central_silks = central_up && LinkVersionAtLeast(config.CentralLinkVersion, "0230");
  links.local_silks = config.local_link_present;
  links.course = local_race ? config.local_link_present && LinkVersionAtLeast(config.LocalLinkVersion, "0115")
                            : central_up && LinkVersionAtLeast(config.CentralLinkVersion, "0310");
  return links;
}

std::string TSilksPictures::NoPicturePath() const {
  return JoinPath(JoinPath(folder_, "FukuImage"), SilksImageName(""));
}

void TSilksPictures::Begin(const PictureSources& sources) {
  const std::string none = NoPicturePath();
  // An existing no-picture file is never fetched again. Otherwise its folder is made and the
  // central source is asked first, the local one only without it; with neither, nothing is
  // written.
  if (fs_.Exists(none))
    return;
  EnsureFolderOf(fs_, none);
  if (sources.central_silks)
    sources.central_silks("", none);
  else if (sources.local_silks)
    sources.local_silks("", none);
}

std::string TSilksPictures::PicturePath(std::string_view silks_sjis, bool local_race,
                                        const PictureSources& sources) {
  const std::string none = NoPicturePath();
  const std::string path = JoinPath(JoinPath(folder_, "FukuImage"), SilksImageName(silks_sjis));
  // A description whose file name is the no-picture name skips fetching and returns the no-picture
  // image, or empty.
  if (path != none) {
    if (!local_race) {
      // For a central race an existing file is kept as it is; only a missing one is requested.
      if (!fs_.Exists(path) && sources.central_silks)
        sources.central_silks(silks_sjis, path);
    } else if (!fs_.Exists(path) || SameFileContents(fs_, path, none)) {
      bool written = false;
      if (sources.local_silks) {
        written = sources.local_silks(silks_sjis, path) == 0;
        // A failed local request must not leave a partial file behind; the central source then
        // gets its turn.
        if (!written)
          fs_.Remove(path);
      }
      if (!written && sources.central_silks)
        sources.central_silks(silks_sjis, path);
    }
    // The fetched path is returned only if the file now exists, whatever the source operation
    // returned.
    if (fs_.Exists(path))
      return path;
  }
  return fs_.Exists(none) ? none : std::string();
}

std::string CoursePicturePath(IFileSystem& fs, const std::string& program_folder,
                              const PictureSources& sources, std::string_view course, int distance, int track,
                              const DateTime& race_day) {
  std::string path;
  // The link's path is used only when the operation returns 0, the path is not empty and the file
  // exists; otherwise the stored course images are searched.
  if (sources.course && sources.course(path) == 0 && !path.empty() && fs.Exists(path))
    return path;
  return FindCourseImage(fs, program_folder, course, distance, track, race_day);
}

}  // namespace turfline
