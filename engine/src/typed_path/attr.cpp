#include <string>

#include "syntax/literal.hpp"
#include "syntax/parse.hpp"
#include "typed_path/check.hpp"

namespace norvane::typed_path {

using syntax::Error;
using syntax::Result;

Result<void> Attrs::parse(attr_parsing::AttrInput& in, Attrs& out) {
  while (!in.parser.eof()) {
    if (const syntax::Token* t = in.parser.peek(); syntax::is_string_literal(*t)) {
      // The last literal of one attribute wins.
      out.path = *t;
      in.parser.advance();
    } else if (kw::rejection.peek(in.parser)) {
      if (auto r = attr_parsing::parse_parenthesized_attribute(in, kw::rejection, out.rejection);
          !r) {
        return r;
      }
    } else {
      return syntax::fail(in.parser.error(syntax::message(syntax::Diag::ExpectedPathOrRejection)));
    }
    attr_parsing::skip_comma(in.parser);
  }
  return {};
}

Result<void> Attrs::combine(Attrs& merged, Attrs next) {
  if (next.path) {
    if (merged.path)
      return syntax::fail(Error::at(next.path->span, syntax::message(syntax::Diag::PathTwice)));
    merged.path = next.path;
  }
  return attr_parsing::combine_attribute(kw::rejection, merged.rejection, next.rejection);
}

}  // namespace norvane::typed_path
