#include "acquisition/WriteBehindFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>

#include "foundation/FaultInjectingFileSystem.h"
#include "support/TempDir.h"

namespace turfline::testing {
namespace {

class WriteBehindFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<WriteBehindFile> OpenHeld(const std::string& initial, uint64_t max_held_bytes) {
    WriteFileBytes(path_, initial);
    std::unique_ptr<IFile> file;
    EXPECT_FALSE(fs_.Open(path_, OpenMode::kReadWrite, file));
    return std::make_unique<WriteBehindFile>(std::move(file), initial.size(), max_held_bytes);
  }

  TempDir dir_;
  const std::string path_ = dir_.Path("data.DAT");
  FaultInjectingFileSystem fs_{DefaultFileSystem()};
};

// Random overlapping, touching, appending and far-off writes and reads against a plain string: reads
// see every write at once, the disk sees them at the latest with Sync, and the bytes are the same.
TEST_F(WriteBehindFileTest, ReadsAndTheSyncedFileMatchAPlainModel) {
  for (const uint64_t max_held : {uint64_t{0}, uint64_t{40}, uint64_t{1} << 20}) {
    SCOPED_TRACE(max_held);
    std::string model = "0123456789abcdefghij";
    auto file = OpenHeld(model, max_held);
    std::mt19937 random(7);
    auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    for (int step = 0; step < 3000; ++step) {
      const size_t offset = below(4) == 0 ? model.size() : below(model.size() + 8);
      if (below(3) != 0) {
        std::string data(1 + below(12), static_cast<char>('A' + below(26)));
        ASSERT_FALSE(file->WriteAt(offset, data));
        if (model.size() < offset + data.size())
          model.resize(offset + data.size(), '\0');
        model.replace(offset, data.size(), data);
      } else {
        std::string out(1 + below(16), '?');
        size_t got = 0;
        ASSERT_FALSE(file->ReadAt(offset, out, got));
        const std::string expected = offset < model.size() ? model.substr(offset, out.size()) : "";
        ASSERT_EQ(out.substr(0, got), expected) << "step " << step << " offset " << offset;
      }
      ASSERT_EQ(file->size(), model.size());
    }
    ASSERT_FALSE(file->Sync());
    EXPECT_EQ(ReadFileBytes(path_), model);
  }
}

TEST_F(WriteBehindFileTest, HeldWritesReachTheDiskOnlyWhenSyncedOrPastTheLimit) {
  auto file = OpenHeld("AAAABBBB", 12);
  ASSERT_FALSE(file->WriteAt(4, "bbbb"));
  ASSERT_FALSE(file->WriteAt(8, "CCCC"));  // appended to the held run: 8 bytes held
  ASSERT_FALSE(file->WriteAt(4, "XXXX"));  // rewrites a held record in memory
  EXPECT_EQ(ReadFileBytes(path_), "AAAABBBB");
  std::string out(4, ' ');
  size_t got = 0;
  ASSERT_FALSE(file->ReadAt(4, out, got));
  EXPECT_EQ(out, "XXXX");

  ASSERT_FALSE(file->WriteAt(12, "DDDDE"));  // 13 bytes held: everything goes out in one write
  EXPECT_EQ(ReadFileBytes(path_), "AAAAXXXXCCCCDDDDE");
  ASSERT_FALSE(file->WriteAt(0, "z"));
  file.reset();  // dropped unsynced, as a crash would drop it
  EXPECT_EQ(ReadFileBytes(path_), "AAAAXXXXCCCCDDDDE");
}

TEST_F(WriteBehindFileTest, AFailedWriteOutIsReportedBySync) {
  auto file = OpenHeld("", 1 << 20);
  ASSERT_FALSE(file->WriteAt(0, "record"));
  fs_.FailNth(FaultInjectingFileSystem::Op::kWrite, 1, ENOSPC);
  EXPECT_EQ(file->Sync(), std::error_code(ENOSPC, std::generic_category()));
}

}  // namespace
}  // namespace turfline::testing
