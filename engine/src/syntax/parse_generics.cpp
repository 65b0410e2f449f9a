// Generic parameter lists and where clauses.
#include <utility>

#include "syntax/parse.hpp"

namespace norvane::syntax {

Result<Generics> Parser::parse_generics() {
  Generics g;
  if (!peek_punct('<')) return g;
  g.lt = peek();
  advance();
  while (!peek_punct('>')) {
    const Mark pm = mark();
    if (auto a = skip_outer_attributes(); !a) return fail(std::move(a.error()));
    GenericParam param;
    if (peek_lifetime()) {
      Result<Ident> name = parse_lifetime();
      if (!name) return fail(std::move(name.error()));
      param.kind = GenericParam::Kind::Lifetime;
      param.ident = *name;
      if (peek_punct(':')) {
        advance();
        const Mark bm = mark();
        if (auto b = parse_lifetime_bounds(); !b) return fail(std::move(b.error()));
        param.bounds = since(bm);
      }
    } else if (peek_ident("const")) {
      advance();
      Result<Ident> name = parse_ident();
      if (!name) return fail(std::move(name.error()));
      param.kind = GenericParam::Kind::Const;
      param.ident = *name;
      if (auto c = parse_punct(':'); !c) return fail(std::move(c.error()));
      const Mark tm = mark();
      if (auto t = parse_type(); !t) return fail(std::move(t.error()));
      param.ty = since(tm);
      if (peek_punct('=')) {
        advance();
        const Mark dm = mark();
        if (auto v = parse_const_value(); !v) return fail(std::move(v.error()));
        param.default_ = since(dm);
      }
    } else {
      const Token* t = peek();
      if (t == nullptr || t->kind != TokenKind::Ident || is_keyword(*t)) {
        return fail(error(message<Diag::ExpectedGenericParam>()));
      }
      Result<Ident> name = parse_ident();
      if (!name) return fail(std::move(name.error()));
      param.kind = GenericParam::Kind::Type;
      param.ident = *name;
      if (peek_punct(':')) {
        advance();
        const Mark bm = mark();
        if (can_begin_bound()) {
          if (auto b = parse_bounds(true); !b) return fail(std::move(b.error()));
        }
        param.bounds = since(bm);
      }
      if (peek_punct('=')) {
        advance();
        const Mark dm = mark();
        if (auto d = parse_type(); !d) return fail(std::move(d.error()));
        param.default_ = since(dm);
      }
    }
    param.tokens = since(pm);
    g.params.push_back(param);
    if (peek_punct(',')) {
      advance();
      continue;
    }
    if (!peek_punct('>')) return fail(error(message<Diag::ExpectedCommaOrCloseAngle>()));
  }
  g.gt = peek();
  advance();
  return g;
}

// `where` and its predicates, up to the `{` of a body, a `;` or the end.
Result<WhereClause> Parser::parse_where_clause() {
  WhereClause w;
  if (!peek_ident("where")) return fail(error(message<Diag::ExpectedWhere>()));
  w.where_token = peek();
  advance();
  const Mark pm = mark();
  for (;;) {
    const Token* t = peek();
    if (t == nullptr || t->is_open(Delimiter::Brace) || t->is_punct(';')) break;
    if (peek_lifetime()) {
      // 'a: 'b + 'c
      if (auto l = parse_lifetime(); !l) return fail(std::move(l.error()));
      if (auto c = parse_punct(':'); !c) return fail(std::move(c.error()));
      if (auto b = parse_lifetime_bounds(); !b) return fail(std::move(b.error()));
    } else {
      // for<'a> T: Bounds
      if (peek_ident("for")) {
        if (auto b = parse_binder(); !b) return fail(std::move(b.error()));
      }
      if (auto ty = parse_type(); !ty) return fail(std::move(ty.error()));
      if (auto c = parse_punct(':'); !c) return fail(std::move(c.error()));
      if (can_begin_bound()) {
        if (auto b = parse_bounds(true); !b) return fail(std::move(b.error()));
      }
    }
    if (!peek_punct(',')) break;
    advance();
  }
  w.predicates = since(pm);
  return w;
}

}  // namespace norvane::syntax
