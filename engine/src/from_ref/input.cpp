/*
 * Takes the attribute's name from the derives table, through `kAttribute`.
 */
#include "from_ref/input.hpp"

namespace norvane::from_ref {

syntax::Result<FieldAttrs> read_field(const syntax::Field& field) {
  return attr_parsing::parse_attrs<FieldAttrs>(kAttribute, field.attrs);
}

}  // namespace norvane::from_ref
