#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "database/RecordFormats.h"
#include "foundation/FileSystem.h"

// TRbtree: an in-memory ordered set of fixed-length records (a red-black tree with a header node and a
// sentinel, top-down insertion). It lives for one rewrite of a database file: the file is loaded (a record
// whose key is present replaces the stored one or is dropped, by the subclass's rule) and written back in
// ascending key order, one record per key. Subclasses give the record length, key order, replacement rule
// and blank record of one record type.
namespace turfline {

// One part of a record type's key: its bytes compare ascending, or descending.
struct KeyPart {
  records::Field field;
  bool descending = false;
};

struct TNode {
  char* record;  // the tree's record length; owned by the tree's record store
  TNode* left;
  TNode* right;
  uint8_t red;
};

class TRbtree {
 public:
  explicit TRbtree(int record_length);
  virtual ~TRbtree();
  TRbtree(const TRbtree&) = delete;
  TRbtree& operator=(const TRbtree&) = delete;

  int record_length() const { return record_length_; }
  // Records held (one per key).
  size_t size() const { return size_; }

  // The key, part by part (24 bytes at most).
  virtual std::span<const KeyPart> KeyParts() const = 0;
  // -1, 0 or 1 for the keys of two records.
  int Compare(const char* a, const char* b) const;
  // Copies the whole record of source over destination's.
  virtual void Copy(TNode& destination, const TNode& source) const;
  // Fills a record buffer with the blank pattern; head's record sorts before every real key.
  virtual void NewRecord(char* record) const = 0;
  // True when incoming replaces stored (same key).
  virtual bool Newer(const char* stored, const char* incoming) const = 0;

  // The node with a key equal to key's, or the sentinel (see IsSentinel). REQUIRES: key from NewNode.
  TNode* Search(const TNode& key);
  bool IsSentinel(const TNode* node) const { return node == z_; }
  // REQUIRES: no node with node's key is in the tree; node comes from NewNode.
  void Insert(TNode* node);
  // In-order (ascending keys) from node.
  void Walk(const TNode* node, const std::function<void(const TNode&)>& action) const;
  TNode* root() const { return head_ != nullptr ? head_->right : nullptr; }

  // Adds one record by the load rule: a new key is inserted; an existing key is replaced when Newer.
  // REQUIRES: record holds record_length() bytes.
  void Add(const char* record);
  // Adds every whole record of bytes; a trailing partial record is ignored.
  void AddAll(std::string_view bytes);
  // Reads the file into the tree (load). A missing file is an error; the tree keeps what was read.
  std::error_code Load(IFileSystem& fs, const std::string& path);
  // Writes every record in key order to file from its current end.
  std::error_code Save(IFile& file) const;

  // The rewrite of one file: the bytes Load then SaveReplacing would give (one record per key by the
  // load rule, in key order), found by sorting the keys instead of inserting record by record, which
  // on the files of a set-up import is several times faster. The new contents go to a temporary file
  // beside it, are synced and renamed over the original, so a crash leaves either the old or the new
  // file. The tree itself stays empty.
  std::error_code Rewrite(IFileSystem& fs, const std::string& path) const;
  // Writes the tree's records as the new contents of path, the same safe way.
  std::error_code SaveReplacing(IFileSystem& fs, const std::string& path) const;

  // A node with a blank record, owned by the tree.
  TNode* NewNode();

 private:
  class Store;
  void EnsureHeader();
  TNode* MakeNode();
  bool Less(const char* key, const TNode* node) const;
  TNode* Rotate(const char* key, TNode* y);
  void Split(const char* key, TNode*& x, TNode*& p, TNode*& g, TNode*& gg);

  const int record_length_;
  std::unique_ptr<Store> store_;
  TNode* head_ = nullptr;
  TNode* z_ = nullptr;
  TNode* spare_ = nullptr;
  size_t size_ = 0;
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
  void NewRecord(char* record) const override;
  bool Newer(const char* stored, const char* incoming) const override {
    return NewerByDataKind(stored, incoming);
  }
};

// Runners by horse: registration number, then the newest race first.
class TRbtreeSE : public TRbtree {
 public:
  TRbtreeSE();
  std::span<const KeyPart> KeyParts() const override;
  void NewRecord(char* record) const override;
  bool Newer(const char* stored, const char* incoming) const override {
    return NewerByDataKind(stored, incoming);
  }
};

// Runners by race, then by registration number.
class TRbtreeSD : public TRbtree {
 public:
  TRbtreeSD();
  std::span<const KeyPart> KeyParts() const override;
  void NewRecord(char* record) const override;
  bool Newer(const char* stored, const char* incoming) const override {
    return NewerByDataKind(stored, incoming);
  }
};

// Records keyed by race and replaced by creation date: HR and the odds types O1-O6.
class TRbtreeRaceKeyed : public TRbtree {
 public:
  explicit TRbtreeRaceKeyed(int record_length) : TRbtree(record_length) {}
  std::span<const KeyPart> KeyParts() const override;
  void NewRecord(char* record) const override;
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
  void NewRecord(char* record) const override;
  bool Newer(const char* stored, const char* incoming) const override {
    return NewerByCreationDate(stored, incoming);
  }
};

// Lines of the runner indexes (37 bytes): the 24-character key orders them; of equal keys the first
// line read stays.
class TRbtreeSEIndex : public TRbtree {
 public:
  TRbtreeSEIndex();
  std::span<const KeyPart> KeyParts() const override;
  void NewRecord(char* record) const override;
  bool Newer(const char*, const char*) const override { return false; }
};

class TRbtreeSDIndex : public TRbtreeSEIndex {};

}  // namespace turfline
