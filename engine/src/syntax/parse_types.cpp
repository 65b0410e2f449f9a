// Types, paths, generic arguments, bounds, and the expressions that types and
// items carry (array lengths, const arguments, discriminants).
//
// Types are validated without building anything: a Type is its kind and its
// token range. A Path is built only when asked for (parse_path, type_path).
#include <utility>

#include "syntax/deep_stack.hpp"
#include "syntax/optional.hpp"
#include "syntax/parse.hpp"
#include "syntax/str.hpp"

namespace norvane::syntax {
namespace {

bool is_literal(const Token* t) { return t != nullptr && t->kind == TokenKind::Literal; }

bool is_punct(const Token* t, char c) { return t != nullptr && t->is_punct(c); }

bool is_joint(const Token* t, char c) { return is_punct(t, c) && t->spacing == Spacing::Joint; }

// `->`
bool peek_arrow(const Parser& p) { return is_joint(p.peek(), '-') && is_punct(p.peek_nth(1), '>'); }

// `...`
bool peek_ellipsis(const Parser& p) {
  return is_joint(p.peek(), '.') && is_joint(p.peek_nth(1), '.') && is_punct(p.peek_nth(2), '.');
}

// `:` that is not the start of `::`, `n` trees ahead.
bool is_single_colon_at(const Parser& p, std::size_t n) {
  const Token* t = p.peek_nth(n);
  if (!is_punct(t, ':')) return false;
  return t->spacing != Spacing::Joint || !is_punct(p.peek_nth(n + 1), ':');
}

// A const argument that cannot be read as a type.
bool peek_const_start(const Parser& p) {
  const Token* t = p.peek();
  if (t == nullptr) return false;
  if (is_literal(t) || t->is_open(Delimiter::Brace)) return true;
  if (t->is_punct('-')) return is_literal(p.peek_nth(1));
  return t->is_ident("true") || t->is_ident("false");
}

bool is_operand_keyword(const Token& t) {
  return t.is_ident("self") || t.is_ident("Self") || t.is_ident("super") || t.is_ident("crate") ||
         t.is_ident("true") || t.is_ident("false");
}

}  // namespace

Result<Type> Parser::parse_type() {
  Step step(*this);
  Type ty;
  if (!read_type(ty)) return fail(std::move(step.error));
  return ty;
}

bool Parser::parse_type_in(bool allow_plus, PathShape* shape, Type& out) {
  NVM_TRY(descend());
  const bool parsed = parse_type_body(allow_plus, shape, out);
  ascend();
  return parsed;
}

bool Parser::parse_type_body(bool allow_plus, PathShape* shape, Type& out) {
  const Mark m = mark();
  Type inner;
  if (cur_ < end_ && is_open_none(cur_)) {
    // A type handed through a declarative macro: the group holds it whole.
    const Token* close = cur_ + cur_->link;
    Parser group({cur_ + 1, close}, close->span);
    group.depth_ = depth_;
    group.error_ = error_;
    NVM_TRY(group.parse_type_in(true, nullptr, inner));
    NVM_TRY(group.finish());
    cur_ = close + 1;
    out = Type{TypeKind::Group, since(m)};
    return true;
  }

  const Token* t = peek();
  if (t == nullptr) return reject(message(Diag::ExpectedType));
  switch (t->kind) {
    case TokenKind::Open:
      if (t->delim == Delimiter::Paren) return parse_paren_type(allow_plus, m, out);
      if (t->delim == Delimiter::Bracket) return parse_bracket_type(m, out);
      return reject(message(Diag::ExpectedType));
    case TokenKind::Punct:
      if (t->is_punct('!')) {
        advance();
        out = Type{TypeKind::Never, since(m)};
        return true;
      }
      if (t->is_punct('&')) {
        advance();
        if (peek_lifetime()) NVM_TRY(parse_lifetime(nullptr));
        if (peek_ident("mut")) advance();
        NVM_TRY(parse_type_in(false, nullptr, inner));
        out = Type{TypeKind::Reference, since(m)};
        return true;
      }
      if (t->is_punct('*')) {
        advance();
        if (Lookahead la(*this); !la.peek_keyword("const") && !la.peek_keyword("mut")) {
          return reject(la.error());
        }
        advance();
        NVM_TRY(parse_type_in(false, nullptr, inner));
        out = Type{TypeKind::Ptr, since(m)};
        return true;
      }
      if (t->is_punct('<')) {
        NVM_TRY(parse_qself());
        NVM_TRY(parse_path_in(PathStyle::Type, nullptr, true));
        out = Type{TypeKind::Path, since(m)};
        return true;
      }
      if (!peek_path_sep()) return reject(message(Diag::ExpectedType));
      break;
    case TokenKind::Ident:
      if (t->is_ident("_")) {
        advance();
        out = Type{TypeKind::Infer, since(m)};
        return true;
      }
      if (t->is_ident("fn") || t->is_ident("unsafe") || t->is_ident("extern"))
        return parse_bare_fn(m, out);
      if (t->is_ident("for")) {
        NVM_TRY(parse_binder());
        if (peek_ident("fn") || peek_ident("unsafe") || peek_ident("extern"))
          return parse_bare_fn(m, out);
        // A bare trait object with a higher-ranked first bound.
        NVM_TRY(parse_trait_bound(true));
        if (allow_plus) NVM_TRY(parse_more_bounds());
        out = Type{TypeKind::TraitObject, since(m)};
        return true;
      }
      if (t->is_ident("impl") || peek_dyn_keyword()) {
        advance();
        NVM_TRY(parse_bounds(allow_plus));
        out = Type{t->is_ident("impl") ? TypeKind::ImplTrait : TypeKind::TraitObject, since(m)};
        return true;
      }
      if (!peek_segment()) return reject(message(Diag::ExpectedType));
      break;
    case TokenKind::Literal:
    case TokenKind::Close:
      return reject(message(Diag::ExpectedType));
  }

  PathShape path;
  NVM_TRY(parse_path_in(PathStyle::Type, nullptr, false, &path));
  if (!path.args && peek_punct('!')) {
    advance();
    if (Lookahead la(*this); !la.peek_open(Delimiter::Paren) && !la.peek_open(Delimiter::Bracket) &&
                             !la.peek_open(Delimiter::Brace)) {
      return reject(la.error());
    }
    advance();
    out = Type{TypeKind::Macro, since(m)};
    return true;
  }
  if (allow_plus && peek_punct('+')) {
    // `Trait + Send`: a trait object written without `dyn`.
    NVM_TRY(parse_more_bounds());
    out = Type{TypeKind::TraitObject, since(m)};
    return true;
  }
  if (shape != nullptr) *shape = path;
  out = Type{TypeKind::Path, since(m)};
  return true;
}

// `()`, `(A,)`, `(A, B)`, `(A)`, and `(Trait) + Send`.
bool Parser::parse_paren_type(bool allow_plus, Mark m, Type& out) {
  Parser in = *this;
  NVM_TRY(enter(Delimiter::Paren, in));
  if (in.eof()) {
    out = Type{TypeKind::Tuple, since(m)};
    return true;
  }
  Type first;
  NVM_TRY(in.parse_type_in(true, nullptr, first));
  if (in.eof()) {
    if (allow_plus && first.kind == TypeKind::Path && peek_punct('+')) {
      NVM_TRY(parse_more_bounds());
      out = Type{TypeKind::TraitObject, since(m)};
      return true;
    }
    out = Type{TypeKind::Paren, since(m)};
    return true;
  }
  for (;;) {
    NVM_TRY(in.read_punct(','));
    if (in.eof()) break;
    Type element;
    NVM_TRY(in.parse_type_in(true, nullptr, element));
    if (in.eof()) break;
  }
  out = Type{TypeKind::Tuple, since(m)};
  return true;
}

// `[T]` and `[T; N]`.
bool Parser::parse_bracket_type(Mark m, Type& out) {
  Parser in = *this;
  NVM_TRY(enter(Delimiter::Bracket, in));
  Type element;
  NVM_TRY(in.parse_type_in(true, nullptr, element));
  if (in.eof()) {
    out = Type{TypeKind::Slice, since(m)};
    return true;
  }
  NVM_TRY(in.read_punct(';'));
  if (in.eof()) return in.reject(message(Diag::ExpectedExpression));
  out = Type{TypeKind::Array, since(m)};
  return true;
}

// `for<'a> unsafe extern "C" fn(a: A, _: B, ...) -> R`; a binder in front has
// been read already.
bool Parser::parse_bare_fn(Mark m, Type& out) {
  if (peek_ident("for")) NVM_TRY(parse_binder());
  if (peek_ident("unsafe")) advance();
  if (peek_ident("extern")) {
    advance();
    if (is_literal(peek())) advance();
  }
  if (Lookahead la(*this); !la.peek_keyword("fn")) return reject(la.error());
  advance();
  Parser in = *this;
  NVM_TRY(enter(Delimiter::Paren, in));
  while (!in.eof()) {
    NVM_TRY(in.parse_outer_attributes(nullptr));
    const Token* name = in.peek();
    if (name != nullptr && name->kind == TokenKind::Ident &&
        (!is_keyword(*name) || name->is_ident("_")) && is_single_colon_at(in, 1)) {
      in.advance();
      in.advance();
    }
    if (peek_ellipsis(in)) {
      in.advance();
      in.advance();
      in.advance();
    } else {
      Type input;
      NVM_TRY(in.parse_type_in(true, nullptr, input));
    }
    if (in.eof()) break;
    NVM_TRY(in.read_punct(','));
  }
  NVM_TRY(parse_return_type());
  out = Type{TypeKind::BareFn, since(m)};
  return true;
}

// `<T as Trait>` or `<T>`, before the `::` of a qualified path.
bool Parser::parse_qself() {
  advance();  // `<`
  Type self;
  NVM_TRY(parse_type_in(true, nullptr, self));
  Lookahead la(*this);
  if (la.peek_keyword("as")) {
    advance();
    NVM_TRY(parse_path_in(PathStyle::Type, nullptr, false));
    la.clear();
  }
  if (!la.peek_punct('>')) return reject(la.error());
  advance();
  return true;
}

Result<Path> Parser::parse_path(NodeArena& arena) {
  Path path;
  Step step(*this, &arena);
  if (!parse_path_in(PathStyle::Type, &path, false)) return fail(std::move(step.error));
  return path;
}

Result<Path> Parser::parse_path_after_qself(NodeArena& arena) {
  Path path;
  Step step(*this, &arena);
  const bool qualified = peek_punct('<');
  if ((qualified && !parse_qself()) || !parse_path_in(PathStyle::Type, &path, qualified)) {
    return fail(std::move(step.error));
  }
  return path;
}

bool Parser::parse_path_in(PathStyle style, Path* out, bool after_qself, PathShape* shape_out) {
  const Mark m = mark();
  PathShape shape;
  if (after_qself) {
    if (Lookahead la(*this); !la.peek_path_sep()) return reject(la.error());
    advance();
    advance();
  } else if (peek_path_sep()) {
    advance();
    advance();
    shape.leading_colon = true;
  }
  // Filled only for `out`, which only a step with an arena asks for.
  SeqBuilder<PathSegment> segments(arena_);
  for (;;) {
    const Mark sm = mark();
    const Token* id = peek();
    if (!peek_segment()) return reject(message(Diag::ExpectedIdentifier));
    advance();
    PathSegment seg;
    if (style != PathStyle::Mod) {
      const bool turbofish = peek_path_sep() && is_punct(peek_nth(2), '<');
      if (turbofish || (style == PathStyle::Type && peek_punct('<'))) {
        if (turbofish) {
          advance();
          advance();
        }
        NVM_TRY(parse_angle_args(out != nullptr ? &seg.args : nullptr));
        seg.args_kind = PathSegment::Args::Angle;
        shape.args = true;
      } else if (style == PathStyle::Type && peek() != nullptr &&
                 peek()->is_open(Delimiter::Paren)) {
        NVM_TRY(parse_paren_args());
        seg.args_kind = PathSegment::Args::Paren;
        shape.args = true;
        shape.paren_args = true;
      }
    }
    ++shape.segments;
    if (out != nullptr) {
      seg.ident = Ident{id->str(), id->raw, id->span};
      seg.tokens = since(sm);
      segments.push(seg);
    }
    if (!peek_path_sep()) break;
    advance();
    advance();
  }
  if (out != nullptr) {
    out->segments = segments.finish();
    out->leading_colon = shape.leading_colon;
    out->tokens = since(m);
  }
  if (shape_out != nullptr) *shape_out = shape;
  return true;
}

bool Parser::parse_angle_args(Seq<GenericArg>* out) {
  NVM_TRY(descend());
  const bool parsed = parse_angle_args_body(out);
  ascend();
  return parsed;
}

// `<'a, T, 3, {N}, Item = T, N = 3, Item: Bound>`, from the `<`.
bool Parser::parse_angle_args_body(Seq<GenericArg>* out) {
  advance();                            // `<`
  SeqBuilder<GenericArg> args(arena_);  // filled only for `out`
  while (!peek_punct('>')) {
    const Mark am = mark();
    GenericArg arg;
    if (peek_lifetime()) {
      NVM_TRY(parse_lifetime(nullptr));
      arg.kind = GenericArg::Kind::Lifetime;
    } else if (peek_const_start(*this)) {
      NVM_TRY(parse_const_value());
      arg.kind = GenericArg::Kind::Const;
    } else {
      // An invisible group that is no type holds an expression.
      const bool invisible = cur_ < end_ && is_open_none(cur_);
      const Parser before = *this;
      PathShape shape;
      Type ty;
      const bool is_type = parse_type_in(true, &shape, ty);
      // A type nested past this thread's stack stays a failure: on a deep
      // stack it may well be a type.
      if (!is_type && (!invisible || asks_for_deep_stack(*error_))) return false;
      if (!is_type) {
        *this = before;
        cur_ = skip_tree(cur_);
        arg.kind = GenericArg::Kind::Const;
      } else if (ty.kind == TypeKind::Path && shape.segments == 1 && !shape.leading_colon &&
                 !shape.paren_args && peek_punct('=')) {
        advance();
        if (peek_const_start(*this)) {
          NVM_TRY(parse_const_value());
          arg.kind = GenericArg::Kind::AssocConst;
        } else {
          Type value;
          NVM_TRY(parse_type_in(true, nullptr, value));
          arg.kind = GenericArg::Kind::AssocType;
        }
      } else if (ty.kind == TypeKind::Path && shape.segments == 1 && !shape.leading_colon &&
                 !shape.paren_args && is_single_colon_at(*this, 0)) {
        advance();
        if (can_begin_bound()) NVM_TRY(parse_bounds(true));
        arg.kind = GenericArg::Kind::Constraint;
      } else {
        arg.kind = GenericArg::Kind::Type;
        arg.type = ty;
      }
    }
    arg.tokens = since(am);
    if (out != nullptr) args.push(arg);
    NVM_TRY(list_separator('>'));
  }
  advance();  // `>`
  if (out != nullptr) *out = args.finish();
  return true;
}

// An optional `-> R`, as after the inputs of a fn pointer or of `Fn(...)`.
bool Parser::parse_return_type() {
  if (!peek_arrow(*this)) return true;
  advance();
  advance();
  Type ty;
  return parse_type_in(false, nullptr, ty);
}

// `(A, B) -> C` after a path segment, as in `Fn(A, B) -> C`.
bool Parser::parse_paren_args() {
  Parser in = *this;
  NVM_TRY(enter(Delimiter::Paren, in));
  while (!in.eof()) {
    Type input;
    NVM_TRY(in.parse_type_in(true, nullptr, input));
    if (in.eof()) break;
    NVM_TRY(in.read_punct(','));
  }
  return parse_return_type();
}

// `for<'a, 'b: 'a>`, from the `for`. Binders nest through their bounds, so
// they count as a level; a failed parse is abandoned (or its fork dropped), so
// only the way out of a successful one steps back up.
bool Parser::parse_binder() {
  NVM_TRY(descend());
  advance();  // `for`
  NVM_TRY(read_punct('<'));
  while (!peek_punct('>')) {
    NVM_TRY(parse_outer_attributes(nullptr));
    if (peek_lifetime()) {
      NVM_TRY(parse_lifetime(nullptr));
      if (peek_punct(':')) {
        advance();
        NVM_TRY(parse_lifetime_bounds());
      }
    } else {
      if (Ident id; !read_ident(id)) return reject(message(Diag::ExpectedLifetime));
      if (peek_punct(':')) {
        advance();
        if (can_begin_bound()) NVM_TRY(parse_bounds(true));
      }
    }
    NVM_TRY(list_separator('>'));
  }
  advance();  // `>`
  ascend();
  return true;
}

// `dyn` followed by a bound; `dyn` before `<` or before what begins no
// bound is a type of that name, as edition 2015 reads it.
bool Parser::peek_dyn_keyword() const {
  if (!peek_ident("dyn")) return false;
  Parser after = *this;
  after.advance();
  return after.can_begin_bound() && !after.peek_punct('<');
}

bool Parser::can_begin_bound() const {
  const Token* t = peek();
  if (t == nullptr) return false;
  switch (t->kind) {
    case TokenKind::Open:
      return t->delim == Delimiter::Paren;
    case TokenKind::Punct:
      return peek_lifetime() || t->is_punct('?') || t->is_punct('~') || peek_path_sep();
    case TokenKind::Ident:
      if (t->is_ident("for") || t->is_ident("const") || t->is_ident("async") ||
          t->is_ident("use")) {
        return true;
      }
      return peek_segment();
    case TokenKind::Literal:
    case TokenKind::Close:
      return false;
  }
  return false;
}

// At least one bound; more joined by `+` when a `+` may continue the type.
bool Parser::parse_bounds(bool allow_plus) {
  if (!can_begin_bound()) return reject(message(Diag::ExpectedTraitBound));
  NVM_TRY(parse_bound());
  return !allow_plus || parse_more_bounds();
}

// `+ B + C`, with an optional `+` at the end.
bool Parser::parse_more_bounds() {
  while (peek_punct('+')) {
    advance();
    if (!can_begin_bound()) break;
    NVM_TRY(parse_bound());
  }
  return true;
}

bool Parser::parse_bound() {
  if (peek_lifetime()) return parse_lifetime(nullptr);
  if (const Token* t = peek(); t != nullptr && t->is_open(Delimiter::Paren)) {
    Parser group = *this;
    NVM_TRY(enter(Delimiter::Paren, group));
    NVM_TRY(group.parse_trait_bound(false));
    return group.finish();
  }
  if (peek_ident("use") && is_punct(peek_nth(1), '<')) {
    advance();
    return parse_angle_args(nullptr);
  }
  return parse_trait_bound(false);
}

// `for<'a> ~const ?Trait<..>`: a trait path with its binder and modifiers.
bool Parser::parse_trait_bound(bool binder_done) {
  if (!binder_done && peek_ident("for")) NVM_TRY(parse_binder());
  if (peek_punct('~') && peek_nth(1) != nullptr && peek_nth(1)->is_ident("const")) {
    advance();
    advance();
  } else if (peek_ident("const")) {
    advance();
  }
  if (peek_ident("async")) {
    // `async Fn()`; an `async` that no path follows is a trait of that name.
    Parser after = *this;
    after.advance();
    if (after.peek_segment() || after.peek_path_sep()) advance();
  }
  if (peek_punct('?') || peek_punct('!')) advance();
  if (peek_ident("for")) NVM_TRY(parse_binder());
  return parse_path_in(PathStyle::Type, nullptr, false);
}

bool Parser::parse_const_value() {
  mark();
  if (cur_ < end_ && is_open_none(cur_)) {
    cur_ = skip_tree(cur_);
    return true;
  }
  const Token* t = peek();
  if (t != nullptr && (is_literal(t) || t->is_open(Delimiter::Brace) || t->is_ident("true") ||
                       t->is_ident("false"))) {
    advance();
    return true;
  }
  if (t != nullptr && t->is_punct('-')) {
    advance();
    if (!is_literal(peek())) return reject(message(Diag::ExpectedLiteral));
    advance();
    return true;
  }
  if (peek_segment() || peek_path_sep()) return parse_path_in(PathStyle::Type, nullptr, false);
  return reject(message(Diag::ExpectedExpression));
}

// Tokens up to the next `,` of this level. Commas inside generic arguments
// (`f::<A, B>()`, `x as T<A, B>`, `<T as Tr<A, B>>::X`) and closure
// parameters belong to the expression; operand position decides whether a
// `<` opens a qualified path and a `|` a closure.
bool Parser::parse_expr(TokenRange& out) {
  const Mark m = mark();
  bool operand = false;
  while (cur_ < end_) {
    const Token* t = cur_;
    if (t->is_punct(',')) break;
    switch (t->kind) {
      case TokenKind::Close:  // an invisible group entered by peeking ends
        ++cur_;
        ++crossed_;
        continue;
      case TokenKind::Open:
        cur_ = skip_tree(cur_);
        operand = true;
        continue;
      case TokenKind::Literal:
        ++cur_;
        operand = true;
        continue;
      case TokenKind::Ident:
        ++cur_;
        if (t->is_ident("as")) {
          Type ty;
          NVM_TRY(parse_type_in(false, nullptr, ty));
          operand = true;
        } else {
          // `async` before a closure's parameters is the keyword.
          const bool async_closure = t->is_ident("async") && cur_ < end_ && cur_->is_punct('|');
          operand = !async_closure && (!is_keyword(*t) || is_operand_keyword(*t));
        }
        continue;
      case TokenKind::Punct:
        break;
    }
    if (!operand && t->is_punct('<')) {
      NVM_TRY(parse_qself());
      NVM_TRY(parse_path_in(PathStyle::Expr, nullptr, true));
      operand = true;
      continue;
    }
    if (!operand && t->is_punct('|')) {
      ++cur_;
      while (cur_ < end_ && !cur_->is_punct('|')) cur_ = skip_tree(cur_);
      if (cur_ < end_) ++cur_;
      continue;
    }
    if (is_joint(t, ':') && t + 2 < end_ && t[1].is_punct(':') && t[2].is_punct('<')) {
      cur_ += 2;
      NVM_TRY(parse_angle_args(nullptr));
      operand = true;
      continue;
    }
    // One operator with all of its chars, so that the second `|` of `||` or
    // `<` of `<<` is not taken for the start of an operand.
    while (cur_->spacing == Spacing::Joint && cur_ + 1 < end_ && cur_[1].kind == TokenKind::Punct &&
           !cur_[1].is_punct(',') && !cur_[1].is_punct('\'')) {
      ++cur_;
    }
    operand = cur_->is_punct('?');
    ++cur_;
  }
  out = since(m);
  if (out.empty()) return reject(message(Diag::ExpectedExpression));
  return true;
}

Optional<Path> type_path(const Type& ty, NodeArena& arena) {
  if (ty.kind != TypeKind::Path && ty.kind != TypeKind::Group) return kNone;
  // Invisible groups are looked through, so a group around a path reads as
  // the path.
  Parser p(ty.tokens, kCallSite);
  if (p.peek_punct('<')) return kNone;
  Result<Path> path = p.parse_path(arena);
  if (!path || !p.expect_eof()) return kNone;
  return *path;
}

Optional<Type> first_type_argument(const Type& ty, Str name, std::size_t count) {
  if (ty.kind != TypeKind::Path && ty.kind != TypeKind::Group) return kNone;
  Parser p(ty.tokens, kCallSite);
  NodeStore store;
  const Result<Path> path = p.parse_path_after_qself(store.arena());
  if (!path || !p.expect_eof() || path->segments.empty()) return kNone;
  const PathSegment& last = path->segments.back();
  if (!last.ident.is(name) || last.args_kind != PathSegment::Args::Angle ||
      last.args.size() != count || last.args.front().kind != GenericArg::Kind::Type) {
    return kNone;
  }
  return last.args.front().type;
}

namespace {
// Whether `r` is one parenthesised or invisible group; `contents` is set to
// what it holds.
bool one_group(TokenRange r, TokenRange& contents) {
  if (r.empty() || !(r.begin->is_open(Delimiter::Paren) || is_open_none(r.begin)) ||
      r.begin + r.begin->link + 1 != r.end) {
    return false;
  }
  contents = {r.begin + 1, r.end - 1};
  return true;
}
}  // namespace

// The groups around the type nest, each holding the next whole; only the
// innermost contents are parsed, once, so that the depth costs linear time.
// Either those contents are one type, which every group around them merely
// wraps, or they are a tuple's (`A, B`, `A,`, nothing), and the group around
// them is that tuple: any group further out holds one whole type.
Type peel_type(const Type& ty) {
  TokenRange outer;
  TokenRange inner;
  if ((ty.kind != TypeKind::Paren && ty.kind != TypeKind::Group) || !one_group(ty.tokens, inner)) {
    return ty;
  }
  outer = ty.tokens;
  for (TokenRange next; one_group(inner, next);) {
    outer = inner;
    inner = next;
  }
  Parser p(inner, kCallSite);
  Result<Type> innermost = p.parse_type();
  if (innermost && p.eof()) return *innermost;
  if (outer.begin == ty.tokens.begin) return ty;
  Parser q(outer, kCallSite);
  Result<Type> tuple = q.parse_type();
  return tuple ? *tuple : ty;
}

}  // namespace norvane::syntax
