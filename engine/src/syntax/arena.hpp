// Storage for the sequences inside syntax nodes.
//
// A parsed item or path keeps its attributes, fields, variants, generic
// parameters, segments and arguments in one NodeStore: a chunked bump
// allocator that frees everything at once. The nodes themselves only hold a
// `Seq` (a pointer and a count) into it, so they copy as plain bytes and
// need no destructor; the store is what the item or path owns. Copies of a
// store share it (the last one frees it); the values sharing a store all
// belong to one expansion, on one thread, so the count needs no atomics.
//
// Everything here but the two thin templates is compiled once, in arena.cpp,
// whatever the node type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace norvane::syntax {

class NodeStore {
 public:
  NodeStore() noexcept = default;  // empty: the first allocation makes its storage
  NodeStore(const NodeStore& other) noexcept;
  NodeStore(NodeStore&& other) noexcept;
  // By value: a copy or a move, then a swap, which takes care of self-assignment.
  NodeStore& operator=(NodeStore other) noexcept;
  ~NodeStore();

  // Every block is aligned for a pointer, which is what nodes need.
  static constexpr std::size_t kAlign = alignof(void*);

  // `bytes` of uninitialised storage, valid while this store or a copy of
  // it lives.
  [[nodiscard]] void* allocate(std::size_t bytes);
  // Resizes the block at `block` from `old_bytes` to `new_bytes` where it
  // stands, which succeeds only for the block allocated last, and for growth
  // only while its chunk has room.
  [[nodiscard]] bool resize_last(void* block, std::size_t old_bytes, std::size_t new_bytes);

 private:
  struct Chunk;
  struct Core;
  Core* core_ = nullptr;
};

// A sequence of nodes in a NodeStore: what a node holds in place of a vector.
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

// Appends elements of one size to a block of a store, growing it in place
// while nothing else has been allocated since, and moving it otherwise.
class SeqBuilderCore {
 protected:
  SeqBuilderCore(NodeStore* store, std::uint32_t element_size)
      : store_(store), element_size_(element_size) {}
  // Room for one more element, counted.
  void* next_slot() {
    if (count_ == capacity_) grow();
    return data_ + std::size_t{count_++} * element_size_;
  }
  // Gives back the room never used; the elements stay where they are.
  void trim();

  NodeStore* store_;
  char* data_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 0;
  std::uint32_t element_size_;

 private:
  void grow();
};

// Builds one Seq<T> in `store`, which only a builder that is never pushed
// to may leave null. T is a plain node: copied as bytes, never destroyed.
template <class T>
class SeqBuilder : SeqBuilderCore {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(alignof(T) <= NodeStore::kAlign);

 public:
  explicit SeqBuilder(NodeStore* store) : SeqBuilderCore(store, sizeof(T)) {}
  void push(const T& value) { std::memcpy(next_slot(), &value, sizeof(T)); }
  // The elements pushed; the builder is done with.
  [[nodiscard]] Seq<T> finish() {
    trim();
    return {static_cast<const T*>(static_cast<const void*>(data_)), count_};
  }
};

}  // namespace norvane::syntax
