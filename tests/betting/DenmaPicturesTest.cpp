/*
 * Tests how silks pictures are found. TSilksPictures keeps files under FukuImage in a temporary
 * directory, fetches missing ones through the central or local link operation in PictureSources,
 * and otherwise falls back to the no-picture image. FakeSilks stands in for a link operation: it
 * writes a known picture's bytes and counts its calls. Further tests choose a course picture,
 * taking the link's first and otherwise the newest dated file not after the race day. They also
 * decide which links qualify from the presence, maintenance and version settings in TConfig.
 */
#include "betting/DenmaPictures.h"

#include <gtest/gtest.h>

#include <map>

#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/General.h"
#include "foundation/UserDialogs.h"
#include "support/TempDir.h"

namespace turfline::testing {
namespace {

// A link's silks operation over a table of the pictures it has; it counts its calls.
struct FakeSilks {
  std::map<std::string, std::string> pictures;  // description → bytes
  int calls = 0;
  // The lambda captures this, so the fake must outlive any sources holding it.
  PictureSources::Silks Operation() {
    return [this](std::string_view silks, const std::string& target) {
      ++calls;
      const auto found = pictures.find(std::string(silks));
      if (found == pictures.end())
        return -1;
      WriteFileBytes(target, found->second);
      return 0;
    };
  }
};

class DenmaPicturesTest : public ::testing::Test {
 protected:
  std::string Silks(std::string_view description) const {
    return dir_.Path("FukuImage/" + SilksImageName(description));
  }

