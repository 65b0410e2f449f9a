#include <string>
#include <utility>

#include "syntax/literal.hpp"
#include "syntax/parse.hpp"
#include "typed_path/internals.hpp"

namespace norvane::typed_path {

using syntax::Error;
using syntax::Result;

Result<Attrs> Attrs::parse(attr_parsing::AttrInput& in) {
  Attrs attrs;
  while (!in.parser.eof()) {
    if (const syntax::Token* t = in.parser.peek(); syntax::is_string_literal(*t)) {
      // The last literal of one attribute wins.
      attrs.path = *t;
      in.parser.advance();
    } else if (kw::rejection::peek(in.parser)) {
      if (auto r = attr_parsing::parse_parenthesized_attribute(in, attrs.rejection); !r) {
        return syntax::fail(std::move(r.error()));
      }
    } else {
      return syntax::fail(
          in.parser.error(syntax::message<syntax::Diag::ExpectedPathOrRejection>()));
    }
    attr_parsing::skip_comma(in.parser);
  }
  return attrs;
}

Result<Attrs> Attrs::combine(Attrs merged, Attrs next) {
  if (next.path) {
    if (merged.path)
      return syntax::fail(Error::at(next.path->span, syntax::message<syntax::Diag::PathTwice>()));
    merged.path = next.path;
  }
  if (auto r = attr_parsing::combine_attribute(merged.rejection, std::move(next.rejection)); !r) {
    return syntax::fail(std::move(r.error()));
  }
  return merged;
}

}  // namespace norvane::typed_path
