#include "database/Rbtree.h"

#include <algorithm>
#include <cstring>

namespace turfline {

namespace {

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// Byte comparison of one key part, ascending.
int ComparePart(const char* a, const char* b, records::Field part) {
  return Sign(std::memcmp(a + part.offset, b + part.offset, static_cast<size_t>(part.length)));
}

// Year, month-day, course (contiguous), then race number; meeting and day are not part of the key.
constexpr records::Field kDateAndCourse{records::common::kYear.offset, 10};
constexpr KeyPart kRaceKey[] = {{kDateAndCourse}, {records::common::kRaceNumber}};
constexpr KeyPart kByHorseKey[] = {{records::se::kRegistrationNumber},
                                   {records::common::kDate, true},  // newest race first
                                   {records::common::kCourse},
                                   {records::common::kRaceNumber}};
constexpr KeyPart kByRaceKey[] = {
    {kDateAndCourse}, {records::common::kRaceNumber}, {records::se::kRegistrationNumber}};
constexpr KeyPart kHorseKey[] = {{records::um::kRegistrationNumber}};
// Both runner index keys are the line's first 24 characters.
constexpr KeyPart kRunnerLineKey[] = {{{0, records::kRunnerKeyLength}}};

constexpr size_t kMaxKeyBytes = 24;

// A record's key as bytes that compare ascending with memcmp, and the record's place in its file.
struct SortEntry {
  unsigned char key[kMaxKeyBytes];
  uint32_t index;
};

// Records are read and written in chunks of about this size.
constexpr size_t kChunkBytes = 1 << 20;

}  // namespace

// Nodes and record buffers are carved from large blocks: a tree of millions of short records would
// otherwise spend most of its time in the allocator. Everything is freed with the tree.
class TRbtree::Store {
 public:
  explicit Store(int record_length) : record_length_(static_cast<size_t>(record_length)) {}

  TNode* NewNode() {
    if (nodes_used_ == kNodesPerBlock || node_blocks_.empty()) {
      node_blocks_.push_back(std::make_unique<TNode[]>(kNodesPerBlock));
      nodes_used_ = 0;
    }
    TNode* node = &node_blocks_.back()[nodes_used_++];
    node->record = NewRecordBuffer();
    return node;
  }

 private:
  static constexpr size_t kNodesPerBlock = 4096;

  char* NewRecordBuffer() {
    const size_t per_block = std::max<size_t>(1, kChunkBytes / record_length_);
    if (records_used_ == per_block || record_blocks_.empty()) {
      record_blocks_.push_back(std::make_unique_for_overwrite<char[]>(per_block * record_length_));
      records_used_ = 0;
    }
    return record_blocks_.back().get() + record_length_ * records_used_++;
  }