  TempDir dir_;
  TSilksPictures pictures_{DefaultFileSystem(), dir_.path()};
  FakeSilks central_, local_;
};

TEST_F(DenmaPicturesTest, CentralPicturesAreFetchedOnceAndFallBackToTheNoPictureImage) {
  central_.pictures = {{"", "none"}, {"red", "RED"}};
  PictureSources sources;
  sources.central_silks = central_.Operation();
  pictures_.Begin(sources);
  // Begin fetches the picture for the empty description and uses it as the no-picture image.
  EXPECT_EQ(ReadFileBytes(pictures_.NoPicturePath()), "none");
  EXPECT_EQ(pictures_.PicturePath("red", false, sources), Silks("red"));
  EXPECT_EQ(pictures_.PicturePath("red", false, sources), Silks("red"));
  EXPECT_EQ(pictures_.PicturePath("blue", false, sources), pictures_.NoPicturePath());
  EXPECT_EQ(central_.calls, 3);  // f.bmp, red once, blue
  pictures_.Begin(sources);
  // A second Begin finds the no-picture image already on disk and makes no call.
  EXPECT_EQ(central_.calls, 3);
  // Without any picture operation and without f.bmp there is nothing to show.
  TSilksPictures bare(DefaultFileSystem(), dir_.Path("other"));
  bare.Begin({});
  // With nothing to fetch and no no-picture image, the path is empty.
  EXPECT_EQ(bare.PicturePath("red", false, {}), "");
}

TEST_F(DenmaPicturesTest, ALocalRaceAsksAgainForACopyOfTheNoPictureImage) {
  WriteFileBytes(Silks(""), "none");
  WriteFileBytes(Silks("green"), "none");  // a copy of f.bmp from an earlier failure
  WriteFileBytes(Silks("gold"), "GOLD");
  local_.pictures = {{"green", "GREEN"}};
  central_.pictures = {{"white", "WHITE"}};
  PictureSources sources;
  sources.local_silks = local_.Operation();
  sources.central_silks = central_.Operation();
  const struct {
    const char* silks;
    bool own;           // the runner's own file is shown
    const char* bytes;  // what it holds then
  } cases[] = {
      {"green", true, "GREEN"}, {"gold", true, "GOLD"}, {"white", true, "WHITE"}, {"black", false, ""}};
  // Green is asked again because its file holds the no-picture bytes, and gold is kept as it is.
  // White comes from central after local fails, and black, found nowhere, falls back to the
  // no-picture image.
  for (const auto& c : cases) {
    const std::string path = pictures_.PicturePath(c.silks, true, sources);
    EXPECT_EQ(path, c.own ? Silks(c.silks) : pictures_.NoPicturePath()) << c.silks;
    if (c.own) {
      EXPECT_EQ(ReadFileBytes(path), c.bytes);
    }
  }
  EXPECT_EQ(local_.calls, 3);  // gold is a picture of its own
  // A failed fetch leaves no file behind for the runner.
  EXPECT_FALSE(DefaultFileSystem().Exists(Silks("black")));
}

TEST_F(DenmaPicturesTest, CoursePictureFromTheLinkElseTheNewestFileNotAfterTheRaceDay) {
  const DateTime day{2024, 3, 16};
  DefaultFileSystem().CreateDirectories(dir_.Path("CourseImage"));
  WriteFileBytes(dir_.Path("CourseImage/06160011"
                           "20200101.gif"),
                 "old");
  WriteFileBytes(dir_.Path("CourseImage/06160011"
                           "20230101.gif"),
                 "new");
  WriteFileBytes(dir_.Path("CourseImage/06160011"
                           "20250101.gif"),
                 "future");
  // The 2025 file is after the race day, so the 2023 file wins over 2020.
  EXPECT_EQ(CoursePicturePath(DefaultFileSystem(), dir_.path(), {}, "06", 1600, 11, day),
            dir_.Path("CourseImage/0616001120230101.gif"));
  WriteFileBytes(dir_.Path("link.gif"), "link");
  PictureSources sources;
  sources.course = [this](std::string& path) {
    path = dir_.Path("link.gif");
    return 0;
  };
  // A course operation that succeeds is used ahead of any file on disk.
  EXPECT_EQ(CoursePicturePath(DefaultFileSystem(), dir_.path(), sources, "06", 1600, 11, day),
            dir_.Path("link.gif"));
  // No file matches distance 1200, so the result is empty.
  EXPECT_EQ(CoursePicturePath(DefaultFileSystem(), dir_.path(), {}, "06", 1200, 11, day), "");
}

TEST(DenmaPictureLinksTest, LinksQualifyByPresenceVersionAndMaintenance) {
  FixedClock clock(DateTime{2024, 3, 16});
  RecordingUserDialogs dialogs;
  TempDir dir;
  TConfig config(dir.path(), TConfig::Services{DefaultFileSystem(), clock, dialogs});
  const struct {
    bool central, maintenance, local;
    const char* central_version;
    const char* local_version;
    bool local_race;
    PictureLinks expected;
  } cases[] = {
      {true, false, false, "0480", "0203", false, {true, false, true}},
      {true, true, false, "0480", "0203", false, {false, false, false}},
      {true, false, false, "0229", "0203", false, {false, false, false}},
      {true, false, false, "0300", "0203", false, {true, false, false}},
      {false, false, true, "0480", "0115", true, {false, true, true}},
      {false, false, true, "0480", "0114", true, {false, true, false}},
  };
  // Maintenance disables the central link. Central version 0480 qualifies for silks and course,
  // 0300 for silks only, and 0229 for neither. Local version 0115 qualifies the course picture for
  // a local race, while 0114 does not.
  for (const auto& c : cases) {
    config.central_link_present = c.central;
    config.central_link_in_maintenance = c.maintenance;
    config.local_link_present = c.local;
    config.CentralLinkVersion = c.central_version;
    config.LocalLinkVersion = c.local_version;
    const PictureLinks links = QualifiedPictureLinks(config, c.local_race);
    EXPECT_EQ(links.central_silks, c.expected.central_silks) << c.central_version;
    EXPECT_EQ(links.local_silks, c.expected.local_silks);
    EXPECT_EQ(links.course, c.expected.course) << c.central_version << " " << c.local_version;
  }
}

}  // namespace
}  // namespace turfline::testing
