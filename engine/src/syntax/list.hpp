// A list that owns its elements and grows at its end: what the engine keeps
// in order outside an item's arena (a derive's input records, the streams a
// generator joins, the codec's open groups). It does what the engine asks of
// a list and no more, so that no unit parses or instantiates the standard
// library's vector, which cost a ninth of the engine's compile: an element
// type costs its few inline members. An allocation that fails ends the
// process, as one in the standard containers does.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <new>
#include <utility>

namespace norvane::syntax {

template <class T>
class List {
 public:
  List() = default;
  List(std::initializer_list<T> items) {
    reserve(items.size());
    for (const T& item : items) ::new (data_ + size_++) T(item);
  }
  List(const List& other) {
    reserve(other.size_);
    for (const T& item : other) ::new (data_ + size_++) T(item);
  }
  List(List&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  // Copying and moving alike: the argument is the new list.
  List& operator=(List other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~List() {
    clear();
    ::operator delete(data_);
  }

  void reserve(std::size_t n) {
    if (n > capacity_) move_to(static_cast<T*>(::operator new(n * sizeof(T))), n);
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) {
      // The new element first, into the new block: `args` may name one of
      // the elements.
      const std::size_t capacity = capacity_ == 0 ? 4 : 2 * capacity_;
      T* const fresh = static_cast<T*>(::operator new(capacity * sizeof(T)));
      ::new (fresh + size_) T(std::forward<Args>(args)...);
      move_to(fresh, capacity);
    } else {
      ::new (data_ + size_) T(std::forward<Args>(args)...);
    }
    return data_[size_++];
  }
  void pop_back() { data_[--size_].~T(); }
  void clear() {
    for (std::size_t i = 0; i < size_; ++i) data_[i].~T();
    size_ = 0;
  }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

 private:
  // Moves the elements into `fresh`, a block for `capacity` of them, and
  // frees the old block.
  void move_to(T* fresh, std::size_t capacity) {
    for (std::size_t i = 0; i < size_; ++i) {
      ::new (fresh + i) T(std::move(data_[i]));
      data_[i].~T();
    }
    ::operator delete(data_);
    data_ = fresh;
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace norvane::syntax