  const size_t record_length_;
  std::vector<std::unique_ptr<TNode[]>> node_blocks_;
  size_t nodes_used_ = 0;
  std::vector<std::unique_ptr<char[]>> record_blocks_;
  size_t records_used_ = 0;
};

TRbtree::TRbtree(int record_length)
    : record_length_(record_length), store_(std::make_unique<Store>(record_length)) {}

TRbtree::~TRbtree() = default;

TNode* TRbtree::NewNode() {
  EnsureHeader();
  return MakeNode();
}

TNode* TRbtree::MakeNode() {
  TNode* node = store_->NewNode();
  NewRecord(node->record);
  node->left = node->right = z_;
  node->red = 0;
  return node;
}

void TRbtree::Copy(TNode& destination, const TNode& source) const {
  std::memcpy(destination.record, source.record, static_cast<size_t>(record_length_));
}

int TRbtree::Compare(const char* a, const char* b) const {
  for (const KeyPart& part : KeyParts()) {
    if (int c = part.descending ? ComparePart(b, a, part.field) : ComparePart(a, b, part.field))
      return c;
  }
  return 0;
}

bool TRbtree::Less(const char* key, const TNode* node) const {
  // head's blank record is meant to sort below every key; deciding it structurally also keeps a record
  // whose key bytes sort below the blank pattern (blanks, say) from being attached left of head and lost.
  if (node == head_)
    return false;
  return Compare(key, node->record) < 0;
}

// head and z are made on first use because their blank record comes from the subclass.
void TRbtree::EnsureHeader() {
  if (head_ != nullptr)
    return;
  // z first: every node made after it points its children at z.
  z_ = store_->NewNode();
  NewRecord(z_->record);
  z_->left = z_->right = z_;
  z_->red = 0;
  head_ = MakeNode();
}

TNode* TRbtree::Search(const TNode& key) {
  EnsureHeader();
  std::memcpy(z_->record, key.record, static_cast<size_t>(record_length_));
  TNode* x = head_->right;
  for (;;) {
    int c = Compare(key.record, x->record);
    if (c == 0)
      break;
    x = c < 0 ? x->left : x->right;
  }
  Copy(*z_, *head_);
  return x;
}

TNode* TRbtree::Rotate(const char* key, TNode* y) {
  TNode* c = Less(key, y) ? y->left : y->right;
  TNode* gc;
  if (Less(key, c)) {
    gc = c->left;
    c->left = gc->right;
    gc->right = c;
  } else {
    gc = c->right;
    c->right = gc->left;
    gc->left = c;
  }
  if (Less(key, y)) {
    y->left = gc;
  } else {
    y->right = gc;
  }
  return gc;
}

void TRbtree::Split(const char* key, TNode*& x, TNode*& p, TNode*& g, TNode*& gg) {
  x->red = 1;
  x->left->red = 0;
  x->right->red = 0;
  if (p->red) {
    g->red = 1;
    if (Less(key, g) != Less(key, p))
      p = Rotate(key, g);
    x = Rotate(key, gg);
    x->red = 0;
  }
}

void TRbtree::Insert(TNode* node) {
  const char* key = node->record;
  TNode* x = head_;
  TNode* p = head_;
  TNode* g = head_;
  TNode* gg = head_;
  while (x != z_) {
    gg = g;
    g = p;
    p = x;
    x = Less(key, x) ? x->left : x->right;
    if (x->left->red && x->right->red)
      Split(key, x, p, g, gg);
  }
  x = node;
  x->left = x->right = z_;
  if (Less(key, p)) {
    p->left = x;
  } else {
    p->right = x;
  }
  Split(key, x, p, g, gg);
  head_->right->red = 0;
  ++size_;
}

void TRbtree::Walk(const TNode* node, const std::function<void(const TNode&)>& action) const {
  // Iterative in-order walk: the depth is small, but a callback per level of recursion is not needed.
  std::vector<const TNode*> stack;
  while (node != z_ || !stack.empty()) {
    while (node != z_) {
      stack.push_back(node);
      node = node->left;
    }
    node = stack.back();
    stack.pop_back();
    action(*node);
    node = node->right;
  }
}

void TRbtree::Add(const char* record) {
  EnsureHeader();
  if (spare_ == nullptr)
    spare_ = MakeNode();
  std::memcpy(spare_->record, record, static_cast<size_t>(record_length_));
  TNode* found = Search(*spare_);
  if (found == z_) {
    Insert(spare_);
    spare_ = nullptr;
  } else if (Newer(found->record, spare_->record)) {
    Copy(*found, *spare_);
  }
}

void TRbtree::AddAll(std::string_view bytes) {
  const size_t length = static_cast<size_t>(record_length_);
  for (size_t at = 0; at + length <= bytes.size(); at += length)
    Add(bytes.data() + at);
}

std::error_code TRbtree::Load(IFileSystem& fs, const std::string& path) {
  std::unique_ptr<IFile> file;
  if (auto ec = fs.Open(path, OpenMode::kRead, file))
    return ec;
  const size_t length = static_cast<size_t>(record_length_);
  std::vector<char> buffer(std::max<size_t>(1, kChunkBytes / length) * length);
  uint64_t offset = 0;
  for (;;) {
    size_t got = 0;
    if (auto ec = file->ReadAt(offset, buffer, got))
      return ec;
    AddAll(std::string_view(buffer.data(), got - got % length));
    if (got < buffer.size())
      return {};  // end of file; a partial last record is ignored
    offset += got;
  }
}

std::error_code TRbtree::Save(IFile& file) const {
  if (head_ == nullptr)
    return {};
  std::string out;
  out.reserve(kChunkBytes + static_cast<size_t>(record_length_));
  std::error_code error;
  Walk(root(), [&](const TNode& node) {
    out.append(node.record, static_cast<size_t>(record_length_));
    if (out.size() >= kChunkBytes && !error) {
      error = file.Append(out);
      out.clear();
    }
  });
  if (!error && !out.empty())
    error = file.Append(out);
  return error;
}

std::error_code TRbtree::SaveReplacing(IFileSystem& fs, const std::string& path) const {
  return WriteFileAtomically(fs, path, [this](IFile& file) { return Save(file); });
}

std::error_code TRbtree::Rewrite(IFileSystem& fs, const std::string& path) const {
  std::unique_ptr<IFile> file;
  if (auto ec = fs.Open(path, OpenMode::kRead, file))
    return ec;
  std::string_view bytes;
  if (auto ec = file->MapForReading(bytes))
    return ec;
  const size_t length = static_cast<size_t>(record_length_);
  const size_t count = bytes.size() / length;  // a partial last record is ignored
  if (count > UINT32_MAX)
    return std::make_error_code(std::errc::file_too_large);
  size_t key_bytes = 0;
  for (const KeyPart& part : KeyParts())
    key_bytes += static_cast<size_t>(part.field.length);
  if (key_bytes > kMaxKeyBytes)
    return std::make_error_code(std::errc::invalid_argument);
  std::vector<SortEntry> entries(count);
  for (size_t i = 0; i < count; ++i) {
    const char* record = bytes.data() + i * length;
    SortEntry& entry = entries[i];
    size_t at = 0;
    for (const KeyPart& part : KeyParts()) {
      for (int b = 0; b < part.field.length; ++b) {
        const auto byte = static_cast<unsigned char>(record[part.field.offset + b]);
        entry.key[at++] = part.descending ? static_cast<unsigned char>(0xFF - byte) : byte;
      }
    }
    std::memset(entry.key + at, 0, kMaxKeyBytes - at);
    entry.index = static_cast<uint32_t>(i);
  }
  // Equal keys stay in file order: the order the tree would have met them in.
  std::sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
    const int order = std::memcmp(a.key, b.key, kMaxKeyBytes);
    return order != 0 ? order < 0 : a.index < b.index;
  });
  const auto record_at = [&](const SortEntry& entry) { return bytes.data() + entry.index * length; };
  return WriteFileAtomically(fs, path, [&](IFile& out) {
    std::string chunk;
    chunk.reserve(kChunkBytes + length);
    for (size_t i = 0; i < count;) {
      // Of a run of equal keys, the record the load rule keeps.
      const char* kept = record_at(entries[i]);
      size_t next = i + 1;
      for (; next < count && std::memcmp(entries[next].key, entries[i].key, kMaxKeyBytes) == 0; ++next) {
        if (Newer(kept, record_at(entries[next])))
          kept = record_at(entries[next]);
      }
      chunk.append(kept, length);
      if (chunk.size() >= kChunkBytes) {
        if (auto ec = out.Append(chunk))
          return ec;
        chunk.clear();
      }
      i = next;
    }
    return chunk.empty() ? std::error_code{} : out.Append(chunk);
  });
}

