/*
 * Seals texts with libsodium secretbox under a per-user key file and opens them again. Protect
 * creates the key on first use, reads it into a Key that wipes itself, and answers "tl1:" plus
 * base64 of nonce and sealed bytes. Unprotect checks the prefix, the base64 and the length before
 * it reads the key, and never creates one. Both answer nothing on any failure.
 */
#include "platform/DataProtection.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "foundation/FileSystem.h"
#include "platform/UserFiles.h"

namespace turfline {
namespace {

constexpr std::string_view kPrefix = "tl1:";

// The key in memory, wiped when it goes out of scope.
class Key {
 public:
  Key() = default;
  // Zeroed on destruction, so every return path of Protect and Unprotect wipes the key it read.
  ~Key() { sodium_memzero(bytes_.data(), bytes_.size()); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  unsigned char* data() { return bytes_.data(); }

 private:
  std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes_{};
};

bool ReadKey(const std::string& path, Key& key) {
  std::string contents;
  // ReadPrivateFile answers an error code, so a falsy result is success; a file of any length
  // other than the key size is refused.
  bool ok = !ReadPrivateFile(path, contents) && contents.size() == crypto_secretbox_KEYBYTES;
  if (ok)
    std::copy(contents.begin(), contents.end(), key.data());
  // Wiped whether or not the key was accepted.
  sodium_memzero(contents.data(), contents.size());
  return ok;
}

// Creates the key file when it is missing; a key that exists is never replaced, since every value
// protected under it would be lost.
bool CreateKeyIfMissing(IFileSystem& fs, const std::string& folder, const std::string& path) {
  if (EnsurePrivateFolder(folder))
    return false;
  std::string fresh(crypto_secretbox_KEYBYTES, '\0');
  randombytes_buf(fresh.data(), fresh.size());
  std::error_code ec = CreatePrivateFileExclusively(fs, path, fresh);
  sodium_memzero(fresh.data(), fresh.size());
  // file_exists counts as success: another call created the key first, and ReadKey then reads
  // whichever key is on disk.
  return !ec || ec == std::errc::file_exists;
}

}  // namespace

DataProtection::DataProtection(std::string folder, IFileSystem& fs)
    : folder_(std::move(folder)), fs_(fs), ready_(sodium_init() >= 0) {}

std::string DataProtection::KeyPath() const {
  return JoinPath(folder_, "key.bin");
}

std::optional<std::string> DataProtection::Protect(std::string_view text) {
  Key key;
  if (!ready_ || !CreateKeyIfMissing(fs_, folder_, KeyPath()) || !ReadKey(KeyPath(), key))
    return std::nullopt;
  // Layout: the nonce, then the MAC and ciphertext; a 5-byte text seals to 24 + 16 + 5 = 45 bytes,
  // which base64 writes as 60 characters after the prefix.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + text.size());
  unsigned char* nonce = sealed.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(text.data()), text.size(), nonce, key.data());
  std::string encoded(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  encoded.resize(encoded.size() - 1);  // the terminating NUL
  return std::string(kPrefix) + encoded;
}

std::optional<std::string> DataProtection::Unprotect(std::string_view protected_text) {
  if (!ready_ || !protected_text.starts_with(kPrefix))
    return std::nullopt;
  const std::string_view encoded = protected_text.substr(kPrefix.size());
  if (encoded.empty())
    return std::nullopt;
  std::vector<unsigned char> sealed(encoded.size());
  size_t sealed_size = 0;
  const char* end = nullptr;
  // end must reach the last character, so trailing text that is not base64 is refused; the size
  // check keeps cipher_size minus the MAC from wrapping below zero.
  if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &sealed_size,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != encoded.data() + encoded.size() ||
      sealed_size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  Key key;
  if (!ReadKey(KeyPath(), key))
    return std::nullopt;
  const unsigned char* nonce = sealed.data();
  const size_t cipher_size = sealed_size - crypto_secretbox_NONCEBYTES;
  std::string text(cipher_size - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(text.data()),
                                 nonce + crypto_secretbox_NONCEBYTES, cipher_size, nonce, key.data()) != 0) {
    return std::nullopt;
  }
  return text;
}

}  // namespace turfline
