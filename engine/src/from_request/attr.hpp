// The `#[from_request(...)]` attributes of the request-extractor derives: the
// record of the container (the struct or enum that derives) and the record
// of a field, a variant or a field inside a variant.
#pragma once

#include "attr_parsing/attr_parsing.hpp"
#include "derives.hpp"
#include "syntax/array.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/str.hpp"

namespace norvane::from_request {

// The helper attribute of both request derives.
inline constexpr syntax::Str kAttribute = derive_entry(Derive::FromRequest).helper;
static_assert(kAttribute == derive_entry(Derive::FromRequestParts).helper);

namespace kw {
NVM_CUSTOM_KEYWORD(via);
NVM_CUSTOM_KEYWORD(rejection);
NVM_CUSTOM_KEYWORD(state);
}  // namespace kw

// On the container: `via(path)`, `rejection(path)`, `state(type)`. A `via`
// path takes no generic arguments: the generated code gives it its own.
struct ContainerAttrs {
  attr_parsing::Entry<syntax::Path> via;
  attr_parsing::Entry<syntax::Path> rejection;
  attr_parsing::Entry<syntax::Type> state;

  syntax::Array<attr_parsing::Key, 3> keys();
};

// On a field, a variant or a field inside a variant: `via(path)` alone.
struct FieldAttrs {
  attr_parsing::Entry<syntax::Path> via;

  syntax::Array<attr_parsing::Key, 1> keys();
};

}  // namespace norvane::from_request
