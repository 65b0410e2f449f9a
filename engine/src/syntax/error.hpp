// Compile errors: one message of the table with a first and a last span, and
// the checked result that carries one back.
#pragma once

#include <cassert>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "syntax/diagnostics.hpp"
#include "syntax/token.hpp"

namespace norvane::syntax {

struct Error {
  std::string message;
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

// The outcome of a fallible step: a value, or the Error that stopped it. It
// is made from a value (success) or from fail(...) (failure), and is tested
// before it is read: reading the value of a failure, or the error of a
// success, is a fault that the debug build asserts on.
template <class T>
class [[nodiscard]] Result {
 public:
  // Implicit, for `return value;` and `return fail(...);`.
  Result(T&& value) : ok_(true) { ::new (static_cast<void*>(&value_)) T(std::move(value)); }
  Result(const T& value) : ok_(true) { ::new (static_cast<void*>(&value_)) T(value); }
  Result(Failure f) : ok_(false) { ::new (static_cast<void*>(&error_)) Error(std::move(f.error)); }

  Result(const Result& other) { construct(other); }
  Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    construct(std::move(other));
  }
  Result& operator=(const Result& other) {
    if (this != &other) {
      destroy();
      construct(other);
    }
    return *this;
  }
  Result& operator=(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &other) {
      destroy();
      construct(std::move(other));
    }
    return *this;
  }
  ~Result() { destroy(); }

  [[nodiscard]] bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }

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

  [[nodiscard]] Error& error() & {
    assert(!ok_ && "the error of a successful result");
    return error_;
  }
  [[nodiscard]] const Error& error() const& {
    assert(!ok_ && "the error of a successful result");
    return error_;
  }

 private:
  // `R` is `const Result&` or `Result`: copies or moves the other's side.
  template <class R>
  void construct(R&& other) {
    ok_ = other.ok_;
    if (ok_) {
      ::new (static_cast<void*>(&value_)) T(std::forward<R>(other).value_);
    } else {
      ::new (static_cast<void*>(&error_)) Error(std::forward<R>(other).error_);
    }
  }
  void destroy() {
    if (ok_) {
      value_.~T();
    } else {
      error_.~Error();
    }
  }

  union {
    T value_;
    Error error_;
  };
  bool ok_;
};

// The outcome of a fallible step with no value: success, made by `return {};`,
// or the Error that stopped it.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  // Implicit, for `return fail(...);`.
  Result(Failure f) : error_(std::move(f.error)), ok_(false) {}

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

 private:
  Error error_;
  bool ok_ = true;
};

// Appends `::core::compile_error! { "message" }`: the path and the `!` at the
// error's first span, the brace group and the literal at its last span.
void render_error(TokenStream& out, const Error& error);

}  // namespace norvane::syntax
