/*
 * Scans token streams directly, using the links of groups to jump over nested trees.
 * written_fields splits a struct's field list into token ranges, and check_from_ref_types walks an
 * output stream with one cursor, matching it against those ranges in order. The ranges point into
 * the item's tokens, which must therefore outlive the fields. Two further checks relate output
 * tokens to input literals by span. Only reference_inner goes through the parser.
 */
#include "tools/oracles.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "syntax/parse.hpp"
#include "tools/print.hpp"

namespace norvane::tools {
namespace {

using syntax::Delimiter;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenRange;

// `from_ref` is only ever set to true, so the caller must initialise it; null means the caller
// does not care.
const Token* skip_attributes(const Token* t, const Token* end, bool* from_ref) {
  while (t + 1 < end && t->is_punct('#') && t[1].is_open(Delimiter::Bracket)) {
    if (from_ref != nullptr && t[1].link > 1 && t[2].is_ident("from_ref")) *from_ref = true;
    // `link` is the distance from an opening delimiter to its closing one: `#[from_ref]` has link
    // 2, so the step is four tokens.
    t += 2 + t[1].link;
  }
  return t;
}

// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`, or an
// invisible group that holds one (or nothing), as a `$v:vis` leaves it.
const Token* skip_visibility(const Token* t, const Token* end, bool tuple_field) {
  if (t < end && t->is_open(Delimiter::None)) {
    // A group in a tuple field may as well be the type: only `pub`, or
    // nothing, inside the (nested) groups tells.
    const Token* first = t + 1;
    while (first->is_open(Delimiter::None)) ++first;
    if (first->kind == TokenKind::Close || first->is_ident("pub")) return t + t->link + 1;
    if (!tuple_field) return t + t->link + 1;
    return t;
  }
  if (t >= end || !t->is_ident("pub")) return t;
  ++t;
  // In a tuple field the parenthesis may begin the type instead, as in `pub (A, B)`. So it is
  // taken only after a known word: `(crate)` has link 2 and is skipped, while `(crate::T)` has
  // link 5 and stays as the type.
  if (t < end && t->is_open(Delimiter::Paren) && t->link > 1) {
    const Token* first = t + 1;
    const bool single = t->link == 2;
    if (first->is_ident("in") || (single && (first->is_ident("crate") || first->is_ident("self") ||
                                             first->is_ident("super")))) {
      return t + t->link + 1;
    }
  }
  return t;
}

// `begin` bounds the look back at the previous token, so nothing before the type is read.
bool closes_angle(const Token* t, const Token* begin) {
  if (!t->is_punct('>')) return false;
  // the `>` of `->` closes nothing
  const bool arrow = t > begin && t[-1].is_punct('-') && t[-1].spacing == syntax::Spacing::Joint;
  return !arrow;
}

// The end of a type that starts at `t`: the next `,` (or `=`, with `stop_at_eq`)
// outside angle brackets.
const Token* type_end(const Token* t, const Token* end, bool stop_at_eq) {
  int angle = 0;
  const Token* begin = t;
  // Parentheses, brackets and braces are stepped over whole, so only angle brackets, which are
  // plain punctuation, need counting. In `Map<K, V>, u8` the first comma is met at depth 1 and
  // passed; the second, at depth 0, ends the type.
  for (; t < end; t = syntax::skip_tree(t)) {
    if (angle == 0 && (t->is_punct(',') || (stop_at_eq && t->is_punct('=')))) break;
    if (t->is_punct('<')) ++angle;
    if (closes_angle(t, begin) && angle > 0) --angle;
  }
  return t;
}

// Spacing is compared only for punctuation and the group span only for opening tokens; a
// difference in either on other kinds is ignored.
bool same_token(const Token& a, const Token& b) {
  return a.kind == b.kind && a.str() == b.str() && a.raw == b.raw && a.span == b.span &&
         a.delim == b.delim && (a.kind != TokenKind::Punct || a.spacing == b.spacing) &&
         (a.kind != TokenKind::Open || a.group_span == b.group_span);
}

// A rendered error `::core::compile_error! { "..." }` at `t`: ten tokens.
bool is_rendered_error(const Token* t, const Token* end) {
  // The length test comes first because it guards the reads up to `t[7]`. A link of 2 there puts
  // one token between the braces and the closing brace at `t[9]`.
  return end - t >= 10 && t[0].is_punct(':') && t[2].is_ident("core") &&
         t[5].is_ident("compile_error") && t[7].is_open(Delimiter::Brace) && t[7].link == 2;
}

bool has_text_direction_char(std::string_view text) {
  for (const std::string_view c :
       {"\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066", "\u2067", "\u2068", "\u2069"}) {
    if (text.find(c) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool looks_like_syntax_error(std::string_view message) {
  // The request derives' refusal of a union is about what the item is, not
  // how it is written.
  if (message == "expected `struct` or `enum`") return false;
  return message.starts_with("expected ") || message.starts_with("unexpected ") ||
         message == "nesting too deep" || message.starts_with("groups nested more than");
}

std::optional<std::vector<WrittenField>> written_fields(TokenRange item) {
  const Token* end = item.end;
  const Token* t = skip_attributes(item.begin, end, nullptr);
  t = skip_visibility(t, end, false);
  if (t + 1 >= end || !t->is_ident("struct") || t[1].kind != TokenKind::Ident) return std::nullopt;
  t += 2;
  std::vector<WrittenField> fields;
  if (t < end && t->is_punct(';')) return fields;
  if (t >= end || (!t->is_open(Delimiter::Brace) && !t->is_open(Delimiter::Paren))) {
    return std::nullopt;  // generics, a where clause
  }
  const bool named = t->delim == Delimiter::Brace;
  const Token* list_end = t + t->link;
  // A trailing comma leaves `f` at `list_end`, which ends the loop without an empty field.
  for (const Token* f = t + 1; f < list_end;) {
    WrittenField field;
    f = skip_attributes(f, list_end, &field.has_from_ref_attr);
    f = skip_visibility(f, list_end, !named);
    if (named) {
      if (f + 1 >= list_end || f->kind != TokenKind::Ident || !f[1].is_punct(':'))
        return std::nullopt;
      f += 2;
    }
    const Token* e = type_end(f, list_end, named);
    // An empty type, as two commas in a row leave, makes the whole item unreadable here.
    if (e == f) return std::nullopt;
    field.type = {f, e};
    fields.push_back(field);
    // Where a default value ends takes an expression parser to tell.
    if (e < list_end && e->is_punct('=')) return std::nullopt;
    f = e < list_end ? e + 1 : e;
  }
  return fields;
}

std::optional<std::string> check_from_ref_types(const std::vector<WrittenField>& fields,
                                                const syntax::TokenStream& output) {
  const Token* t = output.data();
  const Token* end = t + output.size();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const TokenRange ty = fields[i].type;
    const std::string where = "field " + std::to_string(i) + " (" + tools::to_string(ty) + ")";
    // `#[allow(...)] impl ... for TYPE { ... }`, the type as written.
    if (t < end && t->is_punct('#')) {
      const Token* p = skip_attributes(t, end, nullptr);
      // Stops at the first `for` outside a group, or at a brace, where there is no type to
      // compare.
      while (p < end && !p->is_ident("for") && !p->is_open(Delimiter::Brace))
        p = syntax::skip_tree(p);
      // Strictly greater, so that a token remains after the type for the brace test below.
      bool same =
          p < end && p->is_ident("for") && static_cast<std::size_t>(end - p - 1) > ty.size();
      for (std::size_t k = 0; same && k < ty.size(); ++k) same = same_token(p[1 + k], ty.begin[k]);
      // The brace must follow at once, or a longer type that merely starts with the same tokens
      // would match.
      if (same && p[1 + ty.size()].is_open(Delimiter::Brace)) {
        t = syntax::skip_tree(p + 1 + ty.size());
        continue;
      }
    }
    if (!fields[i].has_from_ref_attr) {
      return where + ": no implementation for the type as written at " +
             tools::to_string(TokenRange{t, end}).substr(0, 200);
    }
    // The cursor stays put when there is no error, so the next field is compared with the same
    // output.
    if (is_rendered_error(t, end)) t += 10;  // else skipped
  }
  // Catches surplus output, such as a second implementation for the last field.
  if (t != end) return "output left over: " + tools::to_string(TokenRange{t, end}).substr(0, 200);
  return std::nullopt;
}

std::optional<std::string> raw_text_direction_literal(const syntax::TokenStream& input,
                                                      const syntax::TokenStream& output) {
  for (const Token& t : output) {
    if (t.kind != TokenKind::Literal || !has_text_direction_char(std::string_view(t.str())))
      continue;
    // Text and span must both agree: a new literal that borrows an input span still counts.
    const bool handed_back = std::ranges::any_of(input, [&](const Token& in) {
      return in.kind == TokenKind::Literal && in.span == t.span && in.str() == t.str();
    });
    if (!handed_back) return std::string(t.str());
  }
  return std::nullopt;
}

std::optional<std::string> bare_reserved_capture(const syntax::TokenStream& input,
                                                 const syntax::TokenStream& output) {
  for (const Token& t : output) {
    // The raw form, such as `r#async`, is fine and passes.
    if (t.kind != TokenKind::Ident || t.raw) continue;
    const syntax::Str text = t.str();
    if (text != "async" && text != "await" && text != "dyn" && text != "try" && text != "gen") {
      continue;
    }
    if (std::ranges::any_of(input, [&](const Token& in) {
          return in.kind == TokenKind::Literal && in.span == t.span;
        })) {
      return std::string(text);
    }
  }
  return std::nullopt;
}

std::optional<syntax::Type> reference_inner(const syntax::Type& ty) {
  if (ty.kind != syntax::TypeKind::Reference && ty.kind != syntax::TypeKind::Group) {
    return std::nullopt;
  }
  syntax::Parser p(ty.tokens, syntax::kCallSite);
  if (!p.peek_punct('&')) return std::nullopt;
  p.advance();
  // A lifetime is two tokens, the quote and its name.
  if (p.peek_punct('\'')) {
    p.advance();
    p.advance();
  }
  if (p.peek_ident("mut")) p.advance();
  syntax::Result<syntax::Type> inner = p.parse_type();
  // Tokens left after the inner type mean it was not read whole, so no answer is given.
  if (!inner || !p.expect_eof()) return std::nullopt;
  return *inner;
}

}  // namespace norvane::tools
