#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the settings need of the per-user value store (the stand-in of the registry key
// \Software\Turfline) and of the per-user data protection. The platform room implements both.
namespace turfline {

class IUserValueStore {
 public:
  virtual ~IUserValueStore() = default;
  virtual std::optional<std::string> Read(std::string_view name) = 0;
  virtual bool Write(std::string_view name, std::string_view value) = 0;
};

class ITextProtector {
 public:
  virtual ~ITextProtector() = default;
  // Returns a printable protected form of text.
  virtual std::optional<std::string> Protect(std::string_view text) = 0;
  // Returns the text, or nothing when the value was not protected by this user's key.
  virtual std::optional<std::string> Unprotect(std::string_view protected_text) = 0;
};

}  // namespace turfline
