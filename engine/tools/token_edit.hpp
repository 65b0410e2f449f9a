// Editing flat token streams, for tests and fuzzers that build derive input
// the lexer never makes: invisible groups, spliced and wrapped token trees.
#pragma once

#include "syntax/token.hpp"

namespace norvane::tools {

// Works out the links between the delimiters of every group again, after
// tokens were inserted or removed. The delimiters must balance.
void relink(syntax::TokenStream& tokens);

// Invisible groups written `(@ ... @)` in Rust text, as a declarative macro's
// `$t:ty` leaves them: a parenthesis group whose first and last tokens are
// `@` loses both marks and becomes Delimiter::None. Other groups stay.
syntax::TokenStream with_invisible_groups(const syntax::TokenStream& tokens);

}  // namespace norvane::tools
