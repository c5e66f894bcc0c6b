/*
 * Declares JsonWriter, which appends JSON tokens to one string through chained calls. text() is
 * the text written so far, and it is complete once every Begin has its End.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A minimal streaming JSON writer for the command line's answers. Strings are UTF-8.
namespace turfline::cli {

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view value);
  JsonWriter& Int(int64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // Shorthands for a key and its value.
  JsonWriter& Field(std::string_view key, std::string_view value) { return Key(key).String(value); }
  // Without this overload a string literal would pick the bool Field, because pointer to bool is a
  // standard conversion and beats the user-defined conversion to string_view.
  JsonWriter& Field(std::string_view key, const char* value) { return Key(key).String(value); }
  JsonWriter& Field(std::string_view key, int64_t value) { return Key(key).Int(value); }
  // This overload lets an int argument resolve here, instead of being ambiguous between the
  // int64_t and bool overloads.
  JsonWriter& Field(std::string_view key, int value) { return Key(key).Int(value); }
  JsonWriter& Field(std::string_view key, bool value) { return Key(key).Bool(value); }

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  void BeforeValue();

  std::string text_;
  // One entry for each open object or array, true until the first value in it is written.
  std::vector<bool> first_in_scope_;
  // Set by Key, so the value right after it follows the colon with no comma.
  bool after_key_ = false;
};

}  // namespace turfline::cli
