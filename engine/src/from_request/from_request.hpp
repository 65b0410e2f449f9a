// #[derive(FromRequest)] and #[derive(FromRequestParts)]: one expander for
// both; from_request/check.hpp has its parts.
#pragma once

#include "derives.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::from_request {

// Which of the two extractor traits is derived: each derive is named after
// the trait it implements.
using Trait = Derive;

syntax::Result<syntax::TokenStream> expand(const syntax::Item& item, Trait trait);

// The expanders of the table of derives.
syntax::Result<syntax::TokenStream> expand_from_request(const syntax::Item& item);
syntax::Result<syntax::TokenStream> expand_from_request_parts(const syntax::Item& item);

}  // namespace norvane::from_request
