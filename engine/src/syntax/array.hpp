// A fixed array that knows its size: the engine's tables (the derives, the
// attributes, the keywords) and a record's list of keys. It does what the
// engine asks of one and no more, so that no unit parses the standard
// library's array. It is an aggregate, made as a braced list, and usable at
// compile time; its size may be zero.
#pragma once

#include <cstddef>

namespace norvane::syntax {

template <class T, std::size_t N>
struct Array {
  // Public, so that the array is an aggregate; read it through the members.
  T items[N];

  [[nodiscard]] static constexpr std::size_t size() { return N; }
  [[nodiscard]] constexpr T* data() { return items; }
  [[nodiscard]] constexpr const T* data() const { return items; }
  constexpr T& operator[](std::size_t i) { return items[i]; }
  constexpr const T& operator[](std::size_t i) const { return items[i]; }
  [[nodiscard]] constexpr T* begin() { return items; }
  [[nodiscard]] constexpr T* end() { return items + N; }
  [[nodiscard]] constexpr const T* begin() const { return items; }
  [[nodiscard]] constexpr const T* end() const { return items + N; }
};

// An empty array, which has no element to read: code that loops over an
// array's elements compiles for it all the same.
template <class T>
struct Array<T, 0> {
  [[nodiscard]] static constexpr std::size_t size() { return 0; }
  [[nodiscard]] constexpr const T* data() const { return nullptr; }
  constexpr const T& operator[](std::size_t i) const { return data()[i]; }
  [[nodiscard]] constexpr const T* begin() const { return nullptr; }
  [[nodiscard]] constexpr const T* end() const { return nullptr; }
};

// `Array kTable = {a, b, c}` is an Array<T, 3>.
template <class T, class... U>
Array(T, U...) -> Array<T, 1 + sizeof...(U)>;

}  // namespace norvane::syntax
