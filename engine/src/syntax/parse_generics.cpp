// Generic parameter lists and where clauses.
#include "syntax/parse.hpp"

namespace norvane::syntax {

bool Parser::parse_generics(Generics& g) {
  if (!peek_punct('<')) return true;
  g.lt = peek();
  advance();
  SeqBuilder<GenericParam> params(arena_);
  for (;;) {
    // Taken before the attributes, so that param.tokens includes them.
    const Mark pm = mark();
    // The list may end where a parameter starts, but not after attributes.
    const bool attributes = peek_punct('#');
    NVM_TRY(parse_outer_attributes(nullptr));
    GenericParam param;
    Lookahead la(*this);
    if (la.peek_lifetime()) {
      NVM_TRY(parse_lifetime(&param.ident));
      param.kind = GenericParam::Kind::Lifetime;
      if (peek_punct(':')) {
        advance();
        const Mark bm = mark();
        NVM_TRY(parse_lifetime_bounds());
        param.bounds = since(bm);
      }
    } else if (la.peek_identifier()) {
      NVM_TRY(read_ident(param.ident));
      param.kind = GenericParam::Kind::Type;
      if (peek_punct(':')) {
        advance();
        const Mark bm = mark();
        // `T:` with nothing after the colon is accepted; bounds is then an empty range at the
        // cursor.
        if (can_begin_bound()) NVM_TRY(parse_bounds(true));
        param.bounds = since(bm);
      }
      if (peek_punct('=')) {
        advance();
        const Mark dm = mark();
        // The parsed type is dropped; it serves to find where the default ends.
        Type ty;
        NVM_TRY(read_type(ty));
        param.default_ = since(dm);
      }
    } else if (la.peek_keyword("const")) {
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
    } else if (la.peek_punct('>') && !attributes) {
      break;
    } else {
      return reject(la.error());
    }
    param.tokens = since(pm);
    params.push(param);
    NVM_TRY(list_separator('>'));
  }
  g.params = params.finish();
  // The loop's one break is at a `>`, so peek() cannot be null here.
  g.gt = peek();
  advance();
  return true;
}

// `where` and its predicates, up to the `{` of a body, a `;` or the end.
bool Parser::parse_where_clause(WhereClause& w) {
  if (Lookahead la(*this); !la.peek_keyword("where")) return reject(la.error());
  w.where_token = peek();
  advance();
  const Mark pm = mark();
  for (;;) {
    const Token* t = peek();
    // Tested before each predicate, so an empty clause and a trailing comma, as in `where T: X,
    // {`, both pass. The stopping token is left for the caller.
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
    // Without a comma the clause is over; whatever follows is left for the caller to judge, as
    // parse_item_body() does with its lookahead.
    if (!peek_punct(',')) break;
    advance();
  }
  w.predicates = since(pm);
  return true;
}

}  // namespace norvane::syntax
