#include "syntax/error.hpp"

#include "syntax/build.hpp"
#include "syntax/quote.hpp"

namespace norvane::syntax {

void render_error(TokenStream& out, const Error& error) {
  const TokenStream message = string_literal(error.message, error.last);
  quote<"::core::compile_error!">(out, error.first);
  TokenStream group;
  quote<"{ #message }">(group, error.last, arg<"message">(message));
  out.append(group);
}

}  // namespace norvane::syntax
