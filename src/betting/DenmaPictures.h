#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/DateTime.h"
#include "foundation/FileSystem.h"

namespace turfline {

class TConfig;

// Where the race card's pictures come from: each link's operation, present only when that link
// qualifies (installed, new enough, not in maintenance). A silks operation writes the picture of a
// description (Shift-JIS; empty for the no-picture image) to the target and returns 0; a course
// operation gives the path of the race's course picture and returns 0.
struct PictureSources {
  using Silks = std::function<int(std::string_view silks_sjis, const std::string& target)>;
  using Course = std::function<int(std::string& path)>;
  Silks central_silks, local_silks;
  Course course;
};

// Whether a link qualifies: its four-digit version (e.g. "0230" for 2.3.0) at least `wanted`.
bool LinkVersionAtLeast(std::string_view version, std::string_view wanted);
// The silks and course operations the settings allow: central silks with the central link present,
// version 2.3.0 or later and not in maintenance; local silks with the local link present. Course pictures
// of a local race need the local link at 1.1.5, of a central race the central link at 3.1.0.
struct PictureLinks {
  bool central_silks = false, local_silks = false, course = false;
};
PictureLinks QualifiedPictureLinks(const TConfig& config, bool local_race);

// TSilksPictures: the silks files of FukuImage, fetched once per description and kept. The no-picture
// image f.bmp is made sure of before the first runner of a race (Begin).
class TSilksPictures {
 public:
  TSilksPictures(IFileSystem& fs, std::string program_folder) : fs_(fs), folder_(std::move(program_folder)) {}

  void Begin(const PictureSources& sources);
  // The picture of a runner: its own file, else f.bmp, else empty. A local race also re-asks for a
  // picture that is only a copy of f.bmp; a failed local request leaves no file but f.bmp.
  std::string PicturePath(std::string_view silks_sjis, bool local_race, const PictureSources& sources);
  std::string NoPicturePath() const;

 private:
  IFileSystem& fs_;
  std::string folder_;
};

// The course picture: the link's, else CourseImage/<course><distance><track><yyyymmdd>.gif with the
// latest date not after the race day, else empty.
std::string CoursePicturePath(IFileSystem& fs, const std::string& program_folder,
                              const PictureSources& sources, std::string_view course, int distance, int track,
                              const DateTime& race_day);

}  // namespace turfline
