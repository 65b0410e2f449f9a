// The attribute's own arguments: none, or `state = Type`.
#include "debug_handler/attr.hpp"

#include <cstddef>
#include <utility>

#include "syntax/parse.hpp"
#include "syntax/str.hpp"

namespace norvane::debug_handler {

using syntax::Diag;
using syntax::Error;
using syntax::message;
using syntax::Result;

syntax::Str attribute_name(Attribute attribute) {
  return kAttributes[static_cast<std::size_t>(attribute) - kDerives.size()].name;
}

Result<Args> parse_args(syntax::TokenRange tokens) {
  Args args;
  syntax::Parser p(tokens, syntax::kCallSite);
  if (p.eof()) return args;
  const auto refuse = [](const syntax::Parser& at) {
    return syntax::fail(at.error(message(Diag::ExpectedStateArgument)));
  };
  if (!kw::state.peek(p)) return refuse(p);
  p.advance();
  if (!p.peek_punct('=')) return refuse(p);
  p.advance();
  if (p.eof()) return refuse(p);
  Result<syntax::Type> ty = p.parse_type();
  if (!ty) {
    // A type past the grammar's depth keeps its error.
    if (ty.error().message == message(Diag::NestingTooDeep).text()) {
      return syntax::fail(std::move(ty.error()));
    }
    // Where the type stops fitting; only the end of the arguments is the
    // call site, which is said as the parser says it.
    const syntax::SpanId at = ty.error().first;
    if (at == syntax::kCallSite) {
      return syntax::fail(
          Error::at(at, message(Diag::UnexpectedEnd, message(Diag::ExpectedStateArgument).text())));
    }
    return syntax::fail(Error::at(at, message(Diag::ExpectedStateArgument)));
  }
  if (!p.eof()) return refuse(p);
  args.state = *ty;
  return args;
}

}  // namespace norvane::debug_handler
