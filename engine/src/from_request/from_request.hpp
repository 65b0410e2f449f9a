// #[derive(FromRequest)] and #[derive(FromRequestParts)]: one expander for
// both.
//
// The derives in their rooms: attr.hpp holds the `from_request` records of
// containers and of fields, variants and variant fields, input.hpp the item
// read once (every element's record), check.hpp what is refused and what is
// written (the generator, the state type, each field's extractor), and
// expand.cpp writes it, by one of three generators that share one frame.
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
