// The parts of #[debug_handler] and #[debug_middleware]: the arguments, the
// function read once, the refusals and the checks written.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "attr_parsing/attr_parsing.hpp"
#include "debug_handler/debug_handler.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/optional.hpp"
#include "syntax/token.hpp"

namespace norvane::debug_handler {

namespace kw {
NVM_CUSTOM_KEYWORD(state);
}  // namespace kw

// How many arguments the framework's handlers take at most.
inline constexpr std::size_t kMaxArguments = 16;

// The attribute as the user writes it, for messages: "debug_handler".
std::string_view attribute_name(Kind kind);

// ---- attr: the attribute's own arguments ----

// None, or `state = Type`.
struct Args {
  syntax::Optional<syntax::Type> state;
};

// "expected `state = Type`" at the first token that does not fit.
syntax::Result<Args> parse_args(syntax::TokenRange args);

// ---- input: the function, read once ----

// One parameter: a receiver (`self`, `&mut self`, `self: Box<Self>`, ...) or
// a pattern with its type.
struct Param {
  const syntax::Token* self = nullptr;  // a receiver's `self`, null otherwise
  syntax::Type ty;                      // after the `:`; empty for `self`, `&self`, ...
  syntax::TokenRange tokens;            // from the pattern through the type
};

// What the checks read of a function: its qualifiers, name, generic
// parameters, parameters and return type. Its body and where clause are
// not read.
struct Function {
  // Its `#[allow(...)]`, `#[warn(...)]`, `#[deny(...)]` and `#[forbid(...)]`:
  // the lint levels the user set for the tokens the checks copy.
  std::vector<syntax::TokenRange> lint_levels;
  const syntax::Token* fn = nullptr;
  const syntax::Token* async = nullptr;  // null when not `async`
  syntax::Ident name;
  const syntax::Token* generics = nullptr;  // the `<` of the list, null when none
  const syntax::Token* params = nullptr;    // the `(` of the parameters
  std::vector<Param> inputs;
  syntax::Optional<syntax::Type> output;  // after `->`
};

// The item as a function; none when the item is any other kind of item.
// A function the grammar cannot read fails with the parser's error.
syntax::Result<syntax::Optional<Function>> read_function(syntax::TokenRange item);

// ---- check: every refusal, in order ----

// The first `impl` of `impl Trait` in the type, or null. An argument's makes
// the function generic; a return type's cannot be named by a turbofish.
const syntax::Token* impl_keyword(const syntax::Type& ty);

// `async`, no receiver, no generics (nor an argument of `impl Trait`), then
// the handler's count of arguments or the middleware's `Next`.
syntax::Result<void> check_function(Kind kind, const Function& f);

// The state type the extractors are checked with: the one given, else the
// one type `T` of the arguments written `State<T>`, else `()`. Two
// different ones fail at the first that differs from the one before.
syntax::Result<syntax::TokenStream> state_type(Kind kind, const Args& args, const Function& f);

// ---- expand: the checks, which cannot fail ----

// `#[cfg(debug_assertions)] const _: () = { fn _checks() { ... } };` with
// the checks of `f` under the state type `state`, after the function's lint
// levels.
syntax::TokenStream write_checks(Kind kind, const Function& f, const syntax::TokenStream& state);

}  // namespace norvane::debug_handler
