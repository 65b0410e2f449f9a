#include "from_ref/input.hpp"

namespace norvane::from_ref {

Input read_input(const syntax::Item& item) {
  Input in;
  in.fields.reserve(item.fields.fields.size());
  for (const syntax::Field& f : item.fields.fields) {
    in.fields.push_back({&f, attr_parsing::parse_attrs<FieldAttrs>(kAttribute, f.attrs)});
  }
  return in;
}

}  // namespace norvane::from_ref
