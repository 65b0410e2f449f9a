// #[derive(FromRef)]: one state implementation per field of a state struct.
//
// The derive in its rooms: attr.hpp holds the `from_ref` record of a field,
// input.hpp the struct read once (every field's record), check.hpp what is
// refused and what is written, and expand.cpp writes it.
#pragma once

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::from_ref {

syntax::Result<syntax::TokenStream> expand(const syntax::Item& item);

}  // namespace norvane::from_ref
