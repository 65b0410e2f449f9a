#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "attr_parsing/attr_parsing.hpp"
#include "syntax/build.hpp"
#include "syntax/literal.hpp"
#include "syntax/optional.hpp"
#include "syntax/quote.hpp"
#include "typed_path/internals.hpp"

namespace norvane::typed_path {

using syntax::arg;
using syntax::Error;
using syntax::kCallSite;
using syntax::quote;
using syntax::quoted;
using syntax::Result;
using syntax::SpanId;
using syntax::Token;
using syntax::TokenStream;

namespace expand_detail {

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

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The format string of the display: the literal of `format_str_from_path`,
// unless a capture's name is not ASCII. The compiler reads such a name in its
// normal form (NFC), which the engine cannot make: then the string is put
// together with `concat!`, and each such name is `stringify!` of the
// identifier the compiler made of it.
TokenStream format_string(const std::vector<Segment>& segments,
                          const std::vector<TokenStream>& captures) {
  bool ascii = true;
  for (const Segment& s : segments) {
    if (s.kind == Segment::Kind::Capture) ascii = ascii && is_ascii(s.text);
  }
  if (ascii) return syntax::string_literal(format_str_from_path(segments), kCallSite);
  std::vector<TokenStream> parts;
  std::string text;
  std::size_t capture = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i != 0) text += '/';
    const Segment& s = segments[i];
    if (s.kind != Segment::Kind::Capture || is_ascii(s.text)) {
      append_format_segment(text, s);
    } else {
      text += '{';
      parts.push_back(syntax::string_literal(text, kCallSite));
      Token name = captures[capture][0];
      name.raw = false;  // `stringify!` would write the `r#`
      parts.push_back(quoted(kCallSite, "::core::stringify!(#name)", {arg("name", name)}));
      text = "}";
    }
    if (s.kind == Segment::Kind::Capture) ++capture;
  }
  parts.push_back(syntax::string_literal(text, kCallSite));
  return quoted(kCallSite, "::core::concat!(#parts)",
                {arg("parts", syntax::separated(parts, ',', kCallSite))});
}

// Structs with fields, named or tuple: they differ only in how the display
// implementation binds the fields to the captures.
TokenStream expand_with_fields(const Token& name, const Token& path,
                               const std::vector<Segment>& segments,
                               const std::vector<TokenStream>& captures,
                               const TokenStream& bindings,
                               const syntax::Optional<syntax::Path>& rejection) {
  const SpanId span = path.span;
  std::vector<TokenStream> arguments;
  arguments.reserve(captures.size());
  std::size_t capture = 0;
  for (const Segment& s : segments) {
    if (s.kind != Segment::Kind::Capture) continue;
    // A wildcard's value spans segments: its `/` stay separators.
    const TokenStream set = syntax::name_token(s.wildcard ? "PATH" : "PATH_SEGMENT", span);
    arguments.push_back(quoted(span,
                               "#capture = ::norvane_extra::__private::utf8_percent_encode("
                               "&#capture.to_string(), ::norvane_extra::__private::#set,)",
                               {arg("capture", captures[capture++]), arg("set", set)}));
  }
  const TokenStream format = format_string(segments, captures);
  const TokenStream s = state_parameter(name, rejection);

  TokenStream out;
  typed_path_impl(out, name, path);
  display_impl(out, name, span, quoted(span, "#[allow(clippy::unnecessary_to_owned)]"),
               quoted(span, "let #pattern = self; ::std::write!(f, #format, #arguments)",
                      {arg("pattern", self_pattern(span, bindings)), arg("format", format),
                       arg("arguments", syntax::separated(arguments, ',', span))}));
  // The trait is named in full: the user's module need not import it.
  extractor_impl(
      out, name, s, rejection_assoc_type(rejection, s), quoted(kCallSite, "state"),
      quoted(kCallSite,
             "<::norvane::extract::Path<Self> as ::norvane::extract::FromRequestParts<#s>>"
             "::from_request_parts(parts, state).await.map(|path| path.0) #map_err",
             {arg("s", s), arg("map_err", map_err_rejection(rejection, s))}));
  return out;
}

bool has_brace(std::string_view text) { return text.find_first_of("{}") != std::string_view::npos; }

}  // namespace expand_detail

TokenStream path_rejection(const TokenStream& s) {
  return quoted(kCallSite,
                "<::norvane::extract::Path<Self> as ::norvane::extract::FromRequestParts<#s>>"
                "::Rejection",
                {arg("s", s)});
}

TokenStream rejection_assoc_type(const syntax::Optional<syntax::Path>& rejection,
                                 const TokenStream& s) {
  return rejection ? syntax::tokens_of(*rejection) : path_rejection(s);
}

TokenStream map_err_rejection(const syntax::Optional<syntax::Path>& rejection,
                              const TokenStream& s) {
  if (!rejection) return {};
  return quoted(kCallSite,
                ".map_err(|rejection| { "
                "<#rejection as ::std::convert::From<#path_rejection>>::from(rejection) "
                "})",
                {arg("rejection", rejection->tokens), arg("path_rejection", path_rejection(s))});
}

