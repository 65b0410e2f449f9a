// The engine's messages: each one a row of diagnostics.def, built only here.
// A message is a `Message`, which only `message(Diag::Name, arguments...)`
// makes; errors take nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "syntax/str.hpp"
#include "syntax/text.hpp"

namespace norvane::syntax {

enum class Diag : std::uint8_t {
#define NVM_DIAGNOSTIC(name, text) name,
#include "syntax/diagnostics.def"
#undef NVM_DIAGNOSTIC
};

namespace diagnostics_detail {

inline constexpr Str kTexts[] = {
#define NVM_DIAGNOSTIC(name, text) text,
#include "syntax/diagnostics.def"
#undef NVM_DIAGNOSTIC
};

// A hole is written `%name%`; no message holds a `%` of its own.
inline constexpr char kHoleMark = '%';
// The most names a row's holes have.
inline constexpr std::size_t kMaxNames = 2;

// The names of a row's holes, each once, in the order they first appear: the
// i-th argument fills every hole of the i-th name.
struct Names {
  Str name[kMaxNames + 1]{};
  std::size_t count = 0;

  // The index of `hole` among the names, added when it is new.
  constexpr std::size_t index(Str hole) {
    std::size_t i = 0;
    while (i < count && name[i] != hole) ++i;
    if (i == count && count <= kMaxNames) name[count++] = hole;
    return i;
  }
};

// The names of `text`'s holes; `closed` is false when a hole has no end.
constexpr Names names_of(Str text, bool& closed) {
  Names names;
  closed = true;
  for (std::size_t open = text.find(kHoleMark); open != Str::npos;) {
    const std::size_t close = text.find(kHoleMark, open + 1);
    if (close == Str::npos) {
      closed = false;
      break;
    }
    names.index(text.substr(open + 1, close - open - 1));
    open = text.find(kHoleMark, close + 1);
  }
  return names;
}

constexpr std::size_t holes(Diag d) {
  bool closed = true;
  return names_of(kTexts[static_cast<std::size_t>(d)], closed).count;
}

constexpr bool every_hole_closed_and_named_at_most_twice() {
  for (const Str text : kTexts) {
    bool closed = true;
    if (names_of(text, closed).count > kMaxNames || !closed) return false;
  }
  return true;
}
static_assert(every_hole_closed_and_named_at_most_twice(),
              "every hole of diagnostics.def is closed, and a row has at most two names");

}  // namespace diagnostics_detail

class Message;

// A row of the table that takes `N` arguments. It is made only at compile
// time, from a row whose holes have `N` names: a row given the wrong number
// of arguments does not compile.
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
  [[nodiscard]] const Text& text() const& { return text_; }
  [[nodiscard]] Text take() && { return std::move(text_); }

 private:
  explicit Message(Text text) : text_(std::move(text)) {}
  friend Message fill(Diag d, std::initializer_list<Str> arguments);
  Text text_;
};

// The text of a row with one hole around it: what comes before the hole and
// what after, for a message whose argument the engine does not write (the
// host writes a name the compiler refuses in its debug form).
struct Around {
  Str before;
  Str after;
};
Around around_hole(Diag d);

// The row's text with each hole filled by the argument of its name.
Message fill(Diag d, std::initializer_list<Str> arguments);

// The message of a row, given one argument for each name of its holes, in
// the order they first appear: `message(Diag::ExpectedOne, "`,`")`.
Message message(Row<0> row);
Message message(Row<1> row, Str a);
Message message(Row<2> row, Str a, Str b);

}  // namespace norvane::syntax
