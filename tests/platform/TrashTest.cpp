/*
 * Tests Trash, which moves a file or folder into a files/ folder and writes a matching .trashinfo
 * record in info/ holding its path and deletion date. Tests also cover ClearFolder, which deletes
 * the files in a folder and trashes its subfolders. FaultInjectingFileSystem fails the Nth rename,
 * so tests can force an I/O error, or an EXDEV that sends the item to a trash on its own file
 * system, or deletes it when no usable trash is there. OtherFileSystemTrashTest supplies a
 * mount-point function that puts every item under "mnt".
 */
#include "platform/Trash.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/General.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

class TrashTest : public ::testing::Test {
 protected:
  // The default date matches clock_, so the expected info text is exact.
  std::string Info(const std::string& path, const std::string& date = "2026-12-16T08:30:05") {
    return "[Trash Info]\nPath=" + path + "\nDeletionDate=" + date + "\n";
  }
  bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  TempDir dir_;
  FixedClock clock_{DateTime{2026, 12, 16, 8, 30, 5}};
  FaultInjectingFileSystem fs_{DefaultFileSystem()};
  std::string trash_folder_ = dir_.Path("share/Trash");
  // Declared after fs_, clock_ and trash_folder_ because members are built in the order they are
  // declared.
  Trash trash_{fs_, clock_, trash_folder_};
};

TEST_F(TrashTest, FileGoesToFilesWithItsInfo) {
  WriteFileBytes(dir_.Path("work/report.txt"), "contents");
  ASSERT_FALSE(trash_.MoveToTrash(dir_.Path("work/report.txt")));
  EXPECT_FALSE(Exists(dir_.Path("work/report.txt")));
  EXPECT_EQ(ReadFileBytes(trash_folder_ + "/files/report.txt"), "contents");
  EXPECT_EQ(ReadFileBytes(trash_folder_ + "/info/report.txt.trashinfo"), Info(dir_.Path("work/report.txt")));
}

TEST_F(TrashTest, FolderGoesWithEverythingInside) {
  WriteFileBytes(dir_.Path("work/Sokuho/20240101/a.txt"), "a");
  ASSERT_FALSE(trash_.MoveToTrash(dir_.Path("work/Sokuho/")));  // a trailing slash names the folder
  EXPECT_FALSE(Exists(dir_.Path("work/Sokuho")));
  EXPECT_EQ(ReadFileBytes(trash_folder_ + "/files/Sokuho/20240101/a.txt"), "a");
  EXPECT_EQ(ReadFileBytes(trash_folder_ + "/info/Sokuho.trashinfo"), Info(dir_.Path("work/Sokuho")));
}

TEST_F(TrashTest, SameNamesGetNumberedAndPathsAreEncoded) {
  WriteFileBytes(dir_.Path("a/data file.txt"), "1");
  WriteFileBytes(dir_.Path("b/data file.txt"), "2");
  WriteFileBytes(dir_.Path("c/data file.txt"), "3");
  // The folder name is non-ASCII and the file name holds '%', to test the encoding of Path.
  WriteFileBytes(dir_.Path("競馬/x%.txt"), "4");
  for (const char* path : {"a/data file.txt", "b/data file.txt", "c/data file.txt", "競馬/x%.txt"})
    ASSERT_FALSE(trash_.MoveToTrash(dir_.Path(path))) << path;
  EXPECT_EQ(ReadFileBytes(trash_folder_ + "/files/data file.txt"), "1");
  // Later items with a name already taken get ".2" and then ".3", and their info files take the
  // same name.
  EXPECT_EQ(ReadFileBytes(trash_folder_ + "/files/data file.txt.2"), "2");
  EXPECT_EQ(ReadFileBytes(trash_folder_ + "/files/data file.txt.3"), "3");
  EXPECT_EQ(ReadFileBytes(trash_folder_ + "/info/data file.txt.2.trashinfo"),
            Info(dir_.Path("b/data%20file.txt")));
  EXPECT_EQ(ReadFileBytes(trash_folder_ + "/info/x%.txt.trashinfo"),
            Info(dir_.Path("%E7%AB%B6%E9%A6%AC/x%25.txt")));
}

TEST_F(TrashTest, RelativePathsAreRecordedAbsolute) {
  WriteFileBytes(dir_.Path("work/rel.txt"), "r");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  std::error_code ec = trash_.MoveToTrash("work/../work/rel.txt");
  // The working directory is restored before any ASSERT, so a failure cannot leave the other tests
  // running in the temporary folder.
  std::filesystem::current_path(cwd);
  ASSERT_FALSE(ec);
  // The ".." is resolved and the path is made absolute against the working directory at the time
  // of the move.
  EXPECT_EQ(ReadFileBytes(trash_folder_ + "/info/rel.txt.trashinfo"), Info(dir_.Path("work/rel.txt")));
}

TEST_F(TrashTest, WhatCannotBeMovedStaysAndLeavesNoInfo) {
  EXPECT_EQ(trash_.MoveToTrash(dir_.Path("missing.txt")), std::errc::no_such_file_or_directory);
  EXPECT_TRUE(trash_.MoveToTrash("/"));

  WriteFileBytes(dir_.Path("work/keep.txt"), "k");
  // The first rename writes the info file, the second moves the item.
  fs_.FailNth(FaultInjectingFileSystem::Op::kRename, 2, EIO);
  EXPECT_EQ(trash_.MoveToTrash(dir_.Path("work/keep.txt")), std::errc::io_error);
  EXPECT_EQ(ReadFileBytes(dir_.Path("work/keep.txt")), "k");
  // The info file is written before the move and removed when the move fails, so no record is left
  // for an item that stayed put.
  EXPECT_TRUE(std::filesystem::is_empty(trash_folder_ + "/info"));
  EXPECT_TRUE(std::filesystem::is_empty(trash_folder_ + "/files"));
}

