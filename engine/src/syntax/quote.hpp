// Code templates: Rust text with `#name` placeholders, lexed as they are
// written.
//
//   quote(out, span, "impl #trait for #ty {}", {arg("trait", trait_tokens), arg("ty", ty)});
//
// Every token the template writes is located at the span given to `quote`
// and resolves at the mixed site (see `Resolution`), unless the `Site` given
// says it resolves as the span does; a placeholder is replaced by the tokens
// bound to its name, which keep their own spans and resolutions. A
// punctuation character is joint when another one follows it directly (`::`,
// `->`), as the compiler's lexer decides.
//
// One function lexes every template, so that a template costs the engine its
// text and nothing else: a first pass checks the template and counts its
// tokens, the second writes them. A template that does not lex, a
// placeholder without a binding, and a binding that fills no placeholder or
// a name bound twice are faults of the engine, not of the input: `quote` then
// writes nothing and records the fault in the stream (`TokenStream::fault`),
// which passes it on to every stream it is appended to or bound into; the
// driver turns a derive's output with a fault into an internal error.
// tests/quote_test.cpp runs every template of the engine's sources through
// the same checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "syntax/str.hpp"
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

// A template's text. The tokens written from it point into it, so it must
// outlive every stream they reach: a literal, which the implicit constructor
// alone accepts.
class Template {
 public:
  // Implicit, so that a template is written as a plain literal.
  consteval Template(const char* literal) : text_(literal) {}
  // Text that the caller keeps alive as long as the tokens written from it.
  static constexpr Template lasting(Str text) { return Template(text, 0); }

  [[nodiscard]] constexpr Str text() const { return text_; }

 private:
  constexpr Template(Str text, int /*lasting*/) : text_(text) {}
  Str text_;
};

// Tokens bound to the placeholder `#name`: made with `arg("name", ...)`.
// Tokens of a generated stream point into text that the stream owns, so a
// binding to a stream keeps the stream to share that text with the output.
struct Bound {
  Str name;
  TokenRange tokens;
  const TokenStream* owner = nullptr;
};

inline Bound arg(Str name, const TokenStream& s) { return {name, range_of(s), &s}; }
inline Bound arg(Str name, TokenRange r) { return {name, r, nullptr}; }
inline Bound arg(Str name, const Token& t) { return {name, {&t, &t + 1}, nullptr}; }

// Writes the template to `out`, its own tokens at `site`, and `args[0..n)`
// where it names them.
void quote_bound(TokenStream& out, Site site, Template text, const Bound* args, std::size_t n);

// Writes the template to `out`, its own tokens at `site`. The bindings are a
// braced list: `{arg("a", a), arg("b", b)}`.
inline void quote(TokenStream& out, Site site, Template text,
                  std::initializer_list<Bound> args = {}) {
  quote_bound(out, site, text, args.begin(), args.size());
}

// The template as a stream of its own.
TokenStream quoted(Site site, Template text, std::initializer_list<Bound> args = {});

// The fault in words, for the internal error: "a placeholder has no binding".
Str describe(TemplateFault fault);

}  // namespace norvane::syntax
