/*
 * Pairs the `skip` keyword with this record's own flag, as its single key.
 */
#include "from_ref/attr.hpp"

namespace norvane::from_ref {

syntax::Array<attr_parsing::Key, 1> FieldAttrs::keys() {
  return {attr_parsing::flag(kw::skip, skip)};
}

}  // namespace norvane::from_ref
