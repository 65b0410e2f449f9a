// The request derives' input, read once: the container's `from_request`
// record and that of every field, variant and field inside a variant, each
// the record or the error its attributes give, which waits for the check
// that meets it first. Nothing else reads the attributes.
#pragma once

#include "from_request/attr.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/list.hpp"

namespace norvane::from_request {

struct FieldInput {
  const syntax::Field* field;
  syntax::Result<FieldAttrs> attrs;
};

struct VariantInput {
  const syntax::Variant* variant;
  syntax::Result<FieldAttrs> attrs;
  syntax::List<FieldInput> fields;
};

struct Input {
  syntax::Result<ContainerAttrs> container;
  syntax::List<FieldInput> fields;      // a struct's
  syntax::List<VariantInput> variants;  // an enum's
};

Input read_input(const syntax::Item& item);

}  // namespace norvane::from_request
