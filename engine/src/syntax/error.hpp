// Compile errors: one message of the table with a first and a last span.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "syntax/diagnostics.hpp"
#include "syntax/token.hpp"

namespace norvane::syntax {

struct Error {
  std::string message;
  SpanId first = kCallSite;
  SpanId last = kCallSite;

  // An error made at one span has it twice.
  static Error at(SpanId span, Message message) { return {std::move(message).take(), span, span}; }
  // An error made over a node spans its first and its last token, inside
  // the invisible groups around it.
  static Error over(TokenRange node, Message message) {
    const TokenRange inside = inside_invisible(node);
    return {std::move(message).take(), inside.first_span(), inside.last_span()};
  }

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

// The failure branch of a Result, for `return fail(...)`.
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

// Appends `::core::compile_error! { "message" }`: the path and the `!` at the
// error's first span, the brace group and the literal at its last span.
void render_error(TokenStream& out, const Error& error);

}  // namespace norvane::syntax
