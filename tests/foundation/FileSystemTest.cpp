#include "foundation/FileSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ForwardingFileSystem.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using Op = FaultInjectingFileSystem::Op;

TEST(FileSystemTest, PositionedReadsAndWrites) {
  TempDir dir;
  IFileSystem& fs = DefaultFileSystem();
  std::unique_ptr<IFile> file;
  ASSERT_FALSE(fs.Open(dir.Path("f"), OpenMode::kReadWrite, file));
  ASSERT_FALSE(file->Append("hello world"));
  ASSERT_FALSE(file->WriteAt(6, "WORLD"));
  char buffer[32];
  size_t read = 0;
  ASSERT_FALSE(file->ReadAt(6, std::span<char>(buffer, 32), read));
  EXPECT_EQ(std::string(buffer, read), "WORLD");
  ASSERT_FALSE(file->Truncate(5));
  uint64_t size = 0;
  ASSERT_FALSE(file->Size(size));
  EXPECT_EQ(size, 5u);
  file.reset();
  EXPECT_EQ(fs.Open(dir.Path("missing"), OpenMode::kRead, file),
            std::make_error_code(std::errc::no_such_file_or_directory));
}

// The mapping shows writes in place at once and the file's growth once mapped again, also through the
// fault-injecting wrapper; an empty file maps to an empty view.
TEST(FileSystemTest, MapForReadingFollowsWritesInPlaceAndGrowthWhenMappedAgain) {
  TempDir dir;
  FaultInjectingFileSystem faulty(DefaultFileSystem());
  for (IFileSystem* fs : {&DefaultFileSystem(), static_cast<IFileSystem*>(&faulty)}) {
    std::unique_ptr<IFile> file;
    ASSERT_FALSE(fs->Open(dir.Path("mapped"), OpenMode::kTruncate, file));
    std::string_view bytes = "not empty";
    ASSERT_FALSE(file->MapForReading(bytes));
    EXPECT_TRUE(bytes.empty());
    ASSERT_FALSE(file->Append("abcdef"));
    ASSERT_FALSE(file->MapForReading(bytes));
    EXPECT_EQ(bytes, "abcdef");
    ASSERT_FALSE(file->WriteAt(2, "CD"));
    ASSERT_FALSE(file->Append("gh"));
    EXPECT_EQ(bytes, "abCDef");
    ASSERT_FALSE(file->MapForReading(bytes));
    EXPECT_EQ(bytes, "abCDefgh");
  }
}

// A range read by path, on the machine's file system and through a wrapper (IFileSystem's own, by
// Open): each read sees the file as it is then, a replaced one too.
TEST(FileSystemTest, ReadRangeReadsWhatTheFileHoldsNow) {
  TempDir dir;
  const std::string path = dir.Path("ranges");
  ForwardingFileSystem forwarding(DefaultFileSystem());
  const struct {
    const char* name;
    std::string path;
    uint64_t offset;
    size_t size;
    std::string bytes;
    std::error_code error;
  } cases[] = {
      {"whole file", path, 0, 10, "0123456789", {}},
      {"inside", path, 3, 4, "3456", {}},
      {"short at the end", path, 7, 8, "789", {}},
      {"past the end", path, 12, 4, "", {}},
      {"nothing asked", path, 2, 0, "", {}},
      {"missing file", dir.Path("missing"), 0, 4, "",
       std::make_error_code(std::errc::no_such_file_or_directory)},
      {"folder", dir.Path(""), 0, 4, "", std::make_error_code(std::errc::is_a_directory)},
  };
  for (IFileSystem* fs : {&DefaultFileSystem(), static_cast<IFileSystem*>(&forwarding)}) {
    ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), path, "0123456789"));
    for (const auto& c : cases) {
      std::string buffer(c.size, '#');
      size_t read = 99;
      EXPECT_EQ(fs->ReadRange(c.path, c.offset, std::span<char>(buffer), read), c.error) << c.name;
      EXPECT_EQ(buffer.substr(0, read), c.bytes) << c.name;
    }
    ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), path, "abcdefghij"));
    char buffer[4];
    size_t read = 0;
    ASSERT_FALSE(fs->ReadRange(path, 3, std::span<char>(buffer), read));
    EXPECT_EQ(std::string(buffer, read), "defg");
  }
}

