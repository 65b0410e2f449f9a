/*
 * Reads the `from_request` attributes of a whole item in one pass, storing a failed read beside
 * its element instead of stopping at it.
 */
#include "from_request/input.hpp"

#include <utility>

namespace norvane::from_request {

namespace {

syntax::List<FieldInput> read_fields(const syntax::Fields& fields) {
  syntax::List<FieldInput> out;
  out.reserve(fields.fields.size());
  for (const syntax::Field& f : fields.fields) {
    // Stores the field's address, so the item has to outlive the result.
    out.push_back({&f, attr_parsing::parse_attrs<FieldAttrs>(kAttribute, f.attrs)});
  }
  return out;
}

}  // namespace

Input read_input(const syntax::Item& item) {
  Input in{.container = attr_parsing::parse_attrs<ContainerAttrs>(kAttribute, item.attrs),
           .fields = read_fields(item.fields),
           .variants = {}};
  in.variants.reserve(item.variants.size());
  for (const syntax::Variant& v : item.variants) {
    syntax::Result<FieldAttrs> attrs = attr_parsing::parse_attrs<FieldAttrs>(kAttribute, v.attrs);
    // Variants keep their address too, and their own record apart from their fields' records.
    in.variants.push_back({&v, std::move(attrs), read_fields(v.fields)});
  }
  return in;
}

}  // namespace norvane::from_request
