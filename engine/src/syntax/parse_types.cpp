// Types, paths, generic arguments, bounds, and the expressions that types and
// items carry (array lengths, const arguments, discriminants).
//
// Types are validated without building anything: a Type is its kind and its
// token range. A Path is built only when asked for (parse_path, type_path).
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/parse.hpp"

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

Result<Type> Parser::parse_type() { return parse_type_in(true, nullptr); }

Result<Type> Parser::parse_type_in(bool allow_plus, PathShape* shape) {
  if (auto d = descend(); !d) return fail(std::move(d.error()));
  Result<Type> t = parse_type_body(allow_plus, shape);
  ascend();
  return t;
}

Result<Type> Parser::parse_type_body(bool allow_plus, PathShape* shape) {
  const Mark m = mark();
  if (cur_ < end_ && is_open_none(cur_)) {
    // A type handed through a declarative macro: the group holds it whole.
    const Token* close = cur_ + cur_->link;
    Parser inner({cur_ + 1, close}, close->span);
    inner.depth_ = depth_;
    if (auto t = inner.parse_type_in(true, nullptr); !t) return fail(std::move(t.error()));
    if (auto e = inner.expect_eof(); !e) return fail(std::move(e.error()));
    cur_ = close + 1;
    return Type{TypeKind::Group, since(m)};
  }

  const Token* t = peek();
  if (t == nullptr) return fail(error(message<Diag::ExpectedType>()));
  switch (t->kind) {
    case TokenKind::Open:
      if (t->delim == Delimiter::Paren) return parse_paren_type(allow_plus, m);
      if (t->delim == Delimiter::Bracket) return parse_bracket_type(m);
      return fail(error(message<Diag::ExpectedType>()));
    case TokenKind::Punct:
      if (t->is_punct('!')) {
        advance();
        return Type{TypeKind::Never, since(m)};
      }
      if (t->is_punct('&')) {
        advance();
        if (peek_lifetime()) {
          if (auto l = parse_lifetime(); !l) return fail(std::move(l.error()));
        }
        if (peek_ident("mut")) advance();
        if (auto inner = parse_type_in(false, nullptr); !inner)
          return fail(std::move(inner.error()));
        return Type{TypeKind::Reference, since(m)};
      }
      if (t->is_punct('*')) {
        advance();
        if (!peek_ident("const") && !peek_ident("mut")) {
          return fail(error(message<Diag::ExpectedConstOrMut>()));
        }
        advance();
        if (auto inner = parse_type_in(false, nullptr); !inner)
          return fail(std::move(inner.error()));
        return Type{TypeKind::Ptr, since(m)};
      }
      if (t->is_punct('<')) {
        if (auto q = parse_qself(); !q) return fail(std::move(q.error()));
        if (auto p = parse_path_in(PathStyle::Type, nullptr, true); !p)
          return fail(std::move(p.error()));
        return Type{TypeKind::Path, since(m)};
      }
      if (!peek_path_sep()) return fail(error(message<Diag::ExpectedType>()));
      break;
    case TokenKind::Ident:
      if (t->is_ident("_")) {
        advance();
        return Type{TypeKind::Infer, since(m)};
      }
      if (t->is_ident("fn") || t->is_ident("unsafe") || t->is_ident("extern"))
        return parse_bare_fn(m);
      if (t->is_ident("for")) {
        if (auto b = parse_binder(); !b) return fail(std::move(b.error()));
        if (peek_ident("fn") || peek_ident("unsafe") || peek_ident("extern"))
          return parse_bare_fn(m);
        // A bare trait object with a higher-ranked first bound.
        if (auto b = parse_trait_bound(true); !b) return fail(std::move(b.error()));
        if (allow_plus) {
          if (auto b = parse_more_bounds(); !b) return fail(std::move(b.error()));
        }
        return Type{TypeKind::TraitObject, since(m)};
      }
      if (t->is_ident("impl") || peek_dyn_keyword()) {
        advance();
        if (auto b = parse_bounds(allow_plus); !b) return fail(std::move(b.error()));
        return Type{t->is_ident("impl") ? TypeKind::ImplTrait : TypeKind::TraitObject, since(m)};
      }
      if (!peek_segment()) return fail(error(message<Diag::ExpectedType>()));
      break;
    case TokenKind::Literal:
    case TokenKind::Close:
      return fail(error(message<Diag::ExpectedType>()));
  }

  Result<PathShape> path = parse_path_in(PathStyle::Type, nullptr, false);
  if (!path) return fail(std::move(path.error()));
  if (!path->args && peek_punct('!')) {
    advance();
    const Token* g = peek();
    if (g == nullptr || g->kind != TokenKind::Open) {
      return fail(error(message<Diag::ExpectedMacroDelimiter>()));
    }
    advance();
    return Type{TypeKind::Macro, since(m)};
  }
  if (allow_plus && peek_punct('+')) {
    // `Trait + Send`: a trait object written without `dyn`.
    if (auto b = parse_more_bounds(); !b) return fail(std::move(b.error()));
    return Type{TypeKind::TraitObject, since(m)};
  }
  if (shape != nullptr) *shape = *path;
  return Type{TypeKind::Path, since(m)};
}

