#include <cstdint>
#include <utility>

#include "from_ref/check.hpp"
#include "from_ref/from_ref.hpp"
#include "syntax/build.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane::from_ref {

using syntax::arg;
using syntax::quote;
using syntax::quoted;
using syntax::TokenStream;

namespace {

// The implementation for the field at `position` of the state struct
// `state`.
void write_field(TokenStream& out, const syntax::Ident& state, const syntax::Field& field,
                 std::uint32_t position) {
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
}

}  // namespace

syntax::Result<TokenStream> expand(const syntax::Item& item) {
  if (syntax::Result<void> r = check(item); !r) return syntax::fail(std::move(r.error()));
  // Every field but the skipped ones, numbered among all: its implementation,
  // or the error its attributes give in its place.
  TokenStream out;
  std::uint32_t position = 0;
  for (const syntax::Field& field : item.fields.fields) {
    const std::uint32_t at = position++;
    const syntax::Result<FieldAttrs> attrs = read_field(field);
    if (syntax::Result<void> r = check_field(attrs); !r) return syntax::fail(std::move(r.error()));
    if (!attrs) {
      syntax::render_error(out, attrs.error());
    } else if (!attrs->skip) {
      write_field(out, item.ident, field, at);
    }
  }
  return out;
}

}  // namespace norvane::from_ref
