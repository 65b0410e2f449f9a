#include "syntax/build.hpp"

#include <string>

namespace norvane::syntax {

Token ident_token(const Ident& ident) {
  Token t;
  t.kind = TokenKind::Ident;
  t.text = ident.text.data();
  t.len = static_cast<std::uint32_t>(ident.text.size());
  t.raw = ident.raw;
  t.span = ident.span;
  return t;
}

namespace {
TokenStream literal(std::string text, SpanId span) {
  TokenStream out;
  const std::string_view owned = out.own(std::move(text));
  Token t;
  t.kind = TokenKind::Literal;
  t.text = owned.data();
  t.len = static_cast<std::uint32_t>(owned.size());
  t.span = span;
  out.push_back(t);
  return out;
}
}  // namespace

TokenStream unsuffixed_integer(std::uint64_t n, SpanId span) {
  return literal(std::to_string(n), span);
}

TokenStream string_literal(std::string_view text, SpanId span) {
  std::string lit;
  lit.reserve(text.size() + 2);
  lit += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        lit += "\\\"";
        break;
      case '\\':
        lit += "\\\\";
        break;
      case '\n':
        lit += "\\n";
        break;
      case '\r':
        lit += "\\r";
        break;
      case '\t':
        lit += "\\t";
        break;
      case '\0':
        lit += "\\0";
        break;
      default:
        lit += c;
    }
  }
  lit += '"';
  return literal(std::move(lit), span);
}

}  // namespace norvane::syntax
