// #[debug_handler] and #[debug_middleware] with the feature `debug-checks`:
// the function is read and checked, and compile-time checks of what the
// framework demands of it are written beside it.
//
// The attributes in the derives' rooms: attr.hpp holds their arguments,
// input.hpp the function read once, check.hpp what is refused and the state
// type the checks are written for, and expand.cpp writes them.
#pragma once

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::debug_handler {

// The checks of the function `item` under the attribute's arguments `args`;
// nothing when the item is no function.
syntax::Result<syntax::TokenStream> expand_debug_handler(syntax::TokenRange args,
                                                         syntax::TokenRange item);
syntax::Result<syntax::TokenStream> expand_debug_middleware(syntax::TokenRange args,
                                                            syntax::TokenRange item);

}  // namespace norvane::debug_handler