// The fixture's "mnt" folder stands for another file system: the move into the home trash fails with
// EXDEV, and "mnt" is the top folder of the item.
class OtherFileSystemTrashTest : public TrashTest {
 protected:
  OtherFileSystemTrashTest() { std::filesystem::create_directories(top_); }

  // The canonical path lets the expected paths match the ones Trash resolves.
  std::string top_ = std::filesystem::canonical(dir_.path()).string() + "/mnt";
  std::string top_trash_ = top_ + "/.Trash-" + std::to_string(::getuid());
  // This member hides the base class's trash_, which is still built.
  Trash trash_{fs_, clock_, trash_folder_, [this](const std::string&) { return top_; }};
};

TEST_F(OtherFileSystemTrashTest, ItemGoesToTheTrashOfItsFileSystemWithARelativePath) {
  WriteFileBytes(top_ + "/Temp/old/x.dat", "x");
  // Only the move of the item fails with EXDEV; the retry into the top trash goes through.
  fs_.FailNth(FaultInjectingFileSystem::Op::kRename, 2, EXDEV);
  ASSERT_FALSE(trash_.MoveToTrash(top_ + "/Temp/old"));
  EXPECT_FALSE(Exists(top_ + "/Temp/old"));
  EXPECT_EQ(ReadFileBytes(top_trash_ + "/files/old/x.dat"), "x");
  // In a top trash, Path is stored relative to the top folder.
  EXPECT_EQ(ReadFileBytes(top_trash_ + "/info/old.trashinfo"), Info("Temp/old"));
  // The top trash is created with owner-only permissions.
  EXPECT_EQ(std::filesystem::status(top_trash_).permissions(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::is_empty(trash_folder_ + "/info"));
}

TEST_F(OtherFileSystemTrashTest, WithoutAUsableTrashTheItemIsDeletedForGood) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    // Per the field's comment, sticky keeps the EXDEV failure for later renames as well, so the
    // move into the top trash fails too.
    bool sticky;  // the top trash is on yet another file system
  } cases[] = {
      {"a file in the way", [&] { WriteFileBytes(top_trash_, "mine"); }, false},
      {"a symlink to another folder",
       [&] {
         std::filesystem::create_directories(dir_.Path("elsewhere"));
         std::filesystem::create_directory_symlink(dir_.Path("elsewhere"), top_trash_);
       },
       false},
      {"other users may write",
       [&] {
         std::filesystem::create_directories(top_trash_);
         std::filesystem::permissions(top_trash_, std::filesystem::perms::all);
       },
       false},
      {"every move crosses devices", [] {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no top trash, no "elsewhere" folder and a reset injector, so one
    // case's setup cannot carry into the next.
    std::filesystem::remove_all(top_trash_);
    std::filesystem::remove_all(dir_.Path("elsewhere"));
    c.prepare();
    WriteFileBytes(top_ + "/Temp/old/x.dat", "x");
    fs_.Reset();
    fs_.FailNth(FaultInjectingFileSystem::Op::kRename, 2, EXDEV, c.sticky);
    EXPECT_FALSE(trash_.MoveToTrash(top_ + "/Temp/old"));
    EXPECT_FALSE(Exists(top_ + "/Temp/old"));
    EXPECT_TRUE(std::filesystem::is_empty(trash_folder_ + "/info"));
    // Nothing is written through the symlink into the folder it points to.
    EXPECT_FALSE(Exists(dir_.Path("elsewhere/files")));
  }
}

TEST_F(OtherFileSystemTrashTest, ClearFolderEmptiesAFolderOnAnotherFileSystem) {
  WriteFileBytes(top_ + "/Temp/sort.dat", "s");
  WriteFileBytes(top_ + "/Temp/old/x.dat", "x");
  fs_.FailNth(FaultInjectingFileSystem::Op::kRename, 2, EXDEV);
  // The subfolder's move fails with EXDEV, so it goes to the top trash, while the file is deleted.
  ClearFolder(fs_, top_ + "/Temp", trash_);
  EXPECT_TRUE(std::filesystem::is_empty(top_ + "/Temp"));
  EXPECT_EQ(ReadFileBytes(top_trash_ + "/files/old/x.dat"), "x");
}

TEST(TrashMountPointTest, TopFolderHoldsThePathOnTheSameDevice) {
  TempDir dir;
  const std::string path = std::filesystem::canonical(dir.path()).string() + "/item";
  // Uses the real mount table, so the test checks only that the result is "/" or a folder that
  // contains the path.
  const std::string top = Trash::MountPointOf(path);
  ASSERT_FALSE(top.empty());
  EXPECT_TRUE(top == "/" || path.starts_with(top + "/")) << top;
  // On Linux, /proc is its own mount, so a path inside it must report /proc.
  EXPECT_EQ(Trash::MountPointOf("/proc/self/status"), "/proc");
}

TEST_F(TrashTest, ClearFolderSendsSubfoldersToTheTrash) {
  WriteFileBytes(dir_.Path("Temp/sort.dat"), "s");
  WriteFileBytes(dir_.Path("Temp/old/x.dat"), "x");
  ClearFolder(fs_, dir_.Path("Temp"), trash_);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path("Temp")));
  EXPECT_EQ(ReadFileBytes(trash_folder_ + "/files/old/x.dat"), "x");
  EXPECT_FALSE(Exists(trash_folder_ + "/files/sort.dat"));  // files are deleted, not trashed
}

}  // namespace
}  // namespace turfline
