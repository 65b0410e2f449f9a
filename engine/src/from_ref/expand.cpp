#include "from_ref/attr.hpp"

#include <string>

#include "syntax/build.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane::from_ref {

using syntax::arg;
using syntax::Error;
using syntax::ident_token;
using syntax::quote;
using syntax::quoted;
using syntax::Result;
using syntax::TokenStream;

Result<TokenStream> expand(const syntax::Item& item) {
  if (!item.generics.params.empty()) {
    return syntax::fail(
        Error::over(item.generics.params_range(), syntax::message(syntax::Diag::FromRefGenerics)));
  }
  TokenStream out;
  std::uint32_t position = 0;
  for (const syntax::Field& field : item.fields.fields) {
    out.append(expand_field(item.ident, position++, field));
  }
  return out;
}

TokenStream expand_field(const syntax::Ident& state, std::uint32_t position,
                         const syntax::Field& field) {
  TokenStream out;
  Result<FieldAttrs> attrs = attr_parsing::parse_attrs<FieldAttrs>(kAttribute, field.attrs);
  if (!attrs) {
    syntax::render_error(out, attrs.error());
    return out;
  }
  if (attrs->skip) return out;

  const syntax::SpanId span = syntax::inside_invisible(field.ty.tokens).first_span();
  const TokenStream name = syntax::member(field, position);
  // A reference is handed back as it is stored: cloning `&'a T` would give a
  // `T`. Parentheses and the invisible groups of macro fragments around the
  // type do not change what it is.
  const TokenStream body = syntax::peel_type(field.ty).kind == syntax::TypeKind::Reference
                               ? quoted(span, "state . #name", {arg("name", name)})
                               : quoted(span, "state . #name . clone ( )", {arg("name", name)});
  quote(out, span,
        "#[allow(clippy::clone_on_copy, clippy::clone_on_ref_ptr)] "
        "impl ::norvane::extract::FromRef<#state> for #field_type { "
        "fn from_ref(state: &#state) -> Self { #body } "
        "}",
        {arg("state", ident_token(state)), arg("field_type", field.ty.tokens), arg("body", body)});
  return out;
}

}  // namespace norvane::from_ref