TEST(FileSystemTest, AtomicWriteSurvivesACrashAtEveryStep) {
  TempDir dir;
  const std::string path = dir.Path("data.txt");
  ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), path, "old contents"));
  for (int crash_point = 0; crash_point < 5; ++crash_point) {
    FaultInjectingFileSystem faulty(DefaultFileSystem());
    faulty.CrashAfter(crash_point);
    std::error_code ec = WriteFileAtomically(faulty, path, "new contents, longer");
    faulty.DropUnsyncedData();
    std::string now = ReadFileBytes(path);
    EXPECT_TRUE(now == "old contents" || now == "new contents, longer") << crash_point << ": " << now;
    if (!ec) {
      EXPECT_EQ(now, "new contents, longer");
    }
    ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), path, "old contents"));
  }
}

// Syncs run together answer each one's own result in its place, on the machine's file system (side by
// side) and on a wrapper (one after another).
TEST(FileSystemTest, SyncTogetherAnswersEachResultInItsPlace) {
  TempDir dir;
  FaultInjectingFileSystem faulty(DefaultFileSystem());
  const std::error_code no_space(ENOSPC, std::generic_category());
  for (IFileSystem* fs : {&DefaultFileSystem(), static_cast<IFileSystem*>(&faulty)}) {
    std::vector<std::unique_ptr<IFile>> files(6);
    std::vector<std::function<std::error_code()>> syncs;
    for (size_t i = 0; i < files.size(); ++i) {
      ASSERT_FALSE(fs->Open(dir.Path("f" + std::to_string(i)), OpenMode::kTruncate, files[i]));
      ASSERT_FALSE(files[i]->Append("record " + std::to_string(i)));
      IFile* file = files[i].get();
      syncs.push_back(i == 3 ? std::function<std::error_code()>([no_space] { return no_space; })
                             : std::function<std::error_code()>([file] { return file->Sync(); }));
    }
    syncs.push_back([fs, &dir] { return fs->SyncDirectory(dir.Path("")); });
    syncs.push_back([fs, &dir] { return fs->SyncDirectory(dir.Path("missing")); });
    const std::vector<std::error_code> results = fs->SyncTogether(syncs);
    ASSERT_EQ(results.size(), syncs.size());
    for (size_t i = 0; i < results.size(); ++i) {
      if (i == 3)
        EXPECT_EQ(results[i], no_space);
      else if (i == results.size() - 1)
        EXPECT_EQ(results[i], std::make_error_code(std::errc::no_such_file_or_directory));
      else
        EXPECT_FALSE(results[i]) << i;
    }
    EXPECT_TRUE(fs->SyncTogether({}).empty());
  }
}

// Files replaced together: after a crash at any step each is its old or its new contents, all new once
// the call succeeded; a file already holding its new contents is not written at all.
TEST(FileSystemTest, FilesReplacedTogetherSurviveACrashAtEveryStep) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> files = {
      {dir.Path("a.idx"), "new a"}, {dir.Path("b.idx"), "new b, longer"}, {dir.Path("c.idx"), "same"}};
  const auto reset = [&] {
    ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), files[0].first, "old a"));
    ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), files[1].first, "old b"));
    ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), files[2].first, "same"));
  };
  reset();
  FaultInjectingFileSystem counting(DefaultFileSystem());
  ASSERT_FALSE(WriteFilesIfChanged(counting, files));
  const int operations = counting.mutating_operations();
  EXPECT_EQ(operations, 2 * 4 + 1);  // per changed file creation, write, sync, rename; the folder's sync
  for (int crash_point = 0; crash_point <= operations; ++crash_point) {
    reset();
    FaultInjectingFileSystem faulty(DefaultFileSystem());
    faulty.CrashAfter(crash_point);
    const std::error_code ec = WriteFilesIfChanged(faulty, files);
    faulty.DropUnsyncedData();
    EXPECT_EQ(!ec, crash_point == operations) << crash_point;
    const std::string a = ReadFileBytes(files[0].first), b = ReadFileBytes(files[1].first);
    EXPECT_TRUE(a == "old a" || a == "new a") << crash_point << ": " << a;
    EXPECT_TRUE(b == "old b" || b == "new b, longer") << crash_point << ": " << b;
    EXPECT_EQ(ReadFileBytes(files[2].first), "same");
    if (!ec) {
      EXPECT_EQ(a, "new a");
      EXPECT_EQ(b, "new b, longer");
    }
  }
  for (const auto& [path, contents] : files)
    EXPECT_FALSE(DefaultFileSystem().Exists(TemporaryPathFor(path))) << path;
}

