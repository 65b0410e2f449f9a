// The input of #[derive(FromRef)]: each field read into the record of its
// `from_ref` attributes, or the error they give. Nothing else reads the
// attributes; the generator reads each field's once, as it comes to it, so
// that no list of records is kept.
#pragma once

#include "from_ref/attr.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"

namespace norvane::from_ref {

syntax::Result<FieldAttrs> read_field(const syntax::Field& field);

}  // namespace norvane::from_ref
