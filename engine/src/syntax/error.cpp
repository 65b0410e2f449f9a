/*
 * Makes errors from table messages and one or two spans, and renders them as a compile_error!
 * invocation.
 */
#include "syntax/error.hpp"

#include "syntax/build.hpp"
#include "syntax/quote.hpp"

namespace norvane::syntax {

Error Error::at(SpanId span, Message message) { return {std::move(message).take(), span, span}; }

Error Error::over(TokenRange node, Message message) {
  const TokenRange inside = inside_invisible(node);
  return {std::move(message).take(), inside.first_span(), inside.last_span()};
}

Failure fail(Error e) { return {std::move(e)}; }

void render_error(TokenStream& out, const Error& error) {
  const TokenStream message = string_literal(error.message, error.last);
  // Rust reports compile_error! over the whole invocation, so a path at the first span and a group
  // at the last underline everything between.
  quote(out, error.first, "::core::compile_error!");
  TokenStream group;
  quote(group, error.last, "{ #message }", {arg("message", message)});
  out.append(group);
}

}  // namespace norvane::syntax