// Each file's own failure: the failed file keeps its old contents, the others are written.
TEST(FileSystemTest, FilesReplacedTogetherAnswerEachFilesFailure) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> files = {
      {dir.Path("a.txt"), "new a"}, {dir.Path("b.txt"), "new b"}, {dir.Path("c.txt"), "same"}};
  const std::error_code no_space(ENOSPC, std::generic_category());
  const struct {
    Op op;
    int nth;  // the temporary files' creations and writes count as writes; a's sync, b's, the folder's
    std::error_code a, b;
  } cases[] = {
      {Op::kWrite, 4, {}, no_space},       // b's contents
      {Op::kWrite, 1, no_space, {}},       // a's temporary file
      {Op::kSync, 1, no_space, {}},        // a's temporary file
      {Op::kSync, 3, no_space, no_space},  // the folder both were renamed into
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), files[0].first, "old a"));
    ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), files[1].first, "old b"));
    ASSERT_FALSE(WriteFileAtomically(DefaultFileSystem(), files[2].first, "same"));
    FaultInjectingFileSystem faulty(DefaultFileSystem());
    faulty.FailNth(c.op, c.nth, ENOSPC);
    const std::vector<std::error_code> results = WriteEachFileIfChanged(faulty, files);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], c.a) << c.nth;
    EXPECT_EQ(results[1], c.b) << c.nth;
    EXPECT_FALSE(results[2]) << c.nth;
    // A file that failed before its rename keeps its old contents.
    if (c.op == Op::kWrite || c.nth < 3) {
      EXPECT_EQ(ReadFileBytes(files[0].first), c.a ? "old a" : "new a") << c.nth;
      EXPECT_EQ(ReadFileBytes(files[1].first), c.b ? "old b" : "new b") << c.nth;
    }
  }
}

TEST(FileSystemTest, FailNthAndStickyFailures) {
  TempDir dir;
  FaultInjectingFileSystem faulty(DefaultFileSystem());
  faulty.FailNth(Op::kWrite, 2, ENOSPC);
  std::unique_ptr<IFile> file;
  ASSERT_FALSE(faulty.Open(dir.Path("f"), OpenMode::kReadWrite, file));  // first write: the creation
  EXPECT_EQ(file->Append("a"), std::error_code(ENOSPC, std::generic_category()));
  EXPECT_FALSE(file->Append("b"));

  faulty.FailNth(Op::kSync, 1, EIO, /*sticky=*/true);
  EXPECT_TRUE(file->Sync());
  EXPECT_TRUE(file->Sync());
  faulty.Reset();
  EXPECT_FALSE(file->Sync());
}

TEST(FileSystemTest, DropUnsyncedDataCutsBackToTheLastSync) {
  TempDir dir;
  FaultInjectingFileSystem faulty(DefaultFileSystem());
  std::unique_ptr<IFile> file;
  ASSERT_FALSE(faulty.Open(dir.Path("log"), OpenMode::kReadWrite, file));
  ASSERT_FALSE(file->Append("synced;"));
  ASSERT_FALSE(file->Sync());
  ASSERT_FALSE(file->Append("lost"));
  file.reset();
  faulty.DropUnsyncedData();
  EXPECT_EQ(ReadFileBytes(dir.Path("log")), "synced;");
}

TEST(FileSystemTest, PathHelpers) {
  EXPECT_EQ(JoinPath("a/b", "c"), "a/b/c");
  EXPECT_EQ(JoinPath("a/b/", "c"), "a/b/c");
  EXPECT_EQ(JoinPath("", "c"), "c");
  EXPECT_EQ(ParentPath("/x/y/z.txt"), "/x/y");
  EXPECT_EQ(ParentPath("z.txt"), ".");
  EXPECT_EQ(ParentPath("/z"), "/");
  EXPECT_EQ(FileNameOf("/x/y/z.txt"), "z.txt");
}

}  // namespace
}  // namespace turfline
