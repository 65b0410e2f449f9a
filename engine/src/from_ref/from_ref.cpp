/*
 * Writes, for each field of a state struct, a `FromRef` implementation that hands the field's
 * value out of a borrowed state. `expand` refuses a struct with generics, then appends what
 * `expand_field` gives for each field in declaration order: nothing when skipped, a compile error
 * when the attributes cannot be read, the implementation otherwise.
 */
#include "from_ref/internals.hpp"

#include <string>

#include "syntax/build.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane::from_ref {

using syntax::arg;
using syntax::Error;
using syntax::quote;
using syntax::quoted;
using syntax::Result;
using syntax::TokenStream;

Result<void> FieldAttrs::parse(attr_parsing::AttrInput& in, FieldAttrs& out) {
  while (!in.parser.eof()) {
    syntax::Lookahead la(in.parser);
    // Anything but `skip` ends the parse with the lookahead's error; an empty list never gets here
    // and leaves the flag unset.
    if (!kw::skip.peek(la)) return syntax::fail(la.error());
    // A second `skip` in one attribute sets the flag again.
    out.skip = in.parser.peek()->span;
    in.parser.advance();
    attr_parsing::skip_comma(in.parser);
  }
  return {};
}

Result<void> FieldAttrs::combine(FieldAttrs& merged, FieldAttrs next) {
  return attr_parsing::combine_unary_attribute(kw::skip, merged.skip, next.skip);
}

Result<TokenStream> expand(const syntax::Item& item) {
  if (!item.generics.params.empty()) {
    return syntax::fail(
        Error::over(item.generics.params_range(), syntax::message(syntax::Diag::FromRefGenerics)));
  }
  TokenStream out;
  std::uint32_t position = 0;
  for (const syntax::Field& field : item.fields.fields) {
    // The position advances for skipped fields too: in a tuple struct whose first field is
    // skipped, the second still gets 1, its real index.
    out.append(expand_field(item.ident, position++, field));
  }
  return out;
}

TokenStream expand_field(const syntax::Ident& state, std::uint32_t position,
                         const syntax::Field& field) {
  TokenStream out;
  Result<FieldAttrs> attrs = attr_parsing::parse_attrs<FieldAttrs>("from_ref", field.attrs);
  // The error becomes tokens, not a failure, so the other fields still get their implementations.
  if (!attrs) {
    syntax::render_error(out, attrs.error());
    return out;
  }
  if (attrs->skip) return out;

  // The generated code takes the span of the field's type, so compiler errors about it, such as a
  // missing `Clone`, point there.
  const syntax::SpanId span = syntax::inside_invisible(field.ty.tokens).first_span();
  const TokenStream name = syntax::member(field, position);
  // A reference is handed back as it is stored: cloning `&'a T` would give a
  // `T`. Parentheses and the invisible groups of macro fragments around the
  // type do not change what it is.
  const TokenStream body = syntax::peel_type(field.ty).kind == syntax::TypeKind::Reference
                               ? quoted(span, "state . #name", {arg("name", name)})
                               : quoted(span, "state . #name . clone ( )", {arg("name", name)});
  const syntax::Token state_name = syntax::item_name(state);
  quote(out, span,
        "#allow #[allow(clippy::clone_on_copy, clippy::clone_on_ref_ptr)] "
        "impl ::norvane::extract::FromRef<#state> for #field_type { "
        "fn from_ref(state: &#state) -> Self { #body } "
        "}",
        {arg("allow", syntax::allow_deprecated(state_name)), arg("state", state_name),
         arg("field_type", field.ty.tokens), arg("body", body)});
  return out;
}

}  // namespace norvane::from_ref
