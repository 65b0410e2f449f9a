// Code templates: Rust text with `#name` placeholders, lexed at compile time.
//
//   quote<"impl #trait for #ty {}">(out, span, arg<"trait">(trait_tokens), arg<"ty">(ty));
//
// Every token the template writes is located at the span given to `quote`
// and resolves at the mixed site (see `Resolution`), unless the `Site` given
// says it resolves as the span does; a placeholder is replaced by the tokens
// bound to its name, which keep their own spans and resolutions. A
// punctuation character is joint when another one follows it directly (`::`,
// `->`), as the compiler's lexer decides. A template that does not lex, a
// placeholder without a binding and a binding without a placeholder are
// compile errors of the engine itself, so generators cannot ship a malformed
// template or one with a hole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "syntax/lexicon.hpp"
#include "syntax/token.hpp"

namespace norvane::syntax {

// Where the tokens of a template go: located at `span`, resolving at the
// mixed site, or as `span` does when made with `Site::own`.
struct Site {
  SpanId span;
  Resolution resolution = Resolution::MixedSite;

  // Implicit: a span is the usual site.
  constexpr Site(SpanId at) : span(at) {}
  // At `at`, resolving as the input token of that span does: for code whose
  // diagnostics the compiler words for the user's own code.
  static constexpr Site own(SpanId at) {
    Site s(at);
    s.resolution = Resolution::Own;
    return s;
  }
};

template <std::size_t N>
struct FixedString {
  char chars[N]{};
  // Implicit, so that a template's text is written as a plain literal.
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
constexpr bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Not constexpr: reaching it ends the constant evaluation of a template
// with `why` in the compiler's message.
inline void malformed_template(const char* why) { static_cast<void>(why); }

// Lexes `src` into `out` (when not null) and returns the number of pieces.
// A bad template reaches `malformed_template` and so fails to compile.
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
      if (j >= src.size()) malformed_template("unterminated string in template");
      emit({TokenKind::Literal, Delimiter::None, Spacing::Alone, false, src.substr(i, j + 1 - i)});
      i = j + 1;
    } else if (c == '(' || c == '[' || c == '{') {
      if (depth == open.size()) malformed_template("template nests too deep");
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
      if (depth == 0) malformed_template("unbalanced delimiter in template");
      --depth;
      if (open[depth] != d) malformed_template("mismatched delimiter in template");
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
      malformed_template("unexpected character in template");
    }
  }
  if (depth != 0) malformed_template("unclosed delimiter in template");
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

// Tokens bound to the placeholder `#Name`: made with `arg<"Name">(...)`.
// Tokens of a generated stream point into text that the stream owns, so a
// binding to a stream keeps the stream to share that text with the output.
template <FixedString Name>
struct Bound {
  TokenRange tokens;
  const TokenStream* owner = nullptr;
};

template <FixedString Name>
Bound<Name> arg(const TokenStream& s) {
  return {range_of(s), &s};
}
template <FixedString Name>
Bound<Name> arg(TokenRange r) {
  return {r, nullptr};
}
template <FixedString Name>
Bound<Name> arg(const Token& t) {
  return {{&t, &t + 1}, nullptr};
}

namespace quote_detail {

template <FixedString S, FixedString... Names>
consteval bool every_placeholder_bound() {
  constexpr std::array<std::string_view, sizeof...(Names)> names = {Names.view()...};
  for (const Piece& p : Lexed<S>::pieces) {
    if (!p.placeholder) continue;
    bool bound = false;
    for (const std::string_view n : names) bound = bound || n == p.text;
    if (!bound) return false;
  }
  return true;
}

template <FixedString S, FixedString... Names>
consteval bool every_binding_used_once() {
  constexpr std::array<std::string_view, sizeof...(Names)> names = {Names.view()...};
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (names[i] == names[j]) return false;
    }
    bool used = false;
    for (const Piece& p : Lexed<S>::pieces) used = used || (p.placeholder && p.text == names[i]);
    if (!used) return false;
  }
  return true;
}

// For each piece of the template, the position of its binding among `Names`.
template <FixedString S, FixedString... Names>
constexpr std::array<std::size_t, Lexed<S>::size> kBindingOf = [] {
  constexpr std::array<std::string_view, sizeof...(Names)> names = {Names.view()...};
  std::array<std::size_t, Lexed<S>::size> of{};
  for (std::size_t i = 0; i < of.size(); ++i) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (Lexed<S>::pieces[i].placeholder && names[k] == Lexed<S>::pieces[i].text) of[i] = k;
    }
  }
  return of;
}();

struct View {
  TokenRange tokens;
  const TokenStream* owner;
};

// Writes `n` template pieces; a placeholder piece `i` is replaced by
// `bound[binding_of[i]]`. One function for every template, so that each
// template costs the engine its data, not a copy of this loop.
void write(TokenStream& out, Site site, const Piece* pieces, std::size_t n,
           const std::size_t* binding_of, const View* bound);

}  // namespace quote_detail

// Writes the template `S` to `out`, its own tokens at `site`.
template <FixedString S, FixedString... Names>
void quote(TokenStream& out, Site site, const Bound<Names>&... args) {
  static_assert(quote_detail::every_placeholder_bound<S, Names...>(),
                "a #placeholder of this template has no binding");
  static_assert(quote_detail::every_binding_used_once<S, Names...>(),
                "a binding names no #placeholder of this template, or names one twice");
  using L = quote_detail::Lexed<S>;
  const std::array<quote_detail::View, sizeof...(Names)> bound = {
      quote_detail::View{args.tokens, args.owner}...};
  quote_detail::write(out, site, L::pieces.data(), L::size,
                      quote_detail::kBindingOf<S, Names...>.data(), bound.data());
}

// The template `S` as a stream of its own.
template <FixedString S, FixedString... Names>
TokenStream quoted(Site site, const Bound<Names>&... args) {
  TokenStream out;
  quote<S>(out, site, args...);
  return out;
}

}  // namespace norvane::syntax
