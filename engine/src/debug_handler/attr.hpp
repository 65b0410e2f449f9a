// The arguments of #[debug_handler] and #[debug_middleware]: none, or
// `state = Type`.
#pragma once

#include "attr_parsing/attr_parsing.hpp"
#include "derives.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/optional.hpp"
#include "syntax/str.hpp"
#include "syntax/token.hpp"

namespace norvane::debug_handler {

namespace kw {
NVM_CUSTOM_KEYWORD(state);
}  // namespace kw

// The attribute as a user writes it, for messages: `debug_handler`.
syntax::Str attribute_name(Attribute attribute);

struct Args {
  syntax::Optional<syntax::Type> state;
};

// "expected `state = Type`" at the first token that does not fit.
syntax::Result<Args> parse_args(syntax::TokenRange args);

}  // namespace norvane::debug_handler
