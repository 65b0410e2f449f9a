#include "tools/print.hpp"

#include <string_view>

#include "syntax/lexicon.hpp"

namespace norvane::tools {

using namespace norvane::syntax;
namespace {

// A keyword after which a path or a parenthesis starts something new
// (`impl ::a`, `let (a, b)`), as opposed to `self::a` or `Self(x)`.
bool is_leading_keyword(const Token& t) {
  return t.kind == TokenKind::Ident && !t.raw && is_keyword(t.str()) && !is_path_keyword(t.str());
}

bool is_word(const Token& t) { return t.kind == TokenKind::Ident || t.kind == TokenKind::Literal; }

// The opening and closing character of a visible delimiter.
std::string_view delimiter_chars(Delimiter d) {
  switch (d) {
    case Delimiter::Paren:
      return "()";
    case Delimiter::Brace:
      return "{}";
    case Delimiter::Bracket:
      return "[]";
    case Delimiter::None:
      break;
  }
  return "";
}

// Whether a blank goes between `a` and the token `b` that follows it.
// `a_ends_path_sep` tells that `a` is the second `:` of a `::`.
bool blank_between(const Token& a, const Token& b, bool a_ends_path_sep) {
  // The quote of a lifetime is never joint to what comes before it.
  const bool b_lifetime = b.is_punct('\'') && b.spacing == Spacing::Joint;
  if (a.kind == TokenKind::Punct && b.kind == TokenKind::Punct && !b_lifetime) {
    return a.spacing == Spacing::Alone;
  }
  if (a.kind == TokenKind::Open) return a.delim == Delimiter::Brace && b.kind != TokenKind::Close;
  if (b.kind == TokenKind::Close) return b.delim == Delimiter::Brace;
  if (a.kind == TokenKind::Punct) {
    switch (a.text[0]) {
      case ':':
        return !a_ends_path_sep;
      case '!':
        return b.kind == TokenKind::Open && b.delim == Delimiter::Brace;  // `m! { ... }`
      case '.':
      case '&':
      case '#':
      case '<':
      case '\'':
        return false;
      default:
        return true;
    }
  }
  if (b.kind == TokenKind::Punct) {
    switch (b.text[0]) {
      case ',':
      case ';':
      case '.':
      case '<':
      case '>':
      case '?':
        return false;
      case ':':
        // `impl ::path`, but `a::b` and `name: T`
        return b.spacing == Spacing::Joint && (is_leading_keyword(a) || a.kind == TokenKind::Close);
      case '!':
        return a.kind != TokenKind::Ident;
      default:
        return true;
    }
  }
  if (b.kind == TokenKind::Open && b.delim != Delimiter::Brace) {
    // calls and attribute arguments: `clone()`, `allow(...)`, `#[...]`
    return is_leading_keyword(a) || (a.kind != TokenKind::Ident && a.kind != TokenKind::Close);
  }
  return is_word(a) || a.kind == TokenKind::Close || b.kind == TokenKind::Open || is_word(b);
}

}  // namespace

std::string to_string(TokenRange tokens) {
  std::string out;
  const Token* prev = nullptr;
  bool prev_ends_path_sep = false;
  for (const Token* t = tokens.begin; t != tokens.end; ++t) {
    if (is_invisible(t)) continue;  // invisible groups print as their contents
    if (prev != nullptr && blank_between(*prev, *t, prev_ends_path_sep)) out += ' ';
    switch (t->kind) {
      case TokenKind::Open:
        out += delimiter_chars(t->delim)[0];
        break;
      case TokenKind::Close:
        out += delimiter_chars(t->delim)[1];
        break;
      case TokenKind::Ident:
        if (t->raw) out += std::string_view(syntax::kRawPrefix);
        out += std::string_view(t->str());
        break;
      case TokenKind::Punct:
      case TokenKind::Literal:
        out += std::string_view(t->str());
        break;
    }
    prev_ends_path_sep = t->is_punct(':') && prev != nullptr && prev->is_punct(':') &&
                         prev->spacing == Spacing::Joint;
    prev = t;
  }
  return out;
}

}  // namespace norvane::tools
