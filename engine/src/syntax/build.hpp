// Single tokens made by the engine, as opposed to tokens of the input or of
// a template.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/ast.hpp"
#include "syntax/token.hpp"

namespace norvane::syntax {

// The identifier as one token at its own span.
Token ident_token(const Ident& ident);

// `n` as an integer literal without suffix, at `span`.
TokenStream unsuffixed_integer(std::uint64_t n, SpanId span);

// A string literal holding `text`, escaped as Rust requires, at `span`.
TokenStream string_literal(std::string_view text, SpanId span);

}  // namespace norvane::syntax
