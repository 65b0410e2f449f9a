// #[debug_handler] and #[debug_middleware] with the feature `debug-checks`:
// the function is read and checked, and compile-time checks of what the
// framework demands of it are written beside it.
// debug_handler/internals.hpp has its parts.
#pragma once

#include <cstdint>

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::debug_handler {

// Which attribute: a handler's, or a middleware's.
enum class Kind : std::uint8_t { Handler, Middleware };

// The checks of the function `item` under the attribute's arguments `args`;
// nothing when the item is no function.
syntax::Result<syntax::TokenStream> expand(Kind kind, syntax::TokenRange args,
                                           syntax::TokenRange item);

// The expanders of the attribute table.
template <Kind K>
syntax::Result<syntax::TokenStream> expand_as(syntax::TokenRange args, syntax::TokenRange item) {
  return expand(K, args, item);
}

}  // namespace norvane::debug_handler
