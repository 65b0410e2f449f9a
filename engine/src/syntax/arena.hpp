// Storage for the sequences inside syntax nodes.
//
// A parsed item keeps its attributes, fields, variants and generic
// parameters, and a path its segments and their arguments, in a NodeArena:
// a chunked bump allocator that frees everything at once. The nodes
// themselves only hold a `Seq` (a pointer and a count) into it, so they copy
// as plain bytes and need no destructor. A NodeStore owns an arena; copies
// of a store share it, and the last one frees it. The values sharing an
// arena all belong to one expansion, on one thread, so the count needs no
// atomics.
//
// Everything here but the two thin templates is compiled once, in arena.cpp,
// whatever the node type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace norvane::syntax {

class NodeArena {
 public:
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // Every block is aligned for a pointer, which is what nodes need.
  static constexpr std::size_t kAlign = alignof(void*);

  // `bytes` of uninitialised storage, valid while the arena lives.
  [[nodiscard]] void* allocate(std::size_t bytes);
  // Resizes the block at `block` from `old_bytes` to `new_bytes` where it
  // stands, which succeeds only for the block allocated last, and for growth
  // only while its chunk has room.
  [[nodiscard]] bool resize_last(void* block, std::size_t old_bytes, std::size_t new_bytes);

 private:
  friend class NodeStore;
  struct Chunk {
    Chunk* next;
    std::size_t bytes;
  };
  NodeArena() = default;
  ~NodeArena() = default;
  static NodeArena* make();
  void release();  // by the last store that holds it

  std::size_t holders_ = 1;
  Chunk* chunks_ = nullptr;  // the newest first, ending with `first_`
  char* cur_ = nullptr;      // the free room of the newest chunk
  char* end_ = nullptr;
  Chunk first_{};  // allocated with the arena; its bytes follow
};

// Owns an arena, which it makes on first use.
class NodeStore {
 public:
  NodeStore() noexcept = default;
  NodeStore(const NodeStore& other) noexcept;
  NodeStore(NodeStore&& other) noexcept;
  // By value: a copy or a move, then a swap, which takes care of self-assignment.
  NodeStore& operator=(NodeStore other) noexcept;
  ~NodeStore();

  [[nodiscard]] NodeArena& arena();

 private:
  NodeArena* arena_ = nullptr;
};

// A sequence of nodes in an arena: what a node holds in place of a vector.
// It reads like a constant vector (range-for, size, operator[], front, back).
template <class T>
class Seq {
 public:
  Seq() = default;
  Seq(const T* data, std::uint32_t size) : data_(data), size_(size) {}

  [[nodiscard]] const T* begin() const { return data_; }
  [[nodiscard]] const T* end() const { return data_ + size_; }
  [[nodiscard]] const T* data() const { return data_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] const T& operator[](std::size_t i) const { return data_[i]; }
  [[nodiscard]] const T& front() const { return data_[0]; }
  [[nodiscard]] const T& back() const { return data_[size_ - 1]; }

 private:
  const T* data_ = nullptr;
  std::uint32_t size_ = 0;
};

// Appends elements of one size to a block of an arena, growing it in place
// while nothing else has been allocated since, and moving it otherwise.
class SeqBuilderCore {
 protected:
  SeqBuilderCore(NodeArena* arena, std::uint32_t element_size)
      : arena_(arena), element_size_(element_size) {}
  // Room for one more element, counted.
  void* next_slot() {
    if (count_ == capacity_) grow();
    return static_cast<char*>(data_) + std::size_t{count_++} * element_size_;
  }
  // Gives back the room never used; the elements stay where they are.
  void trim();

  NodeArena* arena_;
  void* data_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 0;
  std::uint32_t element_size_;

 private:
  void grow();
};

// Builds one Seq<T> in `arena`, which only a builder that is never pushed
// to may leave null. T is a plain node: copied as bytes, never destroyed.
template <class T>
class SeqBuilder : SeqBuilderCore {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(alignof(T) <= NodeArena::kAlign);

 public:
  explicit SeqBuilder(NodeArena* arena) : SeqBuilderCore(arena, sizeof(T)) {}
  void push(const T& value) { std::memcpy(next_slot(), &value, sizeof(T)); }
  // The elements pushed; the builder is done with.
  [[nodiscard]] Seq<T> finish() {
    trim();
    return {static_cast<const T*>(data_), count_};
  }
};

}  // namespace norvane::syntax
