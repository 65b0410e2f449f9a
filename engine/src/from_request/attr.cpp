#include "from_request/attr.hpp"

#include "syntax/lexicon.hpp"
#include "syntax/str.hpp"

namespace norvane::from_request {

using syntax::Result;

namespace {

// An identifier as the user writes it.
syntax::Text written_name(const syntax::Ident& ident) {
  syntax::Text out(ident.raw ? syntax::kRawPrefix : syntax::Str{});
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

syntax::Array<attr_parsing::Key, 3> ContainerAttrs::keys() {
  return {attr_parsing::keyed(kw::via, via, via_without_arguments),
          attr_parsing::keyed(kw::rejection, rejection), attr_parsing::keyed(kw::state, state)};
}

syntax::Array<attr_parsing::Key, 1> FieldAttrs::keys() {
  return {attr_parsing::keyed(kw::via, via, via_without_arguments)};
}

}  // namespace norvane::from_request
