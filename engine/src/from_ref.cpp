/*
 * Writes one `FromRef` impl for each field of a struct that is not marked `skip`, so that the
 * field's type can be obtained from a reference to the whole struct. Generics fail the derive as a
 * whole, while a bad attribute on one field puts a compile error in that field's place and the
 * other fields still get their impls.
 */
#include "from_ref.hpp"

#include <string>

#include "lib.hpp"
#include "syntax/build.hpp"
#include "syntax/quote.hpp"

namespace norvane::from_ref {

using syntax::Error;
using syntax::ident_token;
using syntax::Result;
using syntax::TokenStream;
using syntax::unsuffixed_integer;

// Reads `skip` entries up to the end of the list. One comma is taken after each, so a trailing
// comma is fine, but a second one in a row meets the keyword check and fails.
Result<FieldAttrs> FieldAttrs::parse(attr_parsing::AttrInput& in) {
  FieldAttrs attrs;
  while (!in.parser.eof()) {
    syntax::Lookahead la(in.parser);
    if (!kw::skip::peek(la)) return syntax::fail(la.error());
    // A second `skip` in one attribute sets the flag again.
    attrs.skip = *kw::skip::parse(in.parser);
    attr_parsing::skip_comma(in.parser);
  }
  return attrs;
}

// Repeats across several attributes are judged here, unlike repeats within one list, which `parse`
// accepts.
Result<FieldAttrs> FieldAttrs::combine(FieldAttrs merged, FieldAttrs next) {
  if (auto r = attr_parsing::combine_unary_attribute(merged.skip, next.skip); !r) {
    return syntax::fail(std::move(r.error()));
  }
  return merged;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): an expander takes the item over
Result<TokenStream> expand(syntax::Item item) {
  // The impl template names the struct without any parameter list, so it could not express a
  // generic one.
  if (!item.generics.params.empty()) {
    return syntax::fail(
        Error::over(item.generics.params_range(), "`#[derive(FromRef)]` doesn't support generics"));
  }
  TokenStream out;
  std::uint32_t position = 0;
  for (const syntax::Field& field : item.fields.fields) {
    // The position advances for skipped fields too, because it is the tuple index: in `(A,
    // #[from_ref(skip)] B, C)`, C must stay `state.2`.
    out.append(expand_field(item.ident, position++, field));
  }
  return out;
}

TokenStream expand_field(const syntax::Ident& state, std::uint32_t position,
                         const syntax::Field& field) {
  TokenStream out;
  Result<FieldAttrs> attrs = attr_parsing::parse_attrs<FieldAttrs>("from_ref", field.attrs);
  if (!attrs) {
    render_error(out, attrs.error());
    return out;
  }
  if (attrs->skip) return out;

  const syntax::SpanId span = field.ty.tokens.first_span();
  const syntax::Token state_ident = ident_token(state);
  TokenStream body;
  if (field.ident) {
    const syntax::Token name = ident_token(*field.ident);
    // With a cloneable `T`, calling clone on a `&'static T` field would yield a `T` where `Self`
    // is the reference.
    if (field.ty.kind == syntax::TypeKind::Reference) {
      syntax::quote<"state . #name">(body, span, {{"name", name}});
    } else {
      syntax::quote<"state . #name . clone ( )">(body, span, {{"name", name}});
    }
  } else {
    // A tuple index in Rust takes no suffix: `state.0` is valid, `state.0u32` is not.
    const TokenStream index = unsuffixed_integer(position, field.tokens.first_span());
    syntax::quote<"state . #index . clone ( )">(body, span, {{"index", index}});
  }
  syntax::quote<
      "#[allow(clippy::clone_on_copy, clippy::clone_on_ref_ptr)] "
      "impl ::norvane::extract::FromRef<#state> for #field_type { "
      "fn from_ref(state: &#state) -> Self { #body } "
      "}">(out, span, {{"state", state_ident}, {"field_type", field.ty.tokens}, {"body", body}});
  return out;
}

}  // namespace norvane::from_ref