Result<TokenStream> expand_named_fields(const syntax::Ident& name, const Token& path,
                                        const PathTemplate& tmpl,
                                        const syntax::Optional<syntax::Path>& rejection) {
  Result<std::vector<TokenStream>> captures = captures_from_path(tmpl.segments);
  if (!captures) return syntax::fail(std::move(captures.error()));
  TokenStream bindings;
  for (const TokenStream& capture : *captures) {
    quote(bindings, path.span, "#capture,", {arg("capture", capture)});
  }
  return expand_detail::expand_with_fields(syntax::item_name(name), path, tmpl.segments, *captures,
                                           bindings, rejection);
}

Result<TokenStream> expand_unnamed_fields(const syntax::Fields& fields, const syntax::Ident& name,
                                          const Token& path, const PathTemplate& tmpl,
                                          const syntax::Optional<syntax::Path>& rejection) {
  const std::uint64_t capture_count = tmpl.captures;
  if (capture_count != fields.fields.size()) {
    return syntax::fail(Error::over(
        fields.group_range(), syntax::message(syntax::Diag::CaptureCountMismatch,
                                              simple_pluralize(capture_count, "capture"),
                                              simple_pluralize(fields.fields.size(), "field"))));
  }
  Result<std::vector<TokenStream>> captures = captures_from_path(tmpl.segments);
  if (!captures) return syntax::fail(std::move(captures.error()));
  TokenStream bindings;
  for (std::uint64_t i = 0; i < captures->size(); ++i) {
    quote(bindings, path.span, "#index: #capture,",
          {arg("index", syntax::unsuffixed_integer(i, kCallSite)), arg("capture", (*captures)[i])});
  }
  return expand_detail::expand_with_fields(syntax::item_name(name), path, tmpl.segments, *captures,
                                           bindings, rejection);
}

Result<TokenStream> expand_unit_fields(const syntax::Ident& name, const Token& path,
                                       const PathTemplate& tmpl,
                                       const syntax::Optional<syntax::Path>& rejection) {
  for (const Segment& s : tmpl.segments) {
    if (s.kind == Segment::Kind::Capture) {
      return syntax::fail(Error::at(s.span, syntax::message(syntax::Diag::UnitStructCaptures)));
    }
  }
  const Token ident = syntax::item_name(name);
  TokenStream out;
  expand_detail::typed_path_impl(out, ident, path);

  // The literal is the format string unless its text holds a brace, which
  // would be read as format syntax: then the braces are doubled, so that
  // the value displays as exactly `PATH`.
  TokenStream format;
  if (expand_detail::has_brace(tmpl.value)) {
    format = syntax::string_literal(format_str_from_path(tmpl.segments), kCallSite);
  } else {
    format.push_back(path);
  }
  expand_detail::display_impl(
      out, ident, path.span, {},
      quoted(path.span, "::std::write!(f, #format)", {arg("format", format)}));

  const TokenStream rejection_type =
      rejection ? syntax::tokens_of(*rejection) : quoted(kCallSite, "::norvane::http::StatusCode");
  const TokenStream reject =
      rejection
          ? quoted(kCallSite,
                   "::std::result::Result::Err(<#rejection as ::std::default::Default>::default())",
                   {arg("rejection", rejection->tokens)})
          : quoted(kCallSite, "::std::result::Result::Err(::norvane::http::StatusCode::NOT_FOUND)");
  expand_detail::extractor_impl(
      out, ident, expand_detail::state_parameter(ident, rejection), rejection_type,
      quoted(kCallSite, "_state"),
      quoted(kCallSite,
             "if parts.uri.path() == <Self as ::norvane_extra::routing::TypedPath>::PATH "
             "{ ::std::result::Result::Ok(Self) } else { #reject }",
             {arg("reject", reject)}));
  return out;
}

Result<TokenStream> expand(const syntax::Item& item) {
  const syntax::Generics& generics = item.generics;
  if (!generics.params.empty() || generics.where_clause) {
    // Without parameters there is no list to point at.
    return syntax::fail(
        Error::over(generics.params.empty() ? syntax::TokenRange{} : generics.params_range(),
                    syntax::message(syntax::Diag::TypedPathGenerics)));
  }
  Result<Attrs> attrs = attr_parsing::parse_attrs<Attrs>("typed_path", item.attrs);
  if (!attrs) return syntax::fail(std::move(attrs.error()));
  const syntax::Optional<Token> literal = attrs->path;
  if (!literal) {
    return syntax::fail(Error::at(kCallSite, syntax::message(syntax::Diag::MissingPath)));
  }
  const Token& path = *literal;
  const syntax::Optional<syntax::Path> rejection = attr_parsing::second(attrs->rejection);

  Result<PathTemplate> tmpl = parse_path(path);
  if (!tmpl) return syntax::fail(std::move(tmpl.error()));
  switch (item.fields.kind) {
    case syntax::Fields::Kind::Unit:
      return expand_unit_fields(item.ident, path, *tmpl, rejection);
    case syntax::Fields::Kind::Named:
      return expand_named_fields(item.ident, path, *tmpl, rejection);
    case syntax::Fields::Kind::Unnamed:
      break;
  }
  return expand_unnamed_fields(item.fields, item.ident, path, *tmpl, rejection);
}

}  // namespace norvane::typed_path
