// #[derive(TypedPath)]: a struct tied to one route path, with the path as a
// constant, a display implementation that renders a value back into a
// concrete path, and a request-parts extractor. typed_path/check.hpp has
// its parts.
#pragma once

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::typed_path {

syntax::Result<syntax::TokenStream> expand(const syntax::Item& item);

}  // namespace norvane::typed_path
