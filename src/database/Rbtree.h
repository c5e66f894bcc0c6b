#pragma once

#include <span>
#include <string>
#include <system_error>

#include "database/RecordFormats.h"
#include "foundation/FileSystem.h"

// TRbtree: the rewrite of one database file in key order with one record per key (a record whose key is
// already present replaces the stored one or is dropped, by the record type's rule). The name is the one
// the record-type classes have always had; the rewrite sorts the keys instead of building a tree.
// Subclasses give the record length, key order and replacement rule of one record type.
namespace turfline {

// One part of a record type's key: its bytes compare ascending, or descending.
struct KeyPart {
  records::Field field;
  bool descending = false;
};

class TRbtree {
 public:
  explicit TRbtree(int record_length) : record_length_(record_length) {}
  virtual ~TRbtree() = default;
  TRbtree(const TRbtree&) = delete;
  TRbtree& operator=(const TRbtree&) = delete;

  int record_length() const { return record_length_; }

  // The key, part by part (24 bytes at most).
  virtual std::span<const KeyPart> KeyParts() const = 0;
  // True when incoming replaces stored (same key); of equal keys the file order decides which is stored.
  virtual bool Newer(const char* stored, const char* incoming) const = 0;

  // Rewrites path in ascending key order, one record per key by the replacement rule; a trailing partial
  // record is dropped. The new contents go to a temporary file beside it, are synced and renamed over
  // the original, so a crash leaves either the old or the new file. A missing file is an error.
  std::error_code Rewrite(IFileSystem& fs, const std::string& path) const;

 private:
  const int record_length_;
};

// Replacement rules shared by the record types.
// The creation date (characters 4-11): only a later date replaces.
bool NewerByCreationDate(const char* stored, const char* incoming);
// Local-racing kind "A" gives way to a central delivery and never replaces one; else the creation date.
bool NewerByDataKind(const char* stored, const char* incoming);

class TRbtreeRA : public TRbtree {
 public:
  TRbtreeRA();
  std::span<const KeyPart> KeyParts() const override;
  bool Newer(const char* stored, const char* incoming) const override {
    return NewerByDataKind(stored, incoming);
  }
};

// Runners by horse: registration number, then the newest race first.
class TRbtreeSE : public TRbtree {
 public:
  TRbtreeSE();
  std::span<const KeyPart> KeyParts() const override;
  bool Newer(const char* stored, const char* incoming) const override {
    return NewerByDataKind(stored, incoming);
  }
};

// Runners by race, then by registration number.
class TRbtreeSD : public TRbtree {
 public:
  TRbtreeSD();
  std::span<const KeyPart> KeyParts() const override;
  bool Newer(const char* stored, const char* incoming) const override {
    return NewerByDataKind(stored, incoming);
  }
};

// Records keyed by race and replaced by creation date: HR and the odds types O1-O6.
class TRbtreeRaceKeyed : public TRbtree {
 public:
  explicit TRbtreeRaceKeyed(int record_length) : TRbtree(record_length) {}
  std::span<const KeyPart> KeyParts() const override;
  bool Newer(const char* stored, const char* incoming) const override {
    return NewerByCreationDate(stored, incoming);
  }
};

class TRbtreeHR : public TRbtreeRaceKeyed {
 public:
  TRbtreeHR();
};
class TRbtreeO1 : public TRbtreeRaceKeyed {
 public:
  TRbtreeO1();
};
class TRbtreeO2 : public TRbtreeRaceKeyed {
 public:
  TRbtreeO2();
};
class TRbtreeO3 : public TRbtreeRaceKeyed {
 public:
  TRbtreeO3();
};
class TRbtreeO4 : public TRbtreeRaceKeyed {
 public:
  TRbtreeO4();
};
class TRbtreeO5 : public TRbtreeRaceKeyed {
 public:
  TRbtreeO5();
};
class TRbtreeO6 : public TRbtreeRaceKeyed {
 public:
  TRbtreeO6();
};

class TRbtreeUM : public TRbtree {
 public:
  TRbtreeUM();
  std::span<const KeyPart> KeyParts() const override;
  bool Newer(const char* stored, const char* incoming) const override {
    return NewerByCreationDate(stored, incoming);
  }
};

}  // namespace turfline
