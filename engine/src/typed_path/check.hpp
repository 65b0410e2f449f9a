// What #[derive(TypedPath)] refuses, and what it writes once nothing is.
// Its policy is the first error: the checks run in a fixed order and the
// first one that fails is the derive's answer.
#pragma once

#include <cstdint>

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/list.hpp"
#include "syntax/optional.hpp"
#include "syntax/str.hpp"
#include "syntax/text.hpp"
#include "syntax/token.hpp"
#include "typed_path/input.hpp"

namespace norvane::typed_path {

// What the generators write from, once nothing is refused.
struct Plan {
  syntax::Token literal;  // the path literal as written
  PathTemplate path;
  // One identifier per capture, in template order; none for a unit struct.
  syntax::List<syntax::TokenStream> captures;
  syntax::Optional<syntax::Path> rejection;
};

// In order: generics, the attributes, a missing path, the path's value and
// its leading `/`, then by the struct's kind captures in a unit struct, the
// number of captures against a tuple struct's fields, and the names of the
// captures. Fills `plan` from `input`.
syntax::Result<void> check(const syntax::Item& item, Input& input, Plan& plan);

// One identifier per capture, in template order, at the capture's span and
// resolving at the call site; a name written `r#name`, and a name that some
// edition reserves (`gen`, `async`, ...), is a raw identifier. A name that is
// not an identifier fails at the capture's span (the bridge has the compiler
// judge names that are not ASCII).
syntax::Result<syntax::List<syntax::TokenStream>> captures_from_path(
    const syntax::List<Segment>& segments);

// "1 capture", "0 captures", "2 captures".
syntax::Text simple_pluralize(std::uint64_t count, syntax::Str word);

}  // namespace norvane::typed_path
