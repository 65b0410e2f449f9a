// Text the engine owns: a run of bytes that grows at its end, for what it
// writes rather than views (a message, a literal's value, a generated name, a
// literal's text). It does what the engine asks of owned text and no more, so
// that no unit parses or instantiates the standard library's string, and an
// error or a result costs its few inline members. An allocation that fails
// ends the process, as one in the standard containers does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "syntax/str.hpp"

namespace norvane::syntax {

class Text {
 public:
  Text() noexcept = default;
  // A copy of `text`.
  explicit Text(Str text) { *this += text; }
  Text(const Text& other) : Text(other.view()) {}
  Text(Text&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  // Copying and moving alike: the argument is the new text.
  Text& operator=(Text other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~Text() {
    if (data_ != nullptr) ::operator delete(data_);
  }

  // The decimal digits of `n`.
  static Text number(std::uint64_t n) {
    Text out;
    out.append_number(n);
    return out;
  }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] const char* data() const { return data_; }
  [[nodiscard]] char* data() { return data_; }
  [[nodiscard]] const char* begin() const { return data_; }
  [[nodiscard]] const char* end() const { return data_ + size_; }
  // A view of it; a `Str` is also made from a Text implicitly.
  [[nodiscard]] Str view() const { return {data_, size_}; }
  // The standard library's string of the text, for the tools and the tests:
  // `std::string(text)`.
  template <class V>
  requires requires(Str s) {
    typename V::traits_type;
    V(s);
  }
  explicit operator V() const { return V(view()); }

  // Room for `n` bytes in all.
  void reserve(std::size_t n) {
    if (n > capacity_) grow_to(n);
  }
  Text& operator+=(Str text) {
    if (size_ + text.size() > capacity_) {
      grow_to(size_ + text.size(), text);
    } else if (!text.empty()) {
      std::memcpy(data_ + size_, text.data(), text.size());
      size_ += text.size();
    }
    return *this;
  }
  Text& operator+=(char c) {
    if (size_ == capacity_) grow_to(size_ + 1);
    data_[size_++] = c;
    return *this;
  }
  // Appends the decimal digits of `n`.
  Text& append_number(std::uint64_t n);
  // Appends `n` bytes for the caller to write, and returns where they start.
  char* extend(std::size_t n) {
    if (size_ + n > capacity_) grow_to(size_ + n);
    char* at = data_ + size_;
    size_ += n;
    return at;
  }

  friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
  friend bool operator==(const Text& a, Str b) { return a.view() == b; }

  // Writes the text to a stream of the standard library's, which only the
  // tools and the tests have.
  template <class Out>
  requires requires(Out& out, const char* p, std::ptrdiff_t n) { out.write(p, n); }
  friend Out& operator<<(Out& out, const Text& text) {
    out.write(text.data_, static_cast<std::ptrdiff_t>(text.size_));
    return out;
  }

 private:
  // At least `n` bytes of room, at least doubling, with `tail` appended:
  // it is copied before the old block is freed, since it may view it.
  void grow_to(std::size_t n, Str tail = {}) {
    const std::size_t doubled = capacity_ == 0 ? 16 : 2 * capacity_;
    const std::size_t capacity = doubled > n ? doubled : n;
    char* fresh = static_cast<char*>(::operator new(capacity));
    if (size_ != 0) std::memcpy(fresh, data_, size_);
    if (!tail.empty()) std::memcpy(fresh + size_, tail.data(), tail.size());
    if (data_ != nullptr) ::operator delete(data_);
    data_ = fresh;
    size_ += tail.size();
    capacity_ = capacity;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

inline Text& Text::append_number(std::uint64_t n) {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  char* at = extend(count);
  for (std::size_t i = 0; i < count; ++i) at[i] = digits[count - 1 - i];
  return *this;
}

}  // namespace norvane::syntax
