// Code templates: Rust text with `#name` placeholders, lexed at compile time.
//
//   quote<"impl #trait for #ty {}">(out, span, {{"trait", trait_tokens}, {"ty", ty}});
//
// Every token the template writes carries the span given to `quote`; a
// placeholder is replaced by the tokens bound to its name, which keep their
// own spans. A punctuation character is joint when another one follows it
// directly (`::`, `->`), as the compiler's lexer decides. A template that does
// not lex is a compile error of the engine itself, so generators cannot ship
// a malformed one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "syntax/token.hpp"

namespace norvane::syntax {

template <std::size_t N>
struct FixedString {
  char chars[N]{};
  // NOLINTNEXTLINE(google-explicit-constructor): used as a literal
  consteval FixedString(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
  [[nodiscard]] constexpr std::string_view view() const { return {chars, N - 1}; }
};

namespace quote_detail {

struct Piece {
  TokenKind kind = TokenKind::Punct;
  Delimiter delim = Delimiter::None;
  Spacing spacing = Spacing::Alone;
  bool placeholder = false;  // an Ident piece that names a placeholder
  std::string_view text;
};

constexpr bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
constexpr bool is_punct_char(char c) {
  return std::string_view("=<>!~+-*/%^&|@.,;:#$?'").find(c) != std::string_view::npos;
}
constexpr bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Lexes `src` into `out` (when not null) and returns the number of pieces.
// Throwing in a constant evaluation makes it ill-formed: a bad template
// fails to compile.
constexpr std::size_t lex(std::string_view src, Piece* out) {
  std::size_t n = 0;
  std::array<Delimiter, 64> open{};
  std::size_t depth = 0;
  std::size_t i = 0;
  auto emit = [&](Piece p) {
    if (out != nullptr) out[n] = p;
    ++n;
  };
  while (i < src.size()) {
    const char c = src[i];
    if (is_space(c)) {
      ++i;
    } else if (c == '#' && i + 1 < src.size() && is_ident_start(src[i + 1])) {
      std::size_t j = i + 1;
      while (j < src.size() && is_ident_char(src[j])) ++j;
      emit({TokenKind::Ident, Delimiter::None, Spacing::Alone, true, src.substr(i + 1, j - i - 1)});
      i = j;
    } else if (is_ident_start(c)) {
      std::size_t j = i;
      while (j < src.size() && is_ident_char(src[j])) ++j;
      emit({TokenKind::Ident, Delimiter::None, Spacing::Alone, false, src.substr(i, j - i)});
      i = j;
    } else if (c >= '0' && c <= '9') {
      std::size_t j = i;
      while (j < src.size() && is_ident_char(src[j])) ++j;
      emit({TokenKind::Literal, Delimiter::None, Spacing::Alone, false, src.substr(i, j - i)});
      i = j;
    } else if (c == '"') {
      std::size_t j = i + 1;
      while (j < src.size() && src[j] != '"') j += src[j] == '\\' ? 2 : 1;
      if (j >= src.size()) throw "unterminated string in template";
      emit({TokenKind::Literal, Delimiter::None, Spacing::Alone, false, src.substr(i, j + 1 - i)});
      i = j + 1;
    } else if (c == '(' || c == '[' || c == '{') {
      if (depth == open.size()) throw "template nests too deep";
      const Delimiter d = c == '('   ? Delimiter::Paren
                          : c == '[' ? Delimiter::Bracket
                                     : Delimiter::Brace;
      open[depth++] = d;
      emit({TokenKind::Open, d, Spacing::Alone, false, src.substr(i, 1)});
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      const Delimiter d = c == ')'   ? Delimiter::Paren
                          : c == ']' ? Delimiter::Bracket
                                     : Delimiter::Brace;
      if (depth == 0) throw "unbalanced delimiter in template";
      --depth;
      if (open[depth] != d) throw "mismatched delimiter in template";
      emit({TokenKind::Close, d, Spacing::Alone, false, src.substr(i, 1)});
      ++i;
    } else if (is_punct_char(c)) {
      // The quote of a lifetime is joint with its name, as the compiler gives it.
      const bool lifetime = c == '\'' && i + 1 < src.size() && is_ident_start(src[i + 1]);
      const bool before_placeholder =
          i + 2 < src.size() && src[i + 1] == '#' && is_ident_start(src[i + 2]);
      const bool joint =
          lifetime || (i + 1 < src.size() && is_punct_char(src[i + 1]) && !before_placeholder);
      emit({TokenKind::Punct, Delimiter::None, joint ? Spacing::Joint : Spacing::Alone, false,
            src.substr(i, 1)});
      ++i;
    } else {
      throw "unexpected character in template";
    }
  }
  if (depth != 0) throw "unclosed delimiter in template";
  return n;
}

template <FixedString S>
struct Lexed {
  static constexpr std::size_t size = lex(S.view(), nullptr);
  static constexpr std::array<Piece, size> pieces = [] {
    std::array<Piece, size> a{};
    lex(S.view(), a.data());
    return a;
  }();
};

}  // namespace quote_detail

// Tokens bound to one placeholder.
struct Arg {
  std::string_view name;
  TokenRange tokens;
  const TokenStream* owner = nullptr;  // generated tokens: their text travels along

  Arg(std::string_view n, const TokenStream& s) : name(n), tokens(range_of(s)), owner(&s) {}
  Arg(std::string_view n, TokenRange r) : name(n), tokens(r) {}
  Arg(std::string_view n, const Token& t) : name(n), tokens{&t, &t + 1} {}
};

// Writes the template `S` to `out`, its own tokens at `span`.
template <FixedString S>
void quote(TokenStream& out, SpanId span, std::initializer_list<Arg> args = {}) {
  using L = quote_detail::Lexed<S>;
  out.reserve(out.size() + L::size);
  // Placeholders change the length of the groups around them, so delimiters
  // are linked as they are written.
  std::array<std::size_t, 64> open{};
  std::size_t depth = 0;
  for (const quote_detail::Piece& p : L::pieces) {
    if (p.placeholder) {
      for (const Arg& a : args) {
        if (a.name != p.text) continue;
        if (a.owner != nullptr) {
          out.append(*a.owner);
        } else {
          append(out, a.tokens);
        }
        break;
      }
      continue;
    }
    Token t;
    t.text = p.text.data();
    t.len = static_cast<std::uint32_t>(p.text.size());
    t.span = span;
    t.group_span = span;
    if (p.kind == TokenKind::Open) {
      open[depth++] = out.size();
    } else if (p.kind == TokenKind::Close) {
      const std::size_t o = open[--depth];
      t.link = static_cast<std::uint32_t>(out.size() - o);
      out[o].link = t.link;
    }
    t.kind = p.kind;
    t.delim = p.delim;
    t.spacing = p.spacing;
    out.push_back(t);
  }
}

}  // namespace norvane::syntax
