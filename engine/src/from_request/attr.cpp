#include "from_request/attr.hpp"

#include <string>

namespace norvane::from_request {

using attr_parsing::AttrInput;
using attr_parsing::combine_attribute;
using attr_parsing::parse_parenthesized_attribute;
using attr_parsing::skip_comma;
using syntax::Result;

namespace {

// An identifier as the user writes it.
std::string written_name(const syntax::Ident& ident) {
  std::string out = ident.raw ? "r#" : "";
  out += ident.text;
  return out;
}

// The extractor is applied to the struct, the wrapped type or the field's
// type by the generated code: a path that brings its own arguments would be
// given a second list.
Result<void> via_without_arguments(const syntax::Path& via) {
  for (const syntax::PathSegment& segment : via.segments) {
    if (segment.args_kind == syntax::PathSegment::Args::None) continue;
    const syntax::Token* open = segment.tokens.begin;
    while (!open->is_punct('<') && !open->is_open(syntax::Delimiter::Paren)) ++open;
    const syntax::Ident& last = via.segments.back().ident;
    // Over the arguments, from `<` (or `(`) to their end.
    return syntax::fail(
        syntax::Error::over({open, segment.tokens.end},
                            syntax::message(syntax::Diag::ViaWithArguments, written_name(last))));
  }
  return {};
}

}  // namespace

Result<void> ContainerAttrs::parse(AttrInput& in, ContainerAttrs& out) {
  while (!in.parser.eof()) {
    syntax::Lookahead la(in.parser);
    Result<void> entry;
    if (kw::via.peek(la)) {
      entry = parse_parenthesized_attribute(in, kw::via, out.via, via_without_arguments);
    } else if (kw::rejection.peek(la)) {
      entry = parse_parenthesized_attribute(in, kw::rejection, out.rejection);
    } else if (kw::state.peek(la)) {
      entry = parse_parenthesized_attribute(in, kw::state, out.state);
    } else {
      return syntax::fail(la.error());
    }
    if (!entry) return entry;
    skip_comma(in.parser);
  }
  return {};
}

Result<void> ContainerAttrs::combine(ContainerAttrs& merged, ContainerAttrs next) {
  if (auto r = combine_attribute(kw::via, merged.via, next.via); !r) return r;
  if (auto r = combine_attribute(kw::rejection, merged.rejection, next.rejection); !r) {
    return r;
  }
  return combine_attribute(kw::state, merged.state, next.state);
}

Result<void> FieldAttrs::parse(AttrInput& in, FieldAttrs& out) {
  while (!in.parser.eof()) {
    syntax::Lookahead la(in.parser);
    if (!kw::via.peek(la)) return syntax::fail(la.error());
    if (auto r = parse_parenthesized_attribute(in, kw::via, out.via, via_without_arguments); !r) {
      return r;
    }
    skip_comma(in.parser);
  }
  return {};
}

Result<void> FieldAttrs::combine(FieldAttrs& merged, FieldAttrs next) {
  return combine_attribute(kw::via, merged.via, next.via);
}

}  // namespace norvane::from_request
