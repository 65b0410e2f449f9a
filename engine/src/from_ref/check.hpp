// What #[derive(FromRef)] refuses.
//
// Its policy is one error per field: generics fail the whole derive, while a
// field whose attributes cannot be read is refused in that field's place
// (the generator writes its record's error there) and the other fields are
// written all the same.
#pragma once

#include "from_ref/input.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"

namespace norvane::from_ref {

// Generics, which fail the whole derive.
syntax::Result<void> check(const syntax::Item& item);

// A field's record: fails only where its error asks for a deeper stack, and
// so is the whole derive's answer (the derive then runs again on one).
syntax::Result<void> check_field(const syntax::Result<FieldAttrs>& attrs);

}  // namespace norvane::from_ref