// `()`, `(A,)`, `(A, B)`, `(A)`, and `(Trait) + Send`.
Result<Type> Parser::parse_paren_type(bool allow_plus, Mark m) {
  Result<Parser> group = parse_group(Delimiter::Paren);
  if (!group) return fail(std::move(group.error()));
  Parser& in = *group;
  if (in.eof()) return Type{TypeKind::Tuple, since(m)};
  Result<Type> first = in.parse_type_in(true, nullptr);
  if (!first) return fail(std::move(first.error()));
  if (in.eof()) {
    if (allow_plus && first->kind == TypeKind::Path && peek_punct('+')) {
      if (auto b = parse_more_bounds(); !b) return fail(std::move(b.error()));
      return Type{TypeKind::TraitObject, since(m)};
    }
    return Type{TypeKind::Paren, since(m)};
  }
  for (;;) {
    if (auto c = in.parse_punct(','); !c) return fail(std::move(c.error()));
    if (in.eof()) break;
    if (auto e = in.parse_type_in(true, nullptr); !e) return fail(std::move(e.error()));
    if (in.eof()) break;
  }
  return Type{TypeKind::Tuple, since(m)};
}

// `[T]` and `[T; N]`.
Result<Type> Parser::parse_bracket_type(Mark m) {
  Result<Parser> group = parse_group(Delimiter::Bracket);
  if (!group) return fail(std::move(group.error()));
  Parser& in = *group;
  if (auto e = in.parse_type_in(true, nullptr); !e) return fail(std::move(e.error()));
  if (in.eof()) return Type{TypeKind::Slice, since(m)};
  if (auto s = in.parse_punct(';'); !s) return fail(std::move(s.error()));
  if (in.eof()) return fail(in.error(message<Diag::ExpectedExpression>()));
  return Type{TypeKind::Array, since(m)};
}

// `for<'a> unsafe extern "C" fn(a: A, _: B, ...) -> R`; a binder in front has
// been read already.
Result<Type> Parser::parse_bare_fn(Mark m) {
  if (peek_ident("for")) {
    if (auto b = parse_binder(); !b) return fail(std::move(b.error()));
  }
  if (peek_ident("unsafe")) advance();
  if (peek_ident("extern")) {
    advance();
    if (is_literal(peek())) advance();
  }
  if (!peek_ident("fn")) return fail(error(message<Diag::ExpectedFn>()));
  advance();
  Result<Parser> group = parse_group(Delimiter::Paren);
  if (!group) return fail(std::move(group.error()));
  Parser& in = *group;
  while (!in.eof()) {
    if (auto a = in.skip_outer_attributes(); !a) return fail(std::move(a.error()));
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
    } else if (auto ty = in.parse_type_in(true, nullptr); !ty) {
      return fail(std::move(ty.error()));
    }
    if (in.eof()) break;
    if (auto c = in.parse_punct(','); !c) return fail(std::move(c.error()));
  }
  if (auto r = parse_return_type(); !r) return fail(std::move(r.error()));
  return Type{TypeKind::BareFn, since(m)};
}

// `<T as Trait>` or `<T>`, before the `::` of a qualified path.
Result<void> Parser::parse_qself() {
  advance();  // `<`
  if (auto t = parse_type_in(true, nullptr); !t) return fail(std::move(t.error()));
  const bool as = peek_ident("as");
  if (as) {
    advance();
    if (auto p = parse_path_in(PathStyle::Type, nullptr, false); !p)
      return fail(std::move(p.error()));
  }
  if (!peek_punct('>')) {
    return fail(
        error(as ? message<Diag::ExpectedCloseAngle>() : message<Diag::ExpectedAsOrCloseAngle>()));
  }
  advance();
  return {};
}

