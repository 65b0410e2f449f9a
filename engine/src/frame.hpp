// The expansion frame: from a derive's input tokens to its output tokens.
#pragma once

#include <cstdint>
#include <vector>

#include "norvane_macros.h"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane {

// The derives, numbered as the C ABI numbers them.
enum class Derive : std::uint8_t {
  FromRequest = NVM_DERIVE_FROM_REQUEST,
  FromRequestParts = NVM_DERIVE_FROM_REQUEST_PARTS,
  TypedPath = NVM_DERIVE_TYPED_PATH,
  FromRef = NVM_DERIVE_FROM_REF,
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

// One derive of the table in derives.hpp, end to end.
Expansion run_derive(Derive derive, syntax::TokenRange input);

// Appends `::core::compile_error! { "message" }`: the path and the `!` at the
// error's first span, the brace group and the literal at its last span.
void render_error(syntax::TokenStream& out, const syntax::Error& error);

// The `T` of every type written `State<T>` (the last path segment `State`
// with exactly one argument, a type), in order; every other type gives
// nothing. The request-extractor derives find their state type so.
std::vector<syntax::Type> infer_state_types(const std::vector<syntax::Type>& types);

}  // namespace norvane
