// Attributes, visibility, fields, variants and items.
#include <cstdint>
#include <utility>

#include "syntax/parse.hpp"
#include "syntax/text.hpp"

namespace norvane::syntax {
namespace {

// Builds an item front to back: attributes, visibility, the keyword that picks the kind, name,
// generics, then fields or variants. Both public entries go through parse_whole_item, which sets
// up the error slot and arena before any grammar step runs. A group's contents are read by an
// inner Parser while the outer one already stands behind the group, so each node's mark() and
// since() must be called on the parser that reads it. Outputs are filled along the way and may be
// half written after a failure, when only the error is handed back.
bool is_open(const Token* t, Delimiter d) { return t != nullptr && t->is_open(d); }

// `pub(crate)`, `pub(self)`, `pub(super)` or `pub(in path)`: a paren group
// after `pub` restricts it only with these contents; any other group is the
// type of a tuple field, as in `struct S(pub (A, B));`.
bool is_restriction(const Token* group) {
  const Token* close = group + group->link;
  const Parser in({group + 1, close}, close->span);
  const Token* first = in.peek();
  // `pub ()` is a public field of unit type, not a restriction.
  if (first == nullptr) return false;
  if (first->is_ident("in")) return true;
  // The word must stand alone: in `pub (crate::A, B)` a `:` follows `crate`, so the group is a
  // tuple type.
  return (first->is_ident("crate") || first->is_ident("self") || first->is_ident("super")) &&
         in.peek_nth(1) == nullptr;
}

}  // namespace

bool Parser::parse_outer_attributes(Seq<Attribute>* attrs) {
  SeqBuilder<Attribute> out(arena_);
  while (peek_punct('#')) {
    const Mark am = mark();
    if (const Token* bang = peek_nth(1); bang != nullptr && bang->is_punct('!')) {
      return reject(message(Diag::ExpectedOuterAttribute));
    }
    advance();
    Parser content = *this;
    NVM_TRY(enter(Delimiter::Bracket, content));
    Attribute attr;
    // `#[unsafe(name ...)]` reads as `#[name ...]`.
    Parser body = content;
    const bool wrapped =
        content.peek_ident("unsafe") && is_open(content.peek_nth(1), Delimiter::Paren);
    if (wrapped) {
      content.advance();
      NVM_TRY(content.enter(Delimiter::Paren, body));
    }
    const Mark path = body.mark();
    NVM_TRY(body.parse_path_in(PathStyle::Mod, nullptr, false));
    attr.path = body.since(path);
    const Token* t = body.peek();
    Lookahead la(body);
    if (t == nullptr) {
      attr.meta = Attribute::Meta::Path;
    } else if (la.peek_punct('=')) {
      attr.meta = Attribute::Meta::NameValue;
      attr.args = t;
      body.advance();
      const Mark value = body.mark();
      while (!body.eof()) body.advance();
      attr.value = body.since(value);
      if (attr.value.empty()) return body.reject(message(Diag::ExpectedExpression));
    } else if (la.peek_open(Delimiter::Paren) || la.peek_open(Delimiter::Bracket) ||
               la.peek_open(Delimiter::Brace)) {
      attr.meta = Attribute::Meta::List;
      attr.args = t;
      attr.value = {t + 1, t + t->link};
      body.advance();
    } else {
      return body.reject(la.error());
    }
    NVM_TRY(body.finish());
    if (wrapped) NVM_TRY(content.finish());
    attr.tokens = since(am);
    attr.arena = arena_;
    if (attrs != nullptr) out.push(attr);
  }
  if (attrs != nullptr) *attrs = out.finish();
  return true;
}

bool Parser::parse_visibility(Visibility& vis) {
  const Mark m = mark();
  if (!peek_ident("pub")) {
    // No visibility still gets a position: an empty range where `pub` would have stood.
    vis.tokens = {cur_, cur_};
    return true;
  }
  advance();
  vis.kind = Visibility::Kind::Public;
  // The contents are examined before the group is entered, because parentheses that are no
  // restriction must stay unread for the field's type.
  if (const Token* g = peek(); is_open(g, Delimiter::Paren) && is_restriction(g)) {
    Parser in = *this;
    NVM_TRY(enter(Delimiter::Paren, in));
    if (in.peek_ident("in")) {
      in.advance();
      NVM_TRY(in.parse_path_in(PathStyle::Mod, nullptr, false));
    } else {
      // A single word is left here, as is_restriction() has established, so one step empties the
      // group.
      in.advance();
    }
    NVM_TRY(in.finish());
    vis.kind = Visibility::Kind::Restricted;
  }
  vis.tokens = since(m);
  return true;
}

// `{ a: A, pub b: B = default, }` (Named) or `(A, pub B,)` (Unnamed)
bool Parser::parse_fields(Fields::Kind kind, Fields& fields) {
  const bool named = kind == Fields::Kind::Named;
  fields.kind = kind;
  fields.group = peek();
  Parser in = *this;
  NVM_TRY(enter(named ? Delimiter::Brace : Delimiter::Paren, in));
  SeqBuilder<Field> out(arena_);
  while (!in.eof()) {
    const Mark fm = in.mark();
    Field field;
    NVM_TRY(in.parse_outer_attributes(&field.attrs));
    NVM_TRY(in.parse_visibility(field.vis));
    if (named) {
      NVM_TRY(in.read_ident(field.ident.emplace()));
      NVM_TRY(in.read_punct(':'));
    }
    NVM_TRY(in.read_type(field.ty));
    if (named && in.peek_punct('=')) {
      in.advance();
      TokenRange value;
      NVM_TRY(in.parse_expr(value));
    }
    field.tokens = in.since(fm);
    out.push(field);
    if (in.eof()) break;
    NVM_TRY(in.read_punct(','));
  }
  fields.fields = out.finish();
  return true;
}

// `{ A, B(u8), C { x: u8 } = 3, }`
bool Parser::parse_variants(Seq<Variant>& variants) {
  Parser in = *this;
  NVM_TRY(enter(Delimiter::Brace, in));
  SeqBuilder<Variant> out(arena_);
  while (!in.eof()) {
    const Mark vm = in.mark();
    Variant variant;
    NVM_TRY(in.parse_outer_attributes(&variant.attrs));
    // The compiler refuses a visibility here only after expansion.
    Visibility vis;
    NVM_TRY(in.parse_visibility(vis));
    NVM_TRY(in.read_ident(variant.ident));
    const Token* next = in.peek();
    if (is_open(next, Delimiter::Brace)) {
      NVM_TRY(in.parse_fields(Fields::Kind::Named, variant.fields));
    } else if (is_open(next, Delimiter::Paren)) {
      NVM_TRY(in.parse_fields(Fields::Kind::Unnamed, variant.fields));
    }
    if (in.peek_punct('=')) {
      in.advance();
      NVM_TRY(in.parse_expr(variant.discriminant));
    }
    variant.tokens = in.since(vm);
    out.push(variant);
    if (in.eof()) break;
    NVM_TRY(in.read_punct(','));
  }
  variants = out.finish();
  return true;
}

// Attributes, visibility, then a struct, enum or union to the end of the
// input; any other item (unless only a struct will do) is kept as written.
bool Parser::parse_item_body(bool struct_only, Item& item) {
  const Mark m = mark();
  NVM_TRY(parse_outer_attributes(&item.attrs));
  NVM_TRY(parse_visibility(item.vis));
  item.keyword = peek();

  Lookahead keyword(*this);
  const bool is_struct = keyword.peek_keyword("struct");
  const bool is_enum = !struct_only && peek_ident("enum");
  // `union` is a keyword only in front of the union's name.
  const Token* after = peek_nth(1);
  const bool is_union = !struct_only && peek_ident("union") && after != nullptr &&
                        after->kind == TokenKind::Ident && !is_keyword(*after);
  if (!is_struct && !is_enum && !is_union) {
    if (struct_only) return reject(keyword.error());
    item.kind = Item::Kind::Other;
    while (!eof()) advance();
    item.tokens = since(m);
    return true;
  }
  item.kind = is_struct ? Item::Kind::Struct : is_enum ? Item::Kind::Enum : Item::Kind::Union;
  advance();
  NVM_TRY(read_ident(item.ident));
  NVM_TRY(parse_generics(item.generics));

  // What may follow the generics: a `where` clause, after which the
  // lookahead starts anew, at the token after it.
  Lookahead next(*this);
  const auto where = [&] {
    if (!next.peek_keyword("where")) return true;
    const bool parsed = parse_where_clause(item.generics.where_clause.emplace());
    next.clear();
    return parsed;
  };

  if (is_struct) {
    // struct S<T> where T: X { .. }   struct S<T>(T) where T: X;   struct S<T> where T: X;
    const bool had_where = peek_ident("where");
    NVM_TRY(where());
    if (next.peek_open(Delimiter::Brace)) {
      NVM_TRY(parse_fields(Fields::Kind::Named, item.fields));
    } else if (!had_where && next.peek_open(Delimiter::Paren)) {
      NVM_TRY(parse_fields(Fields::Kind::Unnamed, item.fields));
      next.clear();
      NVM_TRY(where());
      if (!next.peek_punct(';')) return reject(next.error());
      advance();
    } else if (next.peek_punct(';')) {
      advance();
    } else {
      return reject(next.error());
    }
  } else {
    NVM_TRY(where());
    if (!next.peek_open(Delimiter::Brace)) return reject(next.error());
    if (is_enum) {
      NVM_TRY(parse_variants(item.variants));
    } else {
      NVM_TRY(parse_fields(Fields::Kind::Named, item.fields));
    }
  }
  NVM_TRY(finish());
  item.tokens = since(m);
  return true;
}

Result<void> check_group_depth(TokenRange input) {
  std::uint32_t depth = 0;
  for (const Token* t = input.begin; t < input.end; ++t) {
    if (t->kind == TokenKind::Open && ++depth > kMaxGroupDepth) {
      return fail(Error::at(t->span, message(Diag::GroupsTooDeep, Text::number(kMaxGroupDepth))));
    }
    if (t->kind == TokenKind::Close) --depth;
  }
  return {};
}

// The parser's own nesting is bounded by the grammar's limit; groups that it
// only carries are checked once the item has parsed.
Result<Item> Parser::parse_whole_item(TokenRange input, SpanId scope, bool struct_only) {
  Parser p(input, scope);
  Item item;
  // The sequences live in the item's own store, so the item must exist before the step. Declared
  // last, the step is destroyed first and clears the parser's pointers while the parser is still
  // alive.
  Step step(p, &item.store.arena());
  if (!p.parse_item_body(struct_only, item)) return fail(std::move(step.error));
  if (auto d = check_group_depth(input); !d) return fail(std::move(d.error()));
  return item;
}

Result<Item> parse_item(TokenRange input, SpanId scope) {
  return Parser::parse_whole_item(input, scope, false);
}

Result<Item> parse_struct_item(TokenRange input, SpanId scope) {
  return Parser::parse_whole_item(input, scope, true);
}

}  // namespace norvane::syntax
