// What #[derive(FromRef)] refuses, and what it writes for the rest.
//
// Its policy is one error per field: generics fail the whole derive, while a
// field whose attributes cannot be read is refused in that field's place and
// the other fields are written all the same.
#pragma once

#include <cstdint>
#include <vector>

#include "from_ref/input.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/optional.hpp"

namespace norvane::from_ref {

// One field that is not skipped: its implementation, or the error that
// stands in its place.
struct FieldPlan {
  const syntax::Field* field;
  std::uint32_t position;  // among all the fields, skipped ones included
  syntax::Optional<syntax::Error> refused;
};

struct Plan {
  std::vector<FieldPlan> fields;  // in field order
};

syntax::Result<Plan> check(const syntax::Item& item, Input input);

}  // namespace norvane::from_ref
