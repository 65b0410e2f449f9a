// The driver: from a derive's input tokens to its output tokens. It alone
// includes the derives, to dispatch on them; nothing below it includes this
// header.
#pragma once

#include <cstdint>
#include <string>

#include "derives.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane {

using Expander = syntax::Result<syntax::TokenStream> (*)(const syntax::Item&);

struct Expansion {
  syntax::TokenStream tokens;
  bool failed = false;  // the tokens are a rendered compile error
  // A fault of the engine itself (a malformed code template), described as
  // an internal error; the tokens are then empty. Empty when none.
  std::string internal_error;
  // The answer is "nesting too deep" because the input nests deeper than
  // this thread's stack takes: `run_derive` runs it again on a deep stack.
  bool wants_deep_stack = false;
};

// Whether the C ABI's `number` names a derive of the table.
bool is_derive(std::uint32_t number);

// Parses the whole input as `target`, runs the expander on success and
// finishes with `expand`, or with an internal error when a code template of
// the engine that wrote into the answer was malformed.
Expansion expand_with(syntax::TokenRange input, ParseTarget target, Expander expander);

// Turns an expander's result into output tokens.
Expansion expand(syntax::Result<syntax::TokenStream> result);

// One derive of the table, end to end.
Expansion run_derive(Derive derive, syntax::TokenRange input);

}  // namespace norvane
