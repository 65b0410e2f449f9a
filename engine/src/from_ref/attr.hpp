// The `#[from_ref(...)]` attribute of #[derive(FromRef)].
#pragma once

#include "attr_parsing/attr_parsing.hpp"
#include "derives.hpp"
#include "syntax/array.hpp"
#include "syntax/str.hpp"

namespace norvane::from_ref {

inline constexpr syntax::Str kAttribute = derive_entry(Derive::FromRef).helper;

namespace kw {
NVM_CUSTOM_KEYWORD(skip);
}  // namespace kw

// The `#[from_ref(...)]` attributes of one field: `skip`, which may stand
// twice in one attribute.
struct FieldAttrs {
  attr_parsing::Flag skip;

  syntax::Array<attr_parsing::Key, 1> keys();
};

}  // namespace norvane::from_ref
