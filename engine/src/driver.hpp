// The driver: from a macro's input tokens to its output tokens. It alone
// includes the derives and the attributes, to dispatch on them; nothing
// below it includes this header.
#pragma once

#include <cstdint>

#include "derives.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/text.hpp"
#include "syntax/token.hpp"

namespace norvane {

using Expander = syntax::Result<syntax::TokenStream> (*)(const syntax::Item&);
// An attribute's: its arguments and its item, as tokens.
using AttributeExpander = syntax::Result<syntax::TokenStream> (*)(syntax::TokenRange args,
                                                                  syntax::TokenRange item);

struct Expansion {
  syntax::TokenStream tokens;
  bool failed = false;  // the tokens are a rendered compile error
  // A fault of the engine itself (a malformed code template), described as
  // an internal error; the tokens are then empty. Empty when none.
  syntax::Text internal_error;
  // The answer is "nesting too deep" because the input nests deeper than
  // this thread's stack takes: `run_derive` runs it again on a deep stack.
  bool wants_deep_stack = false;
};

// Whether the C ABI's `number` names a derive, or an attribute, of the tables.
bool is_derive(std::uint32_t number);
bool is_attribute(std::uint32_t number);

// Parses the whole input as `target`, runs the expander on success and
// finishes with `expand`, or with an internal error when a code template of
// the engine that wrote into the answer was malformed.
Expansion expand_with(syntax::TokenRange input, ParseTarget target, Expander expander);

// Turns an expander's result into output tokens.
Expansion expand(syntax::Result<syntax::TokenStream> result);

// One derive of the table, end to end.
Expansion run_derive(Derive derive, syntax::TokenRange input);

// One attribute of the table, end to end: `input` is its arguments in
// parentheses, then its item (an internal error otherwise). The answer is
// what the attribute writes beside the item.
Expansion run_attribute(Attribute attribute, syntax::TokenRange input);

}  // namespace norvane
