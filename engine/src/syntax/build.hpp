// Tokens made by the engine, as opposed to tokens of the input or of a
// template: single generated tokens, and the pieces that generators put
// together from parsed syntax.
#pragma once

#include <cstdint>

#include "syntax/ast.hpp"
#include "syntax/list.hpp"
#include "syntax/str.hpp"
#include "syntax/token.hpp"

namespace norvane::syntax {

// A stream of the tokens of a node as written, with their own spans.
TokenStream tokens_of(TokenRange r);
inline TokenStream tokens_of(const Path& path) { return tokens_of(path.tokens); }
inline TokenStream tokens_of(const Type& ty) { return tokens_of(ty.tokens); }

// The identifier as one token at its own span.
Token ident_token(const Ident& ident);

// The item's name where the generated code names the item (`for NAME`,
// `FromRef<NAME>`, `NAME(value)`): at its own span, resolving at the mixed
// site, where items resolve as at the call site and the compiler reports no
// use of a deprecated item, as it reports none inside a derive's expansion.
// A name that is a keyword at the mixed site (`async` in a crate of 2015)
// keeps its own resolution; `allow_deprecated` stands in for it.
Token item_name(const Ident& name);

// For an implementation that names the item by `name` (from `item_name`):
// `#[allow(deprecated)]` when the name keeps its own resolution, else nothing.
TokenStream allow_deprecated(const Token& name);

// A name the engine writes, from static text, as a stream of one identifier
// at `span` that resolves at the mixed site.
inline TokenStream name_token(Str text, SpanId span) {
  Token t = ident_token(Ident{.text = text, .raw = false, .span = span});
  t.resolution = Resolution::MixedSite;
  return TokenStream{t};
}

// The identifier as a stream of one token at its own span that owns its
// text: for names that no input token holds, such as those read out of a
// literal's value.
TokenStream owned_ident(const Ident& ident);

// The literals below are the engine's, written at `span` and resolving at
// the mixed site.

// `n` as an integer literal without suffix, at `span`.
TokenStream unsuffixed_integer(std::uint64_t n, SpanId span);

// A string literal holding `text`, escaped as Rust requires, at `span`.
TokenStream string_literal(Str text, SpanId span);

// How the field at `position` is named in a struct expression or pattern:
// its name with its own span, or, for a tuple field, its position as an
// unsuffixed integer at the span of the field's first token.
TokenStream member(const Field& field, std::uint32_t position);

// The items one after another with the punctuation `sep` at `span` (resolving
// at the mixed site) between two of them, none after the last.
TokenStream separated(const List<TokenStream>& items, char sep, SpanId span);

// The identifiers of the input that a derive writes into its output, so
// that the names of the implementation's own type parameters (`S`, `M`,
// `T`) can be chosen apart from them: a parameter named like the item, a
// path or a type it writes would capture that name.
class InputNames {
 public:
  // Every identifier of `r` but the names of lifetimes and, when given, the
  // identifiers with the text `except` (a parameter's own name, which is
  // written under the chosen name).
  void add(TokenRange r, Str except = {}) { ranges_.push_back({r, except}); }
  void add(const Ident& ident) { idents_.push_back(ident.text); }
  // `base` (static text) when no identifier added has that text, else the first of
  // `base0`, `base1`, ... that none has; one identifier at the call site,
  // resolving at the mixed site as every name the engine writes.
  [[nodiscard]] TokenStream fresh(Str base) const;

 private:
  struct Added {
    TokenRange tokens;
    Str except;
  };
  List<Added> ranges_;
  List<Str> idents_;
};

}  // namespace norvane::syntax
