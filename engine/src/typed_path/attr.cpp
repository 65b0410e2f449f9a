/*
 * Ties the path literal and the `rejection` keyword to Attrs' fields.
 */
#include "typed_path/attr.hpp"

namespace norvane::typed_path {

syntax::Array<attr_parsing::Key, 2> Attrs::keys() {
  return {attr_parsing::literal("path", path), attr_parsing::keyed(kw::rejection, rejection)};
}

}  // namespace norvane::typed_path
