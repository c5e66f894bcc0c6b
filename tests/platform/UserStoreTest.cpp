/*
 * Checks three pieces of per-user storage. The config and trash folders are found from the XDG
 * variables or from HOME. The value store keeps names without regard to case, in a private file
 * that is replaced and leaves no temporary behind. DataProtection seals text with a key file and
 * refuses that key when its mode, size or type is wrong. Each fixture builds its object over a
 * fresh temporary folder, so no test sees another's files. FaultInjectingFileSystem makes single
 * write, sync or rename steps fail, to show that earlier state survives.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/FaultInjectingFileSystem.h"
#include "platform/DataProtection.h"
#include "platform/Trash.h"
#include "platform/UserValueStore.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// lstat reports a symlink's own mode rather than its target's, and the 07777 mask drops the
// file-type bits, so results compare directly with values like 0600.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets or clears an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  // The old value is copied into a string before Set runs, because setenv may invalidate the
  // pointer getenv returned; an empty old_ means the variable was unset.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    Set(value);
  }
  // A variable that was unset before the test is unset again rather than set to an empty string.
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
  // Copying is disabled so that two objects can never restore the same variable.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
    if (value != nullptr)
      ::setenv(name_, value, 1);
    else
      ::unsetenv(name_);
  }
  // Only the pointer is kept, so the name must outlive the object; string literals do here.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserFoldersTest, FollowTheXdgVariablesOrTheHomeFolder) {
  // HOME stays set across both blocks, while each inner scope restores the XDG variables before
  // the next block starts.
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    ScopedEnv data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(UserValueStore::DefaultUserConfigFolder(), "/cfg/turfline");
    EXPECT_EQ(Trash::DefaultTrashFolder(), "/data/Trash");
  }
  {
    // Relative values are ignored, as the base directory rules ask.
    ScopedEnv config("XDG_CONFIG_HOME", "relative");
    // nullptr unsets XDG_DATA_HOME, so both expected paths fall back to HOME.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(UserValueStore::DefaultUserConfigFolder(), "/home/someone/.config/turfline");
    EXPECT_EQ(Trash::DefaultTrashFolder(), "/home/someone/.local/share/Trash");
  }
}

// ---- The per-user value store

class UserValueStoreTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Members are initialised in declaration order: dir_ exists before folder_ is derived from it,
  // and store_ is built from folder_; reordering them would read uninitialised members.
  std::string folder_ = dir_.Path("turfline");
  UserValueStore store_{folder_};
};

TEST_F(UserValueStoreTest, ValuesSurviveANewStoreAndNamesIgnoreCase) {
  // A missing store file reads as "no value" rather than as an error.
  EXPECT_EQ(store_.Read("IPATCODE1"), std::nullopt);  // no file yet
  ASSERT_TRUE(store_.Write("IPATCODE1", "tl1:abc="));
  ASSERT_TRUE(store_.Write("IPATCODE2", "second value"));
  // The lowercase name replaces the IPATCODE1 entry instead of adding a second one, which the
  // fresh store confirms below.
  ASSERT_TRUE(store_.Write("ipatcode1", "tl1:replaced="));

  // A second store over the same folder proves that the values come from disk.
  UserValueStore again(folder_);
  EXPECT_EQ(again.Read("IPATCODE1"), "tl1:replaced=");
  EXPECT_EQ(again.Read("IpatCode2"), "second value");
  EXPECT_EQ(again.Read("IPATCODE3"), std::nullopt);
}

TEST_F(UserValueStoreTest, FileIsPrivateAndReplacedWithoutLeftovers) {
  ASSERT_TRUE(store_.Write("IPATCODE1", "x"));
  EXPECT_EQ(ModeOf(folder_), 0700u);
  EXPECT_EQ(ModeOf(store_.FilePath()), 0600u);
  ::chmod(store_.FilePath().c_str(), 0644);
  ASSERT_TRUE(store_.Write("IPATCODE1", "y"));
  EXPECT_EQ(ModeOf(store_.FilePath()), 0600u);
  // Exactly one entry in the folder means that the replacement left no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

TEST_F(UserValueStoreTest, KeepsLinesItDoesNotKnow) {
  // The comment line, the foreign section and the CRLF endings must survive byte for byte; only
  // the value changes.
  WriteFileBytes(store_.FilePath(), "; the user's note\r\n[Other]\r\nA=1\r\n[Turfline]\r\nIPATCODE1=old\r\n");
  ASSERT_TRUE(store_.Write("IPATCODE1", "new"));
  EXPECT_EQ(ReadFileBytes(store_.FilePath()),
            "; the user's note\r\n[Other]\r\nA=1\r\n[Turfline]\r\nIPATCODE1=new\r\n");
}

TEST_F(UserValueStoreTest, RefusesWhatWouldNotReadBackExactly) {
  ASSERT_TRUE(store_.Write("IPATCODE1", "kept"));
  const std::string before = ReadFileBytes(store_.FilePath());
  // Values with line breaks, edge whitespace or a NUL are refused, and so are names that are empty
  // or contain '=', a leading '[', ';' or space, or a newline. The NUL case needs the
  // length-taking constructor because a literal would end at the NUL.
  const struct {
    std::string name, value;
  } cases[] = {
      {"IPATCODE1", "two\nlines"},
      {"IPATCODE1", "cr\r"},
      {"IPATCODE1", " padded"},
      {"IPATCODE1", "padded\t"},
      {"IPATCODE1", std::string("n\0l", 3)},
      {"", "x"},
      {"A=B", "x"},
      {"[Section", "x"},
      {";comment", "x"},
      {" IPATCODE1", "x"},
      {"IPAT\nCODE", "x"},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(store_.Write(c.name, c.value)) << c.name << " = " << c.value;
  // No refused Write may have touched the file.
  EXPECT_EQ(ReadFileBytes(store_.FilePath()), before);
  // '=' and ';' inside a value are accepted and read back unchanged.
  EXPECT_TRUE(store_.Write("IPATCODE2", "inner = and ; are fine"));
  EXPECT_EQ(store_.Read("IPATCODE2"), "inner = and ; are fine");
}

TEST_F(UserValueStoreTest, AFileThatCannotBeReadIsNeverReplaced) {
  // A directory at the file's path makes reading fail, so Write refuses rather than overwrite what
  // it could not read.
  std::filesystem::create_directories(store_.FilePath());  // a folder where the file should be
  EXPECT_FALSE(store_.Write("IPATCODE1", "x"));
  EXPECT_EQ(store_.Read("IPATCODE1"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(store_.FilePath()));
}

TEST_F(UserValueStoreTest, AFailedWriteLeavesTheOldValues) {
  using Op = FaultInjectingFileSystem::Op;
  ASSERT_TRUE(store_.Write("IPATCODE1", "old"));
  const std::string before = ReadFileBytes(store_.FilePath());
  // Each pass injects one ENOSPC into a different step and uses a new store over the same folder,
  // so the old value, the file bytes and the folder contents can be checked after each failure.
  for (Op op : {Op::kWrite, Op::kSync, Op::kRename}) {
    FaultInjectingFileSystem fs(DefaultFileSystem());
    fs.FailNth(op, 1, ENOSPC);
    UserValueStore failing(folder_, fs);
    EXPECT_FALSE(failing.Write("IPATCODE1", "new"));
    EXPECT_EQ(ReadFileBytes(store_.FilePath()), before);
    EXPECT_EQ(failing.Read("IPATCODE1"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);  // no temporary left
  }
}

// ---- Data protection

class DataProtectionTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string folder_ = dir_.Path("turfline");
  DataProtection protection_{folder_};
};

TEST_F(DataProtectionTest, RoundTripInAPrintableForm) {
  // The cases are non-ASCII UTF-8, the empty string and an embedded NUL; each sealed form must be
  // "tl1:" followed only by base64 characters.
  const std::string texts[] = {"1,名前,INETID01,12345678,1234,5678", "", std::string("with\0nul", 8)};
  for (const std::string& text : texts) {
    std::optional<std::string> sealed = protection_.Protect(text);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_TRUE(sealed->starts_with("tl1:")) << *sealed;
    for (char c : *sealed)
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=' || c == ':')
          << *sealed;
    if (!text.empty()) {
      EXPECT_EQ(sealed->find("INETID01"), std::string::npos);
    }
    // Unprotect must return the exact bytes, including the NUL and the empty string.
    EXPECT_EQ(protection_.Unprotect(*sealed), text);
    // A fresh nonce each time.
    EXPECT_NE(protection_.Protect(text), sealed);
  }
  // Another instance over the same folder reads it too.
  DataProtection again(folder_);
  // A second instance loads the key file that the first one wrote.
  EXPECT_EQ(again.Unprotect(*protection_.Protect("account")), "account");
}

TEST_F(DataProtectionTest, KeyFileIsCreatedPrivateOnFirstProtectOnly) {
  // Unprotect with no key file fails and does not create one; only Protect creates the key.
  EXPECT_EQ(protection_.Unprotect("tl1:AAAA"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(protection_.KeyPath()));
  ASSERT_TRUE(protection_.Protect("x").has_value());
  EXPECT_EQ(ModeOf(protection_.KeyPath()), 0600u);
  EXPECT_EQ(ModeOf(folder_), 0700u);
  const std::string key = ReadFileBytes(protection_.KeyPath());
  // The key file holds exactly 32 raw bytes.
  EXPECT_EQ(key.size(), 32u);
  ASSERT_TRUE(protection_.Protect("y").has_value());
  EXPECT_EQ(ReadFileBytes(protection_.KeyPath()), key);  // never replaced
}

TEST_F(DataProtectionTest, AKeyThatCouldNotBeWrittenIsNeitherUsedNorLeftBehind) {
  using Op = FaultInjectingFileSystem::Op;
  // When writing or syncing the new key fails, Protect returns nothing and leaves the folder
  // empty. A healthy instance afterwards creates a working key from scratch.
  for (Op op : {Op::kWrite, Op::kSync}) {
    FaultInjectingFileSystem fs(DefaultFileSystem());
    fs.FailNth(op, 1, EIO);
    DataProtection failing(folder_, fs);
    EXPECT_EQ(failing.Protect("secret"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
  }
  const std::optional<std::string> sealed = protection_.Protect("secret");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(protection_.Unprotect(*sealed), "secret");
}

TEST_F(DataProtectionTest, RefusesAKeyOthersCouldReadOrChange) {
  std::optional<std::string> sealed = protection_.Protect("secret");
  ASSERT_TRUE(sealed.has_value());
  const std::string key = ReadFileBytes(protection_.KeyPath());
  // Each mode grants group or other read or write. Both directions refuse the key and leave its
  // bytes as they were, while owner-only 0400 is accepted again below.
  for (unsigned mode : {0644u, 0640u, 0604u, 0620u, 0602u}) {
    ::chmod(protection_.KeyPath().c_str(), mode);
    EXPECT_EQ(protection_.Unprotect(*sealed), std::nullopt) << std::oct << mode;
    EXPECT_EQ(protection_.Protect("secret"), std::nullopt) << std::oct << mode;
    EXPECT_EQ(ReadFileBytes(protection_.KeyPath()), key) << "a refused key is never replaced";
  }
  ::chmod(protection_.KeyPath().c_str(), 0400);
  EXPECT_EQ(protection_.Unprotect(*sealed), "secret");
}

TEST_F(DataProtectionTest, RefusesAKeyOfTheWrongSizeOrBehindALink) {
  std::optional<std::string> sealed = protection_.Protect("secret");
  ASSERT_TRUE(sealed.has_value());
  const std::string key = ReadFileBytes(protection_.KeyPath());

  const std::string elsewhere = dir_.Path("elsewhere.bin");
  std::filesystem::rename(protection_.KeyPath(), elsewhere);
  // The key is moved and linked back under its name, so its content and mode are unchanged and
  // only the link is refused.
  std::filesystem::create_symlink(elsewhere, protection_.KeyPath());
  EXPECT_EQ(protection_.Unprotect(*sealed), std::nullopt);

  std::filesystem::remove(protection_.KeyPath());
  // One extra byte makes the key 33 bytes; the chmod ensures that only the size differs from an
  // accepted key.
  WriteFileBytes(protection_.KeyPath(), key + "!");
  ::chmod(protection_.KeyPath().c_str(), 0600);
  EXPECT_EQ(protection_.Unprotect(*sealed), std::nullopt);
  EXPECT_EQ(protection_.Protect("x"), std::nullopt);
}

TEST_F(DataProtectionTest, RejectsTamperedDamagedAndForeignTexts) {
  std::optional<std::string> sealed = protection_.Protect("1,name,INETID01,12345678,1234,5678");
  ASSERT_TRUE(sealed.has_value());

  std::string flipped = *sealed;
  char& c = flipped[flipped.size() / 2];
  // The middle character always changes: an 'A' becomes 'B' and anything else becomes 'A'.
  c = c == 'A' ? 'B' : 'A';
  std::string nonce_changed = *sealed;
  // Index 5 is the second character after the four-character prefix.
  nonce_changed[5] = nonce_changed[5] == 'A' ? 'B' : 'A';

  TempDir other_dir;
  // This instance has its own key in another folder, so its sealed text must not open here.
  DataProtection other(other_dir.Path("turfline"));
  const std::string foreign = *other.Protect("1,name,INETID01,12345678,1234,5678");

  // Cases: one changed character, truncation, extra data, a missing or different prefix, an empty
  // or too-short body, characters outside base64, plain text and text sealed with another key.
  const std::string cases[] = {
      flipped,
      nonce_changed,
      sealed->substr(0, sealed->size() - 4),
      *sealed + "AAAA",
      sealed->substr(4),  // no prefix
      "tl2:" + sealed->substr(4),
      "tl1:",
      "tl1:AAAA",
      "tl1:not base64!",
      "1,name,INETID01,12345678,1234,5678",
      foreign,
  };
  for (const std::string& text : cases)
    EXPECT_EQ(protection_.Unprotect(text), std::nullopt) << text;
  // The untouched sealed text still opens after all the refusals.
  EXPECT_EQ(protection_.Unprotect(*sealed), "1,name,INETID01,12345678,1234,5678");
}

}  // namespace
}  // namespace turfline
