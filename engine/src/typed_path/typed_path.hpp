// #[derive(TypedPath)]: a struct tied to one route path, with the path as a
// constant, a display implementation that renders a value back into a
// concrete path, and a request-parts extractor.
//
// The derive in its rooms: attr.hpp holds the `typed_path` record,
// input.hpp the struct read once (the record and the path template read from
// its literal), check.hpp what is refused and what is written, and
// expand.cpp writes it.
#pragma once

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::typed_path {

syntax::Result<syntax::TokenStream> expand(const syntax::Item& item);

}  // namespace norvane::typed_path
