#include "from_request/attr.hpp"

#include <string>
#include <utility>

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
    return syntax::fail(syntax::Error::at(
        open->span, syntax::message<syntax::Diag::ViaWithArguments>(written_name(last))));
  }
  return {};
}

}  // namespace

Result<ContainerAttrs> ContainerAttrs::parse(AttrInput& in) {
  ContainerAttrs attrs;
  while (!in.parser.eof()) {
    syntax::Lookahead la(in.parser);
    Result<void> entry;
    if (kw::via::peek(la)) {
      entry = parse_parenthesized_attribute(in, attrs.via, via_without_arguments);
    } else if (kw::rejection::peek(la)) {
      entry = parse_parenthesized_attribute(in, attrs.rejection);
    } else if (kw::state::peek(la)) {
      entry = parse_parenthesized_attribute(in, attrs.state);
    } else {
      return syntax::fail(la.error());
    }
    if (!entry) return syntax::fail(std::move(entry.error()));
    skip_comma(in.parser);
  }
  return attrs;
}

Result<ContainerAttrs> ContainerAttrs::combine(ContainerAttrs merged, ContainerAttrs next) {
  if (auto r = combine_attribute(merged.via, std::move(next.via)); !r) {
    return syntax::fail(std::move(r.error()));
  }
  if (auto r = combine_attribute(merged.rejection, std::move(next.rejection)); !r) {
    return syntax::fail(std::move(r.error()));
  }
  if (auto r = combine_attribute(merged.state, std::move(next.state)); !r) {
    return syntax::fail(std::move(r.error()));
  }
  return merged;
}

Result<FieldAttrs> FieldAttrs::parse(AttrInput& in) {
  FieldAttrs attrs;
  while (!in.parser.eof()) {
    syntax::Lookahead la(in.parser);
    if (!kw::via::peek(la)) return syntax::fail(la.error());
    if (auto r = parse_parenthesized_attribute(in, attrs.via, via_without_arguments); !r) {
      return syntax::fail(std::move(r.error()));
    }
    skip_comma(in.parser);
  }
  return attrs;
}

Result<FieldAttrs> FieldAttrs::combine(FieldAttrs merged, FieldAttrs next) {
  if (auto r = combine_attribute(merged.via, std::move(next.via)); !r) {
    return syntax::fail(std::move(r.error()));
  }
  return merged;
}

}  // namespace norvane::from_request
