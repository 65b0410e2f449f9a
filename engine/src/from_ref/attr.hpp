// The parts of #[derive(FromRef)]: the field attribute and one field's
// implementation.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "attr_parsing/attr_parsing.hpp"
#include "derives.hpp"
#include "from_ref/from_ref.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/optional.hpp"
#include "syntax/token.hpp"

namespace norvane::from_ref {

inline constexpr std::string_view kAttribute = derive_entry(Derive::FromRef).helper;

namespace kw {
NVM_CUSTOM_KEYWORD(skip);
}  // namespace kw

// The `#[from_ref(...)]` attributes of one field: `skip`, which may stand
// twice in one attribute.
struct FieldAttrs {
  attr_parsing::Flag skip;

  std::array<attr_parsing::Key, 1> keys();
};

// Never fails: an error about the field is rendered in the field's place.
syntax::TokenStream expand_field(const syntax::Ident& state, std::uint32_t position,
                                 const syntax::Field& field);

}  // namespace norvane::from_ref