Result<Path> Parser::parse_path() {
  Path path;
  if (auto p = parse_path_in(PathStyle::Type, &path, false); !p) return fail(std::move(p.error()));
  return path;
}

Result<Path> Parser::parse_path_after_qself() {
  const bool qualified = peek_punct('<');
  if (qualified) {
    if (auto q = parse_qself(); !q) return fail(std::move(q.error()));
  }
  Path path;
  if (auto p = parse_path_in(PathStyle::Type, &path, qualified); !p) {
    return fail(std::move(p.error()));
  }
  return path;
}

Result<Parser::PathShape> Parser::parse_path_in(PathStyle style, Path* out, bool after_qself) {
  const Mark m = mark();
  PathShape shape;
  if (after_qself) {
    if (!peek_path_sep()) return fail(error(message<Diag::ExpectedPathSeparator>()));
    advance();
    advance();
  } else if (peek_path_sep()) {
    advance();
    advance();
    shape.leading_colon = true;
  }
  for (;;) {
    const Mark sm = mark();
    const Token* id = peek();
    if (!peek_segment()) return fail(error(message<Diag::ExpectedIdentifier>()));
    advance();
    PathSegment seg;
    if (style != PathStyle::Mod) {
      const bool turbofish = peek_path_sep() && is_punct(peek_nth(2), '<');
      if (turbofish || (style == PathStyle::Type && peek_punct('<'))) {
        if (turbofish) {
          advance();
          advance();
        }
        if (auto a = parse_angle_args(out != nullptr ? &seg.args : nullptr); !a) {
          return fail(std::move(a.error()));
        }
        seg.args_kind = PathSegment::Args::Angle;
        shape.args = true;
      } else if (style == PathStyle::Type && peek() != nullptr &&
                 peek()->is_open(Delimiter::Paren)) {
        if (auto a = parse_paren_args(); !a) return fail(std::move(a.error()));
        seg.args_kind = PathSegment::Args::Paren;
        shape.args = true;
        shape.paren_args = true;
      }
    }
    ++shape.segments;
    if (out != nullptr) {
      seg.ident = Ident{id->str(), id->raw, id->span};
      seg.tokens = since(sm);
      out->segments.push_back(std::move(seg));
    }
    if (!peek_path_sep()) break;
    advance();
    advance();
  }
  if (out != nullptr) {
    out->leading_colon = shape.leading_colon;
    out->tokens = since(m);
  }
  return shape;
}

Result<void> Parser::parse_angle_args(std::vector<GenericArg>* out) {
  if (auto d = descend(); !d) return fail(std::move(d.error()));
  Result<void> r = parse_angle_args_body(out);
  ascend();
  return r;
}

// `<'a, T, 3, {N}, Item = T, N = 3, Item: Bound>`, from the `<`.
Result<void> Parser::parse_angle_args_body(std::vector<GenericArg>* out) {
  advance();  // `<`
  while (!peek_punct('>')) {
    const Mark am = mark();
    GenericArg arg;
    if (peek_lifetime()) {
      if (auto l = parse_lifetime(); !l) return fail(std::move(l.error()));
      arg.kind = GenericArg::Kind::Lifetime;
    } else if (peek_const_start(*this)) {
      if (auto c = parse_const_value(); !c) return fail(std::move(c.error()));
      arg.kind = GenericArg::Kind::Const;
    } else {
      // An invisible group that is no type holds an expression.
      const bool invisible = cur_ < end_ && is_open_none(cur_);
      const Parser before = *this;
      PathShape shape;
      Result<Type> ty = parse_type_in(true, &shape);
      if (!ty && !invisible) return fail(std::move(ty.error()));
      if (!ty) {
        *this = before;
        cur_ = skip_tree(cur_);
        arg.kind = GenericArg::Kind::Const;
      } else if (ty->kind == TypeKind::Path && shape.segments == 1 && !shape.leading_colon &&
                 !shape.paren_args && peek_punct('=')) {
        advance();
        if (peek_const_start(*this)) {
          if (auto c = parse_const_value(); !c) return fail(std::move(c.error()));
          arg.kind = GenericArg::Kind::AssocConst;
        } else {
          if (auto t = parse_type_in(true, nullptr); !t) return fail(std::move(t.error()));
          arg.kind = GenericArg::Kind::AssocType;
        }
      } else if (ty->kind == TypeKind::Path && shape.segments == 1 && !shape.leading_colon &&
                 !shape.paren_args && is_single_colon_at(*this, 0)) {
        advance();
        if (can_begin_bound()) {
          if (auto b = parse_bounds(true); !b) return fail(std::move(b.error()));
        }
        arg.kind = GenericArg::Kind::Constraint;
      } else {
        arg.kind = GenericArg::Kind::Type;
        arg.type = *ty;
      }
    }
    arg.tokens = since(am);
    if (out != nullptr) out->push_back(arg);
    if (peek_punct(',')) {
      advance();
      continue;
    }
    if (!peek_punct('>')) return fail(error(message<Diag::ExpectedCommaOrCloseAngle>()));
  }
  advance();  // `>`
  return {};
}

