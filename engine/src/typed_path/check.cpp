// The refusals of #[derive(TypedPath)], in the order they are reported.
#include "typed_path/check.hpp"

#include <utility>

#include "syntax/build.hpp"
#include "syntax/lexicon.hpp"
#include "syntax/str.hpp"

namespace norvane::typed_path {

using syntax::Diag;
using syntax::Error;
using syntax::Result;

namespace {

// The capture's identifier, or the reason its name cannot be one. A name
// that is a keyword only in some editions is written raw, which every
// edition reads as that name: the engine does not know the crate's edition.
// Characters past ASCII are the compiler's to judge: identifiers follow
// Unicode's tables, which the engine does not carry, so such a capture's
// identifier asks the compiler (`captures_from_path`), with this file's
// error for a name that is no identifier.
Result<syntax::Ident> capture_ident(const Segment& capture) {
  syntax::Str name = capture.text;
  const bool raw = name.starts_with(syntax::kRawPrefix);
  if (raw) name.remove_prefix(syntax::kRawPrefix.size());
  const auto error = [&](syntax::Message message) {
    return syntax::fail(Error::at(capture.span, std::move(message)));
  };
  if (capture.text.empty()) return error(syntax::message(Diag::CaptureWithoutName));
  if (!syntax::may_be_identifier(name)) {
    return error(syntax::message(Diag::InvalidCaptureName, capture.text));
  }
  if (syntax::cannot_be_raw(name)) {
    return error(syntax::message(Diag::CaptureKeywordNeverRaw, name));
  }
  if (syntax::is_edition_keyword(name)) return syntax::Ident{name, true, capture.span};
  if (!raw && syntax::is_keyword(name)) {
    return error(syntax::message(Diag::CaptureKeyword, capture.text));
  }
  return syntax::Ident{name, raw, capture.span};
}

// The checks of the path template that do not depend on the struct.
Result<void> check_path(const syntax::Token& literal, const PathTemplate& path) {
  if (path.value.empty()) {
    return syntax::fail(Error::at(literal.span, syntax::message(Diag::EmptyPath)));
  }
  if (!path.value.view().starts_with('/')) {
    return syntax::fail(Error::at(literal.span, syntax::message(Diag::PathWithoutSlash)));
  }
  return {};
}

// The checks that depend on the kind of struct, and the captures' names.
Result<void> check_captures(const syntax::Fields& fields, Plan& plan) {
  switch (fields.kind) {
    case syntax::Fields::Kind::Unit:
      for (const Segment& s : plan.path.segments) {
        if (s.kind == Segment::Kind::Capture) {
          return syntax::fail(Error::at(s.span, syntax::message(Diag::UnitStructCaptures)));
        }
      }
      return {};
    case syntax::Fields::Kind::Unnamed:
      if (plan.path.captures != fields.fields.size()) {
        return syntax::fail(
            Error::over(fields.group_range(),
                        syntax::message(Diag::CaptureCountMismatch,
                                        simple_pluralize(plan.path.captures, "capture"),
                                        simple_pluralize(fields.fields.size(), "field"))));
      }
      break;
    case syntax::Fields::Kind::Named:
      break;
  }
  Result<syntax::List<syntax::TokenStream>> captures = captures_from_path(plan.path.segments);
  if (!captures) return syntax::fail(std::move(captures.error()));
  plan.captures = std::move(*captures);
  return {};
}

}  // namespace

Result<syntax::List<syntax::TokenStream>> captures_from_path(
    const syntax::List<Segment>& segments) {
  syntax::List<syntax::TokenStream> captures;
  for (const Segment& s : segments) {
    if (s.kind != Segment::Kind::Capture) continue;
    Result<syntax::Ident> ident = capture_ident(s);
    if (!ident) return syntax::fail(std::move(ident.error()));
    // At the call site: the field it binds is the input's, and the
    // generated locals (`f`) are not; the compiler reports no use of a
    // deprecated field there. A name that is a keyword in some edition is
    // raw, which the macro's edition reads as that name too.
    syntax::TokenStream capture = syntax::owned_ident(*ident);
    capture[0].resolution = syntax::Resolution::CallSite;
    if (!syntax::is_ascii(ident->text)) {
      capture[0].asks = true;
      capture[0].refusal = Diag::InvalidCaptureName;
    }
    captures.push_back(std::move(capture));
  }
  return captures;
}

syntax::Text simple_pluralize(std::uint64_t count, syntax::Str word) {
  syntax::Text out = syntax::Text::number(count);
  out += ' ';
  out += word;
  if (count != 1) out += 's';
  return out;
}

Result<void> check(const syntax::Item& item, Input& input, Plan& plan) {
  const syntax::Generics& generics = item.generics;
  if (!generics.params.empty() || generics.where_clause) {
    // Without parameters there is no list to point at.
    return syntax::fail(
        Error::over(generics.params.empty() ? syntax::TokenRange{} : generics.params_range(),
                    syntax::message(Diag::TypedPathGenerics)));
  }
  if (!input.attrs) return syntax::fail(std::move(input.attrs.error()));
  Attrs& attrs = *input.attrs;
  if (!attrs.path) {
    return syntax::fail(Error::at(syntax::kCallSite, syntax::message(Diag::MissingPath)));
  }
  Result<PathTemplate> path = parse_path(*attrs.path);
  if (!path) return syntax::fail(std::move(path.error()));
  plan.literal = *attrs.path;
  plan.path = std::move(*path);
  plan.rejection = attr_parsing::second(attrs.rejection);
  if (Result<void> r = check_path(plan.literal, plan.path); !r) return r;
  return check_captures(item.fields, plan);
}

}  // namespace norvane::typed_path
