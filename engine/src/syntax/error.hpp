// Compile errors: one message of the table with a first and a last span, and
// the checked result that carries one back.
#pragma once

#include <cassert>
#include <new>
#include <type_traits>
#include <utility>

#include "syntax/diagnostics.hpp"
#include "syntax/text.hpp"
#include "syntax/token.hpp"

namespace norvane::syntax {

struct Error {
  Text message;
  SpanId first = kCallSite;
  SpanId last = kCallSite;

  // An error made at one span has it twice.
  static Error at(SpanId span, Message message);
  // An error made over a node spans its first and its last token, inside
  // the invisible groups around it.
  static Error over(TokenRange node, Message message);

  friend bool operator==(const Error&, const Error&) = default;
};

// The failure branch of a Result, for `return fail(...)`: it converts to a
// failed Result of any type.
struct Failure {
  Error error;
};
Failure fail(Error e);

namespace result_detail {

// What every Result holds beside its value: whether the step succeeded, and
// the Error that stopped it when it did not.
class State {
 public:
  [[nodiscard]] bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }

  [[nodiscard]] Error& error() & {
    assert(!ok_ && "the error of a successful result");
    return error_;
  }
  [[nodiscard]] const Error& error() const& {
    assert(!ok_ && "the error of a successful result");
    return error_;
  }

 protected:
  State() = default;
  explicit State(Error e) : error_(std::move(e)), ok_(false) {}
  State(const State&) = default;
  State(State&&) noexcept = default;
  State& operator=(const State&) = default;
  State& operator=(State&&) noexcept = default;
  ~State() = default;

  // Moves the other's error, and copies whether it succeeded.
  void take_state(State& other) {
    error_ = std::move(other.error_);
    ok_ = other.ok_;
  }

  Error error_;
  bool ok_ = true;
};

}  // namespace result_detail

// The outcome of a fallible step: a value, or the Error that stopped it. It
// is made from a value (success) or from fail(...) (failure), and is tested
// before it is read: reading the value of a failure, or the error of a
// success, is a fault that the debug build asserts on.
template <class T>
class [[nodiscard]] Result : public result_detail::State {
 public:
  // Implicit, for `return value;` and `return fail(...);`.
  Result(T&& value) { construct(std::move(value)); }
  Result(const T& value) { construct(value); }
  Result(Failure f) : State(std::move(f.error)) {}

  Result(const Result& other) : State(other) {
    if (ok_) construct(other.value_);
  }
  Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    take_state(other);
    if (ok_) construct(std::move(other.value_));
  }
  Result& operator=(const Result& other) {
    if (this != &other) {
      destroy();
      State::operator=(other);
      if (ok_) construct(other.value_);
    }
    return *this;
  }
  Result& operator=(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &other) {
      destroy();
      take_state(other);
      if (ok_) construct(std::move(other.value_));
    }
    return *this;
  }
  ~Result() { destroy(); }

  [[nodiscard]] T& operator*() & { return value(); }
  [[nodiscard]] const T& operator*() const& { return value(); }
  [[nodiscard]] T* operator->() { return &value(); }
  [[nodiscard]] const T* operator->() const { return &value(); }
  [[nodiscard]] T& value() & {
    assert(ok_ && "the value of a failed result");
    return value_;
  }
  [[nodiscard]] const T& value() const& {
    assert(ok_ && "the value of a failed result");
    return value_;
  }

 private:
  template <class V>
  void construct(V&& value) {
    ::new (static_cast<void*>(&value_)) T(std::forward<V>(value));
  }
  void destroy() {
    if (ok_) value_.~T();
  }

  // Alive exactly while `ok_`.
  union {
    T value_;
  };
};

// The outcome of a fallible step with no value: success, made by `return {};`,
// or the Error that stopped it.
template <>
class [[nodiscard]] Result<void> : public result_detail::State {
 public:
  Result() = default;
  // Implicit, for `return fail(...);`.
  Result(Failure f) : State(std::move(f.error)) {}
};

// Appends `::core::compile_error! { "message" }`: the path and the `!` at the
// error's first span, the brace group and the literal at its last span.
void render_error(TokenStream& out, const Error& error);

}  // namespace norvane::syntax
