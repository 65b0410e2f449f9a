#include <cstdint>
#include <utility>

#include "syntax/build.hpp"
#include "syntax/lexicon.hpp"
#include "syntax/list.hpp"
#include "syntax/optional.hpp"
#include "syntax/quote.hpp"
#include "syntax/str.hpp"
#include "typed_path/check.hpp"
#include "typed_path/typed_path.hpp"

namespace norvane::typed_path {

using syntax::arg;
using syntax::kCallSite;
using syntax::quote;
using syntax::quoted;
using syntax::Result;
using syntax::SpanId;
using syntax::Token;
using syntax::TokenStream;

namespace {

void typed_path_impl(TokenStream& out, const Token& name, const Token& path) {
  quote(out, path.span,
        "#allow #[automatically_derived] "
        "impl ::norvane_extra::routing::TypedPath for #name { "
        "const PATH: &'static str = #path; "
        "}",
        {arg("allow", syntax::allow_deprecated(name)), arg("name", name), arg("path", path)});
}

void display_impl(TokenStream& out, const Token& name, SpanId span, const TokenStream& attrs,
                  const TokenStream& body) {
  quote(out, span,
        "#allow #[automatically_derived] "
        "impl ::std::fmt::Display for #name { "
        "#attrs "
        "fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result { #body } "
        "}",
        {arg("allow", syntax::allow_deprecated(name)), arg("name", name), arg("attrs", attrs),
         arg("body", body)});
}

// The name of the state parameter, `S` unless the struct's name or its
// rejection path would be captured by it.
TokenStream state_parameter(const Token& name, const syntax::Optional<syntax::Path>& rejection) {
  syntax::InputNames names;
  names.add({&name, &name + 1});
  if (rejection) names.add(rejection->tokens);
  return names.fresh("S");
}

void extractor_impl(TokenStream& out, const Token& name, const TokenStream& s,
                    const TokenStream& rejection, const TokenStream& state,
                    const TokenStream& body) {
  quote(out, kCallSite,
        "#allow #[::norvane::async_trait] "
        "#[automatically_derived] "
        "impl<#s> ::norvane::extract::FromRequestParts<#s> for #name "
        "where #s: ::std::marker::Send + ::std::marker::Sync, "
        "{ "
        "type Rejection = #rejection; "
        "async fn from_request_parts(parts: &mut ::norvane::http::request::Parts, #state: &#s,) "
        "-> ::std::result::Result<Self, Self::Rejection> { #body } "
        "}",
        {arg("allow", syntax::allow_deprecated(name)), arg("s", s), arg("name", name),
         arg("rejection", rejection), arg("state", state), arg("body", body)});
}

// `Self { «bindings» }`, resolving as the path literal does: a capture that
// names no field leaves a field unmentioned, and the compiler says which one
// only for a pattern of the user's own code.
TokenStream self_pattern(SpanId span, const TokenStream& bindings) {
  return quoted(syntax::Site::own(span), "Self { #bindings }", {arg("bindings", bindings)});
}

// The format string of the display: the literal of `format_str_from_path`,
// unless a capture's name is not ASCII. The compiler reads such a name in its
// normal form (NFC), which the engine cannot make: then the string is put
// together with `concat!`, and each such name is `stringify!` of the
// identifier the compiler made of it.
TokenStream format_string(const syntax::List<Segment>& segments,
                          const syntax::List<TokenStream>& captures) {
  bool ascii = true;
  for (const Segment& s : segments) {
    if (s.kind == Segment::Kind::Capture) ascii = ascii && syntax::is_ascii(s.text);
  }
  if (ascii) return syntax::string_literal(format_str_from_path(segments), kCallSite);
  syntax::List<TokenStream> parts;
  syntax::Text text;
  std::size_t capture = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i != 0) text += '/';
    const Segment& s = segments[i];
    if (s.kind != Segment::Kind::Capture || syntax::is_ascii(s.text)) {
      append_format_segment(text, s);
    } else {
      text += '{';
      parts.push_back(syntax::string_literal(text, kCallSite));
      Token name = captures[capture][0];
      name.raw = false;  // `stringify!` would write the `r#`
      parts.push_back(quoted(kCallSite, "::core::stringify!(#name)", {arg("name", name)}));
      text = syntax::Text("}");
    }
    if (s.kind == Segment::Kind::Capture) ++capture;
  }
  parts.push_back(syntax::string_literal(text, kCallSite));
  return quoted(kCallSite, "::core::concat!(#parts)",
                {arg("parts", syntax::separated(parts, ',', kCallSite))});
}

bool has_brace(syntax::Str text) {
  return text.find('{') != syntax::Str::npos || text.find('}') != syntax::Str::npos;
}

// The rejection of the framework's path extractor for the struct, under
// the state parameter `s`.
TokenStream path_rejection(const TokenStream& s) {
  return quoted(kCallSite,
                "<::norvane::extract::Path<Self> as ::norvane::extract::FromRequestParts<#s>>"
                "::Rejection",
                {arg("s", s)});
}

// The extractor's `Rejection`: the custom one, else the path extractor's.
TokenStream rejection_assoc_type(const syntax::Optional<syntax::Path>& rejection,
                                 const TokenStream& s) {
  return rejection ? syntax::tokens_of(*rejection) : path_rejection(s);
}

