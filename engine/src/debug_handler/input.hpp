// The item an attribute is put on, read once as a function: what the checks
// read of it.
#pragma once

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/list.hpp"
#include "syntax/optional.hpp"
#include "syntax/token.hpp"

namespace norvane::debug_handler {

// One parameter: a receiver (`self`, `&mut self`, `self: Box<Self>`, ...) or
// a pattern with its type.
struct Param {
  const syntax::Token* self = nullptr;  // a receiver's `self`, null otherwise
  syntax::Type ty;                      // after the `:`; empty for `self`, `&self`, ...
  syntax::TokenRange tokens;            // from the pattern through the type
};

// Its qualifiers, name, generic parameters, parameters and return type;
// its body and where clause are not read.
struct Function {
  // Its `#[allow(...)]`, `#[warn(...)]`, `#[deny(...)]` and `#[forbid(...)]`:
  // the lint levels the user set for the tokens the checks copy.
  syntax::List<syntax::TokenRange> lint_levels;
  const syntax::Token* fn = nullptr;
  const syntax::Token* async = nullptr;  // null when not `async`
  syntax::Ident name;
  const syntax::Token* generics = nullptr;  // the `<` of the list, null when none
  const syntax::Token* params = nullptr;    // the `(` of the parameters
  syntax::List<Param> inputs;
  syntax::Optional<syntax::Type> output;  // after `->`
};

// The item as a function; none when the item is any other kind of item.
// A function the grammar cannot read fails with the parser's error.
syntax::Result<syntax::Optional<Function>> read_function(syntax::TokenRange item);

// The first `impl` of `impl Trait` in the type, or null. An argument's makes
// the function generic; a return type's cannot be named by a turbofish.
const syntax::Token* impl_keyword(const syntax::Type& ty);

}  // namespace norvane::debug_handler
