/*
 * Two gates that `expand` passes: one on the whole struct, one on each field's record.
 */
#include "from_ref/check.hpp"

#include "syntax/deep_stack.hpp"

namespace norvane::from_ref {

syntax::Result<void> check(const syntax::Item& item) {
  if (!item.generics.params.empty()) {
    return syntax::fail(syntax::Error::over(item.generics.params_range(),
                                            syntax::message(syntax::Diag::FromRefGenerics)));
  }
  return {};
}

// Other attribute errors pass here, so that `expand` can render them in the field's place and go
// on.
syntax::Result<void> check_field(const syntax::Result<FieldAttrs>& attrs) {
  if (!attrs && syntax::asks_for_deep_stack(attrs.error())) return syntax::fail(attrs.error());
  return {};
}

}  // namespace norvane::from_ref
