// #[derive(FromRef)]: one state implementation per field of a state struct.
// from_ref/attr.hpp has its parts.
#pragma once

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::from_ref {

syntax::Result<syntax::TokenStream> expand(const syntax::Item& item);

}  // namespace norvane::from_ref
