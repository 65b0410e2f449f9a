#include "from_ref/check.hpp"

#include <utility>

namespace norvane::from_ref {

syntax::Result<Plan> check(const syntax::Item& item, Input input) {
  if (!item.generics.params.empty()) {
    return syntax::fail(syntax::Error::over(item.generics.params_range(),
                                            syntax::message(syntax::Diag::FromRefGenerics)));
  }
  Plan plan;
  std::uint32_t position = 0;
  for (FieldInput& f : input.fields) {
    const std::uint32_t at = position++;
    if (!f.attrs) {
      // Asking for a deeper stack, the error is the whole derive's answer,
      // so that the derive runs again there.
      if (f.attrs.error().wants_deep_stack) return syntax::fail(std::move(f.attrs.error()));
      plan.fields.push_back({f.field, at, std::move(f.attrs.error())});
    } else if (!f.attrs->skip) {
      plan.fields.push_back({f.field, at, syntax::kNone});
    }
  }
  return plan;
}

}  // namespace norvane::from_ref
