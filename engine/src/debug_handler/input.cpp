// The item an attribute is put on, read as a function: what the checks read
// of it, once. The grammar's public steps read the types; the rest is a walk
// over token trees, since the compiler hands an attribute only items that
// parse.
#include <utility>

#include "debug_handler/input.hpp"
#include "syntax/list.hpp"
#include "syntax/literal.hpp"
#include "syntax/parse.hpp"

namespace norvane::debug_handler {

using syntax::Parser;
using syntax::Result;
using syntax::Token;

namespace {

bool is_open(const Token* t, syntax::Delimiter d) { return t != nullptr && t->is_open(d); }
bool is_punct(const Token* t, char c) { return t != nullptr && t->is_punct(c); }

// `->` or `::` at the next token: `first` joint, then `second`.
bool peek_pair(const Parser& p, char first, char second) {
  const Token* t = p.peek();
  return is_punct(t, first) && t->spacing == syntax::Spacing::Joint &&
         is_punct(p.peek_nth(1), second);
}

// Outer attributes: `#` and a bracket group each. The lint levels among
// them go to `lint_levels` when it is given.
void skip_attributes(Parser& p, syntax::List<syntax::TokenRange>* lint_levels = nullptr) {
  while (p.peek_punct('#') && is_open(p.peek_nth(1), syntax::Delimiter::Bracket)) {
    const Token* hash = p.peek();
    p.advance();
    const Token* group = p.peek();
    p.advance();
    if (lint_levels == nullptr) continue;
    const Parser in({group + 1, group + group->link}, group->span);
    const Token* name = in.peek();
    const bool level = name != nullptr && (name->is_ident("allow") || name->is_ident("warn") ||
                                           name->is_ident("deny") || name->is_ident("forbid"));
    if (level && is_open(in.peek_nth(1), syntax::Delimiter::Paren) && in.peek_nth(2) == nullptr) {
      lint_levels->push_back({hash, group + group->link + 1});
    }
  }
}

// `<...>`, the parser standing at the `<`: angle brackets counted, the `>`
// of `->` passed over, groups taken whole.
Result<void> skip_generic_list(Parser& p) {
  int depth = 0;
  do {
    const Token* t = p.peek();
    if (t == nullptr)
      return syntax::fail(p.error(syntax::message(syntax::Diag::ExpectedOne, "`>`")));
    if (peek_pair(p, '-', '>')) {
      p.advance();
    } else if (t->is_punct('<')) {
      ++depth;
    } else if (t->is_punct('>')) {
      --depth;
    }
    p.advance();
  } while (depth > 0);
  return {};
}

// The `self` of a receiver at the parser's position (`self`, `mut self`,
// `&self`, `&'a mut self`, `self: T`), or null; `self::X(..)` is a pattern.
const Token* receiver_self(const Parser& p) {
  std::size_t n = 0;
  if (is_punct(p.peek_nth(n), '&')) {
    ++n;
    if (is_punct(p.peek_nth(n), '\'')) n += 2;
  }
  if (const Token* t = p.peek_nth(n); t != nullptr && t->is_ident("mut")) ++n;
  const Token* self = p.peek_nth(n);
  if (self == nullptr || !self->is_ident("self")) return nullptr;
  const Token* after = p.peek_nth(n + 1);
  const bool path = is_punct(after, ':') && after->spacing == syntax::Spacing::Joint &&
                    is_punct(p.peek_nth(n + 2), ':');
  return path ? nullptr : self;
}

// One parameter, the parser standing after its attributes.
Result<Param> read_param(Parser& in) {
  Param param;
  const Token* first = in.peek();
  param.self = receiver_self(in);
  // The pattern, or the receiver: every tree up to the `:` that is no half
  // of a `::`.
  while (!in.eof() && !in.peek_punct(',')) {
    if (peek_pair(in, ':', ':')) {
      in.advance();
    } else if (in.peek_punct(':')) {
      break;
    }
    in.advance();
  }
  if (param.self == nullptr || in.peek_punct(':')) {
    if (auto colon = in.parse_punct(':'); !colon) return syntax::fail(std::move(colon.error()));
    Result<syntax::Type> ty = in.parse_type();
    if (!ty) return syntax::fail(std::move(ty.error()));
    param.ty = *ty;
    param.tokens = {first, ty->tokens.end};
  } else {
    param.tokens = {first, param.self + 1};
  }
  return param;
}

}  // namespace

Result<syntax::Optional<Function>> read_function(syntax::TokenRange item) {
  Parser p(item, syntax::kCallSite);
  Function f;
  skip_attributes(p, &f.lint_levels);
  if (p.peek_ident("pub")) {
    p.advance();
    if (is_open(p.peek(), syntax::Delimiter::Paren)) p.advance();
  }
  // The qualifiers, in any order: the compiler has checked theirs.
  for (const Token* t = p.peek(); t != nullptr; t = p.peek()) {
    if (t->is_ident("async")) {
      f.async = t;
    } else if (t->is_ident("extern")) {
      if (const Token* abi = p.peek_nth(1); abi != nullptr && syntax::is_string_literal(*abi)) {
        p.advance();
      }
    } else if (!t->is_ident("const") && !t->is_ident("unsafe") && !t->is_ident("safe") &&
               !t->is_ident("default")) {
      break;
    }
    p.advance();
  }
  if (!p.peek_ident("fn")) return syntax::Optional<Function>(syntax::kNone);
  f.fn = p.peek();
  p.advance();
  Result<syntax::Ident> name = p.parse_ident();
  if (!name) return syntax::fail(std::move(name.error()));
  f.name = *name;
  if (p.peek_punct('<')) {
    f.generics = p.peek();
    if (auto r = skip_generic_list(p); !r) return syntax::fail(std::move(r.error()));
  }
  f.params = p.peek();
  Result<Parser> group = p.parse_group(syntax::Delimiter::Paren);
  if (!group) return syntax::fail(std::move(group.error()));
  Parser& in = *group;
  while (!in.eof()) {
    skip_attributes(in);
    Result<Param> param = read_param(in);
    if (!param) return syntax::fail(std::move(param.error()));
    f.inputs.push_back(*param);
    if (in.eof()) break;
    if (auto comma = in.parse_punct(','); !comma) return syntax::fail(std::move(comma.error()));
  }
  if (peek_pair(p, '-', '>')) {
    p.advance();
    p.advance();
    Result<syntax::Type> output = p.parse_type();
    if (!output) return syntax::fail(std::move(output.error()));
    f.output = *output;
  }
  return syntax::Optional<Function>(std::move(f));
}

const Token* impl_keyword(const syntax::Type& ty) {
  for (const Token* t = ty.tokens.begin; t != ty.tokens.end; ++t) {
    if (t->is_ident("impl")) return t;
  }
  return nullptr;
}

}  // namespace norvane::debug_handler
