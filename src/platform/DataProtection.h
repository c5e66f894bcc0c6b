#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/FileSystem.h"
#include "foundation/UserStore.h"

// The stand-in of the per-user data protection: libsodium secretbox (XSalsa20-Poly1305) under a
// 32-byte key kept in <folder>/key.bin. The key file is created on the first Protect with mode 0600
// and refused when anyone but its owner may read or write it. The protected form is printable:
// "tl1:" + base64 of nonce and ciphertext. The key is read for each call and wiped after it.
namespace turfline {

class DataProtection final : public ITextProtector {
 public:
  // folder: where key.bin lives (the user value store's folder).
  explicit DataProtection(std::string folder, IFileSystem& fs = DefaultFileSystem());

  // Nothing when the key cannot be created or read, or is not private.
  std::optional<std::string> Protect(std::string_view text) override;
  // Nothing for a text without the prefix, damaged or tampered with, or sealed under another key.
  std::optional<std::string> Unprotect(std::string_view protected_text) override;

  std::string KeyPath() const;

 private:
  std::string folder_;
  IFileSystem& fs_;
  bool ready_;
};

}  // namespace turfline
