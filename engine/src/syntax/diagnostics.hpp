// The engine's messages: each one a row of diagnostics.def, built only here.
// A message is a `Message`, which only `message(Diag::Name, arguments...)`
// makes; errors take nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace norvane::syntax {

enum class Diag : std::uint8_t {
#define NVM_DIAGNOSTIC(name, text) name,
#include "syntax/diagnostics.def"
#undef NVM_DIAGNOSTIC
};

namespace diagnostics_detail {

inline constexpr std::string_view kTexts[] = {
#define NVM_DIAGNOSTIC(name, text) text,
#include "syntax/diagnostics.def"
#undef NVM_DIAGNOSTIC
};

// A hole is written `%name%`; no message holds a `%` of its own.
inline constexpr char kHoleMark = '%';

constexpr std::size_t marks(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += c == kHoleMark ? 1 : 0;
  return n;
}

constexpr std::size_t holes(Diag d) { return marks(kTexts[static_cast<std::size_t>(d)]) / 2; }

constexpr bool every_hole_closed() {
  for (const std::string_view text : kTexts) {
    if (marks(text) % 2 != 0) return false;
  }
  return true;
}
static_assert(every_hole_closed(), "every hole of diagnostics.def is closed");

}  // namespace diagnostics_detail

class Message;

// A row of the table that takes `N` arguments. It is made only at compile
// time, from a row with `N` holes: a row given the wrong number of arguments
// does not compile.
template <std::size_t N>
class Row {
 public:
  // Implicit, for `message(Diag::Name, ...)`.
  consteval Row(Diag d) : diag_(d) {
    if (diagnostics_detail::holes(d) != N) a_message_takes_one_argument_for_each_of_its_holes();
  }
  [[nodiscard]] Diag diag() const { return diag_; }

 private:
  // Not constexpr: calling it stops the compile-time evaluation.
  static void a_message_takes_one_argument_for_each_of_its_holes() {}
  Diag diag_;
};

class Message {
 public:
  [[nodiscard]] const std::string& text() const& { return text_; }
  [[nodiscard]] std::string take() && { return std::move(text_); }

 private:
  explicit Message(std::string text) : text_(std::move(text)) {}
  friend Message fill(Diag d, std::initializer_list<std::string_view> arguments);
  std::string text_;
};

// The text of a row with one hole around it: what comes before the hole and
// what after, for a message whose argument the engine does not write (the
// host writes a name the compiler refuses in its debug form).
struct Around {
  std::string_view before;
  std::string_view after;
};
Around around_hole(Diag d);

// The row's text with its holes filled by `arguments`, in order.
Message fill(Diag d, std::initializer_list<std::string_view> arguments);

// The message of a row, given one argument for each of its holes:
// `message(Diag::ExpectedOne, "`,`")`.
Message message(Row<0> row);
Message message(Row<1> row, std::string_view a);
Message message(Row<2> row, std::string_view a, std::string_view b);

}  // namespace norvane::syntax
