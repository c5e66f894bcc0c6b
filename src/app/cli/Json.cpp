/*
 * Builds JSON text by appending to one string as calls arrive, with no tree kept in memory.
 * BeginObject and BeginArray push a per-scope flag and the End calls pop it. BeforeValue reads
 * that flag to put a comma before every value but the first in its scope. Key writes the quoted
 * key and a colon, then sets a flag so the value that follows gets no comma of its own. Nothing
 * checks nesting, so callers must balance each Begin with its End and call Key only inside
 * objects.
 */
#include "app/cli/Json.h"

#include <cstdio>

namespace turfline::cli {

// A Key passes through here too, through String, so the comma goes before the key and the value
// after it skips this step. Writing 1 and then 2 in a new array: the first value only clears the
// scope's flag, and the second adds the comma, giving [1,2].
void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_in_scope_.empty()) {
    if (!first_in_scope_.back())
      text_ += ',';
    first_in_scope_.back() = false;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  first_in_scope_.push_back(true);
  return *this;
}

// A closing bracket never takes a comma, so BeforeValue is not called here.
JsonWriter& JsonWriter::EndObject() {
  text_ += '}';
  first_in_scope_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  first_in_scope_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  text_ += ']';
  first_in_scope_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  String(key);
  text_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  BeforeValue();
  text_ += '"';
  for (char c : value) {
    switch (c) {
      case '"':
        text_ += "\\\"";
        break;
      case '\\':
        text_ += "\\\\";
        break;
      case '\n':
        text_ += "\\n";
        break;
      case '\r':
        text_ += "\\r";
        break;
      case '\t':
        text_ += "\\t";
        break;
      default:
        // The cast to unsigned char keeps high UTF-8 bytes, which are negative as a signed char,
        // out of this branch.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
          text_ += buf;
        } else {
          text_ += c;
        }
    }
  }
  text_ += '"';
  return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
  return *this;
}

}  // namespace turfline::cli