// An optional `-> R`, as after the inputs of a fn pointer or of `Fn(...)`.
Result<void> Parser::parse_return_type() {
  if (!peek_arrow(*this)) return {};
  advance();
  advance();
  if (auto r = parse_type_in(false, nullptr); !r) return fail(std::move(r.error()));
  return {};
}

// `(A, B) -> C` after a path segment, as in `Fn(A, B) -> C`.
Result<void> Parser::parse_paren_args() {
  Result<Parser> group = parse_group(Delimiter::Paren);
  if (!group) return fail(std::move(group.error()));
  Parser& in = *group;
  while (!in.eof()) {
    if (auto t = in.parse_type_in(true, nullptr); !t) return fail(std::move(t.error()));
    if (in.eof()) break;
    if (auto c = in.parse_punct(','); !c) return fail(std::move(c.error()));
  }
  if (auto r = parse_return_type(); !r) return fail(std::move(r.error()));
  return {};
}

// `for<'a, 'b: 'a>`, from the `for`. Binders nest through their bounds, so
// they count as a level; a failed parse is abandoned (or its fork dropped), so
// only the way out of a successful one steps back up.
Result<void> Parser::parse_binder() {
  if (auto d = descend(); !d) return fail(std::move(d.error()));
  advance();  // `for`
  if (auto lt = parse_punct('<'); !lt) return fail(std::move(lt.error()));
  while (!peek_punct('>')) {
    if (auto a = skip_outer_attributes(); !a) return fail(std::move(a.error()));
    if (peek_lifetime()) {
      if (auto l = parse_lifetime(); !l) return fail(std::move(l.error()));
      if (peek_punct(':')) {
        advance();
        if (auto b = parse_lifetime_bounds(); !b) return fail(std::move(b.error()));
      }
    } else {
      if (auto id = parse_ident(); !id) return fail(error(message<Diag::ExpectedLifetime>()));
      if (peek_punct(':')) {
        advance();
        if (can_begin_bound()) {
          if (auto b = parse_bounds(true); !b) return fail(std::move(b.error()));
        }
      }
    }
    if (peek_punct(',')) {
      advance();
      continue;
    }
    if (!peek_punct('>')) return fail(error(message<Diag::ExpectedCommaOrCloseAngle>()));
  }
  advance();  // `>`
  ascend();
  return {};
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
Result<void> Parser::parse_bounds(bool allow_plus) {
  if (!can_begin_bound()) return fail(error(message<Diag::ExpectedTraitBound>()));
  if (auto b = parse_bound(); !b) return fail(std::move(b.error()));
  if (allow_plus) return parse_more_bounds();
  return {};
}

// `+ B + C`, with an optional `+` at the end.
Result<void> Parser::parse_more_bounds() {
  while (peek_punct('+')) {
    advance();
    if (!can_begin_bound()) break;
    if (auto b = parse_bound(); !b) return fail(std::move(b.error()));
  }
  return {};
}

Result<void> Parser::parse_bound() {
  if (peek_lifetime()) {
    if (auto l = parse_lifetime(); !l) return fail(std::move(l.error()));
    return {};
  }
  if (const Token* t = peek(); t != nullptr && t->is_open(Delimiter::Paren)) {
    Result<Parser> group = parse_group(Delimiter::Paren);
    if (!group) return fail(std::move(group.error()));
    if (auto b = group->parse_trait_bound(false); !b) return fail(std::move(b.error()));
    return group->expect_eof();
  }
  if (peek_ident("use") && is_punct(peek_nth(1), '<')) {
    advance();
    return parse_angle_args(nullptr);
  }
  return parse_trait_bound(false);
}

// `for<'a> ~const ?Trait<..>`: a trait path with its binder and modifiers.
Result<void> Parser::parse_trait_bound(bool binder_done) {
  if (!binder_done && peek_ident("for")) {
    if (auto b = parse_binder(); !b) return fail(std::move(b.error()));
  }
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
  if (peek_ident("for")) {
    if (auto b = parse_binder(); !b) return fail(std::move(b.error()));
  }
  if (auto p = parse_path_in(PathStyle::Type, nullptr, false); !p)
    return fail(std::move(p.error()));
  return {};
}

Result<void> Parser::parse_const_value() {
  mark();
  if (cur_ < end_ && is_open_none(cur_)) {
    cur_ = skip_tree(cur_);
    return {};
  }
  const Token* t = peek();
  if (t != nullptr && (is_literal(t) || t->is_open(Delimiter::Brace) || t->is_ident("true") ||
                       t->is_ident("false"))) {
    advance();
    return {};
  }
  if (t != nullptr && t->is_punct('-')) {
    advance();
    if (!is_literal(peek())) return fail(error(message<Diag::ExpectedLiteral>()));
    advance();
    return {};
  }
  if (peek_segment() || peek_path_sep()) {
    if (auto p = parse_path_in(PathStyle::Type, nullptr, false); !p)
      return fail(std::move(p.error()));
    return {};
  }
  return fail(error(message<Diag::ExpectedExpression>()));
}

// Tokens up to the next `,` of this level. Commas inside generic arguments
// (`f::<A, B>()`, `x as T<A, B>`, `<T as Tr<A, B>>::X`) and closure
// parameters belong to the expression; operand position decides whether a
// `<` opens a qualified path and a `|` a closure.
Result<TokenRange> Parser::parse_expr() {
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
          if (auto ty = parse_type_in(false, nullptr); !ty) return fail(std::move(ty.error()));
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
      if (auto q = parse_qself(); !q) return fail(std::move(q.error()));
      if (auto p = parse_path_in(PathStyle::Expr, nullptr, true); !p)
        return fail(std::move(p.error()));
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
      if (auto a = parse_angle_args(nullptr); !a) return fail(std::move(a.error()));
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
  const TokenRange r = since(m);
  if (r.empty()) return fail(error(message<Diag::ExpectedExpression>()));
  return r;
}

std::optional<Path> type_path(const Type& ty) {
  if (ty.kind != TypeKind::Path && ty.kind != TypeKind::Group) return std::nullopt;
  // Invisible groups are looked through, so a group around a path reads as
  // the path.
  Parser p(ty.tokens, kCallSite);
  if (p.peek_punct('<')) return std::nullopt;
  Result<Path> path = p.parse_path();
  if (!path || !p.expect_eof()) return std::nullopt;
  return std::move(*path);
}

std::optional<Type> first_type_argument(const Type& ty, std::string_view name, std::size_t count) {
  if (ty.kind != TypeKind::Path && ty.kind != TypeKind::Group) return std::nullopt;
  Parser p(ty.tokens, kCallSite);
  const Result<Path> path = p.parse_path_after_qself();
  if (!path || !p.expect_eof() || path->segments.empty()) return std::nullopt;
  const PathSegment& last = path->segments.back();
  if (!last.ident.is(name) || last.args_kind != PathSegment::Args::Angle ||
      last.args.size() != count || last.args.front().kind != GenericArg::Kind::Type) {
    return std::nullopt;
  }
  return last.args.front().type;
}

Type peel_type(const Type& ty) {
  Type t = ty;
  for (;;) {
    Result<Type> inner = fail(Error{});
    if (t.kind == TypeKind::Paren) {
      Parser p(t.tokens, kCallSite);
      Result<Parser> content = p.parse_group(Delimiter::Paren);
      if (content) inner = content->parse_type();
    } else if (t.kind == TypeKind::Group && !t.tokens.empty() && is_open_none(t.tokens.begin) &&
               t.tokens.begin + t.tokens.begin->link + 1 == t.tokens.end) {
      Parser p({t.tokens.begin + 1, t.tokens.end - 1}, kCallSite);
      inner = p.parse_type();
    }
    if (!inner) return t;
    t = *inner;
  }
}

}  // namespace norvane::syntax