// With a custom rejection, the `.map_err(...)` that converts into it.
TokenStream map_err_rejection(const syntax::Optional<syntax::Path>& rejection,
                              const TokenStream& s) {
  // An empty stream still counts as a binding for `#map_err`, so the extractor's body simply ends
  // after `.map(...)`.
  if (!rejection) return {};
  // The source type of the conversion is spelled out, so the custom rejection needs a `From` for
  // exactly the path extractor's rejection.
  return quoted(kCallSite,
                ".map_err(|rejection| { "
                "<#rejection as ::std::convert::From<#path_rejection>>::from(rejection) "
                "})",
                {arg("rejection", rejection->tokens), arg("path_rejection", path_rejection(s))});
}

// Structs with fields, named or tuple: they differ only in how the display
// implementation binds the fields to the captures.
TokenStream expand_with_fields(const Token& name, const Plan& plan, const TokenStream& bindings) {
  const Token& path = plan.literal;
  const SpanId span = path.span;
  syntax::List<TokenStream> arguments;
  arguments.reserve(plan.captures.size());
  std::size_t capture = 0;
  for (const Segment& s : plan.path.segments) {
    if (s.kind != Segment::Kind::Capture) continue;
    // A wildcard's value spans segments: its `/` stay separators.
    const TokenStream set = syntax::name_token(s.wildcard ? "PATH" : "PATH_SEGMENT", span);
    arguments.push_back(quoted(span,
                               "#capture = ::norvane_extra::__private::utf8_percent_encode("
                               "&#capture.to_string(), ::norvane_extra::__private::#set,)",
                               {arg("capture", plan.captures[capture++]), arg("set", set)}));
  }
  const TokenStream format = format_string(plan.path.segments, plan.captures);
  const TokenStream s = state_parameter(name, plan.rejection);

  TokenStream out;
  typed_path_impl(out, name, path);
  display_impl(out, name, span, quoted(span, "#[allow(clippy::unnecessary_to_owned)]"),
               quoted(span, "let #pattern = self; ::std::write!(f, #format, #arguments)",
                      {arg("pattern", self_pattern(span, bindings)), arg("format", format),
                       arg("arguments", syntax::separated(arguments, ',', span))}));
  // The trait is named in full: the user's module need not import it.
  extractor_impl(
      out, name, s, rejection_assoc_type(plan.rejection, s), quoted(kCallSite, "state"),
      quoted(kCallSite,
             "<::norvane::extract::Path<Self> as ::norvane::extract::FromRequestParts<#s>>"
             "::from_request_parts(parts, state).await.map(|path| path.0) #map_err",
             {arg("s", s), arg("map_err", map_err_rejection(plan.rejection, s))}));
  return out;
}

TokenStream expand_named_fields(const Token& name, const Plan& plan) {
  TokenStream bindings;
  for (const TokenStream& capture : plan.captures) {
    quote(bindings, plan.literal.span, "#capture,", {arg("capture", capture)});
  }
  return expand_with_fields(name, plan, bindings);
}

TokenStream expand_unnamed_fields(const Token& name, const Plan& plan) {
  TokenStream bindings;
  for (std::uint64_t i = 0; i < plan.captures.size(); ++i) {
    quote(
        bindings, plan.literal.span, "#index: #capture,",
        {arg("index", syntax::unsuffixed_integer(i, kCallSite)), arg("capture", plan.captures[i])});
  }
  return expand_with_fields(name, plan, bindings);
}

TokenStream expand_unit_fields(const Token& name, const Plan& plan) {
  const Token& path = plan.literal;
  const syntax::Optional<syntax::Path>& rejection = plan.rejection;
  TokenStream out;
  typed_path_impl(out, name, path);

  // The literal is the format string unless its text holds a brace, which
  // would be read as format syntax: then the braces are doubled, so that
  // the value displays as exactly `PATH`.
  TokenStream format;
  if (has_brace(plan.path.value)) {
    format = syntax::string_literal(format_str_from_path(plan.path.segments), kCallSite);
  } else {
    format.push_back(path);
  }
  display_impl(out, name, path.span, {},
               quoted(path.span, "::std::write!(f, #format)", {arg("format", format)}));

  const TokenStream rejection_type =
      rejection ? syntax::tokens_of(*rejection) : quoted(kCallSite, "::norvane::http::StatusCode");
  const TokenStream reject =
      rejection
          ? quoted(kCallSite,
                   "::std::result::Result::Err(<#rejection as ::std::default::Default>::default())",
                   {arg("rejection", rejection->tokens)})
          : quoted(kCallSite, "::std::result::Result::Err(::norvane::http::StatusCode::NOT_FOUND)");
  extractor_impl(
      out, name, state_parameter(name, rejection), rejection_type, quoted(kCallSite, "_state"),
      quoted(kCallSite,
             "if parts.uri.path() == <Self as ::norvane_extra::routing::TypedPath>::PATH "
             "{ ::std::result::Result::Ok(Self) } else { #reject }",
             {arg("reject", reject)}));
  return out;
}

}  // namespace

Result<TokenStream> expand(const syntax::Item& item) {
  Input input = read_input(item);
  Plan plan;
  if (Result<void> r = check(item, input, plan); !r) return syntax::fail(std::move(r.error()));
  const Token name = syntax::item_name(item.ident);
  switch (item.fields.kind) {
    case syntax::Fields::Kind::Unit:
      return expand_unit_fields(name, plan);
    case syntax::Fields::Kind::Named:
      return expand_named_fields(name, plan);
    case syntax::Fields::Kind::Unnamed:
      break;
  }
  return expand_unnamed_fields(name, plan);
}

}  // namespace norvane::typed_path
