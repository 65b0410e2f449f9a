// Generic parameter lists and where clauses.
#include "syntax/parse.hpp"

namespace norvane::syntax {

// Reads `<...>` parameter lists and where clauses. Parameters become nodes in the arena, while
// bounds, const types, defaults and predicates are run through the grammar for validity and then
// kept only as token ranges, each taken between mark() and since(). A missing `<` counts as
// success with nothing written; a missing `where` is an error, so callers peek for it first.
bool Parser::parse_generics(Generics& g) {
  if (!peek_punct('<')) return true;
  g.lt = peek();
  advance();
  SeqBuilder<GenericParam> params(arena_);
  // Testing for `>` before each parameter lets `<>` and a trailing comma, as in `<T,>`, pass.
  while (!peek_punct('>')) {
    // Marked before the attributes, so param.tokens includes them although they are not stored
    // apart.
    const Mark pm = mark();
    NVM_TRY(skip_outer_attributes());
    GenericParam param;
    if (peek_lifetime()) {
      NVM_TRY(parse_lifetime(&param.ident));
      param.kind = GenericParam::Kind::Lifetime;
      if (peek_punct(':')) {
        advance();
        const Mark bm = mark();
        NVM_TRY(parse_lifetime_bounds());
        param.bounds = since(bm);
      }
    } else if (peek_ident("const")) {
      advance();
      NVM_TRY(read_ident(param.ident));
      param.kind = GenericParam::Kind::Const;
      NVM_TRY(read_punct(':'));
      const Mark tm = mark();
      Type ty;
      NVM_TRY(read_type(ty));
      param.ty = since(tm);
      if (peek_punct('=')) {
        advance();
        const Mark dm = mark();
        NVM_TRY(parse_const_value());
        param.default_ = since(dm);
      }
    } else {
      const Token* t = peek();
      // Tested ahead of read_ident() so that the error asks for a generic parameter rather than an
      // identifier.
      if (t == nullptr || t->kind != TokenKind::Ident || is_keyword(*t)) {
        return reject(message(Diag::ExpectedGenericParam));
      }
      NVM_TRY(read_ident(param.ident));
      param.kind = GenericParam::Kind::Type;
      if (peek_punct(':')) {
        advance();
        const Mark bm = mark();
        // `T:` with nothing after the colon is accepted and leaves the bounds range empty.
        if (can_begin_bound()) NVM_TRY(parse_bounds(true));
        param.bounds = since(bm);
      }
      if (peek_punct('=')) {
        advance();
        const Mark dm = mark();
        Type ty;
        NVM_TRY(read_type(ty));
        param.default_ = since(dm);
      }
    }
    param.tokens = since(pm);
    params.push(param);
    if (peek_punct(',')) {
      advance();
      continue;
    }
    if (!peek_punct('>')) return reject(message(Diag::ExpectedCommaOrCloseAngle));
  }
  g.params = params.finish();
  g.gt = peek();
  advance();
  return true;
}

// `where` and its predicates, up to the `{` of a body, a `;` or the end.
bool Parser::parse_where_clause(WhereClause& w) {
  if (!peek_ident("where")) return reject(message(Diag::ExpectedWhere));
  w.where_token = peek();
  advance();
  const Mark pm = mark();
  for (;;) {
    const Token* t = peek();
    // Checked before each predicate, so `where {` and a trailing comma, as in `where T: A, {`, are
    // both accepted.
    if (t == nullptr || t->is_open(Delimiter::Brace) || t->is_punct(';')) break;
    if (peek_lifetime()) {
      // 'a: 'b + 'c
      NVM_TRY(parse_lifetime(nullptr));
      NVM_TRY(read_punct(':'));
      NVM_TRY(parse_lifetime_bounds());
    } else {
      // for<'a> T: Bounds
      if (peek_ident("for")) NVM_TRY(parse_binder());
      Type ty;
      NVM_TRY(read_type(ty));
      NVM_TRY(read_punct(':'));
      if (can_begin_bound()) NVM_TRY(parse_bounds(true));
    }
    if (!peek_punct(',')) break;
    advance();
  }
  // The range includes the separating commas and a trailing one, but not `where` itself.
  w.predicates = since(pm);
  return true;
}

}  // namespace norvane::syntax
