// The expansion frame: from a derive's input tokens to its output tokens.
#pragma once

#include <cstdint>
#include <vector>

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane {

// The derives, numbered as the C ABI numbers them.
enum class Derive : std::uint8_t {
  FromRequest = 0,
  FromRequestParts = 1,
  TypedPath = 2,
  FromRef = 3,
};

// What a derive's input is parsed as.
enum class ParseTarget : std::uint8_t { AnyItem, StructItem };

using Expander = syntax::Result<syntax::TokenStream> (*)(syntax::Item);

struct Expansion {
  syntax::TokenStream tokens;
  bool failed = false;  // the tokens are a rendered compile error
};

// Parses the whole input as `target`, runs the expander on success and
// finishes with `expand`.
Expansion expand_with(syntax::TokenRange input, ParseTarget target, Expander expander);

// Turns an expander's result into output tokens.
Expansion expand(syntax::Result<syntax::TokenStream> result);

// One derive, end to end.
Expansion expand_derive(Derive derive, syntax::TokenRange input);

// Appends `::core::compile_error! { "message" }`: the path and the `!` at the
// error's first span, the brace group and the literal at its last span.
void render_error(syntax::TokenStream& out, const syntax::Error& error);

// The errors rendered in a stream, in order: the inverse of `render_error`,
// for tools and tests that report them.
std::vector<syntax::Error> rendered_errors(syntax::TokenRange tokens);

}  // namespace norvane