bool NewerByCreationDate(const char* stored, const char* incoming) {
  return ComparePart(incoming, stored, records::common::kCreationDate) > 0;
}

bool NewerByDataKind(const char* stored, const char* incoming) {
  const int kind = records::common::kDataKind.offset;
  const bool stored_local = stored[kind] == records::kind::kLocal;
  const bool incoming_local = incoming[kind] == records::kind::kLocal;
  if (stored_local != incoming_local)
    return stored_local;
  return NewerByCreationDate(stored, incoming);
}

TRbtreeRA::TRbtreeRA() : TRbtree(records::ra::kLength) {}

std::span<const KeyPart> TRbtreeRA::KeyParts() const {
  return kRaceKey;
}

void TRbtreeRA::NewRecord(char* record) const {
  std::memset(record, '0', records::ra::kLength);
}

TRbtreeSE::TRbtreeSE() : TRbtree(records::se::kLength) {}

std::span<const KeyPart> TRbtreeSE::KeyParts() const {
  return kByHorseKey;
}

void TRbtreeSE::NewRecord(char* record) const {
  std::memset(record, '0', records::se::kLength);
  std::memset(record + records::common::kDate.offset, '9', records::common::kDate.length);
}

TRbtreeSD::TRbtreeSD() : TRbtree(records::se::kLength) {}

std::span<const KeyPart> TRbtreeSD::KeyParts() const {
  return kByRaceKey;
}

void TRbtreeSD::NewRecord(char* record) const {
  std::memset(record, '0', records::se::kLength);
}

std::span<const KeyPart> TRbtreeRaceKeyed::KeyParts() const {
  return kRaceKey;
}

void TRbtreeRaceKeyed::NewRecord(char* record) const {
  std::memset(record, '0', static_cast<size_t>(record_length()));
}

TRbtreeHR::TRbtreeHR() : TRbtreeRaceKeyed(records::hr::kLength) {}
TRbtreeO1::TRbtreeO1() : TRbtreeRaceKeyed(records::o1::kLength) {}
TRbtreeO2::TRbtreeO2() : TRbtreeRaceKeyed(records::o2::kLength) {}
TRbtreeO3::TRbtreeO3() : TRbtreeRaceKeyed(records::o3::kLength) {}
TRbtreeO4::TRbtreeO4() : TRbtreeRaceKeyed(records::o4::kLength) {}
TRbtreeO5::TRbtreeO5() : TRbtreeRaceKeyed(records::o5::kLength) {}
TRbtreeO6::TRbtreeO6() : TRbtreeRaceKeyed(records::o6::kLength) {}

TRbtreeUM::TRbtreeUM() : TRbtree(records::um::kLength) {}

std::span<const KeyPart> TRbtreeUM::KeyParts() const {
  return kHorseKey;
}

void TRbtreeUM::NewRecord(char* record) const {
  std::memset(record, '0', records::um::kLength);
}

constexpr int kRunnerIndexLine = 37;

TRbtreeSEIndex::TRbtreeSEIndex() : TRbtree(kRunnerIndexLine) {}

std::span<const KeyPart> TRbtreeSEIndex::KeyParts() const {
  return kRunnerLineKey;
}

void TRbtreeSEIndex::NewRecord(char* record) const {
  std::memset(record, '0', kRunnerIndexLine);
}

}  // namespace turfline
