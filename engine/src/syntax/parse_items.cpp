// Attributes, visibility, fields, variants and items.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "syntax/parse.hpp"

namespace norvane::syntax {
namespace {

bool is_open(const Token* t, Delimiter d) { return t != nullptr && t->is_open(d); }

// `pub(crate)`, `pub(self)`, `pub(super)` or `pub(in path)`: a paren group
// after `pub` restricts it only with these contents; any other group is the
// type of a tuple field, as in `struct S(pub (A, B));`.
bool is_restriction(const Token* group) {
  const Token* close = group + group->link;
  const Parser in({group + 1, close}, close->span);
  const Token* first = in.peek();
  if (first == nullptr) return false;
  if (first->is_ident("in")) return true;
  return (first->is_ident("crate") || first->is_ident("self") || first->is_ident("super")) &&
         in.peek_nth(1) == nullptr;
}

}  // namespace

Result<std::vector<Attribute>> Parser::parse_outer_attributes() {
  std::vector<Attribute> attrs;
  while (peek_punct('#')) {
    const Mark am = mark();
    if (const Token* bang = peek_nth(1); bang != nullptr && bang->is_punct('!')) {
      return fail(error(message<Diag::ExpectedOuterAttribute>()));
    }
    advance();
    Result<Parser> bracket = parse_group(Delimiter::Bracket);
    if (!bracket) return fail(std::move(bracket.error()));
    Attribute attr;
    // `#[unsafe(name ...)]` reads as `#[name ...]`.
    Parser& content = *bracket;
    Parser body = content;
    const bool wrapped =
        content.peek_ident("unsafe") && is_open(content.peek_nth(1), Delimiter::Paren);
    if (wrapped) {
      content.advance();
      Result<Parser> inner = content.parse_group(Delimiter::Paren);
      if (!inner) return fail(std::move(inner.error()));
      body = *inner;
    }
    const Mark path = body.mark();
    if (auto p = body.parse_path_in(PathStyle::Mod, nullptr, false); !p)
      return fail(std::move(p.error()));
    attr.path = body.since(path);
    if (const Token* t = body.peek(); t == nullptr) {
      attr.meta = Attribute::Meta::Path;
    } else if (t->is_punct('=')) {
      attr.meta = Attribute::Meta::NameValue;
      attr.args = t;
      body.advance();
      const Mark value = body.mark();
      while (!body.eof()) body.advance();
      attr.value = body.since(value);
      if (attr.value.empty()) return fail(body.error(message<Diag::ExpectedExpression>()));
    } else if (t->kind == TokenKind::Open) {
      attr.meta = Attribute::Meta::List;
      attr.args = t;
      attr.value = {t + 1, t + t->link};
      body.advance();
    } else {
      return fail(body.error(message<Diag::ExpectedAttributeInput>()));
    }
    if (auto e = body.expect_eof(); !e) return fail(std::move(e.error()));
    if (wrapped) {
      if (auto e = content.expect_eof(); !e) return fail(std::move(e.error()));
    }
    attr.tokens = since(am);
    attrs.push_back(attr);
  }
  return attrs;
}

Result<Visibility> Parser::parse_visibility() {
  const Mark m = mark();
  Visibility vis;
  if (!peek_ident("pub")) {
    vis.tokens = {cur_, cur_};
    return vis;
  }
  advance();
  vis.kind = Visibility::Kind::Public;
  if (const Token* g = peek(); is_open(g, Delimiter::Paren) && is_restriction(g)) {
    Result<Parser> in = parse_group(Delimiter::Paren);
    if (!in) return fail(std::move(in.error()));
    if (in->peek_ident("in")) {
      in->advance();
      if (auto p = in->parse_path_in(PathStyle::Mod, nullptr, false); !p)
        return fail(std::move(p.error()));
    } else {
      in->advance();
    }
    if (auto e = in->expect_eof(); !e) return fail(std::move(e.error()));
    vis.kind = Visibility::Kind::Restricted;
  }
  vis.tokens = since(m);
  return vis;
}

// `{ a: A, pub b: B = default, }` (Named) or `(A, pub B,)` (Unnamed)
Result<Fields> Parser::parse_fields(Fields::Kind kind) {
  const bool named = kind == Fields::Kind::Named;
  Fields fields;
  fields.kind = kind;
  fields.group = peek();
  Result<Parser> group = parse_group(named ? Delimiter::Brace : Delimiter::Paren);
  if (!group) return fail(std::move(group.error()));
  Parser& in = *group;
  while (!in.eof()) {
    const Mark fm = in.mark();
    Field field;
    Result<std::vector<Attribute>> attrs = in.parse_outer_attributes();
    if (!attrs) return fail(std::move(attrs.error()));
    field.attrs = std::move(*attrs);
    Result<Visibility> vis = in.parse_visibility();
    if (!vis) return fail(std::move(vis.error()));
    field.vis = *vis;
    if (named) {
      Result<Ident> name = in.parse_ident();
      if (!name) return fail(std::move(name.error()));
      field.ident = *name;
      if (auto c = in.parse_punct(':'); !c) return fail(std::move(c.error()));
    }
    Result<Type> ty = in.parse_type();
    if (!ty) return fail(std::move(ty.error()));
    field.ty = *ty;
    if (named && in.peek_punct('=')) {
      in.advance();
      if (auto e = in.parse_expr(); !e) return fail(std::move(e.error()));
    }
    field.tokens = in.since(fm);
    fields.fields.push_back(std::move(field));
    if (in.eof()) break;
    if (auto c = in.parse_punct(','); !c) return fail(std::move(c.error()));
  }
  return fields;
}

// `{ A, B(u8), C { x: u8 } = 3, }`
Result<std::vector<Variant>> Parser::parse_variants() {
  Result<Parser> group = parse_group(Delimiter::Brace);
  if (!group) return fail(std::move(group.error()));
  Parser& in = *group;
  std::vector<Variant> variants;
  while (!in.eof()) {
    const Mark vm = in.mark();
    Variant variant;
    Result<std::vector<Attribute>> attrs = in.parse_outer_attributes();
    if (!attrs) return fail(std::move(attrs.error()));
    variant.attrs = std::move(*attrs);
    // The compiler refuses a visibility here only after expansion.
    if (auto vis = in.parse_visibility(); !vis) return fail(std::move(vis.error()));
    Result<Ident> name = in.parse_ident();
    if (!name) return fail(std::move(name.error()));
    variant.ident = *name;
    const Token* next = in.peek();
    if (is_open(next, Delimiter::Brace)) {
      Result<Fields> f = in.parse_fields(Fields::Kind::Named);
      if (!f) return fail(std::move(f.error()));
      variant.fields = std::move(*f);
    } else if (is_open(next, Delimiter::Paren)) {
      Result<Fields> f = in.parse_fields(Fields::Kind::Unnamed);
      if (!f) return fail(std::move(f.error()));
      variant.fields = std::move(*f);
    }
    if (in.peek_punct('=')) {
      in.advance();
      Result<TokenRange> e = in.parse_expr();
      if (!e) return fail(std::move(e.error()));
      variant.discriminant = *e;
    }
    variant.tokens = in.since(vm);
    variants.push_back(std::move(variant));
    if (in.eof()) break;
    if (auto c = in.parse_punct(','); !c) return fail(std::move(c.error()));
  }
  return variants;
}

// Attributes, visibility, then a struct, enum or union to the end of the
// input; any other item (unless only a struct will do) is kept as written.
Result<Item> Parser::parse_item_body(bool struct_only) {
  const Mark m = mark();
  Item item;
  Result<std::vector<Attribute>> attrs = parse_outer_attributes();
  if (!attrs) return fail(std::move(attrs.error()));
  item.attrs = std::move(*attrs);
  Result<Visibility> vis = parse_visibility();
  if (!vis) return fail(std::move(vis.error()));
  item.vis = *vis;
  item.keyword = peek();

  const bool is_struct = peek_ident("struct");
  const bool is_enum = !struct_only && peek_ident("enum");
  // `union` is a keyword only in front of the union's name.
  const Token* after = peek_nth(1);
  const bool is_union = !struct_only && peek_ident("union") && after != nullptr &&
                        after->kind == TokenKind::Ident && !is_keyword(*after);
  if (!is_struct && !is_enum && !is_union) {
    if (struct_only) return fail(error(message<Diag::ExpectedStruct>()));
    item.kind = Item::Kind::Other;
    while (!eof()) advance();
    item.tokens = since(m);
    return item;
  }
  item.kind = is_struct ? Item::Kind::Struct : is_enum ? Item::Kind::Enum : Item::Kind::Union;
  advance();
  Result<Ident> name = parse_ident();
  if (!name) return fail(std::move(name.error()));
  item.ident = *name;
  Result<Generics> generics = parse_generics();
  if (!generics) return fail(std::move(generics.error()));
  item.generics = std::move(*generics);

  const auto where = [&]() -> Result<void> {
    if (!peek_ident("where")) return {};
    Result<WhereClause> w = parse_where_clause();
    if (!w) return fail(std::move(w.error()));
    item.generics.where_clause = *w;
    return {};
  };

  if (is_struct) {
    // struct S<T> where T: X { .. }   struct S<T>(T) where T: X;   struct S<T> where T: X;
    const bool had_where = peek_ident("where");
    if (auto w = where(); !w) return fail(std::move(w.error()));
    const Token* t = peek();
    if (is_open(t, Delimiter::Brace)) {
      Result<Fields> f = parse_fields(Fields::Kind::Named);
      if (!f) return fail(std::move(f.error()));
      item.fields = std::move(*f);
    } else if (!had_where && is_open(t, Delimiter::Paren)) {
      Result<Fields> f = parse_fields(Fields::Kind::Unnamed);
      if (!f) return fail(std::move(f.error()));
      item.fields = std::move(*f);
      const bool where_after = peek_ident("where");
      if (auto w = where(); !w) return fail(std::move(w.error()));
      if (!peek_punct(';')) {
        return fail(error(where_after ? message<Diag::ExpectedSemicolon>()
                                      : message<Diag::ExpectedWhereOrSemicolon>()));
      }
      advance();
    } else if (t != nullptr && t->is_punct(';')) {
      advance();
    } else if (had_where) {
      return fail(error(message<Diag::ExpectedBraceOrSemicolon>()));
    } else {
      return fail(error(message<Diag::ExpectedStructBody>()));
    }
  } else {
    const bool had_where = peek_ident("where");
    if (auto w = where(); !w) return fail(std::move(w.error()));
    if (!is_open(peek(), Delimiter::Brace)) {
      return fail(error(had_where ? message<Diag::ExpectedBrace>()
                                  : message<Diag::ExpectedWhereOrBrace>()));
    }
    if (is_enum) {
      Result<std::vector<Variant>> v = parse_variants();
      if (!v) return fail(std::move(v.error()));
      item.variants = std::move(*v);
    } else {
      Result<Fields> f = parse_fields(Fields::Kind::Named);
      if (!f) return fail(std::move(f.error()));
      item.fields = std::move(*f);
    }
  }
  if (auto e = expect_eof(); !e) return fail(std::move(e.error()));
  item.tokens = since(m);
  return item;
}

Result<void> check_group_depth(TokenRange input) {
  std::uint32_t depth = 0;
  for (const Token* t = input.begin; t < input.end; ++t) {
    if (t->kind == TokenKind::Open && ++depth > kMaxGroupDepth) {
      return fail(Error::at(t->span, message<Diag::GroupsTooDeep>(std::to_string(kMaxGroupDepth))));
    }
    if (t->kind == TokenKind::Close) --depth;
  }
  return {};
}

// The parser's own nesting is bounded by the grammar's limit; groups that it
// only carries are checked once the item has parsed.
Result<Item> parse_item(TokenRange input, SpanId scope) {
  Result<Item> item = Parser(input, scope).parse_item_body(false);
  if (auto d = item ? check_group_depth(input) : Result<void>{}; !d)
    return fail(std::move(d.error()));
  return item;
}

Result<Item> parse_struct_item(TokenRange input, SpanId scope) {
  Result<Item> item = Parser(input, scope).parse_item_body(true);
  if (auto d = item ? check_group_depth(input) : Result<void>{}; !d)
    return fail(std::move(d.error()));
  return item;
}

}  // namespace norvane::syntax
