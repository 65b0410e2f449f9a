/*
 * Hands out storage for syntax nodes by moving a pointer through a list of chunks, and frees it
 * all when the last NodeStore sharing the arena goes. NodeStore makes the arena on demand and
 * counts its holders, while SeqBuilderCore draws blocks from it for growing sequences. Blocks are
 * not freed one by one, so a sequence that had to move leaves its old room unused until the
 * release.
 */
#include "syntax/arena.hpp"

#include <cstddef>
#include <new>
#include <utility>

namespace norvane::syntax {
namespace {

constexpr std::size_t round_up(std::size_t bytes) {
  // Works because kAlign is a power of two: with 8, a request for 13 bytes becomes 16.
  return (bytes + NodeArena::kAlign - 1) & ~(NodeArena::kAlign - 1);
}

// The first chunk holds the nodes of a small item; each further chunk
// doubles, up to a bound, and a block larger than that gets a chunk of its
// own.
constexpr std::size_t kFirstChunkBytes = 512;
constexpr std::size_t kMaxChunkBytes = std::size_t{64} * 1024;

}  // namespace

NodeArena* NodeArena::make() {
  static_assert(sizeof(Chunk) % kAlign == 0 && sizeof(NodeArena) % kAlign == 0);
  static_assert(offsetof(NodeArena, first_) + sizeof(Chunk) == sizeof(NodeArena),
                "the first chunk's bytes follow the arena");
  char* const raw = static_cast<char*>(::operator new(sizeof(NodeArena) + kFirstChunkBytes));
  auto* arena = ::new (raw) NodeArena;
  arena->first_ = Chunk{nullptr, kFirstChunkBytes};
  arena->chunks_ = &arena->first_;
  arena->cur_ = raw + sizeof(NodeArena);
  arena->end_ = arena->cur_ + kFirstChunkBytes;
  return arena;
}

void NodeArena::release() {
  if (--holders_ != 0) return;
  // `first_` lies in the arena's own allocation, so the walk stops there and the final delete
  // frees both.
  for (Chunk* c = chunks_; c != &first_;) {
    Chunk* next = c->next;
    ::operator delete(c);
    c = next;
  }
  this->~NodeArena();
  ::operator delete(this);
}

void* NodeArena::allocate(std::size_t bytes) {
  bytes = round_up(bytes);
  if (static_cast<std::size_t>(end_ - cur_) < bytes) {
    // Sizes run 1024, 2048 and so on up to 65536 bytes; a 100000-byte block gets exactly its own
    // size. What was left in the previous chunk is not used again.
    std::size_t room = chunks_->bytes * 2;
    if (room > kMaxChunkBytes) room = kMaxChunkBytes;
    if (room < bytes) room = bytes;
    char* const raw = static_cast<char*>(::operator new(sizeof(Chunk) + room));
    chunks_ = ::new (raw) Chunk{chunks_, room};
    cur_ = raw + sizeof(Chunk);
    end_ = cur_ + room;
  }
  void* block = cur_;
  cur_ += bytes;
  return block;
}

bool NodeArena::resize_last(void* block, std::size_t old_bytes, std::size_t new_bytes) {
  char* const start = static_cast<char*>(block);
  // Only the newest block ends at `cur_`; resizing an older one would run over its successor.
  if (start + round_up(old_bytes) != cur_) return false;
  if (static_cast<std::size_t>(end_ - start) < round_up(new_bytes)) return false;
  cur_ = start + round_up(new_bytes);
  return true;
}

NodeStore::NodeStore(const NodeStore& other) noexcept : arena_(other.arena_) {
  // A store copied before its first `arena()` call has nothing to share, and each copy then makes
  // its own arena.
  if (arena_ != nullptr) ++arena_->holders_;
}

NodeStore::NodeStore(NodeStore&& other) noexcept : arena_(std::exchange(other.arena_, nullptr)) {}

NodeStore& NodeStore::operator=(NodeStore other) noexcept {
  std::swap(arena_, other.arena_);
  return *this;
}

NodeStore::~NodeStore() {
  if (arena_ != nullptr) arena_->release();
}

NodeArena& NodeStore::arena() {
  if (arena_ == nullptr) arena_ = NodeArena::make();
  return *arena_;
}

void SeqBuilderCore::grow() {
  const std::uint32_t capacity = capacity_ == 0 ? 4 : capacity_ * 2;
  const std::size_t old_bytes = std::size_t{capacity_} * element_size_;
  const std::size_t new_bytes = std::size_t{capacity} * element_size_;
  if (data_ == nullptr) {
    data_ = arena_->allocate(new_bytes);
  } else if (!arena_->resize_last(data_, old_bytes, new_bytes)) {
    void* const moved = arena_->allocate(new_bytes);
    // Only the elements in use are copied; the old block stays readable.
    std::memcpy(moved, data_, std::size_t{count_} * element_size_);
    data_ = moved;
  }
  capacity_ = capacity;
}

void SeqBuilderCore::trim() {
  if (data_ == nullptr || count_ == capacity_) return;
  if (arena_->resize_last(data_, std::size_t{capacity_} * element_size_,
                          std::size_t{count_} * element_size_)) {
    capacity_ = count_;
  }
}

}  // namespace norvane::syntax
