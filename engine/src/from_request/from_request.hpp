// #[derive(FromRequest)] and #[derive(FromRequestParts)]: one expander for
// both; from_request/check.hpp has its parts.
#pragma once

#include <cstdint>

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::from_request {

// Which of the two extractor traits is derived.
enum class Trait : std::uint8_t { FromRequest, FromRequestParts };

syntax::Result<syntax::TokenStream> expand(const syntax::Item& item, Trait trait);

// The expanders of the derive table.
template <Trait T>
syntax::Result<syntax::TokenStream> expand_as(const syntax::Item& item) {
  return expand(item, T);
}

}  // namespace norvane::from_request
