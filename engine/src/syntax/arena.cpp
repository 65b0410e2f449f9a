#include "syntax/arena.hpp"

#include <cstddef>
#include <new>
#include <utility>

namespace norvane::syntax {
namespace {

constexpr std::size_t round_up(std::size_t bytes) {
  return (bytes + NodeStore::kAlign - 1) & ~(NodeStore::kAlign - 1);
}

// The first chunk fits the nodes of a small item in one allocation; each
// further chunk doubles, up to a bound, and a block larger than that gets a
// chunk of its own.
constexpr std::size_t kFirstChunkBytes = 512;
constexpr std::size_t kMaxChunkBytes = std::size_t{64} * 1024;

}  // namespace

// A chunk's bytes follow its header.
struct NodeStore::Chunk {
  Chunk* next;
  std::size_t bytes;

  [[nodiscard]] char* data() { return static_cast<char*>(static_cast<void*>(this + 1)); }
};

// The chunks and the count of stores sharing them; the first chunk is
// allocated with the core.
struct NodeStore::Core {
  std::size_t holders;
  Chunk* chunks;  // the newest first; the first chunk is in the same allocation
  char* cur;      // the free room of the newest chunk
  char* end;
  Chunk first;
};

NodeStore::NodeStore(const NodeStore& other) noexcept : core_(other.core_) {
  if (core_ != nullptr) ++core_->holders;
}

NodeStore::NodeStore(NodeStore&& other) noexcept : core_(std::exchange(other.core_, nullptr)) {}

NodeStore& NodeStore::operator=(NodeStore other) noexcept {
  std::swap(core_, other.core_);
  return *this;
}

NodeStore::~NodeStore() {
  if (core_ == nullptr || --core_->holders != 0) return;
  for (Chunk* c = core_->chunks; c != &core_->first;) {
    Chunk* next = c->next;
    ::operator delete(c);
    c = next;
  }
  ::operator delete(core_);
}

void* NodeStore::allocate(std::size_t bytes) {
  static_assert(sizeof(Chunk) % kAlign == 0);
  static_assert(offsetof(Core, first) + sizeof(Chunk) == sizeof(Core),
                "the first chunk's bytes follow the core");
  bytes = round_up(bytes);
  if (core_ == nullptr) {
    const std::size_t room = bytes > kFirstChunkBytes ? bytes : kFirstChunkBytes;
    void* raw = ::operator new(sizeof(Core) + room);
    core_ = ::new (raw) Core{1, nullptr, nullptr, nullptr, Chunk{nullptr, room}};
    core_->chunks = &core_->first;
    core_->cur = core_->first.data();
    core_->end = core_->cur + room;
  } else if (static_cast<std::size_t>(core_->end - core_->cur) < bytes) {
    std::size_t room = core_->chunks->bytes * 2;
    if (room > kMaxChunkBytes) room = kMaxChunkBytes;
    if (room < bytes) room = bytes;
    void* raw = ::operator new(sizeof(Chunk) + room);
    Chunk* c = ::new (raw) Chunk{core_->chunks, room};
    core_->chunks = c;
    core_->cur = c->data();
    core_->end = core_->cur + room;
  }
  void* block = core_->cur;
  core_->cur += bytes;
  return block;
}

bool NodeStore::resize_last(void* block, std::size_t old_bytes, std::size_t new_bytes) {
  char* const start = static_cast<char*>(block);
  if (core_ == nullptr || start + round_up(old_bytes) != core_->cur) return false;
  if (static_cast<std::size_t>(core_->end - start) < round_up(new_bytes)) return false;
  core_->cur = start + round_up(new_bytes);
  return true;
}

void SeqBuilderCore::grow() {
  const std::uint32_t capacity = capacity_ == 0 ? 4 : capacity_ * 2;
  const std::size_t old_bytes = std::size_t{capacity_} * element_size_;
  const std::size_t new_bytes = std::size_t{capacity} * element_size_;
  if (data_ == nullptr || !store_->resize_last(data_, old_bytes, new_bytes)) {
    char* moved = static_cast<char*>(store_->allocate(new_bytes));
    if (count_ != 0) std::memcpy(moved, data_, std::size_t{count_} * element_size_);
    data_ = moved;
  }
  capacity_ = capacity;
}

void SeqBuilderCore::trim() {
  if (data_ == nullptr || count_ == capacity_) return;
  if (store_->resize_last(data_, std::size_t{capacity_} * element_size_,
                          std::size_t{count_} * element_size_)) {
    capacity_ = count_;
  }
}

}  // namespace norvane::syntax
