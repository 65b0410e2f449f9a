// A view of text that lives elsewhere: a pointer and a length, which the
// engine reads every text through (a token's, a template's, a message row's,
// a keyword's). It does what the engine asks of a view and no more, so that
// no unit parses the standard library's string view. It is made from a
// literal or any `const char*` (at compile time too, for templates and the
// tables), and from anything that has `data()` and `size()` of characters: a
// `Text`, and in the tools and tests the standard library's strings, which it
// converts to when asked explicitly (`std::string_view(s)`).
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace norvane::syntax {

class Str {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr Str() = default;
  // Implicit, so that a literal is a view: the text up to its NUL.
  constexpr Str(const char* text) : data_(text), size_(length(text)) {}
  constexpr Str(const char* text, std::size_t size) : data_(text), size_(size) {}
  // Implicit, from any run of characters that has `data()` and `size()`.
  template <class S>
  requires(!std::is_same_v<S, Str>) && requires(const S& s) {
    static_cast<const char*>(s.data());
    static_cast<std::size_t>(s.size());
  }
  constexpr Str(const S& text) : data_(text.data()), size_(text.size()) {}

  // The standard library's string and string view of the text, for the
  // tools and the tests: `std::string_view(s)`.
  template <class V>
  requires requires(const char* p, std::size_t n) {
    typename V::traits_type;
    V(p, n);
  }
  constexpr explicit operator V() const { return V(data_, size_); }

  [[nodiscard]] constexpr const char* data() const { return data_; }
  [[nodiscard]] constexpr std::size_t size() const { return size_; }
  [[nodiscard]] constexpr bool empty() const { return size_ == 0; }
  [[nodiscard]] constexpr const char* begin() const { return data_; }
  [[nodiscard]] constexpr const char* end() const { return data_ + size_; }
  constexpr char operator[](std::size_t i) const { return data_[i]; }
  [[nodiscard]] constexpr char front() const { return data_[0]; }
  [[nodiscard]] constexpr char back() const { return data_[size_ - 1]; }

  // The `n` characters from `pos` on, or as many as there are; `pos` is at
  // most the size.
  [[nodiscard]] constexpr Str substr(std::size_t pos, std::size_t n = npos) const {
    const std::size_t rest = size_ - pos;
    return {data_ + pos, n < rest ? n : rest};
  }
  constexpr void remove_prefix(std::size_t n) {
    data_ += n;
    size_ -= n;
  }
  [[nodiscard]] constexpr bool starts_with(Str prefix) const {
    return size_ >= prefix.size_ && same(data_, prefix.data_, prefix.size_);
  }
  [[nodiscard]] constexpr bool starts_with(char c) const { return size_ != 0 && data_[0] == c; }
  // The first position of `c` from `pos` on, or npos.
  [[nodiscard]] constexpr std::size_t find(char c, std::size_t pos = 0) const {
    for (std::size_t i = pos; i < size_; ++i) {
      if (data_[i] == c) return i;
    }
    return npos;
  }

  friend constexpr bool operator==(Str a, Str b) {
    return a.size_ == b.size_ && same(a.data_, b.data_, a.size_);
  }
  // Byte by byte, as unsigned characters; a prefix before what it starts.
  friend constexpr bool operator<(Str a, Str b) {
    const std::size_t n = a.size_ < b.size_ ? a.size_ : b.size_;
    for (std::size_t i = 0; i < n; ++i) {
      const auto x = static_cast<unsigned char>(a.data_[i]);
      const auto y = static_cast<unsigned char>(b.data_[i]);
      if (x != y) return x < y;
    }
    return a.size_ < b.size_;
  }

  // Writes the text to a stream of the standard library's, which only the
  // tools and the tests have.
  template <class Out>
  requires requires(Out& out, const char* p, std::ptrdiff_t n) { out.write(p, n); }
  friend Out& operator<<(Out& out, Str s) {
    out.write(s.data_, static_cast<std::ptrdiff_t>(s.size_));
    return out;
  }

 private:
  static constexpr std::size_t length(const char* text) {
    if (std::is_constant_evaluated()) {
      std::size_t n = 0;
      while (text[n] != '\0') ++n;
      return n;
    }
    return std::strlen(text);
  }
  static constexpr bool same(const char* a, const char* b, std::size_t n) {
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
      }
      return true;
    }
    return n == 0 || std::memcmp(a, b, n) == 0;
  }

  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace norvane::syntax
