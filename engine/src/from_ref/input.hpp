// The input of #[derive(FromRef)], read once: every field with the record of
// its `from_ref` attributes, or the error they give, which waits for the
// check. Nothing else reads the attributes.
#pragma once

#include <vector>

#include "from_ref/attr.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"

namespace norvane::from_ref {

struct FieldInput {
  const syntax::Field* field;
  syntax::Result<FieldAttrs> attrs;
};

struct Input {
  std::vector<FieldInput> fields;  // in field order
};

Input read_input(const syntax::Item& item);

}  // namespace norvane::from_ref
