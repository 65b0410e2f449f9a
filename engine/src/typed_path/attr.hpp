// The `#[typed_path(...)]` attribute of #[derive(TypedPath)].
#pragma once

#include "attr_parsing/attr_parsing.hpp"
#include "derives.hpp"
#include "syntax/array.hpp"
#include "syntax/optional.hpp"
#include "syntax/str.hpp"
#include "syntax/token.hpp"

namespace norvane::typed_path {

inline constexpr syntax::Str kAttribute = derive_entry(Derive::TypedPath).helper;

namespace kw {
NVM_CUSTOM_KEYWORD(rejection);
}  // namespace kw

// The `#[typed_path(...)]` attributes of the struct: the path template, a
// string literal (in one attribute the last one stands), and
// `rejection(path)`.
struct Attrs {
  syntax::Optional<syntax::Token> path;  // the string literal as written
  attr_parsing::Entry<syntax::Path> rejection;

  syntax::Array<attr_parsing::Key, 2> keys();
};

}  // namespace norvane::typed_path
