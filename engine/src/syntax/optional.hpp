// A value that may be absent: the engine's own, with only the operations the
// engine uses, because every unit paid for <optional> and for each of its
// instantiations (a tower of conditionally trivial bases and constrained
// constructors) again.
#pragma once

#include <cassert>
#include <new>
#include <type_traits>
#include <utility>

namespace norvane::syntax {

// The absent value, for `return kNone;` and `x = kNone;`.
struct None {};
inline constexpr None kNone{};

template <class T>
class Optional {
 public:
  Optional() {}  // not defaulted, which the union would delete
  // Implicit, for `return value;` and `return kNone;`.
  Optional(None /*unused*/) {}
  Optional(T&& value) { construct(std::move(value)); }
  Optional(const T& value) { construct(value); }

  // A value that copies as bytes makes an Optional that does too.
  Optional(const Optional&) requires std::is_trivially_copyable_v<T>
  = default;
  Optional(Optional&&) requires std::is_trivially_copyable_v<T>
  = default;
  Optional& operator=(const Optional&) requires std::is_trivially_copyable_v<T>
  = default;
  Optional& operator=(Optional&&) requires std::is_trivially_copyable_v<T>
  = default;
  ~Optional() requires std::is_trivially_copyable_v<T>
  = default;

  Optional(const Optional& other) {
    if (other.has_) construct(other.value_);
  }
  Optional(Optional&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (other.has_) construct(std::move(other.value_));
  }
  Optional& operator=(const Optional& other) {
    if (this != &other) {
      reset();
      if (other.has_) construct(other.value_);
    }
    return *this;
  }
  Optional& operator=(Optional&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &other) {
      reset();
      if (other.has_) construct(std::move(other.value_));
    }
    return *this;
  }
  ~Optional() { reset(); }

  [[nodiscard]] bool has_value() const { return has_; }
  explicit operator bool() const { return has_; }

  // Reading an absent value is a fault that the debug build asserts on.
  [[nodiscard]] T& operator*() & { return value(); }
  [[nodiscard]] const T& operator*() const& { return value(); }
  [[nodiscard]] T* operator->() { return &value(); }
  [[nodiscard]] const T* operator->() const { return &value(); }

  // The value made anew from `arguments`, in place of any there was.
  template <class... Args>
  T& emplace(Args&&... arguments) {
    reset();
    construct(std::forward<Args>(arguments)...);
    return value_;
  }
  void reset() {
    if (has_) {
      value_.~T();
      has_ = false;
    }
  }

 private:
  [[nodiscard]] T& value() {
    assert(has_ && "the value of an empty optional");
    return value_;
  }
  [[nodiscard]] const T& value() const {
    assert(has_ && "the value of an empty optional");
    return value_;
  }
  template <class... Args>
  void construct(Args&&... arguments) {
    ::new (static_cast<void*>(&value_)) T(std::forward<Args>(arguments)...);
    has_ = true;
  }

  // Alive exactly while `has_`.
  union {
    T value_;
  };
  bool has_ = false;
};

}  // namespace norvane::syntax
